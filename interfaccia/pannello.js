// The panel: the screens after the installation (first message, questions, features, build
// start, live build, connections, home) and the panel state `window.PANNELLO` that the later
// scripts read and extend. Everything the panel knows about features, questions, plan and links
// comes from the welcome command `benvenuto`; the page only draws it and sends choices back.
//
// Nothing here builds markup from data: every element comes from `el` and every text is a text
// node. Every change of the customer's system is asked for natively; the page never asks itself.
//
// What this script calls on the other half of the links (`window.CASA052`, loaded later), each
// only when present:
//   leggiStato(veloce) -> Promise of the link state; firma() -> text; vecchio(secondi) -> boolean;
//   collegato(id) -> boolean; collega(id, rigaEsito, seguito); attivaTelegram(rigaEsito, seguito);
//   completaElenco(collegamenti, tutti) -> list; schedaConnettore(id, ridisegna) -> element;
//   passoAttiva(ridisegna) -> element; casa(costruzione, dati) (the operational home).
// `rigaEsito` is the result line element, `seguito` a function run once the link is made.
(function () {
  'use strict';

  const VRK = window.VRK;
  const { invoke, $, el, vai, chip, esito, stato, quando, testo, testoErrore } = VRK;

  // ---- The panel state -------------------------------------------------------------------------

  const P = {
    // The latest welcome data (`benvenuto` with `dati`), null until an answer carries it.
    dati: null,
    // The first message's result, kept until the page reloads.
    primo: null,
    // The pending extra questions (null while none is held), how many were answered or skipped,
    // and the highest total shown, which only grows.
    domande: null,
    fatte: 0,
    totaleDomande: 0,
    // The ids ticked on the dashboard and those confirmed before (add mode only).
    scelte: new Set(),
    confermate: new Set(),
    // Add mode: the dashboard and the build add features to an existing system.
    modoAggiungi: false,
    // The ids that the last confirmation added.
    nuove: [],
    // Where the connections screen returns to (`casa`, `costruzione` or null), and the link whose
    // card it scrolls to when it opens.
    ritornaA: null,
    apriCollegamento: null,
    // Whether the build has finished: null until known.
    costrFinita: null,
    // The notice under the features summary (prerequisites added by themselves).
    avviso: '',
    // Interval handles: the build polling and the reading phases of the first message.
    timerCostr: null,
    timerLettura: null,
    // Set when the home's result line must survive the next drawing of the home.
    tieniEsito: false,
  };

  // The link states of the welcome data: label and tag colour.
  const STATI_COLL = {
    'da-fare': { testo: 'Da fare', colore: 'arancio' },
    'a-meta': { testo: 'Quasi fatto', colore: 'giallo' },
    fatto: { testo: 'Collegato', colore: 'verde' },
    'con-claude': { testo: 'Durante la costruzione', finita: 'Con Claude, in chat', colore: '' },
  };

  // ---- Small helpers ---------------------------------------------------------------------------

  function oggetto(v) {
    return v !== null && typeof v === 'object' && !Array.isArray(v) ? v : {};
  }

  function lista(v) {
    return Array.isArray(v) ? v : [];
  }

  function record(v) {
    return lista(v).filter((x) => x !== null && typeof x === 'object' && !Array.isArray(x));
  }

  function testi(v) {
    return lista(v).filter((x) => typeof x === 'string' && x !== '');
  }

  function numero(v) {
    return typeof v === 'number' && Number.isFinite(v) ? v : 0;
  }

  function su(schermata) {
    return stato.schermata === schermata;
  }

  // Whether a Kit module can be installed from here: the environment says whether the Kit's
  // installer is in this app (not knowing counts as yes: the installation then says what is
  // missing). No button offers an installation that cannot happen.
  function installabile() {
    const amb = stato.amb;
    return !(amb && amb.installatore === false);
  }

  // A native text, in the page's language when the dictionary knows it.
  function nativo(v) {
    return typeof v === 'string' ? tts(v) : '';
  }

  // A native message often comes without its full stop; the next sentence must not run into it.
  function fineFrase(t) {
    const frase = testo(t).trimEnd();
    return frase === '' || /[.!?…:;]$/.test(frase) ? frase : frase + '.';
  }

  function minuti(n) {
    return tt(n === 1 ? '{n} minuto' : '{n} minuti', { n });
  }

  function etichetta(t, colore, id) {
    return el('span', { class: 'etichetta' + (colore ? ' ' + colore : ''), id }, t);
  }

  function tasto(classe, t, gestore, altro) {
    return el('button', { type: 'button', class: classe, onclick: gestore, ...(altro || {}) }, t);
  }

  // The same as the page's result lines, for a line that is given as an element.
  const esitoIn = VRK.scriviEsito;

  function rigaEsito(id) {
    const riga = el('p', { class: 'aiuto', id, role: 'status', 'aria-live': 'polite' });
    // A message that a redrawn card must still show (the old card is gone).
    const tenuto = tenuti.get(id);
    if (tenuto) {
      tenuti.delete(id);
      esitoIn(riga, tenuto[0], tenuto[1]);
    }
    return riga;
  }
  const tenuti = new Map();

  function scorriA(id, dove) {
    const e = $(id);
    if (e) e.scrollIntoView({ block: dove || 'start' });
  }

  // Puts a box right after a result line, replacing the box that an earlier press left there.
  function mettiDopo(riga, riquadro) {
    const vecchio = riga.nextElementSibling;
    if (vecchio && vecchio.classList.contains('strumenti-apple')) vecchio.remove();
    riga.after(riquadro);
  }

  function casa052() {
    const c = window.CASA052;
    return c && typeof c === 'object' ? c : null;
  }

  function funzioneDi(oggetto, nome) {
    return oggetto && typeof oggetto[nome] === 'function' ? oggetto[nome].bind(oggetto) : null;
  }

  // ---- Shared functions ------------------------------------------------------------------------

  // `benvenuto` with the work folder; an answer that carries `dati` replaces the panel's data.
  async function bvn(argomenti, t) {
    const r = await invoke('benvenuto', {
      cartella: stato.cartella,
      argomenti: lista(argomenti).map((a) => String(a)),
      testo: typeof t === 'string' ? t : null,
    });
    const dati = r && typeof r === 'object' ? r.dati : null;
    if (dati && typeof dati === 'object' && !Array.isArray(dati)) P.dati = dati;
    return r;
  }

  // Saves the screen to resume at the next start; a failure never matters. A phase already saved
  // is not written again: neither the one the page was restored at nor the home's at each of its
  // redrawings.
  let faseSalvata = null;
  function salvaFase(fase) {
    if (!stato.cartella || fase === faseSalvata) return;
    faseSalvata = fase;
    invoke('app_salva', { cartella: stato.cartella, fase }).catch(() => {});
  }

  // The first panel screen of a page that went straight there (no Claude check before it) is the
  // saved phase the start-up restored.
  let entrato = false;
  function entrata(schermata, entra) {
    return function () {
      if (!entrato) {
        entrato = true;
        if (stato.installato && stato.giroClaude === 0) faseSalvata = schermata;
      }
      return entra();
    };
  }

  const STATI_PEZZO = { 'in-corso': 'corso', fatto: 'fatto', 'serve-da-te': 'serve', errore: 'errore', saltato: 'saltato' };

  function pezzo(p) {
    const id = testo(p.id);
    const serve = p.serve_da_te && typeof p.serve_da_te === 'object' && !Array.isArray(p.serve_da_te) ? p.serve_da_te : null;
    return {
      id,
      titolo: testo(p.titolo) || id,
      funzione: testo(p.funzione),
      stato: STATI_PEZZO[p.stato] || 'attesa',
      messaggio: testo(p.messaggio),
      serve,
      errore: testo(p.errore),
      guarda: p.da_guardare,
      // The engine says what is coming with an update as a record (a bare true is read the same).
      inArrivo: p.in_arrivo === true || (p.in_arrivo !== null && typeof p.in_arrivo === 'object' && !Array.isArray(p.in_arrivo)),
    };
  }

  // The build answer as one record; a missing state object means the answer is the state.
  function normalizzaCostruzione(risposta) {
    const r = oggetto(risposta);
    const s = r.stato && typeof r.stato === 'object' && !Array.isArray(r.stato) ? r.stato : r;
    const parola = typeof s.stato === 'string' && s.stato ? s.stato : 'mai-partita';
    const pezzi = record(s.pezzi).map(pezzo);
    const dichiarata = oggetto(s.avanzamento).percentuale;
    let percentuale;
    if (typeof dichiarata === 'number' && Number.isFinite(dichiarata)) {
      percentuale = Math.round(dichiarata);
    } else {
      const contati = pezzi.filter((p) => p.stato !== 'saltato');
      percentuale = contati.length ? Math.round(100 * contati.filter((p) => p.stato === 'fatto').length / contati.length) : 0;
    }
    const avvisi = record(s.avvisi)
      .filter((a) => a.tipo === 'file-protetti' || a.tipo === 'file-cambiati')
      .map((a) => testo(a.testo)).filter((t) => t);
    return {
      finita: typeof r.finita === 'boolean' ? r.finita : parola === 'completata',
      assente: r.motore === 'assente',
      stato: parola,
      motivo: testo(s.motivo),
      messaggio: testo(s.messaggio),
      adesso: testo(s.adesso),
      aggiornato: testo(s.aggiornato),
      percentuale: Math.max(0, Math.min(100, percentuale)),
      pezzi,
      inEsecuzione: s.in_esecuzione === true,
      avvisi: avvisi.slice(-1),
      note: r.note,
    };
  }

  // The build state, normalised; a failed read is an empty build.
  async function leggiCostruzione() {
    let r = null;
    try {
      r = await invoke('costruzione', { cartella: stato.cartella, azione: 'stato', argomenti: [] });
    } catch (_) {
      r = null;
    }
    return normalizzaCostruzione(r);
  }

  // The STOP level in force: "nessuno", "azioni" or "tutto" ("nessuno" when it cannot be read).
  async function leggiStop() {
    try {
      const livello = oggetto(await invoke('stop_stato')).livello;
      return livello === 'azioni' || livello === 'tutto' ? livello : 'nessuno';
    } catch (_) {
      return 'nessuno';
    }
  }

  const FERMATE = {
    limiti: ['Il tuo piano Claude ha finito i messaggi per ora', 'Succede: di solito si liberano in qualche ora. Il lavoro fatto resta tutto. Riprendiamo quando vuoi.'],
    login: ['L\'accesso a Claude è scaduto', 'Ricollegati a Claude, poi premi «Continua».'],
    rete: ['Manca la connessione a internet', 'Quando torna, premi «Continua».'],
    versione: ['Claude va aggiornato', 'Chiudi e riapri l\'app: Claude si aggiorna da solo. Poi premi «Continua».'],
    'manca-claude': ['Claude non si trova sul Mac', 'Torna al passo «Claude» e installalo, poi premi «Continua».'],
    ferma: ['Costruzione in pausa', 'L\'hai fermata tu. Premi «Continua» quando vuoi.'],
    stop: ['Azioni in pausa', 'Uno STOP è acceso («Pausa azioni» o «Ferma tutto»): la costruzione è ferma. Lo spegni dalla casa, con una conferma del Mac.'],
    interrotta: ['La costruzione si è interrotta', 'Il Mac si è spento o l\'app si è chiusa. Premi «Continua» per riprendere da dove eri.'],
  };

  // The title and text of a build stop reason, in the page's language.
  function fermata(motivo, messaggio) {
    const voce = Object.prototype.hasOwnProperty.call(FERMATE, motivo) ? FERMATE[motivo] : null;
    if (voce) return { titolo: tt(voce[0]), testo: tt(voce[1]) };
    return { titolo: tt('Costruzione ferma'), testo: nativo(messaggio) || tt('Premi «Continua» quando vuoi.') };
  }

  const CHIEDO_CONFERMA = 'Ti chiedo la conferma in una finestra del Mac...';

  // Installs a native module (the native side asks first); with a piece id the build continues
  // with that piece once installed. Reports in the home's result line on the home, else the build's.
  async function installaModulo(modulo, idPezzo, bottone) {
    if (bottone) bottone.disabled = true;
    const dallaCasa = su('casa');
    const riga = $(dallaCasa ? 'casa-esito' : 'costr-esito');
    esitoIn(riga, tt(CHIEDO_CONFERMA), 'attesa');
    let r;
    try {
      r = oggetto(await invoke('installa_modulo', { cartella: stato.cartella, modulo }));
    } catch (errore) {
      r = { ok: false, messaggio: testoErrore(errore) };
    }
    if (bottone) bottone.disabled = false;
    if (r.annullato === true) {
      esitoIn(riga, tt('Va bene: quando vuoi, premi di nuovo.'));
    } else if (r.motivo === 'strumenti-apple') {
      esitoIn(riga, '');
      mettiDopo(riga, riquadroStrumenti(() => installaModulo(modulo, null, null)));
    } else if (r.motivo === 'collega-prima') {
      esitoIn(riga, nativo(r.messaggio), 'attesa');
      apriCollegamenti(stato.schermata, null);
    } else if (r.ok === true) {
      esitoIn(riga, nativo(r.messaggio) || tt('Fatto.'), 'ok');
      if (idPezzo) continua([idPezzo], null);
      if (dallaCasa) {
        P.tieniEsito = true;
        setTimeout(ridisegnaCasa, 1500);
      }
    } else {
      esitoIn(riga, nativo(r.messaggio) || tt('Non installato.'), 'errore');
    }
    return r;
  }

  // The yellow box that offers Apple's tools; `dopo` runs once a re-check finds them.
  function riquadroStrumenti(dopo) {
    const riga = el('p', { class: 'aiuto', role: 'status', 'aria-live': 'polite' });
    const installa = tasto('primario piccolo', tt('Installa gli strumenti di Apple'), async () => {
      installa.disabled = true;
      try {
        esitoIn(riga, nativo(testo(await invoke('installa_strumenti_apple'))), 'attesa');
      } catch (errore) {
        esitoIn(riga, testoErrore(errore), 'errore');
      }
    });
    const ricontrolla = tasto('secondario piccolo', tt('Ricontrolla'), async () => {
      ricontrolla.disabled = true;
      let presenti;
      try {
        presenti = (await invoke('strumenti_apple')) === true;
      } catch (errore) {
        ricontrolla.disabled = false;
        esitoIn(riga, testoErrore(errore), 'errore');
        return;
      }
      ricontrolla.disabled = false;
      if (!presenti) {
        esitoIn(riga, tt('Non ancora: aspetta che il Mac finisca l\'installazione, poi premi di nuovo «Ricontrolla».'), 'attesa');
        return;
      }
      box.remove();
      if (typeof dopo === 'function') dopo();
    });
    const box = el('div', { class: 'riquadro giallo strumenti-apple' },
      el('h3', null, tt('Al Mac manca un pezzo: gli strumenti di Apple')),
      el('p', null, tt('Servono ad alcune funzioni. Premi il pulsante: il Mac ti chiede se installarli (gratis, qualche minuto). Poi premi «Ricontrolla».')),
      el('p', null, tt('Sono gli strumenti ufficiali di Apple per il Mac e si chiamano «Command Line Tools»: gratuiti, li scarica e li installa Apple stessa. Non è un acquisto e non è Xcode, il grande programma di Apple per chi crea app.')),
      el('p', null, el('strong', null, tt('Dove si apre la finestra del Mac.')), ' ', tt(VRK.DOVE_FINESTRA)),
      el('div', { class: 'azioni stretti' }, installa, ricontrolla),
      riga,
      VRK.cosaInstallo(['apple', 'git', 'python', 'node']));
    return box;
  }

  // Switches a STOP on (`azioni` or `tutto`), reporting in the result line `idRiga`; answers the
  // command's answer.
  async function accendiStop(livello, idRiga) {
    esito(idRiga, tt(CHIEDO_CONFERMA), 'attesa');
    let r;
    try {
      r = oggetto(await invoke('stop_accendi', { cartella: stato.cartella, livello }));
    } catch (errore) {
      r = { ok: false, messaggio: testoErrore(errore) };
    }
    // With the Kit's brakes missing or failing, the STOP is still set (by the app itself) and the
    // answer says so beside whatever else failed: the customer reads both.
    const nota = r.ok === true ? nativo(r.messaggio) : '';
    if (r.annullato === true) esito(idRiga, tt('Va bene: niente è cambiato.'));
    else if (nota) {
      const fatto = tt(livello === 'tutto' ? 'Tutto fermo. Lo riprendi dalla casa, con una conferma del Mac.' : 'Azioni in pausa. Le riprendi dalla casa, con una conferma del Mac.');
      esito(idRiga, fineFrase(fatto) + ' ' + nota, 'attesa');
    } else if (r.freni === 'assenti') esito(idRiga, tt('Ho fermato la costruzione. I freni arrivano con la costruzione del sistema: da lì in poi questo pulsante ferma anche le azioni.'), 'attesa');
    else if (r.ok === true) {
      esito(idRiga, tt(livello === 'tutto' ? 'Tutto fermo. Lo riprendi dalla casa, con una conferma del Mac.' : 'Azioni in pausa. Le riprendi dalla casa, con una conferma del Mac.'), 'ok');
    } else esito(idRiga, nativo(r.messaggio) || tt('Non riuscito: riprova.'), 'errore');
    return r;
  }

  // Opens the chat with the text written in, never sent.
  function apriChat(t) {
    const chat = window.CHAT_VRK;
    if (chat && typeof chat.apri === 'function') chat.apri(testo(t));
  }

  // Opens the connections screen, coming back to `ritorno`, scrolled to the link `id`.
  function apriCollegamenti(ritorno, id) {
    P.ritornaA = ritorno || null;
    P.apriCollegamento = id || null;
    vai('collegamenti');
  }

  // Redraws the home in place (the whole chain of entry steps), when the page is on it.
  function ridisegnaCasa() {
    if (!su('casa') || typeof quando.casa !== 'function') return Promise.resolve();
    return Promise.resolve(quando.casa());
  }

  // ---- First message ---------------------------------------------------------------------------

  const FASI_LETTURA = [
    'Claude sta leggendo il tuo messaggio',
    'Capisco il tuo lavoro',
    'Scelgo le funzioni utili per te',
    'Preparo un paio di domande',
  ];
  let leggendo = false;

  function fermaLettura() {
    if (P.timerLettura !== null) clearInterval(P.timerLettura);
    P.timerLettura = null;
  }

  function mostraLettura(si) {
    $('racconto-modulo').hidden = si;
    $('racconto-lettura').hidden = !si;
  }

  // Claude reads at most this many characters of the first message.
  const MASSIMO_RACCONTO = 4000;
  // The message typed is kept in the page's storage until the customer replaces it: going back
  // from the questions, or closing the window while Claude reads, must not lose it.
  const CHIAVE_RACCONTO = 'vrk-racconto';

  function racconto() {
    return $('testo-racconto').value;
  }

  function ricordaRacconto() {
    try {
      window.localStorage.setItem(CHIAVE_RACCONTO, racconto());
    } catch (_) {
      // Without the storage the message lives as long as the page.
    }
  }

  function riprendiRacconto() {
    const area = $('testo-racconto');
    if (area.value) return;
    try {
      const tenuto = window.localStorage.getItem(CHIAVE_RACCONTO);
      if (tenuto) area.value = tenuto;
    } catch (_) {
      // Nothing kept.
    }
  }

  // What of the message Claude gets: all of it, or its first characters up to the last word
  // that fits whole.
  function daMandare(t) {
    const lettere = Array.from(t.trim());
    if (lettere.length <= MASSIMO_RACCONTO) return { testo: lettere.join(''), tagliato: false };
    const primi = lettere.slice(0, MASSIMO_RACCONTO).join('');
    const spazio = primi.search(/\s\S*$/);
    const tenuto = (spazio > MASSIMO_RACCONTO / 2 ? primi.slice(0, spazio) : primi).trimEnd();
    return { testo: tenuto, tagliato: true };
  }

  // The count under the box while the customer types; past the limit it says what Claude reads.
  function contaRacconto() {
    const t = racconto();
    const n = Array.from(t.trim()).length;
    const riga = $('conta-racconto');
    const m = daMandare(t);
    if (!m.tagliato) {
      riga.textContent = tt('{n} di {max} caratteri', { n, max: MASSIMO_RACCONTO });
      riga.className = 'nota-piccola conta-racconto';
      return;
    }
    const fine = Array.from(m.testo).slice(-40).join('').trimStart();
    riga.textContent = tt('{n} caratteri: Claude ne legge i primi {k}, fino a «…{fine}». Accorcia il messaggio se vuoi che legga tutto.',
      { n, k: Array.from(m.testo).length, fine });
    riga.className = 'nota-piccola conta-racconto attesa';
  }

  function entraRacconto() {
    chip(tt('Il tuo lavoro'));
    riprendiRacconto();
    contaRacconto();
    // Reviewed from the home, the saved phase stays `casa`: the next start opens there again.
    if (!P.modoAggiungi) salvaFase('racconto');
    // A message still being read keeps its card: its answer will move on by itself.
    mostraLettura(leggendo);
    if (leggendo) chip(tt('Claude legge'), 'lavoro');
    setTimeout(() => {
      if (su('racconto') && !leggendo) $('testo-racconto').focus();
    }, 80);
  }

  async function inviaRacconto() {
    if (leggendo) return;
    ricordaRacconto();
    const messaggio = daMandare(racconto()).testo;
    if (Array.from(messaggio).length < 20) {
      esito('racconto-esito', tt('Scrivi ancora qualche parola: cosa fai e cosa ti porta via tempo.'), 'attesa');
      return;
    }
    esito('racconto-esito', '');
    leggendo = true;
    mostraLettura(true);
    chip(tt('Claude legge'), 'lavoro');
    let fase = 0;
    $('fase-lettura').textContent = tt(FASI_LETTURA[0]);
    fermaLettura();
    P.timerLettura = setInterval(() => {
      fase = Math.min(fase + 1, FASI_LETTURA.length - 1);
      $('fase-lettura').textContent = tt(FASI_LETTURA[fase]);
    }, 6000);

    const argomenti = ['primo-messaggio'];
    const nome = testo(stato.nome).trim();
    if (nome) argomenti.push('--nome', nome);
    let r = null;
    let rifiuto = null;
    try {
      r = await bvn(argomenti, messaggio);
    } catch (errore) {
      rifiuto = testoErrore(errore);
    }
    fermaLettura();
    leggendo = false;
    mostraLettura(false);
    const risposta = r && typeof r === 'object' && !Array.isArray(r) ? r : null;
    if (rifiuto !== null || !risposta || risposta.ok === false) {
      const detto = testo(rifiuto !== null ? rifiuto : risposta && risposta.errore).replace(/^NON CAPITO: /, '').trim();
      esito('racconto-esito', fineFrase(nativo(detto) || tt('Non sono riuscito a leggere il messaggio.')) + ' ' + tt('Riprova.'), 'errore');
      chip(tt('Da riprovare'), 'attesa');
      return;
    }
    P.primo = risposta;
    P.domande = record(risposta.domande);
    P.fatte = 0;
    P.totaleDomande = 0;
    if (su('racconto')) vai('domande');
  }

  // ---- What was understood and the extra questions ---------------------------------------------

  const NOTE_CLAUDE = {
    limite: 'Claude ha finito per ora i messaggi del tuo piano: ho letto il tuo messaggio con le regole del Kit. Controlla bene le funzioni, le puoi cambiare.',
    accesso: 'L\'accesso a Claude non ha funzionato: ho letto il messaggio con le regole del Kit. Controlla bene le funzioni.',
    'senza-claude': 'Claude non è raggiungibile: ho letto il messaggio con le regole del Kit. Controlla bene le funzioni.',
    piano: 'Il tuo account Claude non ha un abbonamento Pro o Max attivo, quindi Claude non ha risposto: ho letto il messaggio con le regole del Kit. Controlla bene le funzioni.',
    servizio: 'Claude è sovraccarico in questo momento: ho letto il messaggio con le regole del Kit. Controlla bene le funzioni.',
  };
  const NOTA_TEMPO = 'Claude non ha risposto in tempo: ho letto il messaggio con le regole del Kit. Controlla bene le funzioni.';

  // The first message's result, or the same record built from the welcome data.
  function registroDomande() {
    if (P.primo) return P.primo;
    const d = oggetto(P.dati);
    return { saluto: oggetto(d.primo_messaggio).saluto, capito: d.capito, domande: d.domande_extra };
  }

  async function entraDomande() {
    chip(tt('Ho capito'));
    if (!P.modoAggiungi) salvaFase('domande');
    if (!P.primo && !P.dati) {
      try {
        await bvn(['dati']);
      } catch (_) {
        // Drawn with what is held.
      }
      if (!su('domande')) return;
    }
    if (P.domande === null) P.domande = record(registroDomande().domande);
    disegnaDomande();
  }

  function disegnaDomande() {
    const r = registroDomande();
    $('saluto').textContent = testo(r.saluto);
    const voci = record(r.capito);
    $('capito').replaceChildren(voci.length
      ? el('dl', { class: 'capito' }, voci.map((v) => [el('dt', null, testo(v.etichetta)), el('dd', null, testo(v.valore))]))
      : '');
    const note = [];
    if (r.origine === 'regole' && r.errore_claude) {
      note.push(tt(Object.prototype.hasOwnProperty.call(NOTE_CLAUDE, r.errore_claude) ? NOTE_CLAUDE[r.errore_claude] : NOTA_TEMPO));
    }
    const tolti = testi(r.tolti);
    if (tolti.length) note.push(tt('Ho tolto dal messaggio {x}: nei file non scrivo dati così.', { x: tolti.join(', ') }));
    const nota = $('nota-origine');
    nota.textContent = note.join(' ');
    nota.hidden = note.length === 0;
    disegnaDomanda();
  }

  function maiuscola(t) {
    const lettere = Array.from(testo(t));
    if (!lettere.length) return '';
    return lettere[0].toLocaleUpperCase() + lettere.slice(1).join('');
  }

  function disegnaDomanda() {
    const contenitore = $('domanda');
    const pendenti = P.domande || [];
    if (!pendenti.length) {
      $('titolo-domande').textContent = tt('Ho capito il tuo lavoro.');
      contenitore.replaceChildren(el('div', { class: 'scheda' },
        el('h2', null, tt('Ecco le funzioni per te')),
        el('p', null, tt('Ho scelto quelle che ti servono: nella prossima pagina le vedi tutte e le cambi come vuoi.')),
        el('div', { class: 'azioni' }, tasto('primario grande', tt('Vedi le tue funzioni'), vediFunzioni, { id: 'btn-vedi-funzioni' }))));
      return;
    }
    const q = pendenti[0];
    const n = P.fatte + 1;
    const tot = Math.max(P.totaleDomande, n - 1 + pendenti.length);
    P.totaleDomande = tot;
    $('titolo-domande').textContent = tt(tot > 1 ? 'Ancora un paio di cose.' : 'Ancora una cosa.');

    const multi = q.multi === true;
    const preselezionate = testi(q.preselezionate);
    const opzioni = record(q.opzioni).filter((o) => testo(o.id) !== '');
    const scelte = new Set(preselezionate.filter((id) => opzioni.some((o) => testo(o.id) === id)));
    let scheda = null;
    const bottoni = opzioni.map((o) => {
      const id = testo(o.id);
      const b = tasto('opzione' + (multi ? '' : ' singola') + (scelte.has(id) ? ' scelta' : ''), maiuscola(o.etichetta), () => {
        if (!multi) {
          rispondi(q, id, scheda);
          return;
        }
        if (scelte.has(id)) scelte.delete(id);
        else scelte.add(id);
        b.classList.toggle('scelta', scelte.has(id));
        b.setAttribute('aria-pressed', String(scelte.has(id)));
      }, { 'aria-pressed': String(scelte.has(id)) });
      return b;
    });
    const azioni = el('div', { class: 'azioni' },
      multi ? tasto('primario', tt('Fatto'), () => {
        const ids = opzioni.map((o) => testo(o.id)).filter((id) => scelte.has(id));
        rispondi(q, ids.length ? ids.join(',') : 'nessuno', scheda);
      }) : null,
      tasto('link', tt('Salta'), () => salta(q, preselezionate, multi, scheda)));
    scheda = el('div', { class: 'scheda domanda' },
      el('p', { class: 'occhiello' }, tt('Domanda {n} di {tot}', { n, tot })),
      el('h2', null, testo(q.testo)),
      q.aiuto ? el('p', { class: 'nota' }, testo(q.aiuto)) : null,
      el('div', { class: 'opzioni' }, bottoni),
      azioni);
    contenitore.replaceChildren(scheda);
  }

  function bottoniDi(scheda, acceso) {
    for (const b of scheda.querySelectorAll('button')) b.disabled = !acceso;
  }

  async function rispondi(q, valore, scheda) {
    bottoniDi(scheda, false);
    let r = null;
    try {
      r = oggetto(await bvn(['risposta', testo(q.id), valore]));
    } catch (_) {
      r = null;
    }
    if (!r || r.ok === false) {
      chip(tt('Risposta non salvata'), 'errore');
      bottoniDi(scheda, true);
      return;
    }
    P.domande = record(r.domande);
    P.fatte += 1;
    const capito = oggetto(r.dati).capito;
    if (P.primo && Array.isArray(capito)) P.primo.capito = capito;
    chip(tt('Ho capito'));
    if (!su('domande')) return;
    if (P.primo) disegnaDomande();
    else disegnaDomanda();
  }

  async function salta(q, preselezionate, multi, scheda) {
    if (multi && preselezionate.length) {
      rispondi(q, preselezionate.join(','), scheda);
      return;
    }
    bottoniDi(scheda, false);
    let r = null;
    try {
      r = oggetto(await bvn(['salta', testo(q.id)]));
    } catch (_) {
      r = null;
    }
    if (!r || r.ok === false) {
      chip(tt('Non riuscito'), 'errore');
      bottoniDi(scheda, true);
      return;
    }
    P.domande = record(r.domande);
    P.fatte += 1;
    chip(tt('Ho capito'));
    if (su('domande')) disegnaDomanda();
  }

  async function vediFunzioni() {
    const b = $('btn-vedi-funzioni');
    if (b) b.disabled = true;
    try {
      await bvn(['chiudi-intervista']);
    } catch (_) {
      // The dashboard works without it.
    }
    vai('scelte');
  }

  // ---- The features dashboard ------------------------------------------------------------------

  function funzioni() {
    return record(oggetto(P.dati).funzioni).filter((f) => typeof f.id === 'string' && f.id !== '');
  }

  function mappaFunzioni() {
    return new Map(funzioni().map((f) => [f.id, f]));
  }

  function selezionabile(f) {
    return !!f && oggetto(f.disponibile).ok === true;
  }

  function spenta(f) {
    return !selezionabile(f) || (P.modoAggiungi && P.confermate.has(f.id));
  }

  function nuoveScelte(mappa) {
    return [...P.scelte].filter((id) => mappa.has(id) && !(P.modoAggiungi && P.confermate.has(id)));
  }

  async function entraScelte() {
    const aggiungi = P.modoAggiungi;
    chip(tt(aggiungi ? 'Aggiungi funzioni' : 'Le tue funzioni'));
    if (!aggiungi) salvaFase('scelte');
    if (aggiungi && P.costrFinita === null) {
      const c = await leggiCostruzione();
      P.costrFinita = c.finita === true;
    }
    let r = null;
    try {
      r = oggetto(await bvn(['dati']));
    } catch (_) {
      r = null;
    }
    if (!su('scelte')) return;
    if (!r || !r.dati || typeof r.dati !== 'object') {
      chip(tt('Dati non letti'), 'errore');
      return;
    }
    const d = P.dati;
    P.scelte = new Set(testi(d.scelte));
    P.confermate = d.confermate === true ? new Set(testi(d.scelte)) : new Set();
    P.avviso = '';
    disegnaScelte();
  }

  function disegnaScelte() {
    const aggiungi = P.modoAggiungi;
    chip(tt(aggiungi ? 'Aggiungi funzioni' : 'Le tue funzioni'));
    $('occhiello-scelte').textContent = tt(aggiungi ? 'Aggiungi funzioni' : 'Le tue funzioni');
    $('titolo-scelte').textContent = tt(aggiungi ? 'Cosa aggiungiamo?' : 'Il tuo sistema su misura.');
    $('sotto-scelte').textContent = tt(aggiungi
      ? 'Quelle che hai già restano. Spunta quelle nuove: Claude costruisce solo quelle.'
      : 'Ho già scelto quelle che ti servono. Togli o aggiungi quello che vuoi: decidi tu.');

    const d = oggetto(P.dati);
    const mappa = mappaFunzioni();
    const consigliate = [...new Set(testi(d.consigliate))].filter((id) => mappa.has(id));
    const gruppi = [];
    if (consigliate.length) {
      let titolo = 'Consigliate per te';
      if (aggiungi) titolo = P.costrFinita === true ? 'Nel tuo sistema e consigliate' : 'Già scelte e consigliate';
      gruppi.push({ titolo: tt(titolo), riga: tt('Già spuntate. Ogni scheda ti dice perché.'), voci: consigliate.map((id) => mappa.get(id)), consigliate: true });
    }
    for (const c of record(d.categorie)) {
      const voci = funzioni()
        .filter((f) => f.categoria === c.id && !consigliate.includes(f.id))
        .sort((a, b) => numero(a.ordine) - numero(b.ordine));
      if (voci.length) gruppi.push({ titolo: testo(c.nome), riga: testo(c.una_riga), voci, consigliate: false });
    }
    const attivo = document.activeElement;
    const fuoco = attivo && attivo.closest ? attivo.closest('#elenco-funzioni .funzione') : null;
    const idFuoco = fuoco ? fuoco.dataset.id : null;
    $('elenco-funzioni').replaceChildren(...gruppi.map((g) => [
      el('div', { class: 'gruppo-funzioni' }, el('h2', null, g.titolo), g.riga ? el('p', { class: 'nota' }, g.riga) : null),
      ...g.voci.map((f) => schedaFunzione(f, g.consigliate)),
    ]).flat());
    if (idFuoco) {
      const stessa = [...document.querySelectorAll('#elenco-funzioni .funzione')].find((e) => e.dataset.id === idFuoco);
      if (stessa) stessa.focus();
    }
    disegnaRiepilogo(mappa);
  }

  function schedaFunzione(f, consigliata) {
    const scelta = P.scelte.has(f.id);
    const fuori = spenta(f);
    const disponibile = oggetto(f.disponibile);
    const inArrivo = disponibile.tipo === 'in-arrivo';
    const confermata = P.modoAggiungi && P.confermate.has(f.id);
    const tempi = [];
    if (typeof f.minuti_claude === 'number') tempi.push(tt('Claude') + ' ' + minuti(f.minuti_claude));
    if (typeof f.minuti_tuoi === 'number') tempi.push(tt('Tu') + ' ' + minuti(f.minuti_tuoi));
    const preparare = testi(f.serve_da_te);
    const etichette = [];
    if (confermata) etichette.push(etichetta(tt(P.costrFinita === true ? 'Già nel tuo sistema' : 'Già scelta'), 'verde'));
    if (!selezionabile(f)) etichette.push(etichetta(tt(inArrivo ? 'In arrivo' : 'Non ancora disponibile'), 'giallo'));
    if (selezionabile(f) && f.manca_strumento === true) etichette.push(etichetta(tt('Ti serve uno strumento in più')));
    if (f.uso_piano === 'alto') etichette.push(etichetta(tt('Usa molto il tuo piano'), 'arancio'));
    const premi = () => {
      if (!spenta(f)) cambiaScelta(f.id);
    };
    return el('div', {
      class: 'funzione' + (scelta ? ' scelta' : '') + (fuori ? ' spenta' : ''),
      'data-id': f.id,
      role: 'checkbox',
      'aria-checked': String(scelta),
      'aria-disabled': fuori ? 'true' : null,
      tabindex: fuori ? null : '0',
      onclick: premi,
      onkeydown: (evento) => {
        if (evento.key !== ' ' && evento.key !== 'Enter') return;
        evento.preventDefault();
        premi();
      },
    },
    el('div', { class: 'funzione-testa' }, el('span', { class: 'casella', 'aria-hidden': 'true' }), el('h3', null, testo(f.nome))),
    f.una_riga ? el('p', { class: 'cosa' }, testo(f.una_riga)) : null,
    consigliata && f.motivo ? el('p', { class: 'perche' }, testo(f.motivo)) : null,
    tempi.length ? el('p', { class: 'tempi' }, tempi.join(' · ')) : null,
    preparare.length ? el('p', { class: 'tempi' }, tt('Da preparare: ') + preparare.join(', ')) : null,
    selezionabile(f) && f.manca_strumento === true && f.se_manca ? el('p', { class: 'nota' }, testo(f.se_manca)) : null,
    !selezionabile(f) ? el('p', { class: 'nota' }, tt(inArrivo ? 'Arriva con un aggiornamento del Kit: la potrai scegliere da qui.' : 'Arriva con un aggiornamento del Kit.')) : null,
    etichette.length ? el('div', { class: 'etichette' }, etichette) : null);
  }

  function prerequisiti(f) {
    return testi(oggetto(f).prerequisiti);
  }

  function cambiaScelta(id) {
    const mappa = mappaFunzioni();
    const f = mappa.get(id);
    if (!f) return;
    if (P.scelte.has(id)) {
      // Unticking takes away every chosen feature that needs it, however far down.
      const tolte = new Set([id]);
      P.scelte.delete(id);
      for (let cambiato = true; cambiato;) {
        cambiato = false;
        for (const altra of [...P.scelte]) {
          if (prerequisiti(mappa.get(altra)).some((p) => tolte.has(p))) {
            P.scelte.delete(altra);
            tolte.add(altra);
            cambiato = true;
          }
        }
      }
      P.avviso = '';
    } else {
      const prima = new Set(P.scelte);
      const aggiunte = [];
      const visti = new Set();
      const aggiungi = (x) => {
        if (visti.has(x)) return;
        visti.add(x);
        P.scelte.add(x);
        if (x !== id && !prima.has(x)) aggiunte.push(x);
        for (const p of prerequisiti(mappa.get(x))) if (selezionabile(mappa.get(p))) aggiungi(p);
      };
      aggiungi(id);
      P.avviso = aggiunte.length
        ? tt('Ho aggiunto anche {a}: serve a «{f}».', { a: aggiunte.map((x) => testo(mappa.get(x).nome)).join(', '), f: testo(f.nome) })
        : '';
    }
    disegnaScelte();
  }

  function disegnaRiepilogo(mappa) {
    const aggiungi = P.modoAggiungi;
    const nuove = nuoveScelte(mappa).map((id) => mappa.get(id));
    const n = nuove.length;
    const claude = nuove.reduce((s, f) => s + numero(f.minuti_claude), 0);
    const tuoi = nuove.reduce((s, f) => s + numero(f.minuti_tuoi), 0);
    const preparare = [...new Set(nuove.flatMap((f) => testi(f.serve_da_te)))].slice(0, 6);
    const pesante = nuove.some((f) => f.uso_piano === 'alto');
    let etichettaConferma = tt('Avanti: costruisci');
    if (aggiungi) {
      if (n === 0) etichettaConferma = tt('Scegli cosa aggiungere');
      else etichettaConferma = n === 1 ? tt('Aggiungi 1 funzione') : tt('Aggiungi {n} funzioni', { n });
    }
    const conferma = tasto('primario', etichettaConferma, confermaScelte, { id: 'btn-conferma-scelte', disabled: n === 0 });
    $('riepilogo').replaceChildren(el('div', { class: 'scheda' },
      el('p', { class: 'occhiello' }, tt(aggiungi ? 'Funzioni nuove' : 'Il tuo sistema')),
      el('p', { class: 'conto' }, el('span', { class: 'numero' }, String(n)), ' ', tt(n === 1 ? 'funzione' : 'funzioni')),
      el('div', { class: 'riepilogo-tempi' },
        el('div', null, el('p', { class: 'nota-piccola' }, tt('Lavoro di Claude')), el('p', { class: 'cifra' }, claude + ' ' + tt('min'))),
        el('div', null, el('p', { class: 'nota-piccola' }, tt('Tempo tuo')), el('p', { class: 'cifra' }, tuoi + ' ' + tt('min')))),
      preparare.length ? el('div', { class: 'riepilogo-preparare' },
        el('p', { class: 'nota-piccola' }, tt('Da preparare')),
        el('ul', null, preparare.map((p) => el('li', null, p)))) : null,
      P.avviso ? el('p', { class: 'nota avviso' }, P.avviso) : null,
      el('div', { class: 'azioni' }, conferma),
      el('p', { class: 'nota-piccola' }, tt(pesante
        ? 'Il lavoro di Claude usa il tuo abbonamento. Le funzioni che usano molto il piano consumano di più: con Pro arrivi prima al limite, con Max hai più margine.'
        : 'Il lavoro di Claude usa il tuo abbonamento Claude, non costa niente in più.'))));
  }

  async function confermaScelte() {
    const b = $('btn-conferma-scelte');
    b.disabled = true;
    chip(tt('Salvo le scelte'), 'lavoro');
    let r = null;
    try {
      // In the data's order, whatever order they were ticked in.
      const ordine = funzioni().map((f) => f.id);
      const posto = (id) => (ordine.includes(id) ? ordine.indexOf(id) : ordine.length);
      r = oggetto(await bvn(['conferma-pannello', [...P.scelte].sort((a, b) => posto(a) - posto(b)).join(',')]));
    } catch (_) {
      r = null;
    }
    if (!r || r.ok === false) {
      chip(tt('Scelte non salvate'), 'errore');
      b.disabled = false;
      return;
    }
    P.nuove = testi(r.nuove);
    salvaFase('avvio');
    vai('avvio');
  }

  // ---- Build start -----------------------------------------------------------------------------

  const FUNZIONI_APPLE = ['freni', 'telegram', 'monitor', 'decisioni', 'stripe', 'google', 'social'];

  // The native side takes the plan's minutes as whole numbers that fit 32 bits.
  const MASSIMO_MINUTI = 4294967295;
  function minutiInteri(n) {
    return Math.min(MASSIMO_MINUTI, Math.max(0, Math.round(n)));
  }

  function pianoAvvio() {
    let passi = record(oggetto(oggetto(P.dati).piano).passi).filter((p) => p.stato !== 'fatto' && p.stato !== 'saltato');
    if (P.modoAggiungi) passi = passi.filter((p) => P.nuove.includes(p.funzione));
    const tuoi = passi.filter((p) => p.chi !== 'claude');
    return {
      claude: minutiInteri(passi.reduce((s, p) => s + numero(p.minuti_claude), 0)),
      cliente: minutiInteri(passi.reduce((s, p) => s + numero(p.minuti_tuoi), 0)),
      tuoi,
    };
  }

  async function entraAvvio() {
    chip(tt(motoreAssente ? 'Scelte salvate' : 'Pronti'));
    try {
      await bvn(['dati']);
    } catch (_) {
      // Drawn with what is held.
    }
    if (!su('avvio')) return;
    $('btn-costruisci').disabled = false;
    disegnaAvvio();
    esito('avvio-esito', '');
    sondaAvvio();
    const c = await leggiCostruzione();
    if (!su('avvio')) return;
    mostraMotore(c.assente);
    for (const vecchio of document.querySelectorAll('[data-schermata="avvio"] .strumenti-apple')) vecchio.remove();
    const scelte = testi(oggetto(P.dati).scelte);
    if (!scelte.some((id) => FUNZIONI_APPLE.includes(id))) return;
    let presenti = true;
    try {
      presenti = (await invoke('strumenti_apple')) !== false;
    } catch (_) {
      presenti = true;
    }
    if (!presenti && su('avvio')) $('avvio-motore').after(riquadroStrumenti(null));
  }

  function disegnaAvvio() {
    const piano = pianoAvvio();
    const n = piano.tuoi.length;
    let quando = tt('niente, per ora');
    if (n === 1) quando = tt('in 1 passo, quando te lo chiede');
    else if (n > 1) quando = tt('in {n} passi, quando te lo chiede', { n });
    $('avvio-claude').replaceChildren(el('div', { class: 'scheda cifre' },
      el('p', { class: 'occhiello' }, tt('Lavoro di Claude')),
      el('p', { class: 'conto' }, el('span', { class: 'numero' }, String(piano.claude)), ' ', tt('minuti'))));
    $('avvio-te').replaceChildren(el('div', { class: 'scheda cifre' },
      el('p', { class: 'occhiello' }, tt('Tempo tuo')),
      el('p', { class: 'conto' }, el('span', { class: 'numero' }, String(piano.cliente)), ' ', tt('minuti')),
      el('p', { class: 'nota' }, quando)));
    $('avvio-passi').replaceChildren(el('div', { class: 'scheda' },
      el('h3', null, tt('Cosa servirà da te')),
      n ? el('ul', { class: 'elenco-passi' }, piano.tuoi.slice(0, 7).map((p) => el('li', null, testo(p.titolo),
        typeof p.minuti_tuoi === 'number' && p.minuti_tuoi > 0 ? ' ' + tt('(circa {m})', { m: minuti(p.minuti_tuoi) }) : '')))
        : el('p', null, tt('Niente: Claude fa tutto da solo e ti mostra il risultato.'))));
    $('btn-costruisci').textContent = tt(P.modoAggiungi ? 'Aggiungi le funzioni nuove' : 'Costruisci il mio sistema');
  }

  // Without the Kit's build engine the screen says so at its top, and the way on is its main
  // button: nothing on it offers a build that cannot start.
  let motoreAssente = false;
  function mostraMotore(assente) {
    motoreAssente = assente;
    $('titolo-avvio').textContent = tt(assente ? 'Le tue scelte sono salvate.' : 'Ora Claude costruisce il tuo sistema.');
    if (su('avvio')) chip(tt(assente ? 'Scelte salvate' : 'Pronti'));
    $('avvio-motore').replaceChildren(assente ? el('div', { class: 'riquadro giallo' },
      el('h3', null, tt('La costruzione automatica arriva con il prossimo aggiornamento del Kit')),
      el('p', null, tt('Le tue scelte e il piano sono salvati. Quando arriva, riapri l\'app e premi «Costruisci il mio sistema».')),
      el('p', null, tt('Intanto la casa funziona: scrivi a Claude, collega la posta e il calendario.')),
      el('div', { class: 'azioni stretti' }, tasto('primario', tt('Vai alla casa'), vaiAllaCasaDallAvvio, { id: 'btn-avvio-vai-casa' }))) : '');
    $('avvio-azioni').hidden = assente;
    $('btn-costruisci').disabled = assente;
    if (typeof VRK.ridisegnaGuida === 'function') VRK.ridisegnaGuida();
  }

  function vaiAllaCasaDallAvvio() {
    P.modoAggiungi = false;
    vai('casa');
  }

  // With Gmail or the calendar linked, the native side closes their plan steps: read again.
  async function sondaAvvio() {
    const c = casa052();
    const leggi = funzioneDi(c, 'leggiStato');
    if (!leggi) return;
    try {
      const vecchio = funzioneDi(c, 'vecchio');
      if (!vecchio || vecchio(60)) await leggi(false);
    } catch (_) {
      return;
    }
    const collegato = funzioneDi(c, 'collegato');
    if (!su('avvio') || !collegato || !(collegato('gmail') || collegato('calendario'))) return;
    try {
      await bvn(['dati']);
    } catch (_) {
      return;
    }
    if (su('avvio')) disegnaAvvio();
  }

  async function costruisci() {
    const b = $('btn-costruisci');
    b.disabled = true;
    esito('avvio-esito', tt(CHIEDO_CONFERMA), 'attesa');
    const piano = pianoAvvio();
    let r;
    try {
      r = oggetto(await invoke('costruzione_avvia', {
        cartella: stato.cartella,
        azione: P.modoAggiungi ? 'aggiungi' : 'costruisci',
        minutiClaude: piano.claude,
        minutiTuoi: piano.cliente,
        funzioni: P.modoAggiungi ? [...P.nuove] : [],
      }));
    } catch (errore) {
      b.disabled = false;
      const e = VRK.rifiutoTecnico(errore) ? tt('riprova tra poco.') : testoErrore(errore);
      esito('avvio-esito', tt('Non è partita: {e}', { e }), 'errore');
      return;
    }
    b.disabled = false;
    if (r.annullato === true) {
      esito('avvio-esito', tt('Va bene: quando vuoi, premi di nuovo.'));
    } else if (r.motore === 'assente') {
      mostraMotore(true);
      esito('avvio-esito', '');
    } else if (r.in_corso === true || (typeof r.avviato === 'string' && r.avviato !== '')) {
      // Started now, or already running from an earlier start: either way the build is on, and
      // the customer follows it on its own screen.
      P.modoAggiungi = false;
      salvaFase('costruzione');
      vai('costruzione');
    } else {
      esito('avvio-esito', tt('Non è partita: {e}', { e: tt('riprova tra poco.') }), 'errore');
    }
  }

  // ---- Live build ------------------------------------------------------------------------------

  const ETICHETTE_PEZZO = {
    attesa: ['In attesa', ''],
    corso: ['In corso', ''],
    fatto: ['Fatto', 'verde'],
    serve: ['Serve da te', 'arancio'],
    saltato: ['Saltato', ''],
  };
  const DOVE = { pannello: 'qui nel pannello', browser: 'nel browser', telefono: 'sul telefono' };
  const MODULI = {
    autonomia: 'Installa i freni',
    telegram: 'Attiva il ponte di Telegram',
    monitor: 'Installa l\'ascolto',
    decisioni: 'Installa i pulsanti ok e no',
  };

  function entraCostruzione() {
    chip(tt('Costruzione'), 'lavoro');
    salvaFase('costruzione');
    if (P.timerCostr !== null) clearInterval(P.timerCostr);
    for (const id of ['serve-te', 'costr-avviso', 'pezzi']) firme.delete($(id));
    aggiornaCostruzione();
    const timer = setInterval(() => {
      if (!su('costruzione')) {
        clearInterval(timer);
        if (P.timerCostr === timer) P.timerCostr = null;
        return;
      }
      aggiornaCostruzione();
    }, 1500);
    P.timerCostr = timer;
  }

  async function aggiornaCostruzione() {
    const c = await leggiCostruzione();
    if (!su('costruzione')) return;
    P.costrFinita = c.finita;
    disegnaCostruzione(c);
  }

  // A part of the build screen is drawn again only when what it shows changed, so that its
  // buttons keep their state and focus between the polls.
  const firme = new WeakMap();
  function rinnova(contenitore, firma, disegna) {
    const chiave = LINGUA.attiva + '|' + JSON.stringify(firma);
    if (firme.get(contenitore) === chiave) return;
    firme.set(contenitore, chiave);
    contenitore.replaceChildren(...lista(disegna()).filter((x) => x));
  }

  function disegnaCostruzione(c) {
    const serve = c.pezzi.filter((p) => p.stato === 'serve');
    const corre = c.inEsecuzione;
    const finito = c.finita && !corre && !serve.length;
    const fermo = c.stato === 'fermata';
    $('percento').textContent = c.percentuale + '%';
    $('barra').firstElementChild.style.width = c.percentuale + '%';

    let adesso;
    if (finito) adesso = tt('Il tuo sistema è pronto.');
    else if (!corre && serve.length) adesso = serve.length === 1 ? tt('Ora servi tu: una cosa, le trovi qui sotto.') : tt('Ora servi tu: {n} cose, le trovi qui sotto.', { n: serve.length });
    else if (!corre && fermo) adesso = fermata(c.motivo, c.messaggio).titolo + '.';
    else if (!corre && c.messaggio) adesso = nativo(c.messaggio);
    else adesso = nativo(c.adesso) || nativo(c.messaggio) || tt('Preparo il lavoro');
    const riga = $('adesso');
    for (const g of riga.querySelectorAll('.gira')) g.remove();
    if (corre) riga.prepend(el('span', { class: 'gira', 'aria-hidden': 'true' }), ' ');
    $('adesso-testo').textContent = adesso;
    $('occhiello-costruzione').textContent = tt(finito ? 'Fatto' : 'La costruzione');
    if (finito) chip(tt('Sistema pronto'));
    else if (corre) chip(tt('Claude lavora'), 'lavoro');
    else if (serve.length) chip(tt('Serve da te'), 'attesa');
    else chip(tt('In pausa'), 'attesa');

    rinnova($('costr-avviso'), [finito, fermo && !corre && c.motivo, fermo && !corre && c.messaggio], () => [avvisoCostruzione(c, finito, fermo && !corre)]);
    rinnova($('serve-te'), [finito, serve.map((p) => [p.id, p.titolo, p.serve]), c.avvisi, !!funzioneDi(casa052(), 'collega')], () => [
      ...(serve.length ? serve.map(schedaServe) : [schedaMentre(finito)]),
      c.avvisi.length ? el('p', { class: 'nota' }, nativo(c.avvisi[0])) : null,
    ]);
    rinnova($('pezzi'), c.pezzi.map((p) => [p.id, p.titolo, p.stato, p.messaggio, p.errore, p.inArrivo]), () => elencoPezzi(c.pezzi));

    const pausa = $('btn-pausa');
    pausa.textContent = tt('Pausa della costruzione');
    pausa.hidden = !corre;
    const avanti = $('btn-continua');
    avanti.textContent = tt('Continua');
    avanti.hidden = corre || finito || c.motivo === 'stop' || (fermo && c.motivo === 'limiti');
    avanti.className = serve.length ? 'secondario' : 'primario';
    const stop = $('btn-stop');
    stop.textContent = tt('Pausa azioni');
    stop.hidden = finito;
    $('btn-costr-casa').textContent = tt('Vai alla casa');
  }

  function avvisoCostruzione(c, finito, fermoOra) {
    if (finito) {
      return el('div', { class: 'riquadro verde' },
        el('h3', null, tt('Il tuo sistema è pronto.')),
        el('p', null, tt('Da adesso lo trovi nella casa: stato, cose da fare e funzioni da aggiungere.')),
        el('div', { class: 'azioni stretti' }, tasto('primario piccolo', tt('Vai alla casa'), () => vai('casa'))));
    }
    if (!fermoOra) return null;
    const f = fermata(c.motivo, c.messaggio);
    let bottoni;
    if (c.motivo === 'limiti') {
      bottoni = [
        tasto('secondario piccolo', tt('Continua più tardi'), () => vai('casa')),
        tasto('primario piccolo', tt('Riprova adesso'), (e) => continua([], e.currentTarget)),
      ];
    } else if (c.motivo === 'login') {
      bottoni = [tasto('primario piccolo', tt('Ricollega Claude'), () => {
        stato.ritornaA = 'costruzione';
        vai('claude');
      })];
    } else if (c.motivo === 'stop') {
      bottoni = [tasto('primario piccolo', tt('Vai alla casa'), () => vai('casa'))];
    } else {
      bottoni = [tasto('primario piccolo', tt('Continua'), (e) => continua([], e.currentTarget))];
    }
    return el('div', { class: 'riquadro ' + (c.motivo === 'stop' ? 'rosso' : 'giallo') },
      el('h3', null, f.titolo),
      el('p', null, f.testo),
      el('div', { class: 'azioni stretti' }, bottoni));
  }

  function schedaMentre(finito) {
    const punti = finito
      ? ['La tua mappa, lo stato e la memoria, scritti su misura per te.', 'Le bozze preparate da Claude, nella cartella del tuo sistema.', 'Dalla casa aggiungi funzioni quando vuoi.']
      : ['Scrive solo i file del tuo sistema, con una copia di riserva prima di ogni pezzo.', 'Non manda messaggi, non spende, non pubblica.', 'Quando serve qualcosa da te, si ferma e te lo chiede qui.', 'Puoi fermarlo quando vuoi con «Pausa della costruzione» o con «Pausa azioni».'];
    return el('div', { class: 'scheda' },
      el('h3', null, tt(finito ? 'Cosa c\'è adesso nel tuo sistema' : 'Mentre Claude lavora')),
      el('ul', { class: 'punti' }, punti.map((p) => el('li', null, tt(p)))));
  }

  function secondaRiga(p) {
    if (p.stato === 'errore') return nativo(p.errore) || tt('Non riuscito.');
    if (p.stato === 'corso') return nativo(p.messaggio) || tt('Claude ci sta lavorando');
    if (p.stato === 'serve') return tt('Aspetta te');
    if (p.stato === 'attesa' && p.inArrivo && /^(posta|calendario)/.test(p.id)) return tt('Si collega dalla casa, alla voce Collegamenti.');
    if (p.stato === 'attesa' && p.messaggio.startsWith('Dopo')) return nativo(p.messaggio);
    return '';
  }

  function elencoPezzi(pezzi) {
    if (!pezzi.length) {
      return [el('li', null, el('span', { class: 'pz-corso', 'aria-hidden': 'true' }), el('div', null, tt('Preparo l\'elenco dei pezzi')), el('span'))];
    }
    return pezzi.map((p) => {
      const riga = secondaRiga(p);
      let fine;
      if (p.stato === 'errore') fine = tasto('secondario piccolo', tt('Rifai'), (e) => rifai(p.id, e.currentTarget));
      else fine = etichetta(tt(ETICHETTE_PEZZO[p.stato][0]), ETICHETTE_PEZZO[p.stato][1]);
      return el('li', { 'data-pezzo': p.id },
        el('span', { class: 'pz-' + p.stato, 'aria-hidden': 'true' }),
        el('div', null, el('p', { class: 'titolo-pezzo' }, p.titolo), riga ? el('p', { class: 'messaggio' }, riga) : null),
        fine);
    });
  }

  function azionePezzo(p) {
    const a = oggetto(oggetto(p.serve).azione);
    const tipo = testo(a.tipo);
    const c = casa052();
    if (tipo === 'collega') {
      const fornitore = testo(a.fornitore);
      const collega = funzioneDi(c, 'collega');
      if ((fornitore === 'posta' || fornitore === 'calendario') && collega) {
        const quale = fornitore === 'posta' ? 'gmail' : 'calendario';
        return tasto('primario piccolo', tt(quale === 'gmail' ? 'Collega Gmail' : 'Collega il Calendario'), () => {
          collega(quale, $('costr-esito'), () => {
            const collegato = funzioneDi(casa052(), 'collegato');
            if (collegato && collegato(quale)) continua([p.id], null);
          });
        });
      }
      if (['telegram', 'stripe', 'google', 'social'].includes(fornitore)) {
        return tasto('primario piccolo', tt('Apri il collegamento guidato'), () => apriCollegamenti('costruzione', fornitore));
      }
      return etichetta(tt('Collegamento guidato in arrivo'), 'giallo');
    }
    if (tipo === 'impara-sera') {
      return tasto('primario piccolo', tt('Vai alla sera e al mattino'), async () => {
        let r = null;
        try {
          r = oggetto(await invoke('impara', { cartella: stato.cartella, azione: 'stato', argomenti: [] }));
        } catch (_) {
          r = null;
        }
        const ripiego = testo(a.ripiego).trim();
        if ((!r || r.modulo === 'assente') && ripiego.startsWith('/')) {
          apriChat(ripiego);
          return;
        }
        vai('casa');
        setTimeout(() => scorriA('casa-impara'), 900);
      });
    }
    if (tipo === 'regole-proposte') {
      return tasto('primario piccolo', tt('Vedi le regole proposte'), () => {
        vai('casa');
        setTimeout(() => scorriA('casa-regole'), 900);
      });
    }
    if (tipo === 'conferma-tetti') {
      return tasto('primario piccolo', tt('Vedi e conferma i tetti'), async (e) => {
        const b = e.currentTarget;
        b.disabled = true;
        let r;
        try {
          r = oggetto(await invoke('autonomia_alza', { cartella: stato.cartella }));
        } catch (errore) {
          b.disabled = false;
          esito('costr-esito', testoErrore(errore), 'errore');
          return;
        }
        b.disabled = false;
        if (r.ok === true) continua([p.id], null);
        else if (r.annullato === true) esito('costr-esito', tt('Va bene: resta tutto in sola lettura.'));
        else esito('costr-esito', nativo(r.messaggio) || tt('Non confermato.'), 'attesa');
      });
    }
    if (tipo === 'guarda') {
      const relativa = typeof a.cartella === 'string' ? a.cartella : null;
      if (relativa === null || relativa.includes('..')) return null;
      return tasto('secondario piccolo', tt('Apri le bozze'), () => {
        const dentro = relativa.replace(/^[/\\]+/, '');
        invoke('apri_cartella', { cartella: stato.cartella + (dentro ? '/' + dentro : '') })
          .catch((errore) => esito('costr-esito', testoErrore(errore), 'errore'));
      });
    }
    if (tipo === 'installa-modulo') {
      const modulo = testo(a.modulo);
      if (!Object.prototype.hasOwnProperty.call(MODULI, modulo) || !installabile()) return etichetta(tt('Arriva nell\'app con un aggiornamento'), 'giallo');
      return tasto('primario piccolo', tt(MODULI[modulo]), (e) => installaModulo(modulo, p.id, e.currentTarget));
    }
    if (tipo === 'chat') {
      const comando = testo(a.comando).trim();
      if (!comando) return null;
      return tasto('primario piccolo', tt(/^\/domande(\s|$)/.test(comando) ? 'Rispondi alle domande' : 'Chiedilo a Claude'), () => apriChat(comando));
    }
    return null;
  }

  function schedaServe(p) {
    const s = oggetto(p.serve);
    let occhiello = tt('Serve da te');
    if (typeof s.minuti === 'number' && s.minuti > 0) occhiello += tt(', circa {m}', { m: minuti(s.minuti) });
    const dove = testi(s.dove).filter((d) => Object.prototype.hasOwnProperty.call(DOVE, d)).map((d) => tt(DOVE[d]));
    if (dove.length) occhiello += ', ' + dove.join(' ' + tt('e') + ' ');
    const passi = testi(s.passi);
    return el('div', { class: 'scheda serve-te', 'data-pezzo': p.id },
      el('p', { class: 'occhiello' }, occhiello),
      el('h3', null, p.titolo),
      s.cosa ? el('p', null, nativo(s.cosa)) : null,
      s.perche ? el('p', { class: 'nota' }, nativo(s.perche)) : null,
      passi.length ? el('ol', { class: 'guida' }, passi.map((x) => el('li', null, el('span', null, nativo(x))))) : null,
      el('div', { class: 'azioni stretti' },
        azionePezzo(p),
        tasto('secondario piccolo', tt('Fatto, continua'), (e) => continua([p.id], e.currentTarget)),
        s.rimandabile === true ? tasto('link', tt('La faccio dopo'), (e) => rimanda(p.id, e.currentTarget), { id: 'btn-dopo-' + p.id }) : null));
  }

  function dopoUnAttimo(ms) {
    setTimeout(aggiornaCostruzione, ms);
  }

  async function continua(ids, bottone) {
    if (bottone) bottone.disabled = true;
    try {
      await invoke('costruzione', { cartella: stato.cartella, azione: 'continua', argomenti: ids });
      if ($('costr-esito').classList.contains('errore')) esito('costr-esito', '');
    } catch (errore) {
      esito('costr-esito', tt('Non riparte: {e}', { e: testoErrore(errore) }), 'errore');
    }
    if (bottone) bottone.disabled = false;
    dopoUnAttimo(600);
  }

  async function rimanda(id, bottone) {
    bottone.disabled = true;
    try {
      await invoke('costruzione', { cartella: stato.cartella, azione: 'rimanda', argomenti: [id] });
      esito('costr-esito', tt('Va bene: la trovi quando vuoi, scrivendo /impara a Claude. Intanto il tuo sistema va avanti.'), 'ok');
    } catch (errore) {
      esito('costr-esito', tt('Non riparte: {e}', { e: testoErrore(errore) }), 'errore');
    }
    bottone.disabled = false;
    dopoUnAttimo(600);
  }

  async function rifai(id, bottone) {
    bottone.disabled = true;
    try {
      await invoke('costruzione', { cartella: stato.cartella, azione: 'rifai-pezzo', argomenti: [id] });
    } catch (errore) {
      esito('costr-esito', testoErrore(errore), 'errore');
    }
    bottone.disabled = false;
    dopoUnAttimo(600);
  }

  async function pausaCostruzione() {
    const b = $('btn-pausa');
    b.disabled = true;
    try {
      await invoke('costruzione', { cartella: stato.cartella, azione: 'ferma', argomenti: [] });
    } catch (errore) {
      esito('costr-esito', testoErrore(errore), 'errore');
    }
    b.disabled = false;
    dopoUnAttimo(400);
  }

  // ---- Connections screen ----------------------------------------------------------------------

  async function entraCollegamenti() {
    chip(tt('Collegamenti'));
    try {
      await bvn(['dati']);
    } catch (_) {
      // Drawn with what is held.
    }
    const c = casa052();
    const leggi = funzioneDi(c, 'leggiStato');
    if (leggi) {
      try {
        await leggi(true);
      } catch (_) {
        // The held state stays.
      }
    }
    if (P.costrFinita !== true) P.costrFinita = (await leggiCostruzione()).finita === true;
    if (!su('collegamenti')) return;
    disegnaCollegamenti();
    const apri = P.apriCollegamento;
    if (apri) {
      P.apriCollegamento = null;
      setTimeout(() => {
        if (su('collegamenti')) scorriA('coll-' + apri);
      }, 300);
    }
    if (!leggi) return;
    const firma = funzioneDi(c, 'firma');
    const prima = firma ? firma() : '';
    let sondato = null;
    try {
      sondato = await leggi(false);
    } catch (_) {
      sondato = null;
    }
    if (!su('collegamenti')) return;
    const allineato = oggetto(sondato || c.stato).piano_allineato === true;
    if (allineato) {
      try {
        await bvn(['dati']);
      } catch (_) {
        // The list is redrawn with what is held.
      }
      if (!su('collegamenti')) return;
    }
    if (allineato || (firma && firma() !== prima)) disegnaCollegamenti();
  }

  function collegamentiDaMostrare() {
    const d = oggetto(P.dati);
    let elenco = record(d.collegamenti).filter((l) => typeof l.id === 'string' && l.id !== '');
    if (P.modoAggiungi) {
      const mappa = mappaFunzioni();
      const nomi = new Set(P.nuove.map((id) => mappa.get(id)).filter((f) => f).map((f) => testo(f.nome)));
      elenco = elenco.filter((l) => testi(l.per).some((n) => nomi.has(n)));
    }
    const completa = funzioneDi(casa052(), 'completaElenco');
    if (completa) {
      const tutti = !P.modoAggiungi && (P.ritornaA === 'casa' || P.costrFinita === true);
      try {
        elenco = record(completa(elenco, tutti));
      } catch (_) {
        // The data's own links.
      }
    }
    return elenco;
  }

  // Redraws the connections list; what is typed in a key field of a card stays in that field.
  function disegnaCollegamenti() {
    const contenitore = $('elenco-collegamenti');
    const scritti = [...contenitore.querySelectorAll('input[id]')].filter((i) => i.value).map((i) => [i.id, i.value]);
    const elenco = collegamentiDaMostrare();
    const avanti = $('btn-dopo-collegamenti');
    avanti.textContent = tt('Avanti');
    avanti.className = elenco.some((l) => l.stato === 'da-fare' || l.stato === 'a-meta') ? 'secondario' : 'primario';
    if (!elenco.length) {
      $('sotto-collegamenti').textContent = tt('Per le funzioni che hai scelto non serve collegare niente adesso.');
      contenitore.replaceChildren(el('div', { class: 'scheda' },
        el('h3', null, tt('Niente da collegare')),
        el('p', null, tt('Le basi del tuo sistema lavorano nella sua cartella, sul tuo Mac.'))));
      return;
    }
    $('sotto-collegamenti').textContent = tt('Per le funzioni che hai scelto servono questi collegamenti. Li facciamo insieme, un passo alla volta. Puoi farli anche dopo, dalla casa.');
    contenitore.replaceChildren(...elenco.map(schedaCollegamento));
    for (const [id, valore] of scritti) {
      const campo = document.getElementById(id);
      if (campo && contenitore.contains(campo) && !campo.value) campo.value = valore;
    }
    // A message carried over for a card that did not come back is not shown later elsewhere.
    tenuti.clear();
  }

  function etichettaCollegamento(l) {
    const s = Object.prototype.hasOwnProperty.call(STATI_COLL, l.stato) ? STATI_COLL[l.stato] : STATI_COLL['da-fare'];
    return etichetta(tt(l.stato === 'con-claude' && P.costrFinita === true ? s.finita : s.testo), s.colore);
  }

  function schedaCollegamento(l) {
    const per = testi(l.per);
    return el('div', { class: 'scheda collegamento', id: 'coll-' + l.id },
      el('div', { class: 'testa-scheda' }, el('h3', null, nativo(testo(l.nome)) || l.id), etichettaCollegamento(l)),
      per.length ? el('p', { class: 'nota' }, tt('Serve per: {x}', { x: per.join(', ') })) : null,
      corpoCollegamento(l));
  }

  function corpoCollegamento(l) {
    const c = casa052();
    const fatto = l.stato === 'fatto';
    const connettore = funzioneDi(c, 'schedaConnettore');
    if ((l.connettore === 'gmail' || l.connettore === 'calendario') && connettore) return connettore(l.connettore, disegnaCollegamenti);
    if (fatto && l.guida === 'telegram') {
      const attiva = funzioneDi(c, 'passoAttiva');
      return [
        el('p', null, tt('Il tuo sistema ti può scrivere sul telefono, e tu a lui. La chiave del bot resta in un file solo tuo sul Mac.')),
        attiva ? attiva(disegnaCollegamenti) : null,
      ];
    }
    if (fatto && l.guida === 'stripe') return el('p', null, tt('Stripe è collegato in sola lettura. La chiave resta in un file solo tuo sul Mac.'));
    if (l.guida === 'telegram') return guidaTelegram(l);
    if (l.guida === 'stripe') return guidaStripe(l);
    const google = funzioneDi(window.COLLEGAMENTI, 'scheda');
    if (l.guida === 'google' && google) return google(l);
    const social = funzioneDi(window.SOCIAL0511, 'scheda');
    if (l.guida === 'social' && social) return social(l);
    if (P.costrFinita === true) {
      if (fatto) return el('p', null, tt('Fatto.'));
      return [
        el('p', null, tt('Si fa con Claude, in chat: premi il pulsante e Claude ti guida un passo alla volta.')),
        el('div', { class: 'azioni stretti' },
          tasto('secondario piccolo', tt('Chiedilo a Claude'), () => apriChat(tt('Aiutami a collegare: {x}', { x: nativo(testo(l.nome)) || l.id })))),
      ];
    }
    return el('p', null, tt(fatto ? 'Fatto durante la costruzione.' : 'Lo facciamo durante la costruzione: Claude ti chiede qui nel pannello quello che serve, un passo alla volta.'));
  }

  // A masked field with its "Verifica" button and its own result line (id + "-esito"): the value
  // leaves the field before `collega` is called with `azione`; `seguito(risposta, riga)` runs on
  // success. `vuoto` is said when nothing was typed.
  function campoSegreto(id, segnaposto, azione, vuoto, seguito) {
    const campo = el('input', {
      type: 'password',
      id,
      autocomplete: 'off',
      spellcheck: 'false',
      autocapitalize: 'off',
      placeholder: tt(segnaposto),
      'aria-label': tt(segnaposto),
    });
    const riga = rigaEsito(id + '-esito');
    const verifica = tasto('secondario piccolo', tt('Verifica'), async () => {
      // The key is out of the page's field before anything else happens with it.
      const segreto = campo.value.trim();
      campo.value = '';
      if (!segreto) {
        esitoIn(riga, tt(vuoto), 'attesa');
        campo.focus();
        return;
      }
      verifica.disabled = true;
      esitoIn(riga, tt('Controllo...'), 'attesa');
      let r;
      try {
        r = oggetto(await invoke('collega', { azione, segreto }));
      } catch (errore) {
        r = { ok: false, errore: testoErrore(errore) };
      }
      verifica.disabled = false;
      if (r.ok === true) {
        seguito(r, riga);
        return;
      }
      esitoIn(riga, nativo(testo(r.errore)) || tt('Non riuscito.'), 'errore');
    });
    campo.addEventListener('keydown', (evento) => {
      if (evento.key !== 'Enter' || evento.isComposing) return;
      evento.preventDefault();
      verifica.click();
    });
    return el('div', { class: 'campo campo-segreto' }, el('div', { class: 'campo-riga' }, campo, verifica), riga);
  }

  // The data and the quick link state again, then the list.
  async function rileggiCollegamenti() {
    try {
      await bvn(['dati']);
    } catch (_) {
      // Redrawn with what is held.
    }
    const leggi = funzioneDi(casa052(), 'leggiStato');
    if (leggi) {
      try {
        await leggi(true);
      } catch (_) {
        // The held state stays.
      }
    }
    if (su('collegamenti')) disegnaCollegamenti();
  }

  function riquadroCodice() {
    const codice = el('p', { class: 'codice', translate: 'no' });
    const validita = el('p', { class: 'nota' });
    const copia = tasto('secondario piccolo', tt('Copia il codice'), async () => {
      try {
        await navigator.clipboard.writeText(codice.textContent.replace(/\s+/g, ''));
        copia.textContent = tt('Codice copiato');
      } catch (_) {
        // A refused clipboard leaves the code to be read off the screen.
      }
    });
    const box = el('div', { class: 'codice-abbinamento', id: 'tg-codice', hidden: true },
      el('p', null, tt('Il tuo codice per Telegram')), codice, el('div', { class: 'azioni stretti' }, copia), validita);
    box.mostra = (valore, durata) => {
      if (typeof valore !== 'string' || !valore.trim()) return;
      codice.textContent = valore;
      validita.textContent = tt('Vale {m} minuti, una volta sola. Se scade, premi «Ho mandato il codice» e te ne do uno nuovo.', {
        m: typeof durata === 'number' && durata > 0 ? durata : 30,
      });
      copia.textContent = tt('Copia il codice');
      box.hidden = false;
    };
    return box;
  }

  function guidaTelegram(l) {
    const salvata = l.stato === 'fatto' || l.stato === 'a-meta';
    const fatto = l.stato === 'fatto';
    const box = riquadroCodice();
    const rigaChat = rigaEsito('tg-chat-esito');
    const ridisegnaCon = (id, messaggio) => {
      tenuti.set(id, [messaggio, 'ok']);
      rileggiCollegamenti();
    };
    const mandato = tasto('secondario piccolo', tt('Ho mandato il codice'), async () => {
      mandato.disabled = true;
      esitoIn(rigaChat, tt('Cerco il tuo messaggio...'), 'attesa');
      let r;
      try {
        r = oggetto(await invoke('collega', { azione: 'telegram-chat', segreto: null }));
      } catch (errore) {
        r = { ok: false, errore: testoErrore(errore) };
      }
      mandato.disabled = false;
      if (r.ok === true) {
        const messaggio = tt('Fatto: ti ho mandato un messaggio di prova su Telegram.');
        esitoIn(rigaChat, messaggio, 'ok');
        ridisegnaCon('tg-chat-esito', messaggio);
        return;
      }
      esitoIn(rigaChat, nativo(testo(r.errore)) || tt('Non riuscito.'), r.codice ? 'attesa' : 'errore');
      box.mostra(r.codice, r.minuti);
    }, { id: 'btn-tg-chat', disabled: !salvata });
    const chiave = salvata
      ? [el('p', null, tt('Chiave del bot salvata sul tuo Mac.')), rigaEsito('tg-chiave-esito')]
      : [
        el('p', null, tt('BotFather ti risponde con una chiave: una riga lunga con numeri, i due punti e lettere. Copiala e incollala qui.')),
        campoSegreto('tg-chiave', 'Incolla la chiave del bot', 'telegram-chiave', 'Prima incolla la chiave del bot.', (r, riga) => {
          const messaggio = tt('Fatto: collegato al tuo bot {bot}.', { bot: testo(r.bot) }) +
            (r.codice ? tt(' Il codice da mandargli è qui sotto, al passo 4.') : '');
          esitoIn(riga, messaggio, 'ok');
          box.mostra(r.codice, r.minuti);
          ridisegnaCon('tg-chiave-esito', messaggio);
        }),
      ];
    if (salvata && !fatto) {
      invoke('collega', { azione: 'telegram-codice', segreto: null })
        .then((r) => box.mostra(oggetto(r).codice, oggetto(r).minuti))
        .catch(() => {});
    }
    return [
      el('ol', { class: 'guida' },
        el('li', { class: salvata ? 'fatto' : null }, el('div', null,
          el('p', null, tt('Sul telefono apri Telegram e cerca BotFather: è il bot ufficiale, con la spunta blu.')),
          tasto('secondario piccolo', tt('Apri BotFather'), null, { 'data-link': 'https://t.me/BotFather' }))),
        el('li', { class: salvata ? 'fatto' : null }, el('div', null,
          el('p', null, tt('Scrivigli /newbot. Scegli un nome (per esempio «Il mio assistente») e poi un nome utente che finisce con «bot».')))),
        el('li', { class: salvata ? 'fatto' : null }, el('div', null, chiave)),
        el('li', { class: fatto ? 'fatto' : null }, el('div', null,
          el('p', null, tt('Apri il tuo bot su Telegram, premi «Avvia» e mandagli il codice qui sotto. Poi premi «Ho mandato il codice».')),
          box,
          el('div', { class: 'azioni stretti' }, mandato),
          rigaChat))),
      el('p', { class: 'nota' }, tt('La chiave resta in un file solo tuo sul Mac. Non la vediamo noi e non la mostra più nessuno.')),
    ];
  }

  function guidaStripe(l) {
    const fatto = l.stato === 'fatto';
    const chiave = fatto
      ? [el('p', null, tt('Chiave di sola lettura collegata.')), rigaEsito('st-chiave-esito')]
      : [
        el('p', null, tt('Copia la chiave limitata: inizia con «rk_». Incollala qui.')),
        campoSegreto('st-chiave', 'Incolla la chiave che inizia con rk_', 'stripe-chiave', 'Prima incolla la chiave limitata.', (r, riga) => {
          let messaggio = tt('Collegata in sola lettura (modalità {m}).', { m: nativo(testo(r.modalita)) });
          const mancano = testi(r.mancano).map(nativo);
          if (mancano.length) messaggio += tt(' Mancano i permessi per: {x}. Li aggiungi su Stripe quando vuoi.', { x: mancano.join(', ') });
          esitoIn(riga, messaggio, 'ok');
          setTimeout(async () => {
            tenuti.set('st-chiave-esito', [messaggio, 'ok']);
            try {
              await bvn(['dati']);
            } catch (_) {
              // Redrawn with what is held.
            }
            if (su('collegamenti')) disegnaCollegamenti();
          }, 2500);
        }),
      ];
    const classe = fatto ? 'fatto' : null;
    return [
      el('ol', { class: 'guida' },
        el('li', { class: classe }, el('div', null,
          el('p', null, tt('Apri la Dashboard di Stripe, nel menu Sviluppatori, alla voce Chiavi API.')),
          tasto('secondario piccolo', tt('Apri Stripe'), null, { 'data-link': 'https://dashboard.stripe.com/apikeys' }))),
        el('li', { class: classe }, el('div', null,
          el('p', null, tt('Premi «Crea chiave limitata». Nome: «dorvanta lettura». Dai «Lettura» solo a Saldo, Addebiti, Rimborsi e Abbonamenti.') + ' ' +
            tt('Non usare mai la chiave segreta, quella che inizia con «sk_».')))),
        el('li', { class: classe }, el('div', null, chiave))),
      el('p', { class: 'nota' }, tt('Solo lettura: niente rimborsi, niente pagamenti. La chiave resta in un file solo tuo sul Mac e non la mostra più nessuno.')),
    ];
  }

  function avantiCollegamenti() {
    const ritorno = P.ritornaA;
    if (ritorno) {
      P.ritornaA = null;
      vai(ritorno);
      return;
    }
    salvaFase('avvio');
    vai('avvio');
  }

  // ---- Home: base cards, STOPs, autonomy -------------------------------------------------------

  let giroCasa = 0;
  let attesaStop = null;

  function mostra(id, ...figli) {
    const e = $(id);
    e.replaceChildren(...figli.flat().filter((x) => x !== null && x !== undefined && x !== false && x !== ''));
    e.hidden = false;
    return e;
  }

  // Lowers a stop title for the middle of a sentence: all of it in Italian, only its first letter
  // in English (names keep their capital).
  function minuscolo(t) {
    if (LINGUA.attiva === 'en') return t.charAt(0).toLowerCase() + t.slice(1);
    return t.toLocaleLowerCase('it');
  }

  function riepilogoPiano(d) {
    const r = oggetto(oggetto(d.piano).riepilogo);
    return typeof r.passi === 'number' ? { passi: r.passi, fatti: numero(r.fatti), daTe: record(r.da_te) } : null;
  }

  async function entraCasa() {
    const mio = ++giroCasa;
    // However the customer came back (the header, Back from the features, a card), the home ends
    // what was begun from it: adding features and the connections screen's way back.
    P.modoAggiungi = false;
    P.ritornaA = null;
    chip(tt('La tua casa'));
    salvaFase('casa');
    try {
      await bvn(['dati']);
    } catch (_) {
      // Drawn with what is held.
    }
    const costr = await leggiCostruzione();
    const livello = await leggiStop();
    if (mio !== giroCasa || !su('casa')) return;
    P.costrFinita = costr.finita;
    const d = oggetto(P.dati);
    disegnaTitoloCasa(d);
    schedaStatoCasa(costr, d, livello);
    schedaServeCasa(costr, d);
    disegnaStop(livello);
    schedaDopo(d);
    schedaAggiungi(d);
    schedaCollegamentiCasa(d);
    schedaAutonomia(d);
    const chat = window.CHAT_VRK;
    if (chat && typeof chat.riquadroNode === 'function') {
      try {
        chat.riquadroNode($('casa-node'));
      } catch (_) {
        // The home works without the Node box.
      }
    }
    schedaTelefono(d);
    if (P.tieniEsito) P.tieniEsito = false;
    else esito('casa-esito', '');
    const operativa = funzioneDi(casa052(), 'casa');
    if (operativa) {
      try {
        Promise.resolve(operativa(costr, d)).catch(() => {});
      } catch (_) {
        // The base home stays as drawn.
      }
    }
  }

  function disegnaTitoloCasa(d) {
    const nome = (testo(d.nome).trim() || testo(stato.nome).trim()).split(/\s+/)[0];
    $('titolo-casa').textContent = nome ? tt('Ciao {nome}, ecco il tuo sistema.', { nome }) : tt('Ecco il tuo sistema.');
    $('sotto-casa').textContent = tt('La pagina principale del tuo sistema: a che punto è, cosa serve da te, le regole da approvare. Dalle altre pagine ci torni con «La tua casa», in alto a destra.');
  }

  function voceCasa(nome, valore) {
    return el('p', { class: 'voce' }, el('span', null, nome), ' ', el('strong', null, valore));
  }

  // A home action on the build, then the home again; a failure stays in the home's result line.
  async function azioneCasa(bottone, azione) {
    bottone.disabled = true;
    try {
      await invoke('costruzione', { cartella: stato.cartella, azione, argomenti: [] });
    } catch (errore) {
      esito('casa-esito', testoErrore(errore), 'errore');
      P.tieniEsito = true;
    }
    ridisegnaCasa();
  }

  function schedaStatoCasa(costr, d, livello) {
    const riepilogo = riepilogoPiano(d);
    let pct = 0;
    if (costr.pezzi.length) pct = costr.percentuale;
    else if (riepilogo && riepilogo.passi > 0) pct = Math.round(100 * riepilogo.fatti / riepilogo.passi);
    let come;
    if (costr.assente) come = tt('arriva con l\'aggiornamento del Kit');
    else if (costr.finita) come = tt('completata');
    else if (costr.inEsecuzione) come = tt('in corso, {p}%', { p: pct });
    else if (costr.stato === 'mai-partita') come = tt('non ancora partita');
    else if (costr.stato === 'fermata') come = tt('ferma ({m})', { m: minuscolo(costr.motivo ? fermata(costr.motivo, costr.messaggio).titolo : tt('in pausa')) });
    else come = tt('{p}%, aspetta te', { p: pct });
    const bottoni = [];
    if (costr.stato === 'mai-partita' && !costr.assente && livello === 'nessuno') {
      bottoni.push(tasto('primario piccolo', tt('Costruisci il mio sistema'), () => vai('avvio')));
    } else if (!costr.assente) {
      bottoni.push(tasto('secondario piccolo', tt('Vedi la costruzione'), () => vai('costruzione')));
    }
    if (costr.inEsecuzione) {
      bottoni.push(tasto('secondario piccolo', tt('Pausa della costruzione'), (e) => azioneCasa(e.currentTarget, 'ferma')));
    } else if (costr.stato === 'fermata' && costr.motivo !== 'limiti' && costr.motivo !== 'stop' && livello === 'nessuno') {
      bottoni.push(tasto('primario piccolo', tt('Continua la costruzione'), (e) => azioneCasa(e.currentTarget, 'continua')));
    }
    const barra = el('div', { class: 'barra' }, el('span'));
    barra.firstChild.style.width = pct + '%';
    mostra('casa-stato',
      el('h3', null, tt('Il tuo sistema')),
      el('div', { class: 'avanzamento' }, el('span', { class: 'percento' }, pct + '%'), barra),
      voceCasa(tt('Funzioni scelte'), String(testi(d.scelte).length)),
      voceCasa(tt('Costruzione'), come),
      riepilogo ? voceCasa(tt('Passi del piano fatti'), tt('{a} di {b}', { a: riepilogo.fatti, b: riepilogo.passi })) : null,
      bottoni.length ? el('div', { class: 'azioni stretti' }, bottoni) : null);
  }

  function schedaServeCasa(costr, d) {
    const pezzi = costr.pezzi.filter((p) => p.stato === 'serve').map((p) => p.titolo);
    const riepilogo = riepilogoPiano(d);
    const voci = pezzi.length ? pezzi
      : (riepilogo ? riepilogo.daTe : []).filter((x) => x.chi === 'tu').slice(0, 4).map((x) => testo(x.titolo)).filter((t) => t);
    mostra('casa-serve',
      el('h3', null, tt('Serve da te')),
      voci.length ? el('ul', { class: 'punti' }, voci.map((v) => el('li', null, v))) : el('p', { class: 'vuoto-serve' }, tt('Niente, per ora.')),
      pezzi.length ? el('div', { class: 'azioni stretti' }, tasto('primario piccolo', tt('Vai ai passi'), () => vai('costruzione'))) : null);
  }

  const LIVELLI_STOP = {
    tutto: {
      colore: 'rosso',
      titolo: 'Tutto fermo',
      testo: 'Niente azioni, niente letture né report, nessun collegamento ai tuoi account.',
      riprendi: 'Riprendi tutto',
    },
    azioni: {
      colore: 'arancio',
      titolo: 'Azioni in pausa',
      testo: 'Niente modifiche, post, invii né costruzione. Letture e report continuano.',
      riprendi: 'Riprendi le azioni',
    },
  };
  const NOTA_CAMPAGNE = 'Le campagne già accese su Google continuano a spendere: per fermarle subito, mettile in pausa da lì.';

  function disegnaStop(livello) {
    const banda = $('casa-banda');
    const l = LIVELLI_STOP[livello];
    if (!l) {
      banda.replaceChildren();
      banda.hidden = true;
    } else {
      mostra('casa-banda', el('div', { class: 'banda-stop ' + l.colore, role: 'status' },
        el('div', { class: 'banda-testi' }, el('p', { class: 'titolo' }, tt(l.titolo)), el('p', null, tt(l.testo))),
        tasto('', tt(l.riprendi), (e) => spegniStop('tutto', e.currentTarget))));
    }
    const pausa = (e) => accendiDallaCasa('azioni', e.currentTarget);
    const tutto = (e) => accendiDallaCasa('tutto', e.currentTarget);
    if (livello === 'tutto') {
      mostra('casa-ferma',
        el('h3', null, tt('I due STOP')),
        etichetta(tt(l.titolo), 'rosso'),
        el('p', null, tt(l.testo)),
        el('p', { class: 'nota' }, tt(NOTA_CAMPAGNE)),
        el('div', { class: 'azioni stretti' },
          tasto('primario piccolo', tt(l.riprendi), (e) => spegniStop('tutto', e.currentTarget)),
          tasto('link-testo', tt('Riprendi solo letture e report'), (e) => spegniStop('letture', e.currentTarget))));
    } else if (livello === 'azioni') {
      mostra('casa-ferma',
        el('h3', null, tt('I due STOP')),
        etichetta(tt(l.titolo), 'arancio'),
        el('p', null, tt(l.testo)),
        el('p', { class: 'nota' }, tt(NOTA_CAMPAGNE)),
        el('div', { class: 'azioni stretti' },
          tasto('primario piccolo', tt(l.riprendi), (e) => spegniStop('tutto', e.currentTarget)),
          tasto('pericolo piccolo', tt('Ferma tutto'), tutto)));
    } else {
      mostra('casa-ferma',
        el('h3', null, tt('I due STOP')),
        el('p', null, el('strong', null, tt('Pausa azioni:')), ' ', tt('niente modifiche, post, invii né costruzione. Letture e report continuano.')),
        el('p', null, el('strong', null, tt('Ferma tutto:')), ' ', tt('si fermano anche letture, report, brief e giro della sera.')),
        el('p', { class: 'nota' }, tt('Il Mac ti chiede conferma per accenderli e per spegnerli.')),
        el('div', { class: 'azioni stretti' },
          tasto('attenzione piccolo', tt('Pausa azioni'), pausa),
          tasto('pericolo piccolo', tt('Ferma tutto'), tutto)));
    }
  }

  async function accendiDallaCasa(livello, bottone) {
    bottone.disabled = true;
    await accendiStop(livello, 'casa-esito');
    P.tieniEsito = true;
    ridisegnaCasa();
  }

  function riprese(quale) {
    return tt(quale === 'letture' ? 'Letture e report ripartono. Le azioni restano in pausa.' : 'Si riparte: il tuo sistema torna a lavorare.');
  }

  async function spegniStop(quale, bottone) {
    if (bottone) bottone.disabled = true;
    esito('casa-esito', tt(CHIEDO_CONFERMA), 'attesa');
    let r;
    try {
      r = oggetto(await invoke('stop_spegni', { quale }));
    } catch (errore) {
      esito('casa-esito', testoErrore(errore), 'errore');
      P.tieniEsito = true;
      setTimeout(ridisegnaCasa, 300);
      return;
    }
    if (r.terminale === true) {
      // The confirmation is typed in a terminal window: the level says when it is done.
      esito('casa-esito', nativo(r.messaggio), 'attesa');
      P.tieniEsito = true;
      if (attesaStop !== null) clearInterval(attesaStop);
      const inizio = Date.now();
      const timer = setInterval(async () => {
        const livello = await leggiStop();
        if (attesaStop !== timer) return;
        const riuscito = livello === 'nessuno' || (quale === 'letture' && livello === 'azioni');
        if (!riuscito && Date.now() - inizio < 180000) return;
        clearInterval(timer);
        attesaStop = null;
        if (riuscito) esito('casa-esito', riprese(quale), 'ok');
        P.tieniEsito = true;
        ridisegnaCasa();
      }, 3000);
      attesaStop = timer;
      return;
    }
    if (r.annullato === true) esito('casa-esito', tt('Va bene: resta tutto come prima.'));
    else if (r.ok === true) esito('casa-esito', riprese(quale), 'ok');
    else esito('casa-esito', tt('Non riuscito: riprova.'), 'errore');
    P.tieniEsito = true;
    setTimeout(ridisegnaCasa, 300);
  }

  // The features the customer could still add: ready ones not already in the system.
  function aggiungibili(d) {
    const gia = d.confermate === true ? new Set(testi(d.scelte)) : new Set();
    return funzioni().filter((f) => selezionabile(f) && !gia.has(f.id));
  }

  function schedaAggiungi(d) {
    const n = aggiungibili(d).length;
    mostra('casa-aggiungi',
      el('h3', null, tt('Aggiungi una funzione')),
      el('p', null, tt(n ? 'Quando vuoi, il sistema impara a fare una cosa nuova.'
        : 'Per ora non c\'è altro da aggiungere: le funzioni che non hai ancora arrivano con un aggiornamento del Kit.')),
      n ? el('div', { class: 'azioni stretti' }, tasto('secondario piccolo', tt('Aggiungi'), () => {
        P.modoAggiungi = true;
        vai('scelte');
      }, { id: 'btn-aggiungi' })) : null);
  }

  function schedaDopo(d) {
    const casa057 = funzioneDi(window.CASA057, 'apri');
    const casa058 = funzioneDi(window.CASA058, 'apri');
    const casa059 = funzioneDi(window.CASA059, 'apri');
    const aggiungi = aggiungibili(d).length > 0;
    // The evening and morning card shows only with the Kit's lessons module: its line and link
    // show with it (the card's own script puts them in view).
    const sera = !$('casa-impara').hidden;
    mostra('casa-dopo',
      el('h3', null, tt('Dopo, quando vuoi')),
      el('p', null, tt('Non servono per partire. Li fai quando ti va, uno alla volta.')),
      el('ul', { class: 'punti' }, [
        'Collega Telegram, la posta e il calendario.',
        'Collega Higgsfield: foto e brevi video per i social.',
        'Collega Vercel e Supabase: i tuoi siti e il tuo database.',
        'Collega Outlook: la tua posta, con le risposte facili se le vuoi.',
        'Aggiungi o cambia le funzioni.',
      ].map((v) => el('li', null, tt(v))),
      el('li', { id: 'dopo-sera-voce', hidden: !sera }, tt('Accendi la sera e il mattino: regole nuove e brief.'))),
      el('div', { class: 'azioni stretti' },
        tasto('secondario piccolo', tt('I collegamenti'), () => apriCollegamenti('casa', null), { id: 'btn-dopo-collegamenti-casa' }),
        casa057 ? tasto('secondario piccolo', tt('Higgsfield e social'), () => casa057(), { id: 'btn-dopo-higgsfield' }) : null,
        casa058 ? tasto('secondario piccolo', tt('Siti e database'), () => casa058('vercel'), { id: 'btn-dopo-siti' }) : null,
        casa059 ? tasto('secondario piccolo', tt('Posta Outlook'), () => casa059('outlook'), { id: 'btn-dopo-posta' }) : null),
      el('p', { class: 'azioni stretti' },
        aggiungi ? tasto('link-testo', tt('Aggiungi funzioni'), () => {
          P.modoAggiungi = true;
          vai('scelte');
        }) : null,
        tasto('link-testo', tt('La sera e il mattino'), () => scorriA('casa-impara', 'center'), { id: 'btn-dopo-sera', hidden: !sera })));
  }

  function schedaCollegamentiCasa(d) {
    const elenco = record(d.collegamenti).filter((l) => typeof l.id === 'string' && l.id !== '');
    mostra('casa-collegamenti',
      el('h3', null, tt('Collegamenti')),
      elenco.length
        ? el('ul', { class: 'punti' }, elenco.map((l) => el('li', null, nativo(testo(l.nome)) || l.id, ' ', etichettaCollegamento(l))))
        : el('p', null, tt('Nessun collegamento per le funzioni scelte.')),
      el('div', { class: 'azioni stretti' }, tasto('secondario piccolo', tt('Gestisci'), () => apriCollegamenti('casa', null))));
  }

  function schedaAutonomia(d) {
    const tetti = oggetto(d.tetti);
    const confermati = tetti.confermati === true;
    const sopra = tetti.sopra_l0 === true;
    mostra('casa-autonomia',
      el('h3', null, tt('Cosa fa da solo')),
      el('p', { id: 'autonomia-stato' }, tt(confermati
        ? 'Livelli e tetti confermati da te: Claude agisce da solo solo dentro quei limiti, con il registro di ogni azione.'
        : 'Sola lettura: Claude prepara, decidi tu ogni volta. Niente parte senza il tuo ok.')),
      el('p', { class: 'nota' }, tt(sopra
        ? 'Quando ti fidi puoi alzare il livello proposto dalle tue risposte. Te lo chiedo in una finestra del Mac, mai da questa pagina.'
        : 'Dalle tue risposte non c\'è niente da alzare: resta tutto in sola lettura. Puoi cambiarlo rifacendo l\'intervista in chat.')),
      el('div', { class: 'azioni stretti' },
        sopra && tetti.freni === true && !confermati ? tasto('primario piccolo', tt('Alza il livello'), (e) => alzaLivello(e.currentTarget)) : null,
        tasto('link-testo', tt('Registro delle approvazioni'), () => {
          const chat = window.CHAT_VRK;
          if (chat && typeof chat.apriRegistro === 'function') chat.apriRegistro();
        }, { id: 'btn-registro-approvazioni' })));
  }

  async function alzaLivello(bottone) {
    if (bottone) bottone.disabled = true;
    esito('casa-esito', tt(CHIEDO_CONFERMA), 'attesa');
    let r;
    try {
      r = oggetto(await invoke('autonomia_alza', { cartella: stato.cartella }));
    } catch (errore) {
      esito('casa-esito', testoErrore(errore), 'errore');
      P.tieniEsito = true;
      setTimeout(ridisegnaCasa, 800);
      return;
    }
    if (r.motivo === 'strumenti-apple') {
      esito('casa-esito', '');
      mettiDopo($('casa-esito'), riquadroStrumenti(() => alzaLivello(null)));
      if (bottone) bottone.disabled = false;
      return;
    }
    if (r.annullato === true) esito('casa-esito', tt('Va bene: resta tutto come prima.'));
    else if (r.ok === true) esito('casa-esito', tt('Fatto: livelli e tetti confermati da te.'), 'ok');
    else esito('casa-esito', nativo(r.messaggio) || tt('Non salvato.'), 'attesa');
    P.tieniEsito = true;
    setTimeout(ridisegnaCasa, 800);
  }

  function schedaTelefono(d) {
    const collegamenti = record(d.collegamenti);
    const telegram = collegamenti.find((l) => l.id === 'telegram');
    const collegato = funzioneDi(casa052(), 'collegato');
    const fatto = (telegram && telegram.stato === 'fatto') || (collegato ? collegato('telegram') === true : false);
    // Whether the bridge is there is in the link state (the welcome data say nothing of it).
    const ponte = oggetto(oggetto(oggetto(casa052()).stato).telegram).ponte === true;
    let corpo;
    if (fatto && ponte) {
      corpo = [el('p', null, tt('Scrivi al tuo bot su Telegram: il messaggio arriva al tuo sistema, anche ad app chiusa.'))];
    } else if (fatto) {
      corpo = [
        el('p', null, tt('Il bot è collegato. Attiva il ponte sul Mac: così il tuo sistema ti scrive e ti risponde anche ad app chiusa.')),
        installabile()
          ? el('div', { class: 'azioni stretti' }, tasto('primario piccolo', tt('Attiva il ponte'), (e) => installaModulo('telegram', null, e.currentTarget)))
          : el('p', { class: 'nota' }, tt('Il ponte arriva con un aggiornamento del Kit: intanto scrivi a Claude da qui.')),
      ];
    } else {
      corpo = [
        el('p', null, tt('Collega Telegram e scrivi al tuo sistema anche quando sei fuori.')),
        el('div', { class: 'azioni stretti' }, telegram
          ? tasto('secondario piccolo', tt('Collega Telegram'), () => apriCollegamenti('casa', 'telegram'))
          : tasto('secondario piccolo', tt('Aggiungi Telegram'), () => {
            P.modoAggiungi = true;
            vai('scelte');
          })),
      ];
    }
    mostra('casa-telefono', el('h3', null, tt('Dal telefono')), corpo);
  }

  // ---- Language hook ---------------------------------------------------------------------------

  // Redraws a screen without reading again when it can; true when it did. The dashboard keeps its
  // unconfirmed ticks this way.
  // The questions and what was understood come from the welcome module in the language of the
  // moment: a switch asks it again, and the answers given so far are kept.
  async function ridisegnaDomande() {
    chip(tt('Ho capito'));
    disegnaDomande();
    try {
      await bvn(['dati']);
    } catch (_) {
      return;
    }
    if (!su('domande')) return;
    const d = oggetto(P.dati);
    P.domande = record(d.domande_extra);
    if (P.primo) {
      if (Array.isArray(d.capito)) P.primo.capito = d.capito;
      const saluto = oggetto(d.primo_messaggio).saluto;
      if (typeof saluto === 'string' && saluto) P.primo.saluto = saluto;
    }
    disegnaDomande();
  }

  function ridisegna(schermata) {
    if (schermata === 'scelte' && P.dati) {
      disegnaScelte();
      return true;
    }
    if (schermata === 'domande') {
      ridisegnaDomande();
      return true;
    }
    if (schermata === 'racconto') {
      contaRacconto();
      return false;
    }
    if (schermata === 'collegamenti') {
      chip(tt('Collegamenti'));
      disegnaCollegamenti();
      return true;
    }
    return false;
  }

  // ---- Wiring ----------------------------------------------------------------------------------

  function alClic(id, gestore) {
    const e = $(id);
    if (e) e.addEventListener('click', gestore);
  }

  alClic('btn-invia-racconto', inviaRacconto);
  $('testo-racconto').addEventListener('input', () => {
    ricordaRacconto();
    contaRacconto();
    // An earlier warning is about a text that is no longer there.
    if ($('racconto-esito').classList.contains('attesa')) esito('racconto-esito', '');
  });
  alClic('btn-costruisci', costruisci);
  alClic('btn-avvio-casa', vaiAllaCasaDallAvvio);
  alClic('btn-pausa', pausaCostruzione);
  alClic('btn-continua', (e) => continua([], e.currentTarget));
  alClic('btn-stop', async (e) => {
    const b = e.currentTarget;
    b.disabled = true;
    await accendiStop('azioni', 'costr-esito');
    b.disabled = false;
    aggiornaCostruzione();
  });
  alClic('btn-costr-casa', () => vai('casa'));
  alClic('btn-dopo-collegamenti', avantiCollegamenti);

  Object.assign(P, {
    // The small helpers the later scripts share, so that each reads answers the same way.
    aiuti: { oggetto, lista, record, testi, su, nativo, minuti, etichetta, tasto, esitoIn, installabile },
    // `benvenuto` with the work folder and a list of arguments; keeps the data it answers.
    bvn,
    // Saves the screen to resume at the next start.
    salvaFase,
    // The build state, normalised (finita, assente, stato, motivo, percentuale, pezzi, ...).
    leggiCostruzione,
    // The STOP level: "nessuno", "azioni" or "tutto".
    leggiStop,
    // {titolo, testo} of a build stop reason.
    fermata,
    // (modulo, idPezzo or null, button or null): a native module installation.
    installaModulo,
    // (function run once found): the Apple tools box, to be put after a result line.
    riquadroStrumenti,
    // (livello, id of the result line): switches a STOP on; answers the command's answer.
    accendiStop,
    // (text): the chat opened with the text written in.
    apriChat,
    // (return screen, link id or null): the connections screen.
    apriCollegamenti,
    // Redraws the connections list.
    disegnaCollegamenti,
    // (id, placeholder, action of `collega`, text when empty, follow-up): a masked key field.
    campoSegreto,
    // Redraws the home through its whole entry chain.
    ridisegnaCasa,
    // Language hook of the redraw (screen name) -> true when the screen was redrawn.
    ridisegna,
    STATI_COLL,
  });
  window.PANNELLO = P;

  // Entry hooks of the panel's screens. Later scripts wrap an entry: the wrapper awaits the
  // earlier one, then adds its own drawing (the home's chain of cards works this way).
  quando.racconto = entrata('racconto', entraRacconto);
  quando.domande = entrata('domande', entraDomande);
  quando.scelte = entrata('scelte', entraScelte);
  quando.collegamenti = entrata('collegamenti', entraCollegamenti);
  quando.avvio = entrata('avvio', entraAvvio);
  // The start screen's guide follows what the screen offers.
  VRK.righeGuida.avvio = () => (motoreAssente ? 'Le tue scelte sono salvate: la costruzione arriva con il prossimo aggiornamento del Kit. Intanto premi «Vai alla casa».' : null);
  quando.costruzione = entrata('costruzione', entraCostruzione);
  quando.casa = entrata('casa', entraCasa);
})();
