// The home cards "Outlook" (the customer's Microsoft mailbox: the sign-in happens in the browser
// and never passes through the page) and "Risposte facili" (automatic answers to simple messages,
// only with texts the customer writes). Saving the replies asks natively with a summary;
// switching them off is always possible and asks nothing.
(function () {
  'use strict';

  const VRK = window.VRK;
  const P = window.PANNELLO;
  const C = window.CASA052;
  const A = window.CASA050;
  const { $, el, stato, testo } = VRK;
  const { oggetto, riempi, lista, record, testi, numero, su, nativo, etichetta, tasto, esitoIn, rigaEsito, occupa, chiama } = A;

  const O = {
    // The last answers of `outlook_stato` and `risposte_facili_stato`.
    stato: null,
    risposte: null,
    // The last sign-in or check answer, used while its state is the card's.
    esito: null,
  };
  let forzato = null;
  let accedendo = false;

  const { frase } = A;
  const leggiOutlook = A.lettore(O, 'outlook_stato');
  const leggiRisposte = A.lettore(O, 'risposte_facili_stato', 'risposte');

  async function leggi() {
    await Promise.all([leggiOutlook(), leggiRisposte()]);
    return O.stato;
  }

  // ---- Outlook ----------------------------------------------------------------------------------

  const ETICHETTE = {
    ...A.ETICHETTE_COLLEGAMENTO,
    'app-mancante': ['In arrivo', 'giallo'],
  };
  // Reasons: the line and whether the sign-in steps show again.
  const MOTIVI = {
    login: ['Outlook chiede di accedere di nuovo: l\'accesso è scaduto o è stato tolto. Premi «Accedi con Microsoft».', true],
    consenso: ['Serve il consenso dell\'amministratore del tuo Microsoft 365: chiedi a chi gestisce gli account dell\'azienda di approvare l\'app «VRK77 Kit», poi accedi di nuovo.', true],
    'annullato-browser': ['Hai annullato nel browser: niente è stato salvato.', true],
    permessi: ['Mancano dei permessi: accedi di nuovo e accettali tutti.', true],
    tempo: ['Nessuna risposta dal browser in tempo: niente è stato salvato. Premi di nuovo «Accedi con Microsoft».', true],
    accesso: [null, true],
    rete: ['Outlook non risponde adesso. Premi «Verifica» tra poco.', false],
    fermo: ['È acceso «Ferma tutto»: niente letture finché non lo spegni dalla casa.', false],
    verifica: ['L\'accesso c\'è, ma non l\'ho ancora controllato: premi «Verifica».', false],
  };
  const RIGA = 'Chiedi a Claude, con parole tue: cosa mi è arrivato oggi, c\'è qualcosa di urgente, preparami una risposta. Claude legge e prepara bozze; una mail parte solo con il tuo ok, ogni volta.';
  const PAUSA = 'È accesa la Pausa azioni: le letture funzionano, bozze e azioni no.';

  function vista() {
    const s = oggetto(O.stato);
    const parola = forzato || (typeof s.stato === 'string' && s.stato ? s.stato : 'da-collegare');
    const e = O.esito && O.esito.stato === parola ? O.esito : {};
    return { s, parola, motivo: testo(e.motivo) || testo(s.motivo), dettaglio: nativo(testo(e.dettaglio)) };
  }

  function rigaMotivo(motivo, dettaglio) {
    if (Object.prototype.hasOwnProperty.call(MOTIVI, motivo) && MOTIVI[motivo][0]) return tt(MOTIVI[motivo][0]);
    return frase(tt('Non è andata.'), dettaglio, tt('Premi «Verifica» tra poco.'));
  }

  function accediDiNuovo(motivo) {
    return Object.prototype.hasOwnProperty.call(MOTIVI, motivo) && MOTIVI[motivo][1];
  }

  function passiAccesso() {
    const annulla = tasto('link', tt('Annulla'), () => {
      VRK.invoke('outlook_annulla').catch(() => {});
    }, { id: 'btn-outlook-annulla', hidden: true });
    return [
      el('ol', { class: 'guida' },
        el('li', null, el('div', null, el('p', null, tt('Premi «Accedi con Microsoft»: si apre il browser.')))),
        el('li', null, el('div', null, el('p', null, tt('Scegli il tuo account (di lavoro o personale: Outlook.com, Hotmail) e accetta i permessi dell\'app «VRK77 Kit»: leggere la posta, preparare bozze e mandare mail, che parte solo con il tuo ok.')))),
        el('li', null, el('div', null, el('p', null, tt('Torna qui: la scheda dice «Collegato».'))))),
      el('div', { class: 'azioni stretti' },
        tasto('primario piccolo', tt('Accedi con Microsoft'), (e) => accedi(e.currentTarget), { id: 'btn-outlook-accedi' }),
        annulla),
      el('p', { class: 'nota' }, tt('Nessuna password passa da noi o da Claude: l\'accesso resta in un file solo tuo sul Mac. Con alcuni account di lavoro serve prima l\'ok dell\'amministratore.')),
    ];
  }

  function tastoVerifica() {
    return tasto('secondario piccolo', tt('Verifica'), (e) => verifica(e.currentTarget), { id: 'btn-outlook-verifica' });
  }

  function tastoScollega() {
    return tasto('link-testo', tt('Scollega'), (e) => scollega(e.currentTarget), { id: 'btn-outlook-scollega' });
  }

  async function installa(modulo, bottone) {
    await P.installaModulo(modulo, null, bottone);
    await leggi();
    if (su('casa')) disegna();
  }

  function tastoInstalla(modulo, t, suffisso) {
    return tasto(suffisso === 'aggiorna' ? 'secondario piccolo' : 'primario piccolo', tt(t), (e) => installa(modulo, e.currentTarget),
      { id: 'btn-outlook-' + suffisso });
  }

  function corpoOutlook(v) {
    const { s, parola } = v;
    if (parola === 'da-installare') {
      return A.daInstallare({
        nome: 'Outlook', prima: [el('p', null, tt(RIGA))], modulo: 'collega-outlook', id: 'btn-outlook-installa', installa,
        offerta: 'Il collegamento non è ancora nella tua cartella. Lo installo io: un pulsante e una conferma del Mac, meno di un minuto.',
      });
    }
    if (parola === 'servono-freni') {
      return A.servonoFreni({
        nome: 'Outlook', id: 'btn-outlook-freni', installa,
        spiegazione: 'Prima servono i freni: tengono tutto in sola lettura finché non decidi tu.',
      });
    }
    if (parola === 'app-mancante') {
      return [el('p', null, tt(RIGA)), el('p', { class: 'nota' }, tt('Il collegamento con Outlook arriva con un prossimo aggiornamento dell\'app: niente da fare adesso.'))];
    }
    if (parola === 'collegato') {
      const a = oggetto(s.account);
      const nome = testo(a.nome);
      const indirizzo = testo(a.indirizzo);
      const nuovo = s.da_aggiornare === true;
      const ridisegna = async () => {
        await leggiOutlook();
        if (su('casa')) disegnaOutlook();
      };
      return [
        el('p', null, nome ? tt('Collegato a {n} ({i}).', { n: nome, i: indirizzo }) : tt('Collegato a {i}.', { i: indirizzo })),
        el('p', { class: 'nota' }, tt('Claude legge la posta e prepara bozze, che trovi nella cartella Bozze di Outlook. Mittenti, indirizzi e telefoni gli arrivano mascherati. Gli allegati si scaricano solo in dorvanta/posta/allegati.')),
        nuovo ? el('p', { class: 'nota' }, tt(A.NOTA_AGGIORNA)) : null,
        el('div', { class: 'azioni stretti' },
          tasto('primario piccolo', tt('Cosa mi è arrivato?'), () => A.chiediAClaude('/posta'), { id: 'btn-outlook-chiedi' }),
          tastoVerifica(),
          nuovo ? tastoInstalla('collega-outlook', 'Aggiorna il collegamento', 'aggiorna') : null,
          tastoScollega()),
        A.riquadroAzioni({
          id: 'outlook',
          nome: 'Outlook',
          stato: s,
          comando: 'outlook_azioni',
          riga: 'outlook-esito',
          ridisegna,
          testi: {
            acceso: 'Azioni accese: al massimo {n} al giorno (mandare, rispondere, inoltrare, segnare come lette, spostare), ognuna solo con il tuo ok qui sotto.',
            spento: 'Azioni spente: Claude legge e prepara bozze, non manda niente. Se le accendi, può proporti di mandare, rispondere, inoltrare, segnare come lette o spostare, sempre con il tuo ok.',
            accendi: 'Accendi le azioni',
            spegni: 'Spegni le azioni',
            spente: 'Fatto: spente. Claude legge e prepara bozze.',
          },
        }),
        A.riquadroProposte({
          id: 'outlook',
          nome: 'Outlook',
          stato: s,
          comando: 'outlook_proposta',
          riga: 'outlook-esito',
          ridisegna,
          distruttive: false,
          testi: {
            scartata: 'Scartata: niente è partito. La bozza resta nelle Bozze di Outlook.',
            incerto: 'Esito incerto: la richiesta è partita ma la risposta non dice com\'è andata. Non la rifaccio: guarda in Posta inviata, poi chiedi a Claude di verificarla.',
          },
        }),
        s.pausa === true ? el('p', { class: 'nota' }, tt(PAUSA)) : null,
      ];
    }
    if (parola === 'da-riprovare') {
      const diNuovo = accediDiNuovo(v.motivo);
      return [
        el('p', { class: 'motivo' }, rigaMotivo(v.motivo, v.dettaglio)),
        diNuovo ? passiAccesso() : null,
        el('div', { class: 'azioni stretti' }, diNuovo ? null : tastoVerifica(), s.accesso === true ? tastoScollega() : null),
      ];
    }
    const e = O.esito && O.esito.stato === parola ? O.esito : null;
    return [
      e && testo(e.motivo) ? el('p', { class: 'motivo' }, rigaMotivo(testo(e.motivo), v.dettaglio)) : null,
      el('p', null, tt(RIGA)),
      passiAccesso(),
    ];
  }

  function disegnaOutlook(daTenere) {
    const scheda = $('casa-outlook');
    if (!scheda || !O.stato) return;
    const esito = rigaEsito('outlook-esito', daTenere);
    const v = vista();
    const [t, colore] = A.etichettaStato(ETICHETTE, v.parola, 'da-riprovare');
    riempi(scheda,
      el('div', { class: 'testa-scheda' }, el('h3', null, 'Outlook'), etichetta(tt(t), colore, 'outlook-etichetta')),
      corpoOutlook(v),
      esito);
    // The steps need the room of two columns.
    scheda.classList.toggle('larga', scheda.querySelector('.guida') !== null);
    scheda.hidden = false;
    A.premiAuto('outlook', 'outlook', 'casa-outlook');
  }

  // After a sign-in or a check: the answer is kept, the state read again (a contradicting answer
  // that asks to retry or to link wins) and the card redrawn.
  async function dopoRisposta(r) {
    O.esito = r;
    await leggiOutlook();
    const fresco = oggetto(O.stato).stato;
    forzato = (r.stato === 'da-riprovare' || r.stato === 'da-collegare') && r.stato !== fresco ? r.stato : null;
    if (!su('casa')) return;
    disegnaOutlook();
    if (vista().parola !== 'collegato') return;
    const nonLette = numero(r.non_lette);
    const pausa = r.pausa === true || oggetto(O.stato).pausa === true;
    esitoIn($('outlook-esito'), tt('Fatto: Outlook è collegato.') +
      (nonLette !== null ? tt(' Non lette nella Posta in arrivo: {n}.', { n: nonLette }) : '') +
      tt(' Chiedi a Claude «cosa mi è arrivato oggi?».') +
      (pausa ? ' ' + tt(PAUSA) : ''), 'ok');
  }

  function fallita(r) {
    return r.fallita ? { stato: 'da-riprovare', motivo: 'errore', dettaglio: r.messaggio } : r;
  }

  async function accedi(b) {
    const libera = occupa(b, tt('Aspetto il browser...'));
    const annulla = $('btn-outlook-annulla');
    if (annulla) annulla.hidden = false;
    accedendo = true;
    const r = fallita(await chiama('outlook_accedi', { cartella: stato.cartella }));
    accedendo = false;
    libera();
    const ancora = $('btn-outlook-annulla');
    if (ancora) ancora.hidden = true;
    if (r.annullato === true) {
      esitoIn($('outlook-esito'), tt('Accesso annullato: niente è stato salvato.'));
      return;
    }
    await dopoRisposta(r);
  }

  async function verifica(b) {
    const libera = occupa(b, tt('Controllo con {n}...', { n: 'Outlook' }));
    const r = fallita(await chiama('outlook_verifica', { cartella: stato.cartella }));
    libera();
    await dopoRisposta(r);
  }

  async function scollega(b) {
    const libera = occupa(b, tt(A.CHIEDO_CONFERMA));
    const r = await chiama('outlook_scollega', { cartella: stato.cartella });
    libera();
    if (r.annullato === true) return esitoIn($('outlook-esito'), tt('Va bene: resta collegato.'));
    O.esito = null;
    forzato = null;
    await leggiOutlook();
    if (!su('casa')) return;
    disegnaOutlook();
    const riga = $('outlook-esito');
    if (r.ok === true) {
      esitoIn(riga, tt('Scollegato: l\'accesso non è più sul Mac. Per togliere anche il permesso dall\'account Microsoft:'), 'ok');
      riga.append(' ',
        tasto('link-testo', tt('Account personale'), null, { 'data-link': 'https://account.microsoft.com/privacy/app-access' }), ' · ',
        tasto('link-testo', tt('Account di lavoro'), null, { 'data-link': 'https://myapps.microsoft.com' }));
    } else {
      esitoIn(riga, frase(tt('Non riuscito: riprova.'), nativo(testo(r.dettaglio) || testo(r.messaggio))), 'errore');
    }
  }

  // ---- Easy replies -----------------------------------------------------------------------------

  const CASI = [
    ['ricevuto', 'Conferma di ricezione', 'Chi ti scrive una richiesta semplice riceve «ricevuto, ti rispondo entro...».'],
    ['orari', 'Orari e indirizzo', 'Chi chiede solo quando siete aperti o dove siete. Scrivi tu la risposta.'],
    ['info-pubbliche', 'Informazioni già pubbliche (sito, listino pubblico, come arrivare)', 'Solo informazioni che sono già pubbliche. Scrivi tu la risposta.'],
    ['grazie', 'Grazie e saluti', 'Chi ringrazia o saluta e basta.'],
    ['appuntamento', 'Appuntamento già fissato da confermare', 'Chi chiede di confermare un appuntamento già deciso, senza spostarlo.'],
    ['documento', 'Un documento che è già nella tua cartella', 'Chi chiede uno dei documenti che scegli qui sotto.'],
  ];
  const MIEI = /^mio-([1-9]|10)$/;

  // The settings being edited, made from the state when first needed.
  let bozza = null;
  let sezioneAperta = false;
  // The proposed cases: the state's, or the last learning answer's.
  let proposti = null;

  function nuovaBozza(s) {
    const canali = oggetto(s.canali_scelti);
    const notte = lista(s.notte);
    const casi = {};
    for (const [id, c] of Object.entries(oggetto(s.casi))) casi[id] = { ...oggetto(c) };
    return {
      generale: s.generale_scelto === true,
      canali: { outlook: canali.outlook === true, whatsapp: canali.whatsapp === true },
      casi,
      documenti: testi(s.documenti),
      firma: testo(s.firma),
      notte: notte.length === 2 ? notte.slice() : [21, 8],
      al_giorno: numero(s.al_giorno) === null ? 20 : s.al_giorno,
      sconosciuti: s.sconosciuti === true,
      lingua: linguaBozza(s),
    };
  }

  function linguaBozza(s) {
    if (LINGUA.attiva === 'en') return 'en';
    return testo(s.lingua) || 'it';
  }

  // The draft shown: the one being edited, else a fresh one from the state, which becomes the
  // draft as soon as a control changes it.
  function vistaBozza() {
    return bozza || nuovaBozza(oggetto(O.risposte));
  }

  function scrivi(b, cambia) {
    return (v) => {
      cambia(v);
      bozza = b;
    };
  }

  function caso(b, id) {
    if (!b.casi[id] || typeof b.casi[id] !== 'object') b.casi[id] = { attivo: false, testo: '' };
    return b.casi[id];
  }

  function miei(b) {
    return Object.keys(b.casi).filter((id) => MIEI.test(id)).sort((x, y) => Number(x.slice(4)) - Number(y.slice(4)));
  }

  function liberoMio(b) {
    const usati = new Set(miei(b));
    for (let n = 1; n <= 10; n++) if (!usati.has('mio-' + n)) return 'mio-' + n;
    return null;
  }

  function fermo(s) {
    return s.fermo === true || (typeof s.fermo === 'string' && s.fermo !== '' && s.fermo !== 'nessuno');
  }

  function spunta(id, acceso, t, cambia, altro) {
    const c = el('input', { type: 'checkbox', id, checked: acceso, ...(altro || {}) });
    c.addEventListener('change', () => cambia(c.checked));
    return el('label', { class: 'spunta' }, c, ' ', el('span', null, t));
  }

  function areaRisposta(b, id, c) {
    const area = el('textarea', { id: 'rf-testo-' + id, rows: 2, maxlength: 600, placeholder: tt('La risposta, come la scriveresti tu') });
    area.value = testo(c.testo);
    const cambia = scrivi(b, (v) => { c.testo = v; });
    area.addEventListener('input', () => cambia(area.value));
    return area;
  }

  function campoTesto(id, valore, massimo, segnaposto, scrivi) {
    const campo = el('input', { type: 'text', id, maxlength: massimo, placeholder: tt(segnaposto), autocomplete: 'off' });
    campo.value = testo(valore);
    campo.addEventListener('input', () => scrivi(campo.value));
    return campo;
  }

  function campoNumero(id, valore, etichettaCampo, scrivi) {
    const campo = el('input', { type: 'text', id, inputmode: 'numeric', class: 'numero-corto', 'aria-label': etichettaCampo, autocomplete: 'off' });
    campo.value = valore === null || valore === undefined ? '' : String(valore);
    campo.addEventListener('input', () => scrivi(campo.value));
    return campo;
  }

  function sezioneCasi(b, s) {
    const disponibili = testi(s.documenti_disponibili);
    return [
      el('h4', null, tt('Quando rispondere da solo')),
      CASI.map(([id, titolo, aiuto]) => {
        const c = caso(b, id);
        return el('div', { class: 'caso' },
          spunta('rf-caso-' + id, c.attivo === true, tt(titolo), scrivi(b, (v) => { c.attivo = v; })),
          el('p', { class: 'nota' }, tt(aiuto)),
          areaRisposta(b, id, c),
          id === 'documento' ? el('div', { class: 'documenti' },
            el('p', null, tt('Documenti che può mandare:')),
            disponibili.length
              ? disponibili.map((d, i) => spunta('rf-documento-' + (i + 1), b.documenti.includes(d), d, scrivi(b, (v) => {
                b.documenti = v ? [...new Set([...b.documenti, d])] : b.documenti.filter((x) => x !== d);
              })))
              : el('p', { class: 'nota' }, tt('Metti i documenti nella cartella (pdf, immagini, Word, Excel, fino a 3 MB): solo quello che daresti a chiunque te lo chieda.')),
            tasto('link-testo', tt('Apri la cartella dei documenti'), () => {
              VRK.invoke('risposte_facili_documenti').catch((errore) => esitoIn($('rf-esito'), VRK.testoErrore(errore), 'errore'));
            }, { id: 'btn-rf-documenti' })) : null);
      }),
    ];
  }

  function sezioneMiei(b, s) {
    const outlook = oggetto(s.disponibili).outlook === true;
    return [
      el('h4', null, tt('I tuoi casi')),
      miei(b).map((id) => {
        const c = caso(b, id);
        return el('div', { class: 'caso caso-mio' },
          spunta('rf-caso-' + id, c.attivo === true, testo(c.titolo) || tt('Caso tuo'), scrivi(b, (v) => { c.attivo = v; })),
          campoTesto('rf-nome-' + id, c.titolo, 80, 'Nome del caso (per esempio: parcheggio)', scrivi(b, (v) => { c.titolo = v; })),
          campoTesto('rf-domanda-' + id, c.domanda, 300, 'Un esempio di domanda', scrivi(b, (v) => { c.domanda = v; })),
          areaRisposta(b, id, c));
      }),
      el('p', { class: 'azioni stretti' },
        tasto('link-testo', tt('Aggiungi un caso tuo'), () => aggiungiMio(b, {}), { id: 'btn-rf-mio' }),
        outlook ? tasto('link-testo', tt('Proponi dai miei messaggi'), (e) => impara(e.currentTarget), { id: 'btn-rf-impara' }) : null),
    ];
  }

  function aggiungiMio(b, dati) {
    const id = liberoMio(b);
    if (!id) return;
    bozza = b;
    b.casi[id] = { attivo: true, testo: testo(dati.testo), titolo: testo(dati.titolo), domanda: testo(dati.domanda) };
    sezioneAperta = true;
    disegnaRisposte(true);
    const campo = $('rf-nome-' + id);
    if (campo && !dati.titolo) campo.focus();
  }

  function sezioneProposti(b, s) {
    const casi = record(proposti === null ? s.proposti_casi : proposti);
    if (!casi.length) return null;
    return el('div', { id: 'rf-proposti' },
      el('p', null, tt('Risposte che dai spesso (dalle tue ultime mail): scegli tu quali diventano casi.')),
      casi.map((x, i) => {
        const domanda = testi(x.domande)[0] || '';
        return el('div', { class: 'caso proposto' },
          el('p', null, testo(x.risposta)),
          domanda ? el('p', { class: 'nota' }, tt('Esempio di domanda: {d}', { d: domanda })) : null,
          x.attenzione === true ? el('p', { class: 'nota' }, tt('Parla di temi che restano a te: meglio non usarla.')) : null,
          tasto('link-testo', tt('Usa come caso mio'), () => aggiungiMio(b, {
            titolo: tt('Risposta frequente {n}', { n: numero(x.n) === null ? i + 1 : x.n }),
            domanda,
            testo: testo(x.risposta),
          })));
      }));
  }

  function sezioneTetti(b) {
    const notte = lista(b.notte);
    return [
      el('h4', null, tt('Tetti e firma')),
      el('p', { class: 'riga-tetti' }, tt('Al massimo al giorno:'), ' ',
        campoNumero('rf-al-giorno', b.al_giorno, tt('Al massimo al giorno:'), scrivi(b, (v) => { b.al_giorno = v; }))),
      el('p', { class: 'riga-tetti' }, tt('Mai di notte, dalle'), ' ',
        campoNumero('rf-notte-da', notte[0], tt('Mai di notte, dalle'), scrivi(b, (v) => { b.notte = [v, lista(b.notte)[1]]; })), ' ', tt('alle'), ' ',
        campoNumero('rf-notte-a', notte[1], tt('alle'), scrivi(b, (v) => { b.notte = [lista(b.notte)[0], v]; }))),
      el('div', { class: 'campo' }, el('label', { for: 'rf-firma' }, tt('Firma:')),
        campoTesto('rf-firma', b.firma, 120, 'Risposta automatica dell\'assistente di ...', scrivi(b, (v) => { b.firma = v; }))),
      spunta('rf-sconosciuti', b.sconosciuti === true, tt('Rispondi anche a chi ti scrive per la prima volta'), scrivi(b, (v) => { b.sconosciuti = v; })),
      el('p', { class: 'nota' }, tt('Sempre: una risposta per conversazione ogni 2 ore, mai due di fila senza un messaggio nuovo dell\'altro. Ogni messaggio controllato usa un po\' del tuo abbonamento Claude.')),
    ];
  }

  function impostazioni(b, s) {
    const disponibili = oggetto(s.disponibili);
    const stop = fermo(s);
    const salva = tasto('primario piccolo', tt(b.generale ? 'Salva e accendi' : 'Salva'), (e) => salvaRisposte(e.currentTarget), {
      id: 'btn-rf-salva',
      disabled: stop && b.generale,
    });
    const canale = (id, nome) => {
      const c = spunta('rf-canale-' + id, b.canali[id] === true, tt(nome), scrivi(b, (v) => { b.canali[id] = v; }), { disabled: disponibili[id] !== true });
      return disponibili[id] === true ? c : el('span', null, c, ' ', el('span', { class: 'nota-piccola' }, '(' + tt('collegalo prima') + ')'));
    };
    const sezione = el('details', { id: 'rf-impostazioni', open: sezioneAperta || oggetto(O.risposte).accese !== true },
      el('summary', null, tt('Imposta le risposte facili')),
      spunta('rf-generale', b.generale === true, tt('Accese'), scrivi(b, (v) => {
        b.generale = v;
        salva.textContent = tt(v ? 'Salva e accendi' : 'Salva');
        salva.disabled = stop && v;
      })),
      el('div', { class: 'canali' }, el('p', null, tt('Canali:')), canale('outlook', 'Mail (Outlook)'), ' ', canale('whatsapp', 'WhatsApp')),
      disponibili.whatsapp === true ? el('p', { class: 'nota' }, tt('WhatsApp: se il ponte era già acceso prima di questo aggiornamento, spegnilo e riaccendilo dalla sua scheda.')) : null,
      sezioneCasi(b, s),
      sezioneMiei(b, s),
      sezioneProposti(b, s),
      sezioneTetti(b),
      el('div', { class: 'azioni stretti' }, salva));
    sezione.addEventListener('toggle', () => {
      sezioneAperta = sezione.open;
    });
    return sezione;
  }

  function disegnaRisposte(daTenere) {
    const scheda = $('casa-risposte');
    if (!scheda) return;
    const s = oggetto(O.risposte);
    if (!O.risposte || s.stato === 'da-installare') {
      scheda.hidden = true;
      return;
    }
    const esito = rigaEsito('rf-esito', daTenere);
    const accese = s.accese === true;
    const testa = [
      el('div', { class: 'testa-scheda' }, el('h3', null, tt('Risposte facili')), etichetta(tt(accese ? 'Accese' : 'Spente'), accese ? 'verde' : 'arancio', 'rf-etichetta')),
      el('p', null, tt('Se le accendi, il tuo sistema risponde da solo ai messaggi semplici e ovvi, per mail e su WhatsApp, solo con i testi che scegli tu. Claude sceglie soltanto quale dei tuoi testi va bene, o nessuno: non scrive mai una risposta sua.')),
      el('p', { class: 'nota' }, tt('Mai da solo: soldi, contratti, reclami e toni arrabbiati, altre persone, questioni legali o mediche, messaggi ambigui, allegati, gruppi e mail automatiche. Quelli restano a te, come sempre.')),
    ];
    scheda.hidden = false;
    scheda.classList.add('larga');
    if (s.stato === 'servono-freni') {
      riempi(scheda, ...testa, A.installabile()
        ? el('div', { class: 'azioni stretti' }, tasto('primario piccolo', tt('Installa i freni'), (e) => installa('autonomia', e.currentTarget), { id: 'btn-rf-freni' }))
        : A.servonoFreni({ nome: tt('Risposte facili') }), esito);
      return;
    }
    if (s.stato === 'da-aggiornare') {
      riempi(scheda, ...testa, el('p', null, tt('Per le risposte facili serve la versione nuova del collegamento: aggiornalo dalla sua scheda (Outlook o WhatsApp).')), esito);
      return;
    }
    const oggi = oggetto(s.oggi);
    const quanti = (v) => (Array.isArray(v) ? v.length : (numero(v) === null ? 0 : v));
    riempi(scheda, ...testa,
      el('p', null, tt('Oggi: {r} risposte da solo, {l} messaggi lasciati a te. Contatti esclusi: {e}.', { r: quanti(oggi.risposte), l: quanti(oggi.lasciati), e: quanti(s.esclusi) })),
      s.impostate === true && s.impronta_ok === false ? el('p', { class: 'riquadro giallo' }, tt('Le impostazioni sono cambiate senza la tua conferma: le risposte facili sono ferme finché non premi «Salva».')) : null,
      fermo(s) ? el('p', { class: 'nota' }, tt('È acceso uno STOP: le risposte facili sono ferme finché non lo spegni.')) : null,
      impostazioni(vistaBozza(), s),
      accese ? el('div', { class: 'azioni stretti' },
        tasto('secondario piccolo', tt('Spegni le risposte facili'), (e) => spegniRisposte(e.currentTarget), { id: 'btn-rf-spegni' }),
        tasto('link-testo', tt('Cosa ha risposto oggi?'), () => A.chiediAClaude(tt('Cosa hai risposto oggi da solo con le risposte facili?')), { id: 'btn-rf-chiedi' })) : null,
      esito);
    A.premiAuto('risposte', 'rf', 'casa-risposte');
  }

  function intero(v, min, max) {
    const t = typeof v === 'number' ? String(v) : testo(v).trim();
    if (!/^\d+$/.test(t)) return null;
    const n = Number(t);
    return n >= min && n <= max ? n : null;
  }

  // The page's own checks, in order; the first that fails is said and nothing is sent.
  function controlla(b) {
    const alGiorno = intero(b.al_giorno, 1, 50);
    if (alGiorno === null) return { errore: 'Al massimo al giorno: un numero da 1 a 50.' };
    const notte = lista(b.notte).map((v) => intero(v, 0, 23));
    if (notte.length !== 2 || notte.includes(null)) return { errore: 'La notte: due ore da 0 a 23.' };
    const accesi = Object.values(b.casi).filter((c) => oggetto(c).attivo === true);
    if (accesi.some((c) => !testo(c.testo).trim())) return { errore: 'Un caso acceso non ha la risposta: scrivila o spegni il caso.' };
    if (b.generale && !accesi.length) return { errore: 'Per accenderle scegli almeno un caso.' };
    if (b.generale && !b.canali.outlook && !b.canali.whatsapp) return { errore: 'Per accenderle scegli almeno un canale.' };
    return { impostazioni: { ...b, al_giorno: alGiorno, notte, lingua: linguaBozza(oggetto(O.risposte)) } };
  }

  async function salvaRisposte(b) {
    const prova = controlla(vistaBozza());
    if (prova.errore) return esitoIn($('rf-esito'), tt(prova.errore), 'errore');
    const accendi = prova.impostazioni.generale;
    const libera = occupa(b, tt(A.CHIEDO_CONFERMA));
    const r = await chiama('risposte_facili_imposta', { cartella: stato.cartella, impostazioni: prova.impostazioni });
    libera();
    if (r.annullato === true) return esitoIn($('rf-esito'), tt('Va bene: niente è cambiato.'));
    if (r.ok !== true) return esitoIn($('rf-esito'), frase(tt('Non salvato.'), nativo(r.messaggio)), 'errore');
    bozza = null;
    sezioneAperta = false;
    await leggi();
    if (!su('casa')) return;
    disegna();
    esitoIn($('rf-esito'), tt(accendi
      ? 'Fatto: risposte facili accese. Il giro parte ogni 10 minuti; trovi ogni risposta nel registro e nel riepilogo della sera.'
      : 'Fatto: impostazioni salvate, risposte facili spente.'), 'ok');
  }

  async function spegniRisposte(b) {
    const libera = occupa(b, tt('Spengo...'));
    const r = await chiama('risposte_facili_spegni', { cartella: stato.cartella });
    libera();
    bozza = null;
    await leggi();
    if (!su('casa')) return;
    disegna();
    esitoIn($('rf-esito'), r.ok === true ? tt('Fatto: risposte facili spente. Si riaccendono solo da qui.') : frase(tt('Non riuscito.'), nativo(r.messaggio)), r.ok === true ? 'ok' : 'errore');
  }

  async function impara(b) {
    const libera = occupa(b, tt('Leggo le tue ultime risposte...'));
    const r = await chiama('risposte_facili_impara', { cartella: stato.cartella });
    libera();
    if (r.ok !== true) return esitoIn($('rf-esito'), frase(tt('Non riuscito.'), nativo(r.messaggio)), 'errore');
    proposti = record(r.casi);
    sezioneAperta = true;
    disegnaRisposte();
    esitoIn($('rf-esito'), tt(proposti.length
      ? 'Ecco le risposte che dai spesso: scegli tu quali usare.'
      : 'Nelle tue ultime risposte non ne ho trovate di ripetute: aggiungi i tuoi casi a mano.'), 'ok');
  }

  // ---- Both cards ---------------------------------------------------------------------------------

  function disegna(daTenere) {
    if (!accedendo) disegnaOutlook(daTenere);
    disegnaRisposte(daTenere);
  }

  function collegato(quale) {
    return quale === 'risposte' ? oggetto(O.risposte).accese === true : oggetto(O.stato).stato === 'collegato';
  }

  function apri(quale) {
    A.apriScheda(quale === 'risposte' ? 'casa-risposte' : 'casa-outlook', 'start');
  }

  async function casa() {
    if (!stato.cartella) return;
    forzato = null;
    await leggi();
    if (su('casa')) disegna();
  }

  A.dopoCasa(casa);

  Object.assign(O, { leggi, collegato, disegna, apri, casa });
  window.CASA059 = O;
})();
