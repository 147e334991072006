// The home card "Fatture in Cloud": the invoicing link. The access token is pasted here, taken out
// of its field before anything is sent, and never comes back; unlinking is confirmed natively.
(function () {
  'use strict';

  const VRK = window.VRK;
  const P = window.PANNELLO;
  const A = window.CASA050;
  const { $, el, stato, testo } = VRK;
  const { oggetto, riempi, record, testi, su, nativo, etichetta, tasto, esitoIn, rigaEsito, occupa, chiama, campoSegreto, invioPreme, prendi, frase } = A;

  const NOME = 'Fatture in Cloud';
  const SITO = 'https://secure.fattureincloud.it';
  // The redirect address of the customer's own app on the invoicing service: this computer.
  const RITORNO = 'http://localhost';

  const F = {
    // The last answer of `fatture_stato`.
    stato: null,
    // The last link or check answer, used while its state is the card's.
    esito: null,
  };
  // The state of an answer that a fresh read contradicted, shown once after that action.
  let forzato = null;

  const ETICHETTE = {
    ...A.ETICHETTE_COLLEGAMENTO,
    'scegli-azienda': ['Scegli l\'azienda', 'giallo'],
  };

  // Reasons of "Da riprovare": the line and whether a new token is needed.
  const MOTIVI = {
    vuoto: ['Incolla il token: il campo è vuoto.', true],
    stripe: ['Questa è una chiave di Stripe, non il token di Fatture in Cloud. Niente è stato salvato.', true],
    corto: ['Troppo corto per essere il token: forse è il Client ID o il Client Secret. Il token si copia alla fine del passo 2. Niente è stato salvato.', true],
    caratteri: ['Non sembra il token: ci sono spazi o caratteri strani. Copialo di nuovo per intero. Niente è stato salvato.', true],
    token: ['Fatture in Cloud non accetta il token: copialo di nuovo per intero, alla fine del passo 2 (non il Client ID né il Client Secret).', true],
    permessi: [null, true],
    'nessuna-azienda': ['Il token non vede nessuna azienda: rifallo scegliendo la tua azienda (passo 2).', true],
    rete: ['Fatture in Cloud non risponde adesso. Il token è salvato: premi «Verifica» tra poco.', false],
    fermo: ['È acceso «Ferma tutto»: niente letture finché non lo spegni dalla casa.', false],
    salvataggio: [null, true],
    verifica: ['Il token c\'è, ma non l\'ho ancora controllato: premi «Verifica».', false],
  };
  const RIFIUTI_PRIMA = ['vuoto', 'stripe', 'corto', 'caratteri'];

  const leggi = A.lettore(F, 'fatture_stato');

  // The card's state word, reason and fields: the fresh state, with the last answer's fields while
  // its state is the same.
  function vista() {
    const s = oggetto(F.stato);
    const parola = forzato || (typeof s.stato === 'string' && s.stato ? s.stato : 'da-collegare');
    const e = F.esito && F.esito.stato === parola ? F.esito : {};
    // The last check as the native side keeps it.
    const ultima = oggetto(s.ultimo);
    return {
      parola,
      motivo: testo(e.motivo) || testo(s.motivo),
      dettaglio: nativo(testo(e.dettaglio)),
      azienda: nomeAzienda(e.azienda) || nomeAzienda(s.azienda),
      aziende: record(e.aziende),
      facoltativi: testi(Array.isArray(e.facoltativi) ? e.facoltativi : ultima.facoltativi),
      mancano: testi(Array.isArray(e.mancano) ? e.mancano : ultima.mancano),
      quando: testo(ultima.quando),
      token: s.token === true,
      nuovo: s.da_aggiornare === true,
    };
  }

  function nomeAzienda(v) {
    if (typeof v === 'string') return v;
    return testo(oggetto(v).nome);
  }

  function rigaMotivo(v) {
    const m = v.motivo;
    if (m === 'permessi') {
      const p = v.mancano.length ? v.mancano.map(nativo).join(', ') : tt('Fatture emesse, in lettura');
      return tt(v.mancano.length > 1
        ? 'Mancano permessi che servono: {p}. Aggiungili in Applicazioni collegate, poi incolla di nuovo il token.'
        : 'Manca un permesso che serve: {p}. Aggiungilo in Applicazioni collegate, poi incolla di nuovo il token.', { p });
    }
    if (m === 'salvataggio') return frase(tt('Il token non si è salvato.'), v.dettaglio);
    if (Object.prototype.hasOwnProperty.call(MOTIVI, m)) return tt(MOTIVI[m][0]);
    return frase(tt('Non è andata.'), v.dettaglio, tt('Premi «Verifica» tra poco.'));
  }

  function serveNuovoToken(motivo) {
    return Object.prototype.hasOwnProperty.call(MOTIVI, motivo) && MOTIVI[motivo][1];
  }

  function permesso(nome, codice, nota) {
    return el('li', null, tt(nome), ' ', el('code', null, codice), ' ', tt(nota));
  }

  function passi() {
    const campo = campoSegreto('fic-token', 'Incolla qui il token');
    const collega = tasto('primario piccolo', tt('Collega'), (e) => collegaToken(e.currentTarget), { id: 'btn-fic-collega' });
    invioPreme(campo, collega);
    return el('ol', { class: 'guida' },
      el('li', null, el('div', null,
        el('p', null, tt('Su Fatture in Cloud crea la tua app: Impostazioni, Sviluppatore, «Nuova app». Nome: dorvanta; come indirizzo di ritorno scrivi'), ' ',
          el('code', null, RITORNO), '. ', tt('Salva e copia il Client ID. Il Client Secret non serve: non incollarlo da nessuna parte.')),
        tasto('secondario piccolo', tt('Apri Fatture in Cloud: Sviluppatore'), null, { 'data-link': SITO + '/settings-developers' }))),
      el('li', null, el('div', null,
        el('p', null, tt('Poi Impostazioni, Applicazioni collegate, «Collega una nuova applicazione»: incolla il Client ID, scegli la tua azienda e spunta solo questi permessi.')),
        el('ul', { class: 'punti' },
          permesso('Fatture emesse, in lettura', 'issued_documents.invoices:r', '(serve)'),
          permesso('Documenti ricevuti, in lettura', 'received_documents:r', '(serve)'),
          permesso('Note di credito, in lettura', 'issued_documents.credit_notes:r', '(facoltativo: IVA più esatta)'),
          el('li', null, tt('Solo se vuoi che Claude prepari fatture: Proforma, Clienti e Impostazioni in lettura; Fatture emesse e Proforma in lettura e scrittura.')),
          el('li', null, tt('Tutto il resto lascialo spento.'))),
        tasto('secondario piccolo', tt('Apri Applicazioni collegate'), null, { 'data-link': SITO + '/settings-apps' }))),
      el('li', null, el('div', null,
        el('p', null, tt('Copia il token che compare (è lungo: copialo per intero) e incollalo qui.')),
        el('div', { class: 'campo campo-segreto' }, el('div', { class: 'campo-riga' }, campo, collega)),
        el('p', { class: 'nota' }, tt('Il token resta in un file solo tuo sul Mac. Non lo vediamo noi e non lo mostra più nessuno, nemmeno qui.')))));
  }

  function tastoVerifica() {
    return tasto('secondario piccolo', tt('Verifica'), (e) => verifica(null, e.currentTarget), { id: 'btn-fic-verifica' });
  }

  function tastoScollega() {
    return tasto('link-testo', tt('Scollega'), (e) => scollega(e.currentTarget), { id: 'btn-fic-scollega' });
  }

  function corpo(v) {
    const riga = tt('Chiedi a Claude, con parole tue: chi mi deve ancora pagare, cosa devo pagare, quali fatture sono arrivate dallo SDI, quanta IVA verso. Claude legge soltanto: una fattura parte solo con il tuo ok, ogni volta.');
    if (v.parola === 'da-installare') {
      return A.daInstallare({
        nome: NOME, prima: [el('p', null, riga)], modulo: 'collega-fatture-in-cloud', id: 'btn-fic-installa', installa,
        offerta: 'Il collegamento non è ancora nella tua cartella. Lo installo io: un pulsante e una conferma del Mac, meno di un minuto.',
      });
    }
    if (v.parola === 'servono-freni') {
      return A.servonoFreni({
        nome: NOME, id: 'btn-fic-freni', installa,
        spiegazione: 'Prima servono i freni: tengono tutto in sola lettura finché non decidi tu. Senza, Fatture in Cloud non si collega.',
      });
    }
    if (v.parola === 'collegato') {
      const bottoni = [
        tasto('primario piccolo', tt('Chiedi il report a Claude'), () => A.chiediAClaude('/fatture'), { id: 'btn-fic-report' }),
        tastoVerifica(),
        v.nuovo ? tasto('secondario piccolo', tt('Aggiorna il collegamento'), (e) => installa('collega-fatture-in-cloud', e.currentTarget), { id: 'btn-fic-aggiorna' }) : null,
        tastoScollega(),
      ];
      const quandoVisto = A.dataOra(v.quando);
      return [
        el('p', null, tt('Collegato a {a}.', { a: v.azienda || tt('(senza nome)') })),
        el('p', null, tt('Claude legge fatture da incassare e da pagare, quelle arrivate dallo SDI e l\'IVA stimata. Una fattura parte solo con il tuo ok, ogni volta.')),
        el('p', { class: 'nota' }, v.facoltativi.length
          ? tt('Permessi: quelli che servono ci sono. Facoltativi non dati: {p}. Li aggiungi quando vuoi.', { p: v.facoltativi.map(nativo).join(', ') })
          : tt('Permessi: tutto a posto.')),
        quandoVisto ? el('p', { class: 'nota' }, tt('Ultimo controllo: {g}.', { g: quandoVisto })) : null,
        v.nuovo ? el('p', { class: 'nota' }, tt(A.NOTA_AGGIORNA)) : null,
        el('div', { class: 'azioni stretti' }, bottoni),
      ];
    }
    if (v.parola === 'scegli-azienda') {
      const aziende = v.aziende.filter((a) => typeof a.numero === 'number');
      const scelte = aziende.map((a, i) => el('label', { class: 'scelta-radio' },
        el('input', { type: 'radio', name: 'fic-azienda', value: String(a.numero), checked: i === 0 }),
        el('span', null, testo(a.nome) || String(a.numero))));
      return [
        el('p', null, tt('Il token vede più aziende: scegli quale collegare.')),
        aziende.length ? el('div', { class: 'scelte' }, scelte) : el('p', null, tt('Premi «Verifica»: ti mostro l\'elenco.')),
        el('div', { class: 'azioni stretti' },
          aziende.length ? tasto('primario piccolo', tt('Collega questa'), (e) => {
            const scelta = document.querySelector('input[name="fic-azienda"]:checked');
            verifica(scelta ? Number(scelta.value) : null, e.currentTarget);
          }, { id: 'btn-fic-azienda' }) : null,
          tastoVerifica(),
          tastoScollega()),
      ];
    }
    if (v.parola === 'da-riprovare') {
      const nuovo = serveNuovoToken(v.motivo);
      return [
        el('p', { class: 'motivo' }, rigaMotivo(v)),
        nuovo ? el('details', { class: 'rifai', open: true }, el('summary', null, tt('Rifai il token')), passi()) : null,
        el('div', { class: 'azioni stretti' },
          !nuovo || v.motivo === 'permessi' ? tastoVerifica() : null,
          v.token ? tastoScollega() : null),
      ];
    }
    return [el('p', null, riga), passi()];
  }

  // Draws the card from what is held; `daTenere` keeps what its result line says.
  function disegna(daTenere) {
    const scheda = $('casa-fatture');
    if (!scheda) return;
    const esito = rigaEsito('fic-esito', daTenere);
    scheda.hidden = false;
    if (!F.stato) {
      riempi(scheda, el('h3', null, NOME), A.spin(tt('Controllo...')), esito);
      return;
    }
    const v = vista();
    const [t, colore] = A.etichettaStato(ETICHETTE, v.parola, 'da-riprovare');
    riempi(scheda,
      el('div', { class: 'testa-scheda' }, el('h3', null, NOME), etichetta(tt(t), colore, 'fic-etichetta')),
      corpo(v),
      esito);
    // The steps need the room of two columns.
    scheda.classList.toggle('larga', scheda.querySelector('.guida') !== null);
    A.premiAuto('fatture', 'fic', 'casa-fatture');
  }

  async function installa(modulo, bottone) {
    await P.installaModulo(modulo, null, bottone);
    await leggi();
    if (su('casa')) disegna(true);
  }

  // After a link or a check: a token refused before saving changes nothing but the line;
  // otherwise the answer is kept, the state read again and the card redrawn.
  async function dopoRisposta(r) {
    if (r.salvato === false && RIFIUTI_PRIMA.includes(r.motivo)) {
      esitoIn($('fic-esito'), rigaMotivo({ motivo: r.motivo, mancano: [], dettaglio: '' }), 'errore');
      return;
    }
    F.esito = r;
    await leggi();
    const fresco = oggetto(F.stato).stato;
    forzato = (r.stato === 'scegli-azienda' || r.stato === 'da-riprovare') && r.stato !== fresco ? r.stato : null;
    if (!su('casa')) return;
    disegna();
    const v = vista();
    const pausa = r.pausa === true ? tt(' È accesa la Pausa azioni: i report funzionano, le fatture preparate no.') : '';
    if (v.parola === 'collegato') {
      esitoIn($('fic-esito'), tt('Fatto: collegato a {a}. Chiedi a Claude «chi mi deve ancora pagare?».', { a: v.azienda || tt('(senza nome)') }) + pausa, 'ok');
    } else if (v.parola === 'servono-freni') {
      esitoIn($('fic-esito'), tt('Prima servono i freni.') + pausa, 'attesa');
    }
  }

  function fallita(r) {
    return r.fallita ? { stato: 'da-riprovare', motivo: 'errore', dettaglio: r.messaggio } : r;
  }

  async function collegaToken(bottone) {
    // The token leaves the page's field before anything else happens with it.
    const token = prendi($('fic-token'));
    if (!token) {
      esitoIn($('fic-esito'), tt(MOTIVI.vuoto[0]), 'attesa');
      return;
    }
    const libera = occupa(bottone, tt('Controllo con Fatture in Cloud...'));
    const r = fallita(await chiama('fatture_collega', { cartella: stato.cartella, token }));
    libera();
    await dopoRisposta(r);
  }

  async function verifica(azienda, bottone) {
    const libera = occupa(bottone, tt('Controllo con Fatture in Cloud...'));
    const r = fallita(await chiama('fatture_verifica', { cartella: stato.cartella, azienda }));
    libera();
    await dopoRisposta(r);
  }

  async function scollega(bottone) {
    const libera = occupa(bottone, tt(A.CHIEDO_CONFERMA));
    const r = await chiama('fatture_scollega', { cartella: stato.cartella });
    libera();
    if (r.annullato === true) {
      esitoIn($('fic-esito'), tt('Va bene: resta collegato.'));
      return;
    }
    F.esito = null;
    forzato = null;
    await leggi();
    if (!su('casa')) return;
    disegna();
    const riga = $('fic-esito');
    if (r.ok === true) {
      esitoIn(riga, tt('Scollegato: il token e l\'azienda non sono più sul Mac. Togli l\'app anche su Fatture in Cloud, in Applicazioni collegate.'), 'ok');
      riga.append(' ', tasto('link-testo', tt('Apri Applicazioni collegate'), null, { 'data-link': SITO + '/settings-apps' }));
    } else {
      esitoIn(riga, frase(tt('Non riuscito: riprova.'), nativo(testo(r.dettaglio) || testo(r.messaggio))), 'errore');
    }
  }

  window.CASA055 = A.cartaServizio(F, 'casa-fatture', { leggi, disegna, prima: () => { forzato = null; } });
})();
