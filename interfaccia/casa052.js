// The link state of mail, calendar and Telegram (shared by the build, the connections screen, the
// home and the chat), the in-app link of Gmail and Google Calendar, the Telegram activation and
// the link rows; then the operational home (the ask box, the link card, the autonomy switch and
// the model, "Rivedi le scelte") and the technical report with its dialog.
//
// The cards' shared toolkit is casa050.js (`window.CASA050`).
// Nothing here builds markup from data: every element comes from `el`, every text is a text node.
(function () {
  'use strict';

  const VRK = window.VRK;
  const P = window.PANNELLO;
  const { invoke, $, el, vai, chip, stato, quando, testo, testoErrore } = VRK;

  const A = window.CASA050;
  const { oggetto, lista, record, testi, numero, su, nativo, riempi, etichetta, tasto, esitoIn, rigaEsito, tieni, occupa, chiama,
    strumentiDopo, campoSegreto, invioPreme, prendi, due, giornoMese, dataOra, cifra, scorri, apriScheda, chiediAClaude, auto,
    premiAuto, riquadroAzioni, riquadroProposte, leggiRecord, dopoCasa, CHIEDO_CONFERMA, NOTA_AGGIORNA, ETICHETTE_COLLEGAMENTO } = A;

  // ---- Link state of mail, calendar and Telegram -------------------------------------------------

  const C = {
    // The last answer of `connessioni_stato` (null until one arrives).
    stato: null,
    // Set by the operational home: whether the build has finished.
    finita: false,
  };
  let ultimaSonda = 0;
  let sondaInCorso = null;
  const attese = new Map();

  const NOMI = { gmail: 'Gmail', calendario: 'Calendario', telegram: 'Telegram' };

  function chiaveConnettore(id) {
    if (id === 'gmail' || id === 'posta') return 'gmail';
    if (id === 'calendario') return 'calendario';
    return id === 'telegram' ? 'telegram' : null;
  }

  function parte(quale) {
    return oggetto(oggetto(C.stato)[quale]);
  }

  async function leggiStato(veloce) {
    if (!stato.cartella) return C.stato;
    if (veloce) {
      try {
        const r = await invoke('connessioni_stato', { cartella: stato.cartella, veloce: true });
        if (r && typeof r === 'object' && !Array.isArray(r) && Object.keys(r).length) C.stato = r;
      } catch (_) {
        // The held state stays.
      }
      return C.stato;
    }
    if (sondaInCorso) return sondaInCorso;
    sondaInCorso = (async () => {
      try {
        const r = await invoke('connessioni_stato', { cartella: stato.cartella, veloce: false });
        if (r && typeof r === 'object' && !Array.isArray(r) && Object.keys(r).length) C.stato = r;
        ultimaSonda = Date.now();
        return r;
      } catch (_) {
        return C.stato;
      } finally {
        sondaInCorso = null;
      }
    })();
    return sondaInCorso;
  }

  function firma() {
    const g = parte('gmail');
    const c = parte('calendario');
    const t = parte('telegram');
    return [g.stato, c.stato, t.collegato, t.attivo, t.vocali, g.account, c.account, g.lettura, c.lettura].map(testo).join('|');
  }

  function vecchio(secondi) {
    return ultimaSonda === 0 || Date.now() - ultimaSonda > secondi * 1000;
  }

  function collegato(id) {
    const chiave = chiaveConnettore(id);
    if (chiave === 'telegram') return parte('telegram').collegato === true;
    return chiave ? parte(chiave).stato === 'collegato' : false;
  }

  function fermaAttesa(chiave) {
    const a = attese.get(chiave);
    if (!a) return;
    if (a.timer !== null) clearInterval(a.timer);
    if (a.focus) window.removeEventListener('focus', a.focus);
    attese.delete(chiave);
  }

  // The Telegram guide on the connections screen, coming back home.
  function apriGuidaTelegram() {
    const chat = window.CHAT_VRK;
    if (chat && typeof chat.chiudi === 'function') chat.chiudi();
    P.apriCollegamenti('casa', 'telegram');
    setTimeout(() => {
      if (su('collegamenti')) scorri('coll-telegram', 'center');
    }, 600);
  }

  function dopo(seguito) {
    if (typeof seguito === 'function') seguito();
  }

  // Links Gmail or the calendar from the app: Claude's connectors in the browser, then a check
  // every 5 seconds and whenever the window gets the focus back, until it is linked.
  async function collega(id, riga, seguito) {
    const quale = chiaveConnettore(id);
    if (quale === 'telegram') return apriGuidaTelegram();
    if (!quale || !stato.cartella) return;
    fermaAttesa(quale);
    const n = tt(NOMI[quale]);
    esitoIn(riga, tt('Apro l\'autorizzazione nel browser...'), 'attesa');
    let r;
    try {
      r = oggetto(await invoke('connessione_avvia', { cartella: stato.cartella, quale }));
    } catch (errore) {
      esitoIn(riga, testoErrore(errore), 'errore');
      return;
    }
    const a = testo(r.account);
    if (r.stato === 'collegato') {
      esitoIn(riga, a ? tt('{n} è già collegato con {a}: Claude in chat lo vede.', { n, a }) : tt('{n} è già collegato: Claude in chat lo vede.', { n }), 'ok');
      tieni(riga);
      await leggiStato(true);
      dopo(seguito);
      return;
    }
    esitoIn(riga, r.modo === 'pagina'
      ? tt('Si è aperta la pagina dei collegamenti di Claude nel browser: premi «Connetti» accanto a {n}, scegli il tuo account Google e premi «Consenti». Poi torna qui: me ne accorgo da solo.', { n })
      : tt('Si è aperto il browser: scegli il tuo account Google e premi «Consenti». Poi torna qui: me ne accorgo da solo.'), 'attesa');
    aspettaCollegamento(quale, riga, seguito, true);
  }

  function aspettaCollegamento(quale, riga, seguito, conFocus) {
    fermaAttesa(quale);
    const n = tt(NOMI[quale]);
    const a = { timer: null, focus: null, conteggio: 0, inVolo: false };
    attese.set(quale, a);
    const controlla = async () => {
      if (a.inVolo || attese.get(quale) !== a) return;
      a.inVolo = true;
      a.conteggio += 1;
      let r = null;
      try {
        r = oggetto(await invoke('connessione_controlla', { cartella: stato.cartella, quale }));
      } catch (_) {
        r = null;
      }
      a.inVolo = false;
      if (attese.get(quale) !== a) return;
      if (r && r.stato === 'collegato') {
        fermaAttesa(quale);
        const account = testo(r.account);
        esitoIn(riga, account ? tt('Fatto: {n} è collegato con {a} e Claude lo legge già.', { n, a: account }) : tt('Fatto: {n} è collegato. Claude in chat lo vede da subito.', { n }), 'ok');
        tieni(riga);
        await leggiStato(true);
        dopo(seguito);
        return;
      }
      if (r && r.stato === 'errore' && r.lettura === 'errore') {
        fermaAttesa(quale);
        esitoIn(riga, tt('Collegato, ma Claude non riesce a leggerlo: ricollegalo.'), 'errore');
        await leggiStato(true);
        return;
      }
      if (a.conteggio >= 60) {
        fermaAttesa(quale);
        esitoIn(riga, tt('Non lo vedo ancora collegato. Se nel browser hai finito, premi «Ricontrolla».'), 'attesa');
        riga.append(' ', tasto('link-testo', tt('Ricontrolla'), () => {
          esitoIn(riga, tt('Controllo...'), 'attesa');
          aspettaCollegamento(quale, riga, seguito, false).controlla();
        }));
      }
    };
    a.timer = setInterval(controlla, 5000);
    if (conFocus) {
      a.focus = () => controlla();
      window.addEventListener('focus', a.focus);
    }
    return { controlla };
  }

  // Telegram's bridge, always-on listener and voice transcription, after a native confirm.
  async function attivaTelegram(riga, seguito) {
    esitoIn(riga, tt(CHIEDO_CONFERMA), 'attesa');
    let r;
    try {
      r = oggetto(await invoke('telegram_attiva', { cartella: stato.cartella }));
    } catch (errore) {
      esitoIn(riga, testoErrore(errore), 'errore');
      return;
    }
    if (r.annullato === true) {
      esitoIn(riga, tt('Va bene: quando vuoi, premi di nuovo.'));
    } else if (r.motivo === 'strumenti-apple') {
      esitoIn(riga, '');
      strumentiDopo(riga, () => attivaTelegram(riga, seguito));
    } else if (r.ok !== true) {
      esitoIn(riga, nativo(r.messaggio) || tt('Non riuscito: riprova.'), 'errore');
    } else {
      let messaggio = tt('Telegram è attivo: scrivi al tuo bot, Claude ti risponde anche ad app chiusa.');
      if (r.vocali === 'in-preparazione') messaggio += tt(' Sto preparando la trascrizione dei vocali: ci vuole qualche minuto.');
      esitoIn(riga, messaggio, 'ok');
      tieni(riga);
      await leggiStato(true);
      dopo(seguito);
    }
  }

  // The label of a link row, from the link state (Telegram also from the secretary services).
  function etichettaRiga(chiave) {
    if (chiave === 'telegram') {
      const t = parte('telegram');
      const servizi = testo(oggetto(oggetto(window.CASA054).stato).stato);
      if (t.collegato === true && servizi === 'spento') return ['Spento', 'arancio'];
      if (t.collegato === true && servizi === 'fermo') return ['Fermo', 'giallo'];
      if (t.collegato === true && servizi === 'a-meta') return ['Da attivare', 'giallo'];
      if (t.attivo === true) return ['In ascolto', 'verde'];
      if (t.collegato === true) return ['Da attivare', 'giallo'];
      return ['Da collegare', 'arancio'];
    }
    const s = parte(chiave).stato;
    if (s === 'collegato') return ['Collegato', 'verde'];
    if (s === undefined || s === null || s === '' || s === 'in-verifica' || s === 'sconosciuto') return ['Controllo...', ''];
    if (s === 'errore') return ['Da ricollegare', 'giallo'];
    return ['Da collegare', 'arancio'];
  }

  const NOTE_VOCALI = {
    pronti: 'Ti risponde anche ad app chiusa. I vocali diventano testo sul tuo Mac.',
    'in-preparazione': 'Ti risponde anche ad app chiusa. Sto preparando la trascrizione dei vocali: qualche minuto.',
  };

  // A link row (id `riga-coll-<id>`): name, label, buttons, notes and its own result line.
  function riga(id, ridisegna) {
    const chiave = chiaveConnettore(id);
    if (!chiave) return null;
    const idRiga = 'riga-coll-' + chiave;
    const esito = rigaEsito(idRiga + '-esito');
    const [t, colore] = etichettaRiga(chiave);
    const note = [];
    const bottoni = [];
    if (chiave === 'telegram') {
      const tg = parte('telegram');
      if (tg.collegato !== true) {
        bottoni.push(tasto('secondario piccolo', tt('Collega Telegram'), () => collega('telegram', esito, ridisegna)));
      } else if (tg.attivo !== true) {
        bottoni.push(tasto('primario piccolo', tt('Attiva Telegram'), () => attivaTelegram(esito, ridisegna)));
      } else {
        note.push(tt(NOTE_VOCALI[tg.vocali] || 'Ti risponde anche ad app chiusa. La trascrizione dei vocali non è pronta: premi «Attiva Telegram» per riprovare.'));
        if (tg.vocali === 'errore' || tg.vocali === 'no') bottoni.push(tasto('link-testo', tt('Attiva Telegram'), () => attivaTelegram(esito, ridisegna)));
      }
    } else {
      const s = parte(chiave);
      if (s.stato === 'collegato') {
        note.push(tt(chiave === 'gmail' ? 'Claude legge la posta e prepara bozze. L\'invio lo fai tu.' : 'Claude legge il calendario e ti avvisa delle scadenze.'));
        const account = testo(s.account);
        if (account) note.push(tt('Account collegato: {a}', { a: account }));
        else if (s.lettura === 'ok') note.push(tt('Letto davvero: l\'indirizzo dell\'account non si vede da qui.'));
        else if (s.lettura === 'da-fare' || s.lettura === undefined || s.lettura === null) note.push(tt('Controllo che Claude riesca a leggerlo...'));
      } else {
        if (s.stato === 'errore' && s.lettura === 'errore') note.push(tt('Collegato, ma Claude non riesce a leggerlo: ricollegalo.'));
        const etichettaTasto = s.stato === 'errore' ? 'Ricollega' : (chiave === 'gmail' ? 'Collega Gmail' : 'Collega il Calendario');
        bottoni.push(tasto('secondario piccolo', tt(etichettaTasto), () => collega(chiave, esito, ridisegna)));
      }
    }
    const spia = colore === 'verde' ? 'ok' : (colore === '' ? 'attesa' : 'no');
    return el('div', { class: 'riga riga-collegamento', id: idRiga },
      el('span', { class: 'spia ' + spia, 'aria-hidden': 'true' }),
      el('div', null,
        el('p', { class: 'nome' }, tt(NOMI[chiave]), ' ', etichetta(tt(t), colore)),
        note.map((n) => el('p', { class: 'dettaglio' }, n)),
        esito),
      el('div', { class: 'riga-azioni' }, bottoni));
  }

  // The links of the data, completed with mail, calendar and Telegram when `tutti`.
  function completaElenco(collegamenti, tutti) {
    const elenco = record(collegamenti).map((l) => ({ ...l }));
    const trova = (id) => elenco.find((l) => l.id === id);
    let telegramNuovo = null;
    if (tutti) {
      if (!trova('posta')) elenco.unshift({ id: 'posta', nome: 'La tua posta', per: [], stato: 'da-fare' });
      if (!trova('calendario')) elenco.splice(1, 0, { id: 'calendario', nome: 'Il tuo calendario', per: [], stato: 'da-fare' });
      if (!trova('telegram')) {
        telegramNuovo = { id: 'telegram', nome: 'Telegram sul telefono', guida: 'telegram', per: [], stato: 'da-fare' };
        elenco.push(telegramNuovo);
      }
    }
    if (telegramNuovo) {
      const tg = parte('telegram');
      telegramNuovo.stato = tg.collegato === true ? 'fatto' : (tg.chiave === true ? 'a-meta' : 'da-fare');
    }
    for (const l of elenco) {
      const connettore = l.id === 'posta' ? 'gmail' : (l.id === 'calendario' ? 'calendario' : null);
      if (!connettore) continue;
      l.connettore = connettore;
      l.stato = collegato(connettore) ? 'fatto' : 'da-fare';
    }
    return elenco;
  }

  function schedaConnettore(id, ridisegna) {
    const chiave = chiaveConnettore(id);
    return [
      el('p', null, tt(chiave === 'gmail'
        ? 'Colleghi la tua posta Gmail qui: premi il pulsante, nel browser scegli il tuo account Google e premi «Consenti». Claude legge e prepara bozze, l\'invio lo fai sempre tu.'
        : 'Colleghi il tuo Calendario Google qui: premi il pulsante, nel browser scegli il tuo account e premi «Consenti». Claude legge gli appuntamenti e non sposta niente senza di te.')),
      riga(chiave, ridisegna),
    ];
  }

  // The last step of the Telegram guide: the activation, or the row once Telegram listens.
  function passoAttiva(ridisegna) {
    if (parte('telegram').attivo === true) {
      return el('ol', { class: 'guida' }, el('li', { class: 'fatto' }, el('div', null, riga('telegram', ridisegna))));
    }
    const esito = rigaEsito('tg-attiva-esito');
    const bottone = tasto('primario piccolo', tt('Attiva Telegram'), async () => {
      bottone.disabled = true;
      await attivaTelegram(esito, ridisegna);
      bottone.disabled = false;
    }, { id: 'btn-tg-attiva' });
    return el('ol', { class: 'guida' }, el('li', null, el('div', null,
      el('p', null, tt('Ultimo passo: attiva Telegram sul Mac. Il ponte riceve i tuoi messaggi, l\'ascolto fa rispondere Claude anche ad app chiusa e i vocali diventano testo.')),
      el('div', { class: 'azioni stretti' }, bottone),
      esito)));
  }

  // ---- The operational home -------------------------------------------------------------------

  let giro = 0;

  function mostraIn(id, ...figli) {
    const e = $(id);
    if (!e) return null;
    riempi(e, ...figli);
    e.hidden = false;
    return e;
  }

  function etichettaCollegamento(l) {
    const stati = P.STATI_COLL;
    const s = Object.prototype.hasOwnProperty.call(stati, l.stato) ? stati[l.stato] : stati['da-fare'];
    return etichetta(tt(l.stato === 'con-claude' && C.finita ? s.finita : s.testo), s.colore);
  }

  const ALTRI_COLLEGAMENTI = ['google', 'social', 'stripe', 'portale'];

  function ridisegnaCollegamenti() {
    if (!su('casa') || !$('casa-collegamenti')) return;
    const altri = record(oggetto(P.dati).collegamenti).filter((l) => ALTRI_COLLEGAMENTI.includes(l.id));
    mostraIn('casa-collegamenti',
      el('h3', null, tt('Collegamenti')),
      el('p', null, tt('Si collegano qui, nell\'app: un pulsante, l\'autorizzazione nel browser, poi torni qui.')),
      el('div', { class: 'righe' }, ['gmail', 'calendario', 'telegram'].map((id) => riga(id, ridisegnaCollegamenti))),
      altri.length ? el('ul', { class: 'punti' }, altri.map((l) => el('li', null, nativo(testo(l.nome)) || l.id, ' ', etichettaCollegamento(l)))) : null,
      el('div', { class: 'azioni stretti' },
        tasto('secondario piccolo', tt(altri.length ? 'Gestisci gli altri collegamenti' : 'Tutti i collegamenti'), () => P.apriCollegamenti('casa', null))));
  }

  const MODELLI = [
    { valore: 'haiku', nome: 'Veloce', riga: 'Risponde subito: cose semplici e ripetitive.', tecnico: 'Haiku 4.5', punti: 1 },
    { valore: 'sonnet', nome: 'Equilibrato', riga: 'Il lavoro di tutti i giorni. Consigliato.', tecnico: 'Sonnet 5.5', punti: 2 },
    { valore: 'opus', nome: 'Potente', riga: 'Cose difficili o importanti. Con Pro il limite arriva prima.', tecnico: 'Opus 5.5', punti: 3 },
  ];

  // The card's one line of state: what Claude does by itself in the system's folder (the switch)
  // and on the customer's accounts (the levels and caps confirmed, or read only).
  function lineaAuto(acceso) {
    const confermati = oggetto(oggetto(P.dati).tetti).confermati === true;
    const cartella = acceso ? 'Attivo: nella cartella del tuo sistema Claude fa da solo le cose sicure.' : 'Spento: Claude ti chiede conferma a ogni comando fuori dalla lista.';
    const account = confermati ? 'Sui tuoi account agisce solo dentro i livelli e i tetti che hai confermato, con il registro di ogni azione.'
      : 'Sui tuoi account resta tutto in sola lettura: niente parte senza il tuo ok.';
    return tt(cartella) + ' ' + tt(account);
  }

  // The autonomy switch and the model, right after the autonomy card's title.
  function disegnaAutonomia(impostazioni) {
    const scheda = $('casa-autonomia');
    if (!scheda) return;
    const titolo = scheda.querySelector('h3');
    if (!titolo) return;
    titolo.textContent = tt('Autonomia');
    for (const vecchio of scheda.querySelectorAll('.autonomia-operativa')) vecchio.remove();
    // The switch's line says the whole state: the base card's own line would say it a second time.
    const base = $('autonomia-stato');
    if (base) base.hidden = true;
    let acceso = impostazioni.auto !== false;
    const modello = MODELLI.some((m) => m.valore === impostazioni.modello) ? impostazioni.modello : 'sonnet';
    const linea = el('p', { class: 'nota', id: 'auto-stato' }, lineaAuto(acceso));
    const interruttore = el('button', {
      type: 'button',
      class: 'interruttore',
      id: 'auto-interruttore',
      role: 'switch',
      'aria-checked': String(acceso),
      'aria-labelledby': 'auto-titolo',
    });
    interruttore.addEventListener('click', async () => {
      const voluto = !acceso;
      interruttore.disabled = true;
      interruttore.setAttribute('aria-checked', String(voluto));
      try {
        const r = oggetto(await invoke('impostazioni_app', { auto: voluto }));
        acceso = r.auto !== false;
        linea.textContent = lineaAuto(acceso);
        linea.className = 'nota';
      } catch (errore) {
        linea.textContent = testoErrore(errore);
        linea.className = 'aiuto errore';
      }
      interruttore.setAttribute('aria-checked', String(acceso));
      interruttore.disabled = false;
    });
    const esitoModello = rigaEsito('modello-esito');
    let scelto = modello;
    const scelte = MODELLI.map((m) => {
      const radio = el('input', { type: 'radio', name: 'modello', value: m.valore, checked: m.valore === modello });
      radio.addEventListener('change', async () => {
        if (!radio.checked) return;
        const prima = scelto;
        try {
          const r = oggetto(await invoke('impostazioni_app', { modello: m.valore }));
          scelto = MODELLI.some((x) => x.valore === r.modello) ? r.modello : m.valore;
          esitoIn(esitoModello, tt('Fatto: da adesso Claude usa «{n}».', { n: tt(MODELLI.find((x) => x.valore === scelto).nome) }), 'ok');
        } catch (errore) {
          scelto = prima;
          esitoIn(esitoModello, testoErrore(errore), 'errore');
        }
        for (const r of scheda.querySelectorAll('input[name="modello"]')) r.checked = r.value === scelto;
      });
      return el('label', { class: 'scelta-radio modello' }, radio,
        el('span', { class: 'modello-testi' },
          el('strong', null, tt(m.nome)), ' ', el('span', null, tt(m.riga)),
          el('span', { class: 'nota-piccola modello-tecnico' }, m.tecnico + ' · ', tt('consumo'), ' ', el('span', { class: 'consumo', 'aria-hidden': 'true' }, '●'.repeat(m.punti)))));
    });
    titolo.after(
      el('div', { class: 'autonomia-operativa' },
        el('div', { class: 'interruttore-riga' }, interruttore,
          el('div', null, el('p', { class: 'nome', id: 'auto-titolo' }, tt('Lascia fare a Claude senza chiedere ogni volta')), linea)),
        el('p', { class: 'nota' }, tt('È acceso di serie e resta come lo lasci. Claude lavora da solo sulle cose sicure e si ferma solo davanti a un\'azione rischiosa. Le tue chiavi, la cartella riservata e gli invii verso l\'esterno restano sempre protetti, con o senza questo interruttore.'))),
      el('div', { class: 'autonomia-operativa modelli' },
        el('h3', null, tt('Cervello')),
        el('div', { class: 'scelte-modello', role: 'radiogroup', 'aria-label': tt('Cervello') }, scelte),
        el('p', { class: 'nota' }, tt('Puoi cambiare quando vuoi. Il consumo dipende dal tuo abbonamento Claude: con Pro conviene restare su Equilibrato, con Max puoi usare Potente senza pensarci.')),
        esitoModello));
  }

  function schedaRivedi(d) {
    const nome = testo(d.nome).trim() || testo(stato.nome).trim();
    mostraIn('casa-rivedi',
      el('h3', null, tt('Rivedi le scelte')),
      el('p', null, tt('Il tuo nome, il racconto del tuo lavoro, le funzioni e i collegamenti: rivedi e cambia quello che vuoi. Poi torni qui con «La tua casa», in alto.')),
      nome ? el('p', { class: 'voce' }, el('span', null, tt('Nome')), ' ', el('strong', null, nome)) : null,
      el('div', { class: 'azioni stretti' },
        tasto('secondario piccolo', tt('Il tuo lavoro'), () => {
          P.modoAggiungi = true;
          P.ritornaA = null;
          vai('domande');
        }, { id: 'btn-rivedi-lavoro' }),
        tasto('secondario piccolo', tt('Le funzioni'), () => {
          P.modoAggiungi = true;
          vai('scelte');
        }, { id: 'btn-rivedi-funzioni' }),
        tasto('secondario piccolo', tt('I collegamenti'), () => P.apriCollegamenti('casa', null), { id: 'btn-rivedi-collegamenti' })));
  }

  function inviaDallaCasa(area) {
    const t = area.value.trim();
    area.value = '';
    const chat = window.CHAT_VRK;
    if (!chat || typeof chat.apri !== 'function') return;
    chat.apri();
    if (t && typeof chat.invia === 'function') chat.invia(t);
  }

  function schedaChiedi() {
    const prima = $('casa-chiedi-testo');
    const area = el('textarea', {
      id: 'casa-chiedi-testo',
      rows: 3,
      maxlength: 8000,
      placeholder: tt('Scrivi qui cosa ti serve: una risposta, una bozza, un controllo della posta...'),
      'aria-label': tt('Chiedi a Claude'),
    });
    // What the customer was writing survives a redraw of the home.
    if (prima) area.value = prima.value;
    area.addEventListener('keydown', (evento) => {
      if (evento.key !== 'Enter' || evento.shiftKey || evento.isComposing) return;
      evento.preventDefault();
      inviaDallaCasa(area);
    });
    mostraIn('casa-chiedi',
      el('h2', null, tt('Chiedi a Claude')),
      el('p', null, tt('Una domanda, una bozza, un report: Claude risponde qui, nella cartella del tuo sistema.')),
      el('div', { class: 'campo chiedi-campo' }, area),
      el('div', { class: 'azioni stretti' },
        tasto('primario grande', tt('Chiedi a Claude'), () => inviaDallaCasa(area), { id: 'btn-casa-chiedi' })),
      el('p', { class: 'nota-piccola' }, tt('Invio manda, Maiuscolo più Invio va a capo.')));
  }

  function spostaTastoChat(finita) {
    const b = $('btn-apri-chat');
    if (!b) return;
    if (finita) {
      b.textContent = tt('Apri la conversazione');
      b.className = 'secondario piccolo';
      const azioni = $('casa-chiedi').querySelector('.azioni');
      if (azioni) azioni.appendChild(b);
    } else {
      b.textContent = tt('Scrivi a Claude');
      const casa = $('casa-chat');
      const azioni = casa ? casa.querySelector('.azioni') : null;
      if (azioni) azioni.appendChild(b);
    }
  }

  // "Serve da te" once the build has finished: only what the build needs now.
  function schedaServeFinita(costr) {
    const scheda = $('casa-serve');
    if (!scheda) return;
    const pezzi = lista(costr.pezzi);
    const servono = pezzi.filter((p) => p.stato === 'serve');
    const inAttesa = pezzi.filter((p) => p.stato === 'attesa' && !p.inArrivo);
    if (!servono.length && !costr.inEsecuzione && !inAttesa.length) {
      scheda.hidden = true;
      return;
    }
    let corpo;
    let bottone;
    if (servono.length) {
      corpo = el('ul', { class: 'punti' }, servono.map((p) => el('li', null, testo(p.titolo))));
      bottone = tasto('primario piccolo', tt('Vai ai passi'), () => vai('costruzione'));
    } else if (costr.inEsecuzione) {
      corpo = el('p', null, tt('Claude sta preparando i pezzi nuovi del tuo sistema.'));
      bottone = tasto('secondario piccolo', tt('Vedi la costruzione'), () => vai('costruzione'));
    } else {
      corpo = el('p', null, tt('Ci sono pezzi nuovi da preparare per il tuo sistema.'));
      bottone = tasto('primario piccolo', tt('Continua la costruzione'), async (e) => {
        e.currentTarget.disabled = true;
        try {
          await invoke('costruzione', { cartella: stato.cartella, azione: 'continua', argomenti: [] });
        } catch (errore) {
          VRK.esito('casa-esito', testoErrore(errore), 'errore');
          P.tieniEsito = true;
        }
        setTimeout(P.ridisegnaCasa, 800);
      });
    }
    mostraIn('casa-serve', el('h3', null, tt('Serve da te')), corpo, el('div', { class: 'azioni stretti' }, bottone));
  }

  async function casa(costr, dati) {
    const mio = ++giro;
    const c = oggetto(costr);
    const d = oggetto(dati);
    C.finita = c.finita === true;
    P.costrFinita = C.finita;
    const sezione = document.querySelector('[data-schermata="casa"]');
    if (sezione) sezione.classList.toggle('operativa', C.finita);
    if (!C.stato) await leggiStato(true);
    if (mio !== giro || !su('casa')) return;
    ridisegnaCollegamenti();

    let impostazioni = { auto: true, modello: 'sonnet' };
    try {
      impostazioni = oggetto(await invoke('impostazioni_app', {}));
    } catch (_) {
      // Automatic mode counts as on.
    }
    if (mio !== giro || !su('casa')) return;
    disegnaAutonomia(impostazioni);
    schedaRapporto();
    schedaRivedi(d);
    schedaChiedi();
    spostaTastoChat(C.finita);
    const servizi = window.CASA054;
    if (servizi && typeof servizi.casa === 'function') {
      Promise.resolve(servizi.casa()).catch(() => {});
    }
    if (C.finita) {
      $('sotto-casa').textContent = tt('Scrivi a Claude qui sotto: lavora nella cartella del tuo sistema. Più in basso trovi i collegamenti, le regole e le tue scelte.');
      schedaServeFinita(c);
    }
    if (auto('rapporto')) setTimeout(autoRapporto, 1500);

    if (!vecchio(20)) return;
    const prima = firma();
    const r = await leggiStato(false);
    if (!su('casa')) return;
    if (oggetto(r).piano_allineato === true) {
      P.ridisegnaCasa();
      return;
    }
    if (firma() !== prima) ridisegnaCollegamenti();
  }

  // ---- The technical report -----------------------------------------------------------------

  let destinatario = '';

  function schedaRapporto() {
    mostraIn('casa-rapporto',
      el('h3', null, tt('Manda il rapporto a VRK')),
      el('p', null, tt('Se qualcosa non va, mandaci il rapporto tecnico: vedi prima tutto quello che parte. Mai chiavi, mai i testi delle chat.')),
      el('div', { class: 'azioni stretti' },
        tasto('secondario piccolo', tt('Manda il rapporto a VRK'), () => apriRapporto(), { id: 'btn-rapporto' })));
  }

  function righe(n) {
    return n === 1 ? tt('1 riga') : tt('{n} righe', { n });
  }

  async function apriRapporto() {
    const velo = $('rapporto');
    const voci = $('rapporto-voci');
    $('rapporto-consenso').checked = false;
    $('btn-rapporto-prepara').disabled = true;
    VRK.esito('rapporto-esito', '');
    const aMano = $('rapporto-a-mano');
    aMano.hidden = true;
    aMano.replaceChildren();
    riempi(voci, el('p', { class: 'attesa-anteprima' }, el('span', { class: 'gira', 'aria-hidden': 'true' }), ' ', tt('Preparo l\'anteprima...')));
    velo.hidden = false;
    $('btn-chiudi-rapporto').focus();
    let r;
    try {
      r = oggetto(await invoke('rapporto_anteprima', { cartella: stato.cartella }));
    } catch (errore) {
      riempi(voci, el('p', { class: 'aiuto errore' }, testoErrore(errore)));
      return;
    }
    destinatario = testo(r.destinatario);
    riempi(voci, ...record(r.voci).map((v) => {
      const linee = lista(v.righe).map(testo);
      return el('details', { class: 'voce-rapporto' },
        el('summary', null, testo(v.titolo), ' ', el('span', { class: 'nota-piccola' }, righe(linee.length))),
        el('pre', { class: 'registro' }, linee.length ? linee.join('\n') : tt('(vuoto)')));
    }));
  }

  function chiudiRapporto() {
    $('rapporto').hidden = true;
  }

  const MOTIVI_MAIL = {
    permesso: 'Il Mac non ha dato all\'app il permesso di usare Mail (Impostazioni di Sistema, Privacy e sicurezza, Automazione).',
    'senza-account': 'Su questo Mac Mail non ha un account di posta.',
    tempo: 'Mail non ha risposto in tempo.',
  };

  function riquadroAMano(r, d) {
    const box = $('rapporto-a-mano');
    const zip = testo(r.zip_breve) || testo(r.zip);
    const copia = tasto('link-testo', tt('Copia l\'indirizzo'), async () => {
      try {
        await navigator.clipboard.writeText(d);
        copia.textContent = tt('Indirizzo copiato');
      } catch (_) {
        // A refused clipboard leaves the address to be read off the screen.
      }
    });
    riempi(box,
      el('p', null, el('strong', null, tt('Lo zip da allegare:')), ' ', el('code', null, zip)),
      el('p', null, el('strong', null, tt('A chi:')), ' ', el('code', null, d), ' ', copia),
      el('div', { class: 'azioni stretti' },
        tasto('secondario piccolo', tt('Apri la cartella dei rapporti'), async () => {
          try {
            await invoke('apri_cartella', { cartella: stato.cartella + '/rapporti' });
          } catch (errore) {
            VRK.esito('rapporto-esito', testoErrore(errore), 'errore');
          }
        })));
    box.hidden = false;
  }

  async function preparaRapporto() {
    const bottone = $('btn-rapporto-prepara');
    bottone.disabled = true;
    $('rapporto-a-mano').hidden = true;
    VRK.esito('rapporto-esito', tt('Preparo lo zip e il messaggio in Mail. Se il Mac ti chiede il permesso di usare Mail, premi «Consenti».'), 'attesa');
    let r;
    try {
      r = oggetto(await invoke('rapporto_prepara', { cartella: stato.cartella, consenso: $('rapporto-consenso').checked }));
    } catch (errore) {
      VRK.esito('rapporto-esito', testoErrore(errore), 'errore');
      bottone.disabled = !$('rapporto-consenso').checked;
      return;
    }
    const d = testo(r.destinatario) || destinatario;
    if (r.mail === true && r.allegato === true && r.bozza === true) {
      VRK.esito('rapporto-esito', tt('Fatto: in Mail c\'è il messaggio per {d} con il rapporto allegato, salvato anche nelle Bozze. Controllalo e premi Invia. Lo zip resta anche nella cartella «rapporti» del tuo sistema.', { d }), 'ok');
    } else if (r.motivo === 'windows') {
      VRK.esito('rapporto-esito', tt('Ho aperto un messaggio nuovo per {d} nella tua posta e la cartella con lo zip: trascina lo zip nel messaggio e premi Invia. Se la posta non si è aperta, scrivi tu a {d} e allega lo zip qui sotto.', { d }), 'attesa');
      riquadroAMano(r, d);
    } else if (r.mail === true && r.allegato !== true) {
      VRK.esito('rapporto-esito', tt('In Mail c\'è il messaggio per {d}, ma senza l\'allegato: aggiungi tu lo zip, lo trovi qui sotto.', { d }), 'attesa');
      riquadroAMano(r, d);
    } else if (r.mail === true) {
      VRK.esito('rapporto-esito', tt('In Mail c\'è il messaggio per {d} con il rapporto allegato, ma non lo vedo tra le Bozze: non chiudere la finestra di Mail senza inviarlo. Lo zip resta qui sotto.', { d }), 'attesa');
      riquadroAMano(r, d);
    } else {
      const motivo = Object.prototype.hasOwnProperty.call(MOTIVI_MAIL, r.motivo) ? MOTIVI_MAIL[r.motivo] : 'Mail non ha preparato il messaggio.';
      VRK.esito('rapporto-esito', tt(motivo) + tt(' Mandalo tu: scrivi a {d} dalla posta che usi e allega lo zip qui sotto.', { d }), 'errore');
      riquadroAMano(r, d);
    }
    bottone.disabled = !$('rapporto-consenso').checked;
  }

  async function autoRapporto() {
    if (!su('casa')) return;
    await apriRapporto();
    $('rapporto-consenso').checked = true;
    $('btn-rapporto-prepara').disabled = false;
    preparaRapporto();
  }

  $('rapporto-consenso').addEventListener('change', (e) => {
    $('btn-rapporto-prepara').disabled = !e.currentTarget.checked;
  });
  $('btn-rapporto-prepara').addEventListener('click', preparaRapporto);
  $('btn-chiudi-rapporto').addEventListener('click', chiudiRapporto);
  $('rapporto').addEventListener('keydown', (e) => {
    if (e.key === 'Escape') chiudiRapporto();
  });

  Object.assign(C, {
    leggiStato,
    firma,
    vecchio,
    collegato,
    collega,
    attivaTelegram,
    riga,
    completaElenco,
    schedaConnettore,
    passoAttiva,
    casa,
    ridisegnaCollegamenti,
    apriRapporto,
  });
  window.CASA052 = C;
})();
