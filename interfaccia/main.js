// The page's driver: page state, the shared interface `window.VRK`, navigation, the step guide
// and its videos, the start-up decision, and the two installation screens (Claude, folder).
// Every element is made with `el` and every text goes in as text: nothing here builds markup.
(function () {
  'use strict';

  const guscio = window.__GUSCIO__;

  // The maker's support address, shown when the folder installation fails.
  const INDIRIZZO_AIUTO = 'assistenza@quarnetolvide.eu';
  const OGGETTO_AIUTO = 'Velandrino%20VRK77%3A%20installazione';

  const ORDINE = ['claude', 'cartella', 'racconto', 'domande', 'scelte', 'collegamenti', 'avvio', 'costruzione', 'casa'];
  const PASSI = ['claude', 'racconto', 'costruzione'];
  const PASSO_DI = {
    claude: 'claude',
    cartella: 'racconto',
    racconto: 'racconto',
    domande: 'racconto',
    scelte: 'racconto',
    collegamenti: 'costruzione',
    avvio: 'costruzione',
    costruzione: 'costruzione',
  };
  const INSTALLAZIONE = ['claude', 'cartella'];
  const CON_INDIETRO = ['cartella', 'racconto', 'domande', 'scelte', 'collegamenti', 'avvio'];
  const INDIETRO = { cartella: 'claude', racconto: 'claude', domande: 'racconto', scelte: 'racconto', avvio: 'scelte' };
  const GUIDA_TITOLI = {
    claude: 'Accedi a Claude',
    racconto: 'Racconta il tuo lavoro',
    costruzione: 'Costruisci il sistema',
  };
  const GUIDA_RIGHE = {
    claude: 'Premi «Accedi a Claude» ed entra con il tuo abbonamento Pro o Max.',
    cartella: 'Scrivi il tuo nome e premi «Avanti»: la cartella va già bene.',
    racconto: 'Scrivi in poche righe cosa fai e premi «Invia a Claude».',
    domande: 'Rispondi con un tocco, poi premi «Vedi le tue funzioni».',
    scelte: 'Le funzioni giuste sono già spuntate: premi «Avanti: costruisci».',
    avvio: 'Premi «Costruisci il mio sistema»: Claude lavora da solo.',
    costruzione: 'Quando una scheda dice «Serve da te», fai quello che c\'è scritto e premi «Fatto, continua».',
  };

  const stato = {
    schermata: null,
    cartella: '',
    nome: '',
    amb: null,
    installato: false,
    inCorso: false,
    accesso: { timer: null, tentativi: 0 },
    giroClaude: 0,
    ritornaA: null,
    casaAperta: false,
    spuntaLetta: false,
    ripartito: null,
    videoAuto: false,
    autoInstalla: false,
    autoLogin: false,
    autoCartella: false,
  };
  const quando = {};

  // ---- Small shared helpers -------------------------------------------------------------------

  function invoke(comando, argomenti) {
    return guscio.core.invoke(comando, argomenti || {});
  }

  function $(id) {
    return document.getElementById(id);
  }

  function aggiungiFigli(elemento, figli) {
    for (const figlio of figli) {
      if (figlio === null || figlio === undefined || figlio === false) continue;
      if (Array.isArray(figlio)) aggiungiFigli(elemento, figlio);
      else if (figlio instanceof Node) elemento.appendChild(figlio);
      else elemento.appendChild(document.createTextNode(String(figlio)));
    }
  }

  function el(tag, attributi, ...figli) {
    const elemento = document.createElement(tag);
    for (const [nome, valore] of Object.entries(attributi || {})) {
      if (valore === null || valore === undefined || valore === false) continue;
      if (nome === 'class') elemento.className = String(valore);
      else if (nome.startsWith('on')) {
        // Only a function becomes a listener: a text never turns into an inline handler.
        if (typeof valore === 'function') elemento.addEventListener(nome.slice(2).toLowerCase(), valore);
      } else if (valore === true) elemento.setAttribute(nome, '');
      else elemento.setAttribute(nome, String(valore));
    }
    aggiungiFigli(elemento, figli);
    return elemento;
  }

  function testo(valore) {
    return valore === null || valore === undefined ? '' : String(valore);
  }

  // The dispatcher refuses a call whose arguments do not fit the command table in its own
  // developer's English; the customer reads a sentence of theirs instead.
  const RIFIUTO_TECNICO = /^(invalid args `|command \S+ (missing required key|expected a value for key) |Command \S+ not found$)/;
  const RIFIUTO_PER_IL_CLIENTE = 'L\'app non ha accettato questa richiesta: riprova tra poco. Se succede ancora, manda il rapporto a VRK.';

  function grezzoErrore(errore) {
    if (typeof errore === 'string') return errore;
    if (errore && typeof errore.message === 'string') return errore.message;
    return testo(errore);
  }

  function rifiutoTecnico(errore) {
    return RIFIUTO_TECNICO.test(grezzoErrore(errore));
  }

  // A rejection's text, whatever shape the bridge gave it; known fixed texts in the page's language.
  function testoErrore(errore) {
    if (rifiutoTecnico(errore)) return tt(RIFIUTO_PER_IL_CLIENTE);
    return tts(grezzoErrore(errore));
  }

  function chip(t, tipo) {
    $('stato-chip').className = 'stato-chip' + (tipo ? ' ' + tipo : '');
    $('stato-chip-testo').textContent = testo(t);
  }

  // A result line given as an element: its text and kind. An error can always be closed, so that
  // it never stays over what the customer wants to read (the home's line sticks to the window).
  function scriviEsito(riga, t, tipo) {
    if (!riga) return;
    const contenuto = testo(t);
    riga.textContent = contenuto;
    riga.className = 'aiuto' + (contenuto && tipo ? ' ' + tipo : '');
    if (contenuto && tipo === 'errore') {
      riga.appendChild(el('button', {
        type: 'button',
        class: 'chiudi-esito',
        'aria-label': tt('Chiudi'),
        title: tt('Chiudi'),
        onclick: () => scriviEsito(riga, ''),
      }));
    }
  }

  function esito(id, t, tipo) {
    scriviEsito($(id), t, tipo);
  }

  function autoSecco(parola) {
    const amb = stato.amb;
    if (!amb || amb.secco !== true || typeof amb.auto !== 'string') return false;
    return amb.auto.split(',').map((p) => p.trim()).includes(parola);
  }

  function suMac(amb) {
    return !!amb && /^(macos|mac|darwin)$/i.test(testo(amb.sistema));
  }

  // Linux is a case of its own: the PC wording and layout, but none of Windows' instructions.
  function suLinux(amb) {
    return !!amb && /^linux$/i.test(testo(amb.sistema));
  }

  // ---- Footer, header and step guide ----------------------------------------------------------

  function mostraVersione() {
    const amb = stato.amb;
    if (!amb) return;
    $('secco').hidden = amb.secco !== true || amb.registrazione === true;
    $('versione').textContent = amb.versione_app ? 'v' + testo(amb.versione_app) : '';
    mostraSistema(amb);
  }

  // Every system but macOS takes the PC layout and wording; what only Windows has goes by its own
  // class, and Linux has one of its own.
  function mostraSistema(amb) {
    const radice = document.documentElement.classList;
    radice.toggle('su-pc', !suMac(amb));
    radice.toggle('su-linux', suLinux(amb));
    radice.toggle('su-windows', !suMac(amb) && !suLinux(amb));
    const prima = [LINGUA.suPC, LINGUA.suLinux].join();
    LINGUA.sistema(testo(amb.sistema));
    if ([LINGUA.suPC, LINGUA.suLinux].join() !== prima) LINGUA.applica(document.body);
  }

  // Without the environment report the page still speaks of the system it runs on, as the web
  // view names it.
  function sistemaDelNavigatore() {
    const ua = navigator.userAgent;
    if (/Windows/.test(ua)) return 'windows';
    if (/Macintosh|Mac OS X/.test(ua)) return 'macos';
    return /Linux|X11/.test(ua) ? 'linux' : '';
  }

  function abilitaAvanti(acceso) {
    $('btn-avanti').disabled = !acceso;
  }

  function aggiornaTesta() {
    const s = stato.schermata;
    $('btn-vai-casa').hidden = !(stato.casaAperta && s !== 'casa');
    $('btn-chiedi-testa').hidden = !(stato.installato && stato.cartella);
  }

  function aggiornaPiede() {
    const s = stato.schermata;
    $('btn-avanti').textContent = tt(s === 'cartella' && stato.installato ? 'Continua' : 'Avanti');
    const passo = PASSO_DI[s];
    $('contatore').textContent = passo ? tt('Passo {n} di {tot}', { n: PASSI.indexOf(passo) + 1, tot: PASSI.length }) : '';
    disegnaGuida(s);
  }

  function videoDelPasso(n) {
    const indice = window.VIDEO_PASSI;
    const lingua = LINGUA.attiva === 'en' ? 'en' : 'it';
    const nome = 'passo-' + n + '-' + lingua;
    if (!indice || typeof indice !== 'object' || !Object.prototype.hasOwnProperty.call(indice, nome)) return null;
    const voce = indice[nome];
    if (!voce || typeof voce.secondi !== 'number') return null;
    return {
      secondi: voce.secondi,
      video: 'assets/video/' + nome + '.mp4',
      copertina: 'assets/video/' + nome + '.jpg',
    };
  }

  function inModoAggiungi() {
    return !!(window.PANNELLO && window.PANNELLO.modoAggiungi);
  }

  // A screen's own guide line, when what it shows asks for another than its usual one: a
  // function per screen, answering the line's Italian text or null.
  const righeGuida = {};
  // The Claude screen's guide follows what the screen offers (null: the usual line).
  let guidaClaude = null;
  righeGuida.claude = () => guidaClaude;

  function disegnaGuida(s) {
    const guida = $('guida-passo');
    const passo = PASSO_DI[s];
    const propria = typeof righeGuida[s] === 'function' ? righeGuida[s]() : null;
    const riga = propria || GUIDA_RIGHE[s];
    if (!passo || !riga || (inModoAggiungi() && ['scelte', 'avvio', 'costruzione'].includes(s))) {
      guida.hidden = true;
      return;
    }
    const n = PASSI.indexOf(passo) + 1;
    const titolo = tt(GUIDA_TITOLI[passo]);
    $('guida-titolo').textContent = tt('Passo {n} di {tot}: {t}', { n, tot: PASSI.length, t: titolo });
    $('guida-riga').textContent = tt(riga);
    const video = videoDelPasso(n);
    $('guida-video').hidden = !video;
    $('guida-guarda').hidden = !video;
    if (video) {
      $('guida-copertina').setAttribute('src', video.copertina);
      $('guida-guarda').textContent = tt('Guarda come si fa ({s} secondi)', { s: video.secondi });
    }
    guida.dataset.passo = String(n);
    guida.hidden = false;
    if (video && !stato.videoAuto && autoSecco('video-passo')) {
      stato.videoAuto = true;
      setTimeout(() => apriVideo(n), 1200);
    }
  }

  function apriVideo(n) {
    const video = videoDelPasso(n);
    if (!video) return;
    const vecchio = $('video-passo');
    if (vecchio) vecchio.remove();
    const titolo = tt(GUIDA_TITOLI[PASSI[n - 1]]);
    const filmato = el('video', {
      poster: video.copertina,
      controls: true,
      autoplay: true,
      playsinline: true,
      preload: 'auto',
      'data-video': video.video,
    });
    // The recordings have no sound; a muted video may start by itself wherever the web view
    // asks for a gesture before sound.
    filmato.muted = true;
    // The web view's media engine reads no address of the application's own scheme: the recording
    // is read from the embedded files like any other and played from a blob.
    let indirizzo = null;
    fetch(video.video)
      .then((r) => (r.ok ? r.blob() : Promise.reject(new Error(String(r.status)))))
      .then((corpo) => {
        if (!filmato.isConnected) return;
        indirizzo = URL.createObjectURL(corpo);
        filmato.src = indirizzo;
        // The element asked to play before it had a source: it starts once the source is there.
        filmato.play().catch(() => {});
      })
      .catch(() => { filmato.src = video.video; });
    let velo = null;
    const chiudi = () => {
      filmato.pause();
      velo.remove();
      if (indirizzo) URL.revokeObjectURL(indirizzo);
    };
    const finestra = el('div', { class: 'finestra-video', role: 'dialog', 'aria-modal': 'true', 'aria-label': titolo },
      el('div', { class: 'finestra-video-testa' },
        el('h2', null, titolo),
        el('button', { type: 'button', class: 'link', onclick: chiudi }, tt('Chiudi'))),
      filmato,
      el('p', { class: 'nota' }, tt('Il video mostra l\'app vera con dati inventati.')));
    velo = el('div', {
      id: 'video-passo',
      class: 'velo velo-video',
      onclick: (evento) => {
        if (evento.target === velo) chiudi();
      },
      onkeydown: (evento) => {
        if (evento.key === 'Escape') chiudi();
      },
    }, finestra);
    document.body.appendChild(velo);
    finestra.querySelector('button').focus();
  }

  // ---- Navigation -----------------------------------------------------------------------------

  function vai(nome) {
    stato.schermata = nome;
    for (const sezione of document.querySelectorAll('.schermata')) {
      sezione.classList.toggle('attiva', sezione.dataset.schermata === nome);
    }
    const j = nome === 'casa' ? -1 : PASSI.indexOf(PASSO_DI[nome]);
    $('percorso').hidden = nome === 'casa';
    for (const voce of $('percorso').querySelectorAll('li')) {
      const i = PASSI.indexOf(voce.dataset.passo);
      voce.classList.toggle('attivo', i === j);
      voce.classList.toggle('fatto', j > i || nome === 'casa');
    }
    const avanti = $('btn-avanti');
    avanti.hidden = !INSTALLAZIONE.includes(nome);
    avanti.disabled = false;
    const indietro = $('btn-indietro');
    indietro.hidden = !CON_INDIETRO.includes(nome);
    indietro.disabled = stato.inCorso;
    $('btn-apri-cartella').hidden = INSTALLAZIONE.includes(nome) || !stato.cartella;
    if (['avvio', 'costruzione', 'casa'].includes(nome)) stato.casaAperta = true;
    aggiornaTesta();
    aggiornaPiede();
    $('scena').scrollTop = 0;
    const entrata = quando[nome];
    if (typeof entrata === 'function') entrata();
  }

  function indietro() {
    const tasto = $('btn-indietro');
    if (tasto.hidden || tasto.disabled || stato.inCorso) return;
    const s = stato.schermata;
    if (s === 'racconto' && !$('racconto-lettura').hidden) return;
    if (s === 'scelte' && inModoAggiungi()) return vai('casa');
    if (s === 'collegamenti') return vai((window.PANNELLO && window.PANNELLO.ritornaA) || 'avvio');
    if (INDIETRO[s]) vai(INDIETRO[s]);
  }

  function avanti() {
    const tasto = $('btn-avanti');
    if (tasto.hidden || tasto.disabled) return;
    if (stato.schermata === 'claude') {
      const ritorno = stato.ritornaA;
      if (ritorno) {
        stato.ritornaA = null;
        vai(ritorno);
      } else {
        vai(stato.installato ? 'racconto' : 'cartella');
      }
    } else if (stato.schermata === 'cartella') {
      if (stato.installato) vai('racconto');
      else avantiCartella();
    }
  }

  async function cambiaLingua(lingua) {
    if (LINGUA.attiva === lingua) return;
    const lettura = $('racconto-lettura');
    if (stato.inCorso || (stato.schermata === 'racconto' && lettura && !lettura.hidden)) {
      chip(tt('Un attimo: sto lavorando'), 'lavoro');
      return;
    }
    // The native side picks its own texts from the saved choice: save first, then switch.
    try {
      await invoke('lingua_salva', { lingua });
    } catch (_) {
      // The page switches anyway; the next start uses the previous choice.
    }
    LINGUA.imposta(lingua);
    ridisegna();
  }

  function ridisegna() {
    const s = stato.schermata;
    if (s === 'claude') {
      if ($('accesso-attesa').hidden) controllaClaude(0);
      else ridisegnaAttesa();
    } else if (s === 'cartella') {
      if (stato.installato) disegnaFaccia('fatto');
      else if (faccia === 'errore' && !$('cartella-lavoro').hidden) disegnaFaccia('errore');
      else chip(tt('La tua cartella'));
    } else if (s === 'racconto') {
      chip(tt('Il tuo lavoro'));
      // The count under the message is the panel's.
      if (window.PANNELLO && typeof window.PANNELLO.ridisegna === 'function') window.PANNELLO.ridisegna(s);
    } else if (s) {
      const pannello = window.PANNELLO;
      if (!(pannello && typeof pannello.ridisegna === 'function' && pannello.ridisegna(s) === true)) {
        vai(s);
        return;
      }
    }
    aggiornaPiede();
  }

  // ---- The Claude screen ----------------------------------------------------------------------

  const NOMI_PIANO = { pro: 'Claude Pro', max: 'Claude Max' };
  const CORTE = {
    limiti: 'messaggi del piano finiti per ora',
    rete: 'Claude non si raggiunge',
    servizio: 'Claude è sovraccarico',
    tempo: 'Claude non ha risposto in tempo',
    termini: 'Termini di Claude da accettare',
  };
  const PROVA_SUPERATA = ['ok', 'accesso', 'piano'];

  const DOVE_FINESTRA = 'Spesso dietro questa app: guarda nella barra in basso (il Dock), clicca l\'icona che saltella e premi «Installa». Se non la vedi, guarda al centro dello schermo.';
  const COSA = {
    claude: ['Claude Code.', 'Il programma di Claude, fatto da Anthropic. Lo scarico dal sito ufficiale di Anthropic e va solo nella tua cartella personale: non serve la password di un amministratore.'],
    node: ['Node.js.', 'Il motore che fa girare i comandi del Kit. È già dentro questa app: non devi installare niente.'],
    'apple-claude': ['Gli strumenti di Apple, se il Mac te li propone.', 'Se si apre una finestra che parla di «git» o degli strumenti per sviluppatori, premi «Installa»: sono gli strumenti ufficiali e gratuiti di Apple, con dentro git e Python.'],
    apple: ['Gli strumenti di Apple.', 'Il pacchetto ufficiale di Apple con i programmi di base che usano alcune funzioni del Kit. Dentro ci sono git e Python.'],
    git: ['git.', 'Tiene la storia delle modifiche ai file, così si può sempre tornare indietro.'],
    python: ['Python.', 'Un linguaggio di programmazione: alcuni moduli del Kit (Telegram, Stripe, Google) ne hanno bisogno.'],
    dove: ['Dove si apre la finestra del Mac.', DOVE_FINESTRA],
  };

  function cosaInstallo(chiavi, aperto) {
    const voci = (chiavi || []).filter((k) => Object.prototype.hasOwnProperty.call(COSA, k));
    return el('details', { class: 'cosa-installo', open: !!aperto },
      el('summary', null, tt('Cosa sto installando e perché')),
      el('ul', null, voci.map((k) => el('li', null, el('strong', null, tt(COSA[k][0])), ' ', tt(COSA[k][1])))),
      el('p', { class: 'nota' }, tt('Sono programmi ufficiali e gratuiti, con la firma digitale (il sigillo che dice chi li ha fatti) che il Mac controlla prima di aprirli. git, Python e Node.js sono usati da decine di milioni di persone nel mondo.')));
  }

  function riga(id, spia, dettaglio) {
    const r = $(id);
    r.querySelector('.spia').className = 'spia ' + spia;
    r.querySelector('.dettaglio').textContent = dettaglio;
  }

  function suClaude() {
    return stato.schermata === 'claude';
  }

  // `erroreDaTenere`: a failure that the customer must still read after the check has run.
  async function controllaClaude(giro, erroreDaTenere) {
    const mio = ++stato.giroClaude;
    for (const id of ['riga-claude', 'riga-login', 'riga-piano']) riga(id, 'attesa', tt('controllo...'));
    if (suClaude()) abilitaAvanti(false);
    esito('claude-esito', '');
    $('claude-riprova').hidden = true;
    if (suClaude()) chip(tt('Controllo il Mac'), 'lavoro');

    let risposta;
    try {
      risposta = await invoke('ambiente');
    } catch (errore) {
      if (mio !== stato.giroClaude) return;
      esito('claude-esito', tt('Controllo non riuscito: {e}', { e: testoErrore(errore) }), 'errore');
      if (suClaude()) chip(tt('Controllo non riuscito'), 'errore');
      return;
    }
    if (mio !== stato.giroClaude) return;
    const amb = risposta && typeof risposta === 'object' ? risposta : {};
    stato.amb = amb;
    mostraVersione();

    const installato = !!amb.claude;
    const collegato = amb.login === true;
    const scaduto = !collegato && !!amb.accesso_scaduto;

    riga('riga-claude', installato ? 'ok' : 'no',
      installato ? tt('installato') : tt('non c\'è ancora: lo installo io, ci vuole circa un minuto'));
    $('btn-installa-claude').hidden = installato;

    if (collegato) riga('riga-login', 'ok', tt('collegato'));
    else if (scaduto) riga('riga-login', 'no', tt('l\'accesso è scaduto: va ricollegato, un minuto dal browser'));
    else if (installato) riga('riga-login', 'no', tt('da fare: si apre la pagina di Claude nel browser'));
    else riga('riga-login', 'boh', tt('dopo l\'installazione'));
    const account = testo(amb.account);
    $('login-account').hidden = !(collegato && account);
    $('login-account-testo').textContent = collegato && account ? tt('Account: {a}.', { a: account }) : '';
    $('cambio-account').hidden = true;
    const accedi = $('btn-accedi');
    accedi.hidden = collegato;
    accedi.disabled = !installato;
    accedi.textContent = tt(scaduto ? 'Ricollega Claude' : 'Accedi a Claude');

    const prova = amb.prova_claude && typeof amb.prova_claude === 'object' ? amb.prova_claude : null;
    const esitoProva = prova ? testo(prova.esito) : '';
    const messaggioProva = prova ? tts(testo(prova.messaggio)) : '';
    const superata = !esitoProva || PROVA_SUPERATA.includes(esitoProva);

    $('claude-privacy').hidden = !collegato;
    const cosa = $('claude-cosa');
    // On Linux nothing of Apple's is installed and no system window opens behind the app.
    const voci = suLinux(amb) ? ['claude', 'node'] : ['claude', 'node', 'apple-claude', 'dove'];
    cosa.replaceChildren(cosaInstallo(voci,
      !(installato && collegato && (!esitoProva || esitoProva === 'ok'))));

    if (giro === 0 && collegato && esitoProva === 'errore') {
      riga('riga-piano', 'attesa', tt('primo avvio di Claude: riprovo tra un attimo...'));
      $('claude-terminale').hidden = true;
      setTimeout(() => {
        if (mio === stato.giroClaude) controllaClaude(1, erroreDaTenere);
      }, 3000);
      return;
    }

    const piano = testo(amb.piano_claude).trim().toLowerCase();
    const corta = tt(CORTE[esitoProva] || 'Claude non ha risposto');
    if (!collegato) riga('riga-piano', 'boh', tt('lo vedo dopo l\'accesso'));
    else if (!superata) riga('riga-piano', 'no', NOMI_PIANO[piano] ? NOMI_PIANO[piano] + ', ' + corta : corta);
    else if (!piano) riga('riga-piano', 'ok', tt('collegato'));
    else if (NOMI_PIANO[piano]) riga('riga-piano', 'ok', NOMI_PIANO[piano]);
    else if (/^(pro|max)/.test(piano)) riga('riga-piano', 'ok', tt('abbonamento «{p}»', { p: piano }));
    else riga('riga-piano', 'no', tt('il tuo account non ha Pro o Max'));

    const pronto = installato && collegato && (piano === '' || /^(pro|max)/.test(piano));
    $('claude-chi-paga').hidden = pronto;
    // The subscription note stays only while the plan is not known to be a paid one: a Pro or
    // Max plan, or an account whose test run Claude answered.
    $('nota-piano').hidden = collegato && (/^(pro|max)/.test(piano) || (pronto && superata));
    if (!installato) guidaClaude = 'Premi «Installa»: Claude si installa da solo, in circa un minuto.';
    else if (!collegato) guidaClaude = scaduto ? 'Premi «Ricollega Claude» ed entra con il tuo abbonamento Pro o Max.' : null;
    else if (!pronto) guidaClaude = 'Fai l\'abbonamento Pro o Max sul sito di Claude, poi premi «Ricontrolla».';
    else guidaClaude = 'Claude è collegato: premi «Avanti».';
    if (suClaude()) disegnaGuida('claude');
    if (suClaude()) abilitaAvanti(pronto);
    $('claude-riprova').hidden = !(pronto && !superata);
    $('btn-termini-claude').hidden = !(pronto && esitoProva === 'termini');

    let aiuto;
    let chipTesto;
    if (pronto && superata) {
      aiuto = [tt('Tutto pronto: Claude è collegato.'), 'ok'];
      chipTesto = [tt('Claude collegato'), 'ok'];
    } else if (pronto && esitoProva === 'termini') {
      aiuto = [messaggioProva || tt(CORTE.termini), 'attesa'];
      chipTesto = [tt('Termini di Claude da accettare'), 'attesa'];
    } else if (pronto && esitoProva === 'errore') {
      aiuto = [tt('Claude non ha risposto alla prova. Spesso è solo il primo avvio: premi «Ricontrolla». Se non basta, puoi andare avanti lo stesso.'), 'attesa'];
      chipTesto = [tt('Claude da ricontrollare'), 'attesa'];
    } else if (pronto) {
      aiuto = [(messaggioProva || tt('Claude non ha risposto alla prova.')) + ' ' + tt('Puoi andare avanti lo stesso, oppure premi «Ricontrolla».'), 'attesa'];
      chipTesto = [tt('Claude da ricontrollare'), 'attesa'];
    } else {
      if (collegato && installato) {
        aiuto = [tt('Per andare avanti serve un abbonamento: Claude Pro, circa 18 € al mese più IVA (o Max, per chi lo usa di più).') + ' ' +
          tt('Fai l\'abbonamento sul sito di Claude con la stessa email, poi premi «Ricontrolla».'), 'attesa'];
      } else if (scaduto) {
        aiuto = [tt('L\'accesso a Claude è scaduto. Premi «Ricollega Claude»: si apre il browser, entri con la tua email e torni qui.'), 'attesa'];
      } else if (installato) {
        aiuto = [tt('Premi «Accedi a Claude»: si apre il browser, entri con la tua email e torni qui.'), ''];
      } else {
        aiuto = [tt('Premi «Installa»: lo scarico dal sito ufficiale di Anthropic.'), ''];
      }
      chipTesto = [tt(scaduto ? 'Claude da ricollegare' : 'Claude da collegare'), 'attesa'];
    }
    if (erroreDaTenere) aiuto = [erroreDaTenere, 'errore'];
    esito('claude-esito', aiuto[0], aiuto[1]);
    if (suClaude()) chip(chipTesto[0], chipTesto[1]);

    $('claude-terminale').hidden = !(pronto && amb.claude_terminale === 'serve');

    if (!installato && !stato.autoInstalla && autoSecco('installa')) {
      stato.autoInstalla = true;
      installaClaude();
    } else if (installato && !collegato && !stato.autoLogin && autoSecco('login')) {
      stato.autoLogin = true;
      avviaAccesso('accesso_avvia');
    }
  }

  async function installaClaude() {
    const tasto = $('btn-installa-claude');
    tasto.disabled = true;
    riga('riga-claude', 'attesa', tt('installazione in corso, circa un minuto...'));
    chip(tt('Installo Claude'), 'lavoro');
    let fallita = '';
    try {
      esito('claude-esito', tts(testo(await invoke('installa_claude'))), 'ok');
    } catch (errore) {
      fallita = tt('Installazione non riuscita: {e}', { e: testoErrore(errore) });
      esito('claude-esito', fallita, 'errore');
    }
    tasto.disabled = false;
    controllaClaude(0, fallita);
  }

  // ---- Sign-in --------------------------------------------------------------------------------

  function fermaAttesa() {
    if (stato.accesso.timer !== null) clearInterval(stato.accesso.timer);
    stato.accesso.timer = null;
  }

  function ridisegnaAttesa() {
    riga('riga-login', 'attesa', tt('aspetto la pagina di Claude nel browser'));
    chip(tt('Accesso in corso'), 'lavoro');
    aggiornaPiede();
  }

  async function avviaAccesso(comando) {
    $('accesso-ripiego').hidden = true;
    $('cambio-account').hidden = true;
    $('claude-riprova').hidden = true;
    esito('claude-esito', '');
    // A check still under way would redraw the rows over the wait box: its answer is dropped.
    stato.giroClaude++;
    try {
      await invoke(comando);
    } catch (errore) {
      esito('claude-esito', testoErrore(errore), 'errore');
      return;
    }
    if (comando === 'accesso_cambia') {
      $('login-account').hidden = true;
      $('btn-accedi').hidden = false;
      abilitaAvanti(false);
    }
    $('accesso-attesa').hidden = false;
    $('codice-accesso').hidden = true;
    $('btn-accedi').disabled = true;
    guidaClaude = 'Nel browser entra con la tua email e premi «Autorizza», poi torna qui.';
    ridisegnaAttesa();
    // The box with what to do in the browser, the code and "Annulla" lies below the rows: the
    // customer must see it without scrolling.
    $('accesso-attesa').scrollIntoView({ block: 'end' });
    fermaAttesa();
    const timer = setInterval(() => sondaAccesso(timer), 1500);
    stato.accesso.timer = timer;
  }

  let sondaInVolo = false;

  async function sondaAccesso(timer) {
    if (sondaInVolo || stato.accesso.timer !== timer) return;
    sondaInVolo = true;
    let risposta;
    try {
      risposta = await invoke('accesso_stato');
    } catch (_) {
      return; // the next round asks again
    } finally {
      sondaInVolo = false;
    }
    if (stato.accesso.timer !== timer) return; // cancelled or restarted meanwhile
    const fase = risposta && typeof risposta === 'object' ? testo(risposta.fase) : '';
    if (fase === 'attesa') return;
    fermaAttesa();
    $('accesso-attesa').hidden = true;
    $('btn-accedi').disabled = false;
    if (fase === 'fatto') {
      stato.accesso.tentativi = 0;
      controllaClaude(0);
      return;
    }
    stato.accesso.tentativi += 1;
    guidaClaude = 'Premi «Riprova»: si riapre la pagina di Claude nel browser.';
    disegnaGuida('claude');
    $('accesso-ripiego').hidden = false;
    $('btn-finestra-accesso').hidden = stato.accesso.tentativi < 2;
    riga('riga-login', 'no', tt('non completato'));
    const messaggio = risposta && risposta.messaggio ? tts(testo(risposta.messaggio)) : '';
    esito('claude-esito', messaggio ? tt('Claude dice: {m}', { m: messaggio }) : tt('L\'accesso non si è completato.'), 'errore');
    chip(tt('Accesso da completare'), 'attesa');
  }

  function sondaSubito() {
    if (!$('accesso-attesa').hidden && stato.accesso.timer !== null) sondaAccesso(stato.accesso.timer);
  }

  async function inviaCodice() {
    const campo = $('codice-claude');
    // The code leaves the field before the command sees it.
    const codice = campo.value.trim();
    campo.value = '';
    if (!codice) {
      campo.focus();
      return;
    }
    try {
      await invoke('accesso_codice', { codice });
      esito('claude-esito', tt('Codice inviato: controllo l\'accesso.'), 'ok');
    } catch (errore) {
      esito('claude-esito', testoErrore(errore), 'errore');
    }
  }

  async function annullaAccesso() {
    fermaAttesa();
    invoke('accesso_annulla').catch(() => {});
    $('accesso-attesa').hidden = true;
    $('btn-accedi').disabled = false;
    controllaClaude(0);
  }

  async function apriTerminiClaude() {
    try {
      return { ok: true, testo: tts(testo(await invoke('claude_termini_apri'))) };
    } catch (errore) {
      return { ok: false, testo: testoErrore(errore) };
    }
  }

  async function collegaClaudeTerminale() {
    let risposta;
    try {
      risposta = await invoke('claude_terminale_collega');
    } catch (errore) {
      return { fatto: false, testo: testoErrore(errore) };
    }
    const r = risposta && typeof risposta === 'object' ? risposta : {};
    if (stato.amb && typeof r.stato === 'string') stato.amb.claude_terminale = r.stato;
    if (r.stato === 'annullato' || r.annullato === true) return { fatto: false, testo: tt('Va bene: lo fai quando vuoi.') };
    if (r.stato === 'fatto') return { fatto: true, testo: tt('Fatto: apri una nuova finestra del Terminale e scrivi claude.') };
    return { fatto: true, testo: tt('Il Terminale trova già Claude: non serve niente.') };
  }

  async function premiClaudeTerminale() {
    const tasto = $('btn-claude-terminale');
    const risultato = $('claude-terminale-esito');
    tasto.disabled = true;
    risultato.textContent = tt(' Conferma nella finestra del Mac...');
    const r = await collegaClaudeTerminale();
    tasto.disabled = false;
    tasto.hidden = r.fatto;
    risultato.textContent = ' ' + r.testo;
  }

  // ---- The folder screen ----------------------------------------------------------------------

  const COMPITI = ['compito-cartella', 'compito-moduli', 'compito-controllo'];
  // The Kit client puts its modules' folders in place with its update, one of the sub-commands
  // that the native side lets the page run.
  const ARGOMENTI_MODULI = ['aggiorna'];
  let faccia = 'modulo';

  function compito(id, classe) {
    $(id).className = classe;
  }

  function scriviRegistro(riga) {
    const registro = $('registro');
    const t = testo(riga);
    // A step that had nothing to say leaves no empty line.
    if (!t.trim()) return;
    registro.appendChild(document.createTextNode((registro.textContent ? '\n' : '') + t));
    registro.scrollTop = registro.scrollHeight;
  }

  function disegnaFaccia(quale) {
    faccia = quale;
    const fine = $('link-fine');
    if (quale === 'corso') {
      $('occhiello-fine').textContent = tt('Un minuto');
      $('titolo-fine').textContent = tt('Preparo la tua cartella.');
      $('sotto-fine').textContent = tt('Cartella, moduli, primo controllo. Resta a guardare.');
      chip(tt('Preparo la cartella'), 'lavoro');
      fine.hidden = true;
    } else if (quale === 'fatto') {
      $('occhiello-fine').textContent = tt('Fatto');
      $('titolo-fine').textContent = tt('La cartella è pronta.');
      $('sotto-fine').textContent = tt('Adesso la parte bella: mi racconti il tuo lavoro e costruiamo il sistema su misura per te.');
      chip(tt('Cartella pronta'), 'ok');
      fine.hidden = true;
      if (stato.schermata === 'cartella') {
        abilitaAvanti(true);
        $('btn-avanti').textContent = tt('Continua');
      }
    } else if (quale === 'errore') {
      $('occhiello-fine').textContent = tt('Un intoppo');
      $('titolo-fine').textContent = tt('Qualcosa non è andato.');
      $('sotto-fine').textContent = tt('Nessun danno: torna indietro e riprova. Se si ripete, scrivi a') + ' ' +
        INDIRIZZO_AIUTO + ' ' + tt('con i dettagli tecnici qui sotto.');
      fine.className = 'aiuto';
      fine.replaceChildren(tt('Serve una mano?'), ' ',
        el('button', { type: 'button', class: 'link-testo', 'data-link': 'mailto:' + INDIRIZZO_AIUTO + '?subject=' + OGGETTO_AIUTO }, INDIRIZZO_AIUTO));
      fine.hidden = false;
      chip(tt('Serve una mano'), 'errore');
      if (stato.schermata === 'cartella') abilitaAvanti(false);
    }
  }

  function entraCartella() {
    chip(tt('La tua cartella'));
    const lavoro = stato.inCorso || stato.installato;
    $('cartella-modulo').hidden = lavoro;
    $('cartella-lavoro').hidden = !lavoro;
    if (!lavoro) faccia = 'modulo';
    if (stato.installato && !stato.inCorso) disegnaFaccia('fatto');
    if (stato.inCorso) abilitaAvanti(false);
    const amb = stato.amb;
    if (amb && !$('cartella').value && amb.cartella_proposta) $('cartella').value = testo(amb.cartella_proposta);
    if (amb && !stato.spuntaLetta) {
      $('scrivania').checked = amb.scrivania !== false;
      stato.spuntaLetta = true;
    }
    if (!lavoro) {
      setTimeout(() => {
        if (stato.schermata === 'cartella' && !$('cartella-modulo').hidden) $('nome').focus();
      }, 80);
    }
    if (!stato.autoCartella && autoSecco('cartella')) {
      stato.autoCartella = true;
      if (!$('nome').value.trim()) $('nome').value = 'Prova a secco';
      setTimeout(() => {
        if (stato.schermata === 'cartella') avanti();
      }, 600);
    }
  }

  function segnaCampo(id, errato) {
    $(id).closest('.campo').classList.toggle('errore', errato);
  }

  function avantiCartella() {
    if (stato.installato) return vai('racconto');
    if (stato.inCorso) return;
    const nome = $('nome').value.trim();
    const cartella = $('cartella').value.trim();
    segnaCampo('nome', false);
    segnaCampo('cartella', false);
    if (!nome) {
      esito('cartella-esito', tt('Scrivi come ti chiami: il sistema risponde e firma a nome tuo.'), 'errore');
      segnaCampo('nome', true);
      $('nome').focus();
      return;
    }
    if (!cartella) {
      esito('cartella-esito', tt('Scegli una cartella.'), 'errore');
      segnaCampo('cartella', true);
      $('cartella').focus();
      return;
    }
    esito('cartella-esito', '');
    controllaCartella(cartella).then((valida) => {
      if (valida === null || stato.inCorso || stato.installato || stato.schermata !== 'cartella') return;
      stato.cartella = valida;
      stato.nome = nome;
      installa();
    });
  }

  // The folder is checked before anything is made there, and a refusal is said beside its field
  // with the native side's reason. The folder as the native side writes it, or null when refused;
  // a check that cannot run leaves the judgement to the installation.
  let controlloCartella = 0;
  async function controllaCartella(cartella) {
    const mio = ++controlloCartella;
    let r;
    try {
      r = await invoke('cartella_controlla', { cartella });
    } catch (_) {
      return cartella;
    }
    if (mio !== controlloCartella) return null;
    const risposta = r && typeof r === 'object' ? r : {};
    if (risposta.ok === false) {
      esito('cartella-esito', tts(testo(risposta.messaggio)) || tt('Scegli una cartella.'), 'errore');
      segnaCampo('cartella', true);
      return null;
    }
    return typeof risposta.cartella === 'string' && risposta.cartella ? risposta.cartella : cartella;
  }

  async function passoKit(id, argomenti) {
    compito(id, 'corso');
    const r = await invoke('esegui_kit', { cartella: stato.cartella, argomenti });
    const risposta = r && typeof r === 'object' ? r : {};
    const stampato = testo(risposta.testo).trim();
    if (stampato) scriviRegistro(tts(stampato));
    const riuscito = risposta.codice === 0;
    compito(id, riuscito ? 'fatto' : 'errore');
    return riuscito;
  }

  async function installa() {
    if (stato.inCorso || stato.installato) return;
    stato.inCorso = true;
    $('cartella-modulo').hidden = true;
    $('cartella-lavoro').hidden = false;
    abilitaAvanti(false);
    $('btn-indietro').disabled = true;
    $('registro').textContent = '';
    for (const id of COMPITI) compito(id, '');
    disegnaFaccia('corso');
    const cartella = stato.cartella;

    let riuscita = true;
    try {
      compito('compito-cartella', 'corso');
      scriviRegistro(tt('Preparo la cartella {c}', { c: cartella }));
      const righe = await invoke('prepara_cartella', { cartella, nome: stato.nome, telegram: 'pannello' });
      for (const r of Array.isArray(righe) ? righe : []) scriviRegistro(tts(testo(r)));

      // Comfort steps: a failure is logged and the installation goes on.
      try {
        const r = await invoke('collegamento_scrivania', { cartella, attivo: $('scrivania').checked });
        if (r && r.riga) scriviRegistro(tts(testo(r.riga)));
      } catch (errore) {
        scriviRegistro(tt('Collegamento sulla Scrivania: {e}', { e: testoErrore(errore) }));
      }
      try {
        scriviRegistro(tt('Motore del Kit: {m}', { m: tts(testo(await invoke('motore_kit', { cartella }))) }));
      } catch (errore) {
        scriviRegistro(tt('Motore del Kit: {m}', { m: testoErrore(errore) }));
      }
      try {
        scriviRegistro(tts(testo(await invoke('questo_mac'))));
      } catch (errore) {
        scriviRegistro(tt('Questo Mac: {e}', { e: testoErrore(errore) }));
      }
      compito('compito-cartella', 'fatto');

      riuscita = await passoKit('compito-moduli', ARGOMENTI_MODULI);
      if (riuscita) riuscita = await passoKit('compito-controllo', ['stato']);
    } catch (errore) {
      riuscita = false;
      scriviRegistro(tt('ERRORE: {e}', { e: testoErrore(errore) }));
      for (const id of COMPITI) if ($(id).className === 'corso') compito(id, 'errore');
    }

    stato.inCorso = false;
    stato.installato = riuscita;
    $('btn-indietro').disabled = false;
    aggiornaTesta();
    if (riuscita) {
      disegnaFaccia('fatto');
      invoke('app_salva', { cartella, fase: 'racconto' }).catch(() => {});
      setTimeout(() => {
        if (stato.schermata === 'cartella') vai('racconto');
      }, 1600);
    } else {
      disegnaFaccia('errore');
      $('registro').closest('details').open = true;
    }
  }

  async function scegliCartella() {
    try {
      const scelta = await invoke('scegli_cartella');
      if (typeof scelta === 'string' && scelta) {
        $('cartella').value = scelta;
        segnaCampo('cartella', false);
        esito('cartella-esito', '');
        if (await controllaCartella(scelta) === null) return;
      }
    } catch (errore) {
      esito('cartella-esito', testoErrore(errore), 'errore');
    }
  }

  // ---- Start-up -------------------------------------------------------------------------------

  function leggiRipartito() {
    try {
      const voce = window.sessionStorage.getItem('vrk-ricominciato');
      window.sessionStorage.removeItem('vrk-ricominciato');
      const valore = voce === null ? null : JSON.parse(voce);
      return valore && typeof valore === 'object' ? valore : null;
    } catch (_) {
      return null;
    }
  }

  async function parti() {
    let salvato = {};
    try {
      const r = await invoke('app_leggi');
      if (r && typeof r === 'object') salvato = r;
    } catch (_) {
      // A first start, as far as the page can tell.
    }
    LINGUA.imposta(salvato.lingua === 'en' ? 'en' : 'it');
    try {
      const r = await invoke('ambiente');
      stato.amb = r && typeof r === 'object' ? r : {};
      mostraVersione();
    } catch (_) {
      stato.amb = null;
      const sistema = sistemaDelNavigatore();
      if (sistema) mostraSistema({ sistema });
    }
    stato.ripartito = leggiRipartito();

    const cartella = typeof salvato.cartella === 'string' ? salvato.cartella : '';
    const fase = typeof salvato.fase === 'string' ? salvato.fase : '';
    const statoCartella = typeof salvato.cartella_stato === 'string' ? salvato.cartella_stato : '';
    if (cartella && fase && statoCartella && statoCartella !== 'ok') {
      stato.cartellaSparita = { stato: statoCartella };
      vai('claude');
    } else if (cartella && fase) {
      stato.cartella = cartella;
      stato.installato = true;
      // A phase that names no screen starts at the first step.
      const meta = ORDINE.includes(fase) ? fase : null;
      if (!meta) vai('claude');
      else if (!stato.amb || stato.amb.login === true) vai(meta);
      else {
        stato.ritornaA = meta;
        vai('claude');
      }
    } else {
      const passo = stato.amb && stato.amb.secco === true ? stato.amb.passo_iniziale : null;
      const valido = Number.isInteger(passo) && passo >= 1 && passo <= ORDINE.length;
      vai(valido ? ORDINE[passo - 1] : 'claude');
    }
  }

  // ---- Wiring ---------------------------------------------------------------------------------

  function alClic(id, gestore) {
    $(id).addEventListener('click', gestore);
  }

  function collega() {
    alClic('btn-avanti', avanti);
    alClic('btn-indietro', indietro);
    alClic('btn-lingua-it', () => cambiaLingua('it'));
    alClic('btn-lingua-en', () => cambiaLingua('en'));
    alClic('btn-vai-casa', () => {
      stato.ritornaA = null;
      if (window.PANNELLO) {
        window.PANNELLO.modoAggiungi = false;
        window.PANNELLO.ritornaA = null;
      }
      vai('casa');
    });
    alClic('btn-chiedi-testa', () => {
      if (window.CHAT_VRK && typeof window.CHAT_VRK.apri === 'function') window.CHAT_VRK.apri();
    });
    alClic('btn-apri-cartella', () => {
      invoke('apri_cartella', { cartella: stato.cartella }).catch((errore) => chip(testoErrore(errore), 'errore'));
    });
    alClic('guida-video', () => apriVideo(Number($('guida-passo').dataset.passo)));
    alClic('guida-guarda', () => apriVideo(Number($('guida-passo').dataset.passo)));

    alClic('btn-installa-claude', installaClaude);
    alClic('btn-accedi', () => avviaAccesso('accesso_avvia'));
    alClic('btn-riprova-accesso', () => avviaAccesso('accesso_avvia'));
    alClic('btn-conferma-cambio', () => avviaAccesso('accesso_cambia'));
    alClic('btn-annulla-cambio', () => {
      $('cambio-account').hidden = true;
    });
    alClic('btn-cambia-account', () => {
      $('cambio-account').hidden = false;
      $('btn-conferma-cambio').focus();
    });
    alClic('btn-riapri', () => {
      invoke('accesso_riapri').catch((errore) => esito('claude-esito', testoErrore(errore), 'attesa'));
    });
    alClic('btn-mostra-codice', () => {
      const riquadro = $('codice-accesso');
      riquadro.hidden = !riquadro.hidden;
      if (!riquadro.hidden) $('codice-claude').focus();
    });
    alClic('btn-invia-codice', inviaCodice);
    $('codice-claude').addEventListener('keydown', (evento) => {
      if (evento.key === 'Enter' && !evento.isComposing) inviaCodice();
    });
    alClic('btn-annulla-accesso', annullaAccesso);
    alClic('btn-finestra-accesso', async () => {
      try {
        esito('claude-esito', tts(testo(await invoke('accesso_terminale'))), 'attesa');
      } catch (errore) {
        esito('claude-esito', testoErrore(errore), 'errore');
      }
    });
    alClic('btn-ricontrolla', () => controllaClaude(0));
    alClic('btn-riprova-claude', () => controllaClaude(0));
    alClic('btn-termini-claude', async () => {
      const r = await apriTerminiClaude();
      esito('claude-esito', r.testo, r.ok ? 'attesa' : 'errore');
    });
    alClic('btn-claude-terminale', premiClaudeTerminale);

    alClic('btn-scegli', scegliCartella);
    for (const id of ['nome', 'cartella']) $(id).addEventListener('input', () => segnaCampo(id, false));
    // A folder typed or chosen is judged as soon as the customer leaves the field.
    $('cartella').addEventListener('change', () => {
      const cartella = $('cartella').value.trim();
      if (!cartella || stato.inCorso || stato.installato) return;
      controllaCartella(cartella).then((valida) => {
        if (valida !== null && $('cartella-esito').classList.contains('errore')) esito('cartella-esito', '');
      });
    });

    window.addEventListener('focus', sondaSubito);
    document.addEventListener('visibilitychange', () => {
      if (document.visibilityState === 'visible') sondaSubito();
    });

    document.addEventListener('click', (evento) => {
      const bersaglio = evento.target instanceof Element ? evento.target.closest('[data-link]') : null;
      if (!bersaglio) return;
      evento.preventDefault();
      invoke('apri_link', { url: bersaglio.getAttribute('data-link') })
        .catch(() => chip(tt('Link non aperto'), 'errore'));
    });

    document.addEventListener('keydown', (evento) => {
      if (evento.key !== 'Enter' || evento.isComposing || evento.defaultPrevented) return;
      if (!INSTALLAZIONE.includes(stato.schermata)) return;
      const t = evento.target;
      if (t instanceof Element) {
        if (t.closest('button, summary, textarea, .velo') || t.id === 'codice-claude') return;
      }
      evento.preventDefault();
      avanti();
    });
  }

  quando.claude = () => controllaClaude(0);
  quando.cartella = entraCartella;

  window.VRK = {
    invoke,
    $,
    el,
    testo,
    testoErrore,
    rifiutoTecnico,
    vai,
    chip,
    esito,
    scriviEsito,
    stato,
    quando,
    ridisegna,
    righeGuida,
    ridisegnaGuida: () => disegnaGuida(stato.schermata),
    cosaInstallo,
    collegaClaudeTerminale,
    apriTerminiClaude,
    DOVE_FINESTRA,
    autoSecco,
  };

  collega();
  // The page's scripts are deferred: this one runs while the document is already "interactive",
  // before the later scripts have registered their hooks. Starting only at DOMContentLoaded, which
  // comes after every deferred script, keeps a quick bridge answer from opening the first screen
  // without them.
  if (document.readyState === 'complete') parti();
  else document.addEventListener('DOMContentLoaded', parti, { once: true });
})();
