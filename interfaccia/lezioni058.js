// Where to begin and where things are: the home's first examples ("Da dove comincio"), the card
// of the Kit's folders, and the one road to start again from the first screen (`RICOMINCIA`),
// reachable from the first screen, the home, the application menu and the footer of the steps.
// The native side confirms, moves the old folders aside and never deletes them; the page only
// asks and tells what happened.
(function () {
  'use strict';

  const VRK = window.VRK;
  const P = window.PANNELLO;
  const C = window.CASA052;
  const A = window.CASA050;
  const { invoke, $, el, chip, stato, quando, testo, testoErrore } = VRK;
  const { oggetto, riempi, record, testi, su, tasto, esitoIn, rigaEsito } = A;

  const R = {
    // The last answer of `cartelle_stato` (null until one arrives or after a failure).
    cartelle: null,
    // True while a start again is asked for or done (until the page reloads).
    inCorso: false,
  };

  // A start again whose session entry could not be stored comes back with this mark instead.
  const SEGNO = '#ricominciato';
  const ripartitoSenzaElenco = window.location.hash === SEGNO;
  if (ripartitoSenzaElenco) {
    try {
      window.history.replaceState(null, '', window.location.pathname + window.location.search);
    } catch (_) {
      // The mark stays in the address; it only matters at this load.
    }
  }

  // ---- Start again --------------------------------------------------------------------------------

  async function leggi() {
    R.cartelle = null;
    try {
      const r = await invoke('cartelle_stato');
      R.cartelle = r && typeof r === 'object' && !Array.isArray(r) ? r : null;
    } catch (_) {
      R.cartelle = null;
    }
    return R.cartelle;
  }

  // Messages to the given line (an element or its id), or to the chip without one.
  function dire(riga, t, tipo) {
    const linea = typeof riga === 'string' ? $(riga) : riga;
    if (linea) {
      esitoIn(linea, t, tipo);
      return;
    }
    chip(t, tipo === 'ok' ? '' : tipo || 'attesa');
  }

  function ricarica(segno) {
    if (segno) {
      window.location.hash = SEGNO.slice(1);
    }
    window.location.reload();
  }

  async function ricomincia(riga) {
    if (stato.inCorso || R.inCorso) {
      dire(riga, tt('Un attimo: sto lavorando'), 'attesa');
      return;
    }
    R.inCorso = true;
    dire(riga, tt(A.CHIEDO_CONFERMA), 'attesa');
    let r;
    try {
      r = oggetto(await invoke('ricomincia_da_capo'));
    } catch (errore) {
      R.inCorso = false;
      dire(riga, testoErrore(errore), 'errore');
      return;
    }
    if (r.annullato === true) {
      R.inCorso = false;
      dire(riga, tt('Va bene: resta tutto come prima.'));
      return;
    }
    if (r.ok !== true) {
      R.inCorso = false;
      dire(riga, (typeof r.messaggio === 'string' && r.messaggio ? tts(r.messaggio) : '') || tt('Non riuscito: riprova.'), 'attesa');
      return;
    }
    // From scratch: what the page kept (the first message, the link cards' steps) goes too.
    try {
      window.localStorage.clear();
    } catch (_) {
      // Nothing kept to forget.
    }
    let salvato = true;
    try {
      window.sessionStorage.setItem('vrk-ricominciato', JSON.stringify({ spostate: record(r.spostate), servizi: r.servizi }));
    } catch (_) {
      // The first screen then speaks without the list.
      salvato = false;
    }
    dire(riga, tt('Fatto. Riparto dal passo 1...'), 'ok');
    setTimeout(() => ricarica(!salvato), 700);
  }

  // Presses a visible "Ricomincia da capo" in dry-run mode, once per browser session.
  function autoRicomincia(id) {
    if (!VRK.autoSecco('ricomincia')) return;
    try {
      if (window.sessionStorage.getItem('vrk-auto-ricomincia')) return;
      window.sessionStorage.setItem('vrk-auto-ricomincia', '1');
    } catch (_) {
      return;
    }
    setTimeout(() => {
      const b = $(id);
      if (b && b.offsetParent !== null) b.click();
    }, 1500);
  }

  // ---- The first screen's two boxes ---------------------------------------------------------------

  function ripartito() {
    if (stato.ripartito && typeof stato.ripartito === 'object') return stato.ripartito;
    return ripartitoSenzaElenco ? { senzaElenco: true } : null;
  }

  function disegnaAvviso() {
    const box = $('codice-avviso');
    if (!box) return;
    const dopo = ripartito();
    const sparita = stato.cartellaSparita && typeof stato.cartellaSparita === 'object' ? stato.cartellaSparita : null;
    if (dopo) {
      const spostate = record(dopo.spostate).map((s) => testo(s.a)).filter(Boolean);
      box.className = 'riquadro verde';
      riempi(box,
        el('h3', null, tt('Fatto: si riparte da capo.')),
        dopo.senzaElenco ? null : (spostate.length
          ? [
            el('p', null, tt('Le cartelle di prima sono al sicuro, con un nome nuovo:')),
            el('ul', { class: 'punti' }, spostate.map((a) => el('li', null, el('code', null, a)))),
            el('p', { class: 'nota' }, tt('Sono cartelle di backup: quando il nuovo sistema funziona puoi cancellarle.')),
          ]
          : el('p', null, tt('Non c\'erano cartelle da spostare.'))));
    } else if (sparita) {
      box.className = 'riquadro giallo';
      riempi(box,
        el('h3', null, tt(sparita.stato === 'vuota' ? 'La cartella del tuo sistema è vuota.' : 'Non trovo più la cartella del tuo sistema.')),
        el('p', null, tt('Nessun problema: ripartiamo dal passo 1 e la prepariamo di nuovo.')),
        el('p', { class: 'nota' }, tt('Se la cartella era su un disco esterno, collegalo e riapri l\'app: ritrovi tutto com\'era.')));
    } else {
      box.hidden = true;
      box.replaceChildren();
      return;
    }
    box.hidden = false;
    setTimeout(() => {
      $('scena').scrollTop = 0;
    }, 160);
  }

  function disegnaRicomincia() {
    const box = $('ricomincia-codice');
    if (!box) return;
    const c = R.cartelle;
    if (!c || c.da_azzerare !== true || ripartito()) {
      box.hidden = true;
      box.replaceChildren();
      return;
    }
    const riga = rigaEsito('ricomincia-codice-esito');
    riempi(box,
      el('p', null, el('strong', null, tt('Hai già provato a installare e qualcosa non va?')), tt(' Ricomincia da capo: sposto le cartelle di prima in cartelle di backup, senza cancellare niente.')),
      el('div', { class: 'azioni stretti' }, tasto('secondario piccolo', tt('Ricomincia da capo'), () => ricomincia(riga), { id: 'btn-ricomincia-codice' })),
      riga);
    box.hidden = false;
    autoRicomincia('btn-ricomincia-codice');
  }

  async function entraClaude() {
    disegnaAvviso();
    disegnaRicomincia();
    await leggi();
    aggiornaPiede();
    if (su('claude')) disegnaRicomincia();
  }

  // ---- The footer button --------------------------------------------------------------------------

  const CON_PIEDE = ['claude', 'cartella', 'racconto', 'domande', 'scelte', 'collegamenti', 'avvio'];

  // Whether the home itself was opened in this page life: the start and build screens already
  // make the header's home button appear, but from the start screen starting again still belongs
  // to the footer.
  let casaVista = false;

  // Only once there is something to start again: a folder installed, or traces of an earlier
  // installation on the disk. A first start has none.
  function daRicominciare() {
    return stato.installato || (!!R.cartelle && R.cartelle.da_azzerare === true);
  }

  function aggiornaPiede() {
    const b = $('btn-ricomincia-piede');
    if (!b) return;
    b.hidden = !(CON_PIEDE.includes(stato.schermata) && !casaVista && P.ritornaA !== 'casa' && !P.modoAggiungi && daRicominciare());
  }

  // ---- The home: first examples and folders -------------------------------------------------------

  const ESEMPI = {
    lavoro: [
      ['Riassumi questo PDF', 'Riassumi in 5 punti il PDF più recente nella mia cartella Download e dimmi se c\'è qualcosa che devo fare io.', ''],
      ['Prepara la risposta a questa mail', 'Prepara una risposta breve e cortese a questa mail. Te la incollo qui sotto:', '\n\n'],
      ['Cosa devo fare questa settimana?', 'Cosa devo fare questa settimana? Guarda il calendario, la posta e le note del mio sistema e fammi una lista in ordine di importanza.', ''],
    ],
    studio: [
      ['Riassumi questa dispensa', 'Riassumi in 5 punti il PDF più recente nella mia cartella Download e fammi 3 domande per ripassarlo.', ''],
      ['Interrogami su un argomento', 'Interrogami su questo argomento, una domanda alla volta: aspetta la mia risposta e poi correggimi. L\'argomento è: ', ''],
      ['Cosa devo studiare questa settimana?', 'Cosa devo fare questa settimana? Guarda il calendario, la posta e le note del mio sistema e fammi un piano di studio giorno per giorno.', ''],
    ],
  };

  // The examples' set from the interview's profile.
  function profilo() {
    const p = testo(oggetto(P.dati).profilo).trim().toLowerCase();
    return p === 'studio' || p === 'student' ? 'studio' : 'lavoro';
  }

  function schedaComincia() {
    const scheda = $('casa-comincia');
    if (!scheda) return;
    if (!(C.finita === true || P.costrFinita === true)) {
      scheda.hidden = true;
      return;
    }
    const esempi = ESEMPI[profilo()].map(([titolo, frase, dopo], i) => {
      // Surrounding blanks of a sentence are not part of its key: they are put back around it.
      const t = tt(frase.trim()) + (frase.endsWith(' ') ? ' ' : '') + dopo;
      return el('button', { type: 'button', class: 'esempio', id: 'btn-comincia-' + (i + 1), onclick: () => P.apriChat(t) },
        el('strong', null, tt(titolo)), el('span', { class: 'nota-piccola' }, t.trim()));
    });
    riempi(scheda,
      el('h3', null, tt('Da dove comincio')),
      el('p', null, tt('Da qui in poi funziona così: scrivi a Claude cosa ti serve, lui prepara, tu decidi. Tre idee per oggi: tocca un esempio, il testo si scrive da solo, tu lo completi e premi «Invia».')),
      el('div', { class: 'comincia-esempi' }, esempi));
    scheda.hidden = false;
  }

  const PERCORSI = [
    ['sistema', 'la cartella del tuo sistema: memoria, regole e lavoro di Claude. Lasciala dov\'è.'],
    ['dorvanta', 'i servizi e i collegamenti del Kit (Telegram, freni, report). Lasciala dov\'è.'],
  ];

  function schedaCartelle() {
    const scheda = $('casa-aiuto');
    if (!scheda) return;
    const c = oggetto(R.cartelle);
    const voci = [];
    for (const [chiave, spiegazione] of PERCORSI) {
      const v = c[chiave];
      const percorso = chiave === 'sistema' ? testo(oggetto(v).percorso) : testo(v);
      if (percorso) voci.push(el('li', null, el('code', null, percorso), ': ', tt(spiegazione)));
    }
    if (c.scrivania === true) {
      voci.push(el('li', null, el('strong', null, tt('Sulla Scrivania, «Velandrino VRK77 (cartella)»:')), ' ', tt('solo un collegamento alla cartella del sistema, non una copia.')));
    }
    for (const vecchia of testi(c.vecchie)) voci.push(el('li', null, el('code', null, vecchia), ': ', tt('cartella di backup: puoi cancellarla.')));
    for (const disco of testi(c.dischi)) {
      voci.push(el('li', null, el('strong', null, tt('Il disco «{d}»:', { d: disco })), ' ', tt(disco === testo(c.app_dal_disco)
        ? 'è quello dell\'installazione (il DMG) e stai usando l\'app da lì. Trascina il Velandrino in Applicazioni, aprilo da lì e poi espelli il disco.'
        : 'è quello dell\'installazione (il DMG). Espellilo dal Finder, non serve più.')));
    }
    const riga = rigaEsito('casa-aiuto-esito');
    riempi(scheda,
      el('h3', null, tt('Le tue cartelle')),
      el('p', null, tt('Il Kit tiene il tuo lavoro in queste cartelle. Non spostarle e non cancellarle a mano: se vuoi ripartire, usa «Ricomincia da capo».')),
      voci.length ? el('ul', { class: 'punti cartelle' }, voci) : null,
      el('div', { class: 'azioni stretti' }, tasto('secondario piccolo', tt('Ricomincia da capo'), () => ricomincia(riga), { id: 'btn-ricomincia-casa' })),
      el('p', { class: 'nota-piccola' }, tt('Ti chiedo conferma in una finestra del Mac. Non cancello niente.')),
      riga);
    scheda.hidden = false;
    autoRicomincia('btn-ricomincia-casa');
  }

  async function casa() {
    schedaComincia();
    await leggi();
    if (su('casa')) schedaCartelle();
  }

  // ---- Hooks --------------------------------------------------------------------------------------

  // The footer button follows every screen that can show it, and the screens that hide it.
  for (const nome of [...CON_PIEDE, 'costruzione']) {
    const prima = quando[nome];
    quando[nome] = function () {
      const r = typeof prima === 'function' ? prima() : undefined;
      aggiornaPiede();
      if (nome === 'claude') entraClaude();
      return r;
    };
  }

  const primaCasa = quando.casa;
  quando.casa = async function () {
    casaVista = true;
    aggiornaPiede();
    try {
      await primaCasa();
    } catch (_) {
      // The earlier steps' trouble does not stop these cards.
    }
    if (su('casa') && stato.cartella) await casa();
  };

  // A language switch on the first screen redraws its two boxes.
  const impostaPrima = window.LINGUA.imposta;
  window.LINGUA.imposta = function (codice) {
    impostaPrima.call(window.LINGUA, codice);
    if (su('claude')) {
      disegnaAvviso();
      disegnaRicomincia();
    }
  };

  $('btn-ricomincia-piede').addEventListener('click', () => {
    if (!stato.inCorso) ricomincia(null);
  });

  // The application menu's "Ricomincia da capo…": with the line of the screen's own box.
  function lineaVisibile(id) {
    const riga = $(id);
    return riga && riga.offsetParent !== null ? riga : null;
  }

  const ponte = window.__GUSCIO__;
  if (ponte && ponte.event && typeof ponte.event.listen === 'function') {
    ponte.event.listen('menu-ricomincia', () => {
      let riga = null;
      if (su('casa')) riga = lineaVisibile('casa-aiuto-esito');
      else if (su('claude')) riga = lineaVisibile('ricomincia-codice-esito');
      ricomincia(riga);
    });
  }

  aggiornaPiede();

  Object.assign(R, { leggi, ricomincia, profilo, casa });
  window.RICOMINCIA = R;
})();
