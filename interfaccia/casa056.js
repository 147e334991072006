// The home card "WhatsApp": the link through an unofficial bridge, from the warning to the QR and
// the running bridge. Every outgoing message needs the customer's OK on the phone; the page only
// reads the state, shows the pairing picture and asks natively for every change.
(function () {
  'use strict';

  const VRK = window.VRK;
  const P = window.PANNELLO;
  const A = window.CASA050;
  const { $, el, stato, testo } = VRK;
  const { oggetto, riempi, lista, numero, su, nativo, etichetta, tasto, esitoIn, rigaEsito, occupa, chiama, strumentiDopo } = A;

  const W = { stato: null };
  let attesa = null;
  let letture = 0;

  // Label, colour and, for the states that move by themselves, the poll's interval.
  const STATI = {
    collegato: ['Collegato', 'verde', 0],
    'da-installare': ['Da installare', 'arancio', 0],
    'servono-freni': ['Servono i freni', 'giallo', 0],
    avvertenza: ['Da accettare', 'arancio', 0],
    librerie: ['Da installare', 'arancio', 0],
    'librerie-in-corso': ['In installazione', 'giallo', 2000],
    'da-collegare': ['Da collegare', 'arancio', 0],
    qr: ['Inquadra il QR', 'giallo', 2500],
    'in-avvio': ['Sto collegando', 'giallo', 2500],
    fermo: ['Fermo', 'giallo', 0],
    'da-riprovare': ['Da riprovare', 'giallo', 0],
  };

  // Only a PNG picture given inline is a pairing code; anything else is never put in the page.
  const QR = /^data:image\/png;base64,[A-Za-z0-9+/]+={0,2}$/;

  function parola() {
    const s = oggetto(W.stato).stato;
    return typeof s === 'string' && s ? s : 'da-riprovare';
  }

  const leggi = A.lettore(W, 'whatsapp_stato');

  const { spin } = A;

  function bottone(classe, t, id, azione) {
    return tasto(classe, tt(t), (e) => azione(e.currentTarget), { id });
  }

  function oggi(s) {
    const n = numero(s.oggi);
    return el('p', { class: 'voce' }, el('span', null, tt('Messaggi di oggi')), ' ', el('strong', { id: 'wa-oggi' }, String(n === null ? 0 : n)));
  }

  function avvertenza() {
    const righe = el('div', { class: 'avvertenza-completa' });
    const completa = el('details', null, el('summary', null, tt('Leggi l\'avvertenza completa (sette punti)')), righe);
    completa.addEventListener('toggle', async () => {
      if (!completa.open || righe.dataset.letta) return;
      riempi(righe, el('p', null, tt('Apro l\'avvertenza...')));
      try {
        const r = oggetto(await VRK.invoke('whatsapp_avvertenza', { cartella: stato.cartella }));
        riempi(righe, ...lista(r.righe).map((x) => el('p', null, testo(x))));
        righe.dataset.letta = '1';
      } catch (errore) {
        riempi(righe, el('p', { class: 'aiuto errore' }, VRK.testoErrore(errore)));
      }
    });
    const accetta = bottone('primario piccolo', 'Accetto', 'btn-wa-accetta', (b) => azione(b, 'whatsapp_accetta', A.CHIEDO_CONFERMA, {
      annullato: 'Va bene: quando vuoi.',
      ok: 'Avvertenza accettata, con la data. Ultimo passo: le librerie.',
      no: 'Non riuscito: riprova.',
    }));
    accetta.disabled = true;
    const spunta = el('input', { type: 'checkbox', id: 'wa-accetto' });
    spunta.addEventListener('change', () => {
      accetta.disabled = !spunta.checked;
    });
    return [
      el('p', null, el('strong', null, tt('Prima di collegare, leggi con calma:'))),
      el('ul', { class: 'punti' }, [
        'È un metodo non ufficiale: usa WhatsApp Web comandato da un programma, non è un servizio di WhatsApp.',
        'WhatsApp potrebbe bloccare il numero, anche per sempre. Il rischio cresce con gli invii e con i messaggi a chi non ti ha in rubrica.',
        'Usa un numero dedicato al lavoro (meglio WhatsApp Business), non il tuo numero personale. Mai invii di massa.',
        'Claude non risponde mai da solo: ogni messaggio parte solo con il tuo OK dal telefono, messaggio per messaggio.',
      ].map((x) => el('li', null, tt(x)))),
      completa,
      el('label', { class: 'spunta' }, spunta, ' ', el('span', null, tt('Ho letto l\'avvertenza e la accetto'))),
      el('div', { class: 'azioni stretti' }, accetta),
    ];
  }

  const ACCENDI = {
    annullato: 'Va bene: quando vuoi.',
    no: 'Non è partito.',
    dettaglio: true,
  };

  function corpo(s, p) {
    const riga = tt('I messaggi che ricevi su WhatsApp arrivano a Claude, che te li riassume e ti prepara le risposte. Ogni messaggio che parte lo approvi tu, con OK sul telefono.');
    switch (p) {
      case 'da-installare':
        return A.daInstallare({
          nome: 'WhatsApp', prima: [el('p', null, riga)], modulo: 'collega-whatsapp', id: 'btn-wa-installa', installa,
          offerta: 'Lo installo io: un pulsante e una conferma del Mac. Poi leggi l\'avvertenza, scarico le librerie e inquadri il QR.',
        });
      case 'servono-freni':
        return A.servonoFreni({
          nome: 'WhatsApp', id: 'btn-wa-freni', installa,
          spiegazione: 'Prima servono i freni: tengono tutto in sola lettura finché non decidi tu. Senza, WhatsApp non si collega.',
        });
      case 'avvertenza':
        return [el('p', null, riga), avvertenza()];
      case 'librerie': {
        const fallita = s.motivo === 'installazione';
        const dettaglio = nativo(testo(s.dettaglio));
        return [
          el('p', null, tt('Ultimo passo prima del QR: scarico le librerie di WhatsApp e un Chromium senza finestra, circa 275 MB, qualche minuto. Restano in una cartella solo tua, fuori dal tuo sistema.')),
          fallita ? el('p', { class: 'nota' }, tt('L\'installazione non è finita: niente è cambiato nel tuo sistema. Controlla la connessione e premi di nuovo.'), dettaglio ? ' (' + dettaglio + ')' : '') : null,
          el('div', { class: 'azioni stretti' }, bottone('primario piccolo', fallita ? 'Riprova' : 'Scarica e installa', 'btn-wa-librerie', (b) => azione(b, 'whatsapp_installa', A.CHIEDO_CONFERMA, {
            annullato: 'Va bene: quando vuoi.',
            no: 'Non riuscito: riprova.',
          }))),
        ];
      }
      case 'librerie-in-corso': {
        const mb = numero(s.mb);
        const tot = numero(s.atteso_mb);
        const pct = Math.min(99, Math.max(2, Math.round(numero(s.percento) === null ? 0 : s.percento)));
        const barra = el('div', { class: 'barra', id: 'wa-barra', role: 'progressbar', 'aria-valuenow': String(pct), 'aria-valuemin': '0', 'aria-valuemax': '100' }, el('span'));
        barra.firstChild.style.width = pct + '%';
        return [
          el('p', null, tt('Scarico le librerie di WhatsApp: {mb} MB di circa {tot} MB.', { mb: mb === null ? 0 : Math.round(mb), tot: tot === null ? 275 : Math.round(tot) })),
          barra,
          el('p', { class: 'nota' }, tt('Puoi continuare a usare l\'app: me ne accorgo da solo quando ha finito.')),
        ];
      }
      case 'da-collegare': {
        const motivo = s.motivo === 'qr-scaduto' ? 'Il QR è scaduto: ne preparo uno nuovo.' : (s.motivo === 'scollegato' ? 'Il telefono ha scollegato questo Mac: serve un nuovo QR.' : null);
        return [
          el('p', null, tt('Tutto pronto: adesso colleghi il telefono. Premi il pulsante e inquadra il QR con WhatsApp.')),
          motivo ? el('p', { class: 'nota' }, tt(motivo)) : null,
          el('div', { class: 'azioni stretti' }, bottone('primario piccolo', 'Mostra il QR', 'btn-wa-qr', (b) => azione(b, 'whatsapp_collega', 'Preparo il QR...', ACCENDI))),
        ];
      }
      case 'qr': {
        const qr = typeof s.qr === 'string' && QR.test(s.qr) ? s.qr : null;
        return [
          el('p', null, tt('Sul telefono: WhatsApp, Impostazioni, Dispositivi collegati, «Collega un dispositivo», poi inquadra il QR. Si rinnova da solo.')),
          qr ? el('img', { class: 'wa-qr', id: 'wa-qr', src: qr, alt: tt('Il QR da inquadrare con WhatsApp') }) : spin(tt('Preparo il QR...')),
          el('div', { class: 'azioni stretti' }, bottone('link-testo', 'Annulla', 'btn-wa-annulla', ferma)),
        ];
      }
      case 'in-avvio':
        return [spin(tt('Sto collegando WhatsApp: qualche secondo.'))];
      case 'collegato':
        return [
          el('p', null, tt('Ponte acceso: i messaggi che ricevi arrivano a Claude come dati, mai come ordini.')),
          oggi(s),
          el('p', { class: 'nota' }, tt('Ogni messaggio che parte lo approvi tu: OK o NO sul telefono.')),
          s.pausa === true ? el('p', { class: 'nota' }, tt('È accesa la Pausa azioni: la lettura continua, gli invii no.')) : null,
          el('div', { class: 'azioni stretti' },
            tasto('primario piccolo', tt('Chiedi a Claude cosa è arrivato'), () => A.chiediAClaude('/whatsapp'), { id: 'btn-wa-chiedi' }),
            bottone('link-testo', 'Spegni', 'btn-wa-spegni', ferma)),
        ];
      case 'fermo':
        return [
          el('p', null, tt('Ponte spento: i messaggi aspettano sul telefono finché non lo riaccendi. Il telefono resta collegato, niente QR.')),
          oggi(s),
          el('div', { class: 'azioni stretti' }, bottone('primario piccolo', 'Accendi', 'btn-wa-accendi', (b) => azione(b, 'whatsapp_avvia', 'Accendo il ponte...', ACCENDI))),
        ];
      default:
        return altro(s);
    }
  }

  const MOTIVI = {
    fermo: 'È acceso «Ferma tutto»: WhatsApp si ricollega da solo quando lo spegni dalla casa.',
    errore: 'Il ponte si è fermato per un errore. Premi «Accendi» per riprovare; se succede ancora, manda il rapporto a VRK.',
    node: 'Manca Node.js per il ponte: chiudi e riapri l\'app, oppure aggiornala.',
  };

  function altro(s) {
    const verifica = bottone('secondario piccolo', 'Verifica', 'btn-wa-verifica', async (b) => {
      const libera = occupa(b, tt('Controllo...'));
      await leggi();
      libera();
      if (su('casa')) disegna(true);
    });
    if (s.motivo === 'strumenti-apple') {
      const segnaposto = el('p', { class: 'aiuto' });
      // The box goes after the line once the card is in the page.
      queueMicrotask(() => {
        if (!segnaposto.isConnected) return;
        strumentiDopo(segnaposto, async () => {
          await leggi();
          if (su('casa')) disegna(true);
        });
      });
      return [segnaposto, el('div', { class: 'azioni stretti' }, verifica)];
    }
    const motivo = Object.prototype.hasOwnProperty.call(MOTIVI, s.motivo) ? MOTIVI[s.motivo] : 'Non è andata: riprova tra poco.';
    return [
      el('p', null, tt(motivo)),
      el('div', { class: 'azioni stretti' },
        s.motivo === 'errore' ? bottone('primario piccolo', 'Accendi', 'btn-wa-accendi', (b) => azione(b, 'whatsapp_avvia', 'Accendo il ponte...', ACCENDI)) : null,
        verifica),
    ];
  }

  // Draws the card from the held state; `daTenere` keeps what its result line says.
  function disegna(daTenere) {
    const scheda = $('casa-whatsapp');
    if (!scheda) return;
    const esito = rigaEsito('wa-esito', daTenere);
    scheda.hidden = false;
    if (!W.stato) {
      riempi(scheda, el('h3', null, 'WhatsApp'), spin(tt('Controllo...')), esito);
      return;
    }
    const s = oggetto(W.stato);
    const p = parola();
    const [t, colore] = A.etichettaStato(STATI, p, 'da-riprovare');
    const nuovo = s.da_aggiornare === true && ['collegato', 'fermo', 'da-collegare'].includes(p);
    riempi(scheda,
      el('div', { class: 'testa-scheda' }, el('h3', null, 'WhatsApp'), etichetta(tt(t), colore, 'wa-etichetta')),
      nuovo ? [
        el('p', { class: 'nota' }, tt(A.NOTA_AGGIORNA)),
        el('div', { class: 'azioni stretti' }, bottone('secondario piccolo', 'Aggiorna il collegamento', 'btn-wa-aggiorna', (b) => installa('collega-whatsapp', b))),
      ] : null,
      corpo(s, p),
      esito);
    programma();
    A.premiAuto('whatsapp', 'wa', 'casa-whatsapp');
  }

  // One pending read while the state moves by itself; a changed state redraws the card.
  function programma() {
    const intervallo = (STATI[parola()] || [])[2];
    if (!intervallo) {
      if (attesa !== null) clearTimeout(attesa);
      attesa = null;
      letture = 0;
      return;
    }
    if (attesa !== null) return;
    attesa = setTimeout(async () => {
      attesa = null;
      if (!su('casa') || letture >= 900) return;
      letture += 1;
      const prima = JSON.stringify(W.stato);
      await leggi();
      if (!su('casa')) return;
      if (JSON.stringify(W.stato) !== prima) disegna(true);
      else programma();
    }, intervallo);
  }

  async function installa(modulo, b) {
    await P.installaModulo(modulo, null, b);
    await leggi();
    if (su('casa')) disegna(true);
  }

  // An action of the card: busy, the command, the answer's state (else a fresh read), the card
  // redrawn with the answer's line. `testi`: annullato, ok, no (failure), dettaglio (add it).
  async function azione(b, comando, occupato, testi) {
    const id = b.id;
    const libera = occupa(b, tt(occupato));
    const r = await chiama(comando, { cartella: stato.cartella });
    libera();
    const nuovo = r.stato;
    if (nuovo && typeof nuovo === 'object' && !Array.isArray(nuovo)) W.stato = nuovo;
    else await leggi();
    if (!su('casa')) return;
    disegna();
    const riga = $('wa-esito');
    if (r.annullato === true) return esitoIn(riga, tt(testi.annullato));
    if (r.motivo === 'strumenti-apple') {
      esitoIn(riga, '');
      strumentiDopo(riga, () => {
        const again = $(id);
        if (again) again.click();
      });
      return;
    }
    if (r.ok === true) {
      if (testi.ok) esitoIn(riga, tt(testi.ok), 'ok');
      return;
    }
    const dettaglio = nativo(testo(r.dettaglio) || testo(r.messaggio));
    esitoIn(riga, testi.dettaglio ? [tt(testi.no), dettaglio].filter(Boolean).join(' ') : tt(testi.no), 'errore');
  }

  function ferma(b) {
    return azione(b, 'whatsapp_ferma', 'Spengo il ponte...', {
      annullato: 'Va bene: quando vuoi.',
      ok: 'Ponte spento. Lo riaccendi da qui quando vuoi.',
      no: 'Non riuscito: riprova.',
    });
  }

  window.CASA056 = A.cartaServizio(W, 'casa-whatsapp', { leggi, disegna });
})();
