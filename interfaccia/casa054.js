// The home card "Il tuo Velandrino": the two background services that keep the secretary always
// on (the Telegram bridge and the listener) and the voice transcription. Switching on, restarting
// and switching off are confirmed natively; the page only reads the state and asks.
(function () {
  'use strict';

  const VRK = window.VRK;
  const C = window.CASA052;
  const A = window.CASA050;
  const { $, el, stato } = VRK;
  const { oggetto, riempi, lista, su, nativo, etichetta, tasto, esitoIn, rigaEsito, occupa, chiama, strumentiDopo } = A;

  const S = { stato: null };
  let attesaVocali = null;

  const STATI = {
    acceso: ['Acceso', 'verde', 'Acceso: Claude ti risponde su Telegram anche ad app chiusa. Riparte da solo quando riaccendi il Mac.'],
    'a-meta': ['Acceso a metà', 'giallo', 'Acceso a metà: i messaggi arrivano, ma con l\'app chiusa Claude non risponde. Premi «Accendi il Velandrino».'],
    fermo: ['Fermo', 'giallo', 'Fermo: i servizi ci sono ma non sono in funzione. Premi «Riavvia».'],
    spento: ['Spento', 'arancio', 'Spento da te: non risponde e non riparte da solo. Lo riaccendi quando vuoi.'],
    'da-accendere': ['Da accendere', 'giallo', 'Il bot è collegato. Accendi il Velandrino: così Claude ti risponde su Telegram anche ad app chiusa e riparte da solo quando riaccendi il Mac.'],
  };
  const VOCALI = { pronti: ['Pronti', 'verde'], 'in-preparazione': ['In preparazione', ''], errore: ['Da riprovare', 'giallo'] };

  function parola() {
    const s = oggetto(S.stato).stato;
    return typeof s === 'string' && s ? s : 'fermo';
  }

  async function leggi() {
    const r = await A.leggiRecord('velandrino_stato');
    if (r) S.stato = r;
    return S.stato;
  }

  function servizio(s) {
    const x = oggetto(s);
    if (x.acceso === true) return etichetta(tt('In funzione'), 'verde');
    if (x.spento === true) return etichetta(tt('Spento'), 'giallo');
    if (x.installato === true) return etichetta(tt('Fermo'), 'giallo');
    return etichetta(tt('Da accendere'), 'giallo');
  }

  function rigaServizio(nome, valore) {
    return el('p', { class: 'voce' }, el('span', null, nome), ' ', valore);
  }

  function titolo(...dopo) {
    return el('div', { class: 'testa-scheda' }, el('h3', null, tt('Il tuo Velandrino')), ...dopo);
  }

  // Draws the card from the held state; `tieni` keeps what its result line says.
  function disegna(daTenere) {
    const scheda = $('casa-telefono');
    if (!scheda) return;
    const esito = rigaEsito('seg-esito', daTenere);
    scheda.hidden = false;
    if (!S.stato) {
      riempi(scheda, titolo(), A.spin(tt('Controllo...')), esito);
      return;
    }
    const s = oggetto(S.stato);
    const p = parola();
    if (p === 'da-collegare') {
      riempi(scheda, titolo(),
        el('p', null, tt('Il Velandrino ti risponde su Telegram anche quando l\'app è chiusa. Prima collega il tuo bot: ci vogliono pochi minuti, qui nell\'app.')),
        el('div', { class: 'azioni stretti' }, tasto('primario piccolo', tt('Collega Telegram'), () => C.collega('telegram', esito, null), { id: 'btn-seg-collega' })),
        esito);
      A.premiAuto('velandrino', 'seg', 'casa-telefono');
      return;
    }
    const [testoEtichetta, colore, frase] = STATI[p] || STATI.fermo;
    const ponte = oggetto(s.ponte);
    const ascolto = oggetto(s.ascolto);
    const vocali = VOCALI[s.vocali] || ['Da preparare', 'giallo'];
    const nuovoPonte = s.ponte_da_aggiornare === true;
    const note = [];
    if (nuovoPonte) note.push(tt('C\'è un ponte nuovo: video e file arrivano interi. Premi «Aggiorna il Velandrino».'));
    if (s.vocali === 'in-preparazione') note.push(tt('Sto preparando la trascrizione dei vocali: qualche minuto, una volta sola.'));

    const bottoni = [];
    if (p !== 'acceso' || nuovoPonte || s.vocali === 'errore' || s.vocali === 'no') {
      const etichettaAccendi = p !== 'acceso' ? 'Accendi il Velandrino' : (nuovoPonte ? 'Aggiorna il Velandrino' : 'Prepara i vocali');
      bottoni.push(tasto(p === 'fermo' ? 'secondario piccolo' : 'primario piccolo', tt(etichettaAccendi), (e) => accendi(e.currentTarget), { id: 'btn-seg-accendi' }));
    }
    if ((ponte.installato === true || ascolto.installato === true) && p !== 'spento') {
      const riavvia = tasto(p === 'fermo' ? 'primario piccolo' : 'secondario piccolo', tt('Riavvia'), (e) => riavvia(e.currentTarget), { id: 'btn-seg-riavvia' });
      if (p === 'fermo') bottoni.unshift(riavvia);
      else bottoni.push(riavvia);
    }
    if (p === 'acceso' || p === 'a-meta' || p === 'fermo') {
      bottoni.push(tasto('link-testo', tt('Spegni'), (e) => spegni(e.currentTarget), { id: 'btn-seg-spegni' }));
    }

    const registro = el('pre', { class: 'registro' });
    const dettagli = el('details', { class: 'registro-servizi' },
      el('summary', null, tt('Vedi il registro')),
      el('p', { class: 'nota-piccola' }, tt('Ore e tipi dei messaggi, mai i testi né la chiave del bot.')),
      registro);
    dettagli.addEventListener('toggle', async () => {
      if (!dettagli.open) return;
      registro.textContent = tt('Controllo...');
      try {
        const r = oggetto(await VRK.invoke('velandrino_registro'));
        const parte = (v) => (lista(v).length ? lista(v).map(VRK.testo).join('\n') : tt('(vuoto)'));
        registro.textContent = tt('Ponte:') + '\n' + parte(r.ponte) + '\n\n' + tt('Ascolto:') + '\n' + parte(r.ascolto);
      } catch (errore) {
        registro.textContent = VRK.testoErrore(errore);
      }
    });

    riempi(scheda,
      titolo(etichetta(tt(testoEtichetta), colore, 'seg-etichetta')),
      el('p', null, tt(frase)),
      rigaServizio(tt('Ponte: riceve i messaggi dal telefono'), servizio(ponte)),
      rigaServizio(tt('Ascolto: Claude risponde ad app chiusa'), servizio(ascolto)),
      rigaServizio(tt('Vocali trascritti sul Mac'), etichetta(tt(vocali[0]), vocali[1])),
      note.map((n) => el('p', { class: 'nota' }, n)),
      bottoni.length ? el('div', { class: 'azioni stretti' }, bottoni) : null,
      dettagli,
      esito);
    A.premiAuto('velandrino', 'seg', 'casa-telefono');
  }

  function aggiornaCollegamenti() {
    if (typeof C.ridisegnaCollegamenti === 'function') C.ridisegnaCollegamenti();
  }

  // While the voices are being prepared: the state every 5 seconds, at most 120 times.
  function aspettaVocali() {
    if (attesaVocali !== null) return;
    let letture = 0;
    attesaVocali = setInterval(async () => {
      letture += 1;
      if (!su('casa') || letture > 120) return fermaVocali();
      await leggi();
      if (!su('casa')) return fermaVocali();
      disegna(true);
      if (oggetto(S.stato).vocali !== 'in-preparazione' || letture >= 120) fermaVocali();
    }, 5000);
  }

  function fermaVocali() {
    if (attesaVocali !== null) clearInterval(attesaVocali);
    attesaVocali = null;
  }

  // Takes the answer's state when it has one, else reads it again.
  async function nuovoStato(r) {
    const s = r.stato;
    if (s && typeof s === 'object' && !Array.isArray(s)) S.stato = s;
    else await leggi();
  }

  async function accendi(bottone) {
    const libera = occupa(bottone, tt(A.CHIEDO_CONFERMA));
    esitoIn($('seg-esito'), tt(A.CHIEDO_CONFERMA), 'attesa');
    const r = await chiama('velandrino_accendi', { cartella: stato.cartella });
    libera();
    await nuovoStato(r);
    disegna();
    const riga = $('seg-esito');
    if (r.fallita) return esitoIn(riga, r.messaggio, 'errore');
    if (r.annullato === true) return esitoIn(riga, tt('Va bene: quando vuoi, premi di nuovo.'));
    if (r.motivo === 'strumenti-apple') {
      esitoIn(riga, '');
      strumentiDopo(riga, () => accendi(null));
      return;
    }
    if (r.ok !== true) return esitoIn(riga, nativo(r.messaggio) || tt('Non riuscito: riprova.'), 'errore');
    const preparo = r.vocali === 'in-preparazione' || oggetto(S.stato).vocali === 'in-preparazione';
    esitoIn(riga, tt('Fatto: il Velandrino è acceso. Scrivi al tuo bot, Claude ti risponde anche ad app chiusa.') +
      (preparo ? tt(' Sto preparando la trascrizione dei vocali: qualche minuto.') : ''), 'ok');
    await C.leggiStato(true);
    aggiornaCollegamenti();
    if (preparo) aspettaVocali();
  }

  async function riavvia(bottone) {
    const libera = occupa(bottone, tt('Riavvio il Velandrino...'));
    esitoIn($('seg-esito'), tt('Riavvio il Velandrino...'), 'attesa');
    const r = await chiama('velandrino_riavvia', {});
    libera();
    await nuovoStato(r);
    disegna();
    esitoIn($('seg-esito'), r.fallita ? r.messaggio : nativo(r.messaggio), r.ok === true ? 'ok' : (r.fallita ? 'errore' : 'attesa'));
    aggiornaCollegamenti();
  }

  async function spegni(bottone) {
    const libera = occupa(bottone, tt(A.CHIEDO_CONFERMA));
    esitoIn($('seg-esito'), tt(A.CHIEDO_CONFERMA), 'attesa');
    const r = await chiama('velandrino_spegni', {});
    libera();
    await nuovoStato(r);
    disegna();
    const riga = $('seg-esito');
    if (r.fallita) esitoIn(riga, r.messaggio, 'errore');
    else if (r.annullato === true) esitoIn(riga, tt('Va bene: resta acceso.'));
    else esitoIn(riga, nativo(r.messaggio), 'ok');
    await C.leggiStato(true);
    aggiornaCollegamenti();
  }

  // Drawn by the operational home at every drawing of the home, without being awaited.
  async function casa() {
    if (!$('casa-telefono') || !stato.cartella) return;
    disegna();
    await leggi();
    if (!su('casa')) return;
    disegna();
    aggiornaCollegamenti();
    if (oggetto(S.stato).vocali === 'in-preparazione') aspettaVocali();
  }

  S.leggi = leggi;
  S.disegna = disegna;
  S.casa = casa;
  window.CASA054 = S;
})();
