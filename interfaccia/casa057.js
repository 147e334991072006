// The home cards "Higgsfield" (images and short videos from the customer's photos, within a
// monthly cap of credits that the customer types, never published by itself) and "Contenuti
// social" (the week's plan and the posts folder). The link, the cap and the unlinking are
// confirmed natively; the steps' texts come from the Higgsfield module in the app's language.
(function () {
  'use strict';

  const VRK = window.VRK;
  const P = window.PANNELLO;
  const A = window.CASA050;
  const { $, el, stato, testo } = VRK;
  const { oggetto, riempi, lista, record, numero, su, nativo, etichetta, tasto, esitoIn, rigaEsito, occupa, chiama, strumentiDopo, invioPreme, prendi, cifra } = A;

  const H = {
    // The last answers of `higgsfield_stato`, `higgsfield_passi` (with its language) and
    // `social_stato`.
    stato: null,
    passi: null,
    social: null,
  };
  let linguaPassi = null;
  let lettoTutto = false;
  // True while the customer changes a cap that is already set.
  let cambiaTetto = false;
  let attesaLogin = null;
  let controlliLogin = 0;
  let controlloInVolo = false;

  const ETICHETTE = {
    'da-installare': ['Da installare', 'arancio'],
    'servono-freni': ['Servono i freni', 'giallo'],
    account: ['Da collegare', 'arancio'],
    login: ['Da fare il login', 'giallo'],
    'login-in-corso': ['Login in corso', 'giallo'],
    errore: ['Errore', 'giallo'],
    tetto: ['Manca il tetto', 'giallo'],
    collegato: ['Collegato', 'verde'],
  };
  // The steps' titles when the module gives none.
  const TITOLI = {
    account: 'Il tuo account Higgsfield',
    collega: 'Collega Higgsfield al tuo Claude',
    login: 'Entra con il tuo account',
    tetto: 'Il tetto dei crediti',
    prova: 'La prova',
  };
  const TETTO = /^\d[\d.\s]*$/;

  function parola() {
    const s = oggetto(H.stato).stato;
    return typeof s === 'string' && s ? s : 'errore';
  }

  function configurato() {
    return H.stato !== null && parola() !== 'account';
  }

  function dentro() {
    return ['tetto', 'collegato'].includes(parola());
  }

  function conTetto() {
    return parola() === 'collegato';
  }

  function collegato() {
    return conTetto();
  }

  async function leggiHiggsfield(veloce) {
    if (!stato.cartella) return H.stato;
    const r = await A.leggiRecord('higgsfield_stato', { cartella: stato.cartella, veloce });
    if (r) H.stato = r;
    return H.stato;
  }

  async function leggiPassi() {
    if (H.passi && linguaPassi === LINGUA.attiva) return H.passi;
    try {
      const r = await VRK.invoke('higgsfield_passi', { cartella: stato.cartella });
      if (r && typeof r === 'object' && !Array.isArray(r)) {
        H.passi = r;
        linguaPassi = LINGUA.attiva;
      }
    } catch (_) {
      // The page's own titles stand in.
    }
    return H.passi;
  }

  async function leggiSocial() {
    if (!stato.cartella) return H.social;
    const r = await A.leggiRecord('social_stato', { cartella: stato.cartella });
    if (r) H.social = r;
    return H.social;
  }

  async function leggi(veloce) {
    await Promise.all([leggiHiggsfield(veloce !== false), leggiPassi(), leggiSocial()]);
    return H.stato;
  }

  function passoDelModulo(id) {
    return record(oggetto(H.passi).passi).find((p) => p.id === id) || {};
  }

  function testoModulo(v) {
    return typeof v === 'string' ? v : '';
  }

  const { spin } = A;

  // ---- Higgsfield --------------------------------------------------------------------------------

  function fermi() {
    const s = oggetto(H.stato);
    return { tutto: s.fermo === true || s.fermo === 'tutto', pausa: s.pausa === true };
  }

  function controlliPasso(id, modulo, p) {
    const { tutto, pausa } = fermi();
    const pulsante = testoModulo(modulo.pulsante);
    if (id === 'account' && p === 'account') {
      const link = record(modulo.link).filter((l) => typeof l.url === 'string' && l.url !== '');
      return link.length ? el('div', { class: 'azioni stretti' }, link.map((l, i) =>
        tasto(i === 0 ? 'secondario piccolo' : 'link-testo', testoModulo(l.etichetta) || l.url, null, { 'data-link': l.url }))) : null;
    }
    if (id === 'collega' && p === 'account') {
      return el('div', { class: 'azioni stretti' }, tasto('primario piccolo', pulsante || tt('Collega'), (e) => collega(e.currentTarget), { id: 'btn-hf-collega' }));
    }
    if (id === 'login' && p === 'login-in-corso') {
      return [
        spin(tt('Aspetto il login nel browser...')),
        el('div', { class: 'azioni stretti' }, tasto('link-testo', tt('Riapri la pagina del login'), (e) => riapri(e.currentTarget), { id: 'btn-hf-riapri' })),
      ];
    }
    if (id === 'login' && (p === 'login' || p === 'errore')) {
      const motivo = testoModulo(oggetto(oggetto(H.passi).errori)[testo(oggetto(H.stato).motivo)]);
      return [
        motivo ? el('p', { class: 'nota', id: 'hf-motivo' }, motivo) : null,
        el('div', { class: 'azioni stretti' },
          tasto('primario piccolo', pulsante || tt('Apri il login'), (e) => login(e.currentTarget), { id: 'btn-hf-login' }),
          tastoVerifica()),
      ];
    }
    if (id === 'tetto' && (p === 'tetto' || cambiaTetto)) {
      const s = oggetto(H.stato);
      const etichettaCampo = testoModulo(oggetto(modulo.campo).etichetta) || tt('Crediti al mese per il Velandrino');
      const campo = el('input', { type: 'text', id: 'hf-tetto', inputmode: 'numeric', autocomplete: 'off', placeholder: tt('Scrivi un numero') });
      const salva = tasto('primario piccolo', pulsante || tt('Salva il tetto'), (e) => salvaTetto(e.currentTarget), { id: 'btn-hf-tetto' });
      invioPreme(campo, salva);
      const rotto = s.motivo === 'tetto-rotto' ? testoModulo(oggetto(oggetto(H.passi).errori)['tetto-rotto']) : '';
      return [
        rotto ? el('p', { class: 'nota' }, rotto) : null,
        el('div', { class: 'campo' },
          el('label', { for: 'hf-tetto' }, etichettaCampo),
          el('div', { class: 'campo-riga' }, campo, salva,
            cambiaTetto ? tasto('link', tt('Annulla'), () => {
              cambiaTetto = false;
              disegna();
            }, { id: 'btn-hf-annulla-tetto' }) : null)),
      ];
    }
    if (id === 'tetto' && conTetto()) {
      return [
        el('p', null, tt('Il tuo tetto: {n} crediti al mese.', { n: cifra(numero(oggetto(H.stato).tetto_mese) || 0) })),
        el('div', { class: 'azioni stretti' }, tasto('link-testo', tt('Cambia il tetto'), () => {
          cambiaTetto = true;
          disegna();
          const c = $('hf-tetto');
          if (c) c.focus();
        }, { id: 'btn-hf-cambia' })),
      ];
    }
    if (id === 'prova' && conTetto()) {
      return el('div', { class: 'azioni stretti' }, tasto('primario piccolo', pulsante || tt('Fai la prova'), () => A.chiediAClaude('/prova-higgsfield'), {
        id: 'btn-hf-prova',
        disabled: tutto || pausa,
      }));
    }
    return null;
  }

  function passoVisto(id, p) {
    const fatto = { account: configurato(), collega: configurato(), login: dentro(), tetto: conTetto(), prova: false }[id];
    const attivo = {
      account: p === 'account',
      collega: p === 'account',
      login: ['login', 'login-in-corso', 'errore'].includes(p),
      tetto: p === 'tetto' || cambiaTetto,
      prova: conTetto(),
    }[id];
    const modulo = passoDelModulo(id);
    const paragrafi = lista(modulo.testo).filter((t) => typeof t === 'string');
    return el('li', { id: 'hf-passo-' + id, class: [fatto ? 'fatto' : '', attivo ? 'attivo' : ''].filter(Boolean).join(' ') || null },
      el('div', null,
        el('p', { class: 'titolo-passo' }, el('strong', null, testoModulo(modulo.titolo) || tt(TITOLI[id]))),
        attivo || !fatto ? paragrafi.map((t) => el('p', null, t)) : null,
        controlliPasso(id, modulo, p)));
  }

  function tastoVerifica() {
    return tasto('secondario piccolo', tt('Verifica'), (e) => verifica(e.currentTarget), { id: 'btn-hf-verifica' });
  }

  function crediti() {
    const s = oggetto(H.stato);
    const conto = oggetto(s.conto);
    const voci = [];
    const voce = (nome, valore) => el('p', { class: 'voce' }, el('span', null, nome), ' ', el('strong', null, valore));
    if (numero(conto.crediti) !== null) {
      const piano = testo(conto.piano);
      voci.push(voce(tt('Crediti nel tuo account'), cifra(conto.crediti) + (piano ? ' (' + piano + ')' : '')));
    }
    if (conTetto() && numero(s.tetto_mese) !== null) {
      voci.push(voce(tt('Usati dal Velandrino questo mese'), tt('{a} di {b}', { a: cifra(numero(s.usati_mese) || 0), b: cifra(s.tetto_mese) })));
      if (numero(s.resta) !== null) voci.push(voce(tt('Restano nel tetto'), cifra(s.resta)));
    }
    if (numero(conto.spesi_mese) !== null) {
      const n = cifra(conto.spesi_mese);
      voci.push(voce(tt('Spesi questo mese su tutto l\'account'), conto.completo === false ? tt('almeno {n}', { n }) : n));
    }
    return voci.length ? el('div', { class: 'crediti' }, voci) : el('p', { class: 'nota' }, tt('I crediti dell\'account li leggo con «Verifica».'));
  }

  function corpoHiggsfield(p) {
    const s = oggetto(H.stato);
    if (p === 'da-installare') {
      return A.daInstallare({
        nome: 'Higgsfield', modulo: 'collega-higgsfield', id: 'btn-hf-installa', installa,
        offerta: 'Lo installo io: un pulsante e una conferma del Mac. Poi colleghi il tuo account Higgsfield.',
      });
    }
    if (p === 'servono-freni') {
      return A.servonoFreni({
        nome: 'Higgsfield', id: 'btn-hf-freni', installa,
        spiegazione: 'Prima servono i freni: con la Pausa azioni Claude non crea niente, con Ferma tutto non usa Higgsfield.',
      });
    }
    const { tutto, pausa } = fermi();
    const nota = tutto ? 'È acceso «Ferma tutto»: niente Higgsfield finché non lo spegni.'
      : (pausa ? 'È accesa la Pausa azioni: Claude non crea immagini né video finché non la spegni.' : null);
    const nuovo = s.da_aggiornare === true;
    return [
      nota ? el('p', { class: 'nota' }, tt(nota)) : null,
      el('ol', { class: 'guida passi-higgsfield' }, ['account', 'collega', 'login', 'tetto', 'prova'].map((id) => passoVisto(id, p))),
      dentro() ? crediti() : null,
      nuovo ? el('p', { class: 'nota' }, tt(A.NOTA_AGGIORNA)) : null,
      el('div', { class: 'azioni stretti' },
        nuovo ? tasto('secondario piccolo', tt('Aggiorna il collegamento'), (e) => installa('collega-higgsfield', e.currentTarget), { id: 'btn-hf-aggiorna' }) : null,
        configurato() && p !== 'login-in-corso' && dentro() ? tastoVerifica() : null,
        configurato() && p !== 'login-in-corso' ? tasto('link-testo', tt('Scollega'), (e) => scollega(e.currentTarget), { id: 'btn-hf-scollega' }) : null),
    ];
  }

  function disegnaHiggsfield(daTenere) {
    const scheda = $('casa-higgsfield');
    if (!scheda) return;
    const esito = rigaEsito('hf-esito', daTenere);
    scheda.hidden = false;
    if (!H.stato) {
      riempi(scheda, el('h3', null, 'Higgsfield'), spin(tt('Controllo...')), esito);
      return;
    }
    const p = parola();
    const modulo = oggetto(H.passi);
    const [t, colore] = A.etichettaStato(ETICHETTE, p, 'errore');
    const etichettaModulo = testoModulo(oggetto(modulo.stati)[p]);
    riempi(scheda,
      el('div', { class: 'testa-scheda' }, el('h3', null, 'Higgsfield'), etichetta(etichettaModulo || tt(t), colore, 'hf-etichetta')),
      el('p', null, testoModulo(modulo.una_riga) || tt('Claude crea immagini e brevi video dalle tue foto, con il tuo account Higgsfield. Ogni contenuto con il tuo ok, mai oltre il tuo tetto di crediti, mai pubblicato da solo.')),
      corpoHiggsfield(p),
      esito);
    programmaLogin();
    A.premiAuto('higgsfield', 'hf', 'casa-higgsfield', (parola) => {
      const campo = $('hf-tetto');
      if (parola === 'higgsfield-tetto' && campo) campo.value = '25';
    });
  }

  // While the sign-in runs in the browser: a check 4 seconds after each drawing and when the
  // window gets the focus back, never two at once, at most 150.
  function programmaLogin() {
    if (parola() !== 'login-in-corso') {
      fermaLogin();
      return;
    }
    if (attesaLogin !== null) clearTimeout(attesaLogin);
    attesaLogin = setTimeout(controllaLogin, 4000);
  }

  function fermaLogin() {
    if (attesaLogin !== null) clearTimeout(attesaLogin);
    attesaLogin = null;
    controlliLogin = 0;
  }

  async function controllaLogin() {
    attesaLogin = null;
    if (controlloInVolo || parola() !== 'login-in-corso') return;
    if (!su('casa') || controlliLogin >= 150) return;
    controlloInVolo = true;
    controlliLogin += 1;
    let r = null;
    try {
      r = oggetto(await VRK.invoke('higgsfield_controlla', { cartella: stato.cartella }));
    } catch (_) {
      r = null;
    }
    controlloInVolo = false;
    if (!su('casa')) return;
    const nuovo = r && r.stato && typeof r.stato === 'object' && !Array.isArray(r.stato) ? r.stato : null;
    if (nuovo && nuovo.stato !== parola()) {
      H.stato = nuovo;
      const dentroOra = dentro();
      if (dentroOra) controlliLogin = 0;
      disegnaHiggsfield(true);
      if (dentroOra) esitoIn($('hf-esito'), tt('Fatto: Higgsfield è collegato al tuo Claude.'), 'ok');
      disegnaSocial();
      return;
    }
    if (nuovo) H.stato = nuovo;
    if (controlliLogin < 150 && attesaLogin === null) attesaLogin = setTimeout(controllaLogin, 4000);
  }

  window.addEventListener('focus', () => {
    if (parola() === 'login-in-corso' && su('casa') && !controlloInVolo) {
      if (attesaLogin !== null) clearTimeout(attesaLogin);
      controllaLogin();
    }
  });

  async function installa(modulo, b) {
    await P.installaModulo(modulo, null, b);
    await leggi(true);
    if (su('casa')) disegna(true);
  }

  function statoDa(r) {
    const s = r.stato;
    return s && typeof s === 'object' && !Array.isArray(s) ? s : null;
  }

  const BROWSER = 'Si è aperto il browser: entra con il tuo account Higgsfield e premi «Consenti». Poi torna qui: me ne accorgo da solo.';

  async function collega(b) {
    const libera = occupa(b, tt(A.CHIEDO_CONFERMA));
    const r = await chiama('higgsfield_collega', { cartella: stato.cartella });
    libera();
    if (r.annullato === true) return esitoIn($('hf-esito'), tt('Va bene: quando vuoi.'));
    await dopoAzione(r);
    const riga = $('hf-esito');
    if (r.motivo === 'strumenti-apple') return strumentiDopo(riga, () => collega(null));
    if (r.ok === true) esitoIn(riga, tt(BROWSER), 'attesa');
    else esitoIn(riga, [tt('Non è andata.'), nativo(testo(r.dettaglio) || testo(r.messaggio))].filter(Boolean).join(' '), 'errore');
  }

  async function login(b) {
    const libera = occupa(b, tt('Apro il login...'));
    const r = await chiama('higgsfield_login', { cartella: stato.cartella });
    libera();
    await dopoAzione(r);
    const riga = $('hf-esito');
    if (r.motivo === 'strumenti-apple') return strumentiDopo(riga, () => login(null));
    if (r.ok === true) esitoIn(riga, tt(BROWSER), 'attesa');
    else esitoIn(riga, tt('Non riuscito: riprova.'), 'errore');
  }

  // The answer's state, else a quick read; then both cards.
  async function dopoAzione(r) {
    const s = statoDa(r);
    if (s) H.stato = s;
    else await leggiHiggsfield(true);
    if (!su('casa')) return;
    disegnaHiggsfield();
    disegnaSocial();
  }

  async function riapri(b) {
    const libera = occupa(b, tt('Apro il login...'));
    const r = await chiama('higgsfield_riapri', {});
    libera();
    // A page that cannot be opened again means a new sign-in.
    if (r.ok !== true) await login(null);
  }

  async function verifica(b) {
    const libera = occupa(b, tt('Controllo...'));
    await leggiHiggsfield(false);
    libera();
    if (!su('casa')) return;
    disegnaHiggsfield();
    disegnaSocial();
  }

  async function salvaTetto(b) {
    const campo = $('hf-tetto');
    // The typed value leaves the field at once; the native side checks it again.
    const crediti = prendi(campo);
    if (!TETTO.test(crediti)) {
      esitoIn($('hf-esito'), tt('Scrivi un numero intero di crediti, da 1 a 100000.'), 'errore');
      return;
    }
    const libera = occupa(b, tt(A.CHIEDO_CONFERMA));
    const r = await chiama('higgsfield_tetto', { cartella: stato.cartella, crediti });
    libera();
    if (r.annullato === true) return esitoIn($('hf-esito'), tt('Va bene: resta tutto come prima.'));
    if (r.ok === true) cambiaTetto = false;
    await dopoAzione(r);
    const riga = $('hf-esito');
    if (r.ok === true) {
      const n = numero(r.tetto) !== null ? cifra(r.tetto) : crediti;
      esitoIn(riga, tt('Tetto salvato: al massimo {n} crediti al mese. La regola è anche nella mappa del tuo sistema.', { n }), 'ok');
    } else {
      esitoIn(riga, nativo(r.messaggio) || tt('Non salvato.'), 'errore');
    }
  }

  async function scollega(b) {
    const libera = occupa(b, tt(A.CHIEDO_CONFERMA));
    const r = await chiama('higgsfield_scollega', { cartella: stato.cartella });
    libera();
    if (r.annullato === true) return esitoIn($('hf-esito'), tt('Va bene: resta tutto come prima.'));
    cambiaTetto = false;
    await dopoAzione(r);
    esitoIn($('hf-esito'), r.ok === true ? tt('Higgsfield scollegato. Immagini, video e tetto restano nella tua cartella.') : tt('Non riuscito: riprova.'), r.ok === true ? 'ok' : 'errore');
  }

  // ---- Social content ----------------------------------------------------------------------------

  const STATI_POST = { pronto: 'verde', pubblicato: '', proposto: 'giallo', approvato: 'giallo', scartato: 'giallo' };

  function moduloSocial() {
    const m = oggetto(H.social).modulo;
    return m !== false && m !== 'assente';
  }

  function disegnaSocial(daTenere) {
    const scheda = $('casa-social');
    if (!scheda) return;
    const esito = rigaEsito('social-esito', daTenere);
    scheda.hidden = false;
    let t = 'Controllo...';
    let colore = '';
    if (H.social) {
      if (!moduloSocial()) [t, colore] = A.etichettaStato({ 'da-installare': ['Da installare', 'arancio'] }, 'da-installare');
      else if (conTetto()) [t, colore] = ['Pronto', 'verde'];
      else [t, colore] = ['Serve Higgsfield', 'giallo'];
    }
    const testa = el('div', { class: 'testa-scheda' }, el('h3', null, tt('Contenuti social')), etichetta(tt(t), colore, 'social-etichetta'));
    const riga = el('p', null, tt('Ogni settimana Claude ti propone 4 post dalle tue foto: giorno e ora, immagine o breve video, il testo pronto. Crea solo quelli che approvi e non pubblica niente da solo.'));
    if (!H.social) {
      riempi(scheda, testa, riga, spin(tt('Controllo...')), esito);
      return;
    }
    if (!moduloSocial()) {
      riempi(scheda, testa, A.daInstallare({
        nome: tt('Contenuti social'), prima: [riga], modulo: 'contenuti-social', id: 'btn-social-installa', installa,
        offerta: 'Lo installo io: un pulsante e una conferma del Mac.', pulsante: 'Installa',
      }), esito);
      return;
    }
    const s = oggetto(H.social);
    const piano = oggetto(s.piano);
    const post = record(s.post);
    const quanti = numero(piano.post) !== null ? piano.post : post.length;
    const dal = A.giornoMese(piano.settimana);
    const voce = (nome, valore) => el('p', { class: 'voce' }, el('span', null, nome), ' ', el('strong', null, valore));
    const creditiMese = numero(s.crediti_mese);
    riempi(scheda, testa, riga,
      conTetto() ? null : el('p', { class: 'nota' }, tt('Per creare immagini e video serve Higgsfield collegato, con il tetto (scheda qui sopra). Il piano e i testi li prepara lo stesso.')),
      voce(tt('Piano della settimana'), dal ? tt('dal {d}, {n} post', { d: dal, n: quanti }) : tt('nessuno, per ora')),
      voce(tt('Post pronti da pubblicare'), String(numero(s.pronti) === null ? 0 : s.pronti)),
      voce(tt('Crediti dei post questo mese'), cifra(creditiMese === null ? 0 : creditiMese)),
      post.length ? el('ul', { class: 'punti post-social' }, post.map((x) => {
        const statoPost = Object.prototype.hasOwnProperty.call(STATI_POST, x.stato) ? x.stato : 'proposto';
        return el('li', null,
          el('strong', null, [testo(x.giorno), testo(x.orario)].filter(Boolean).join(' ')), ' ',
          tt('post {n}', { n: testo(x.numero) }), ', ', tt(x.tipo === 'video' ? 'video' : 'immagine'), ': ', testo(x.idea), ' ',
          etichetta(tt(statoPost), STATI_POST[statoPost]));
      })) : null,
      el('div', { class: 'azioni stretti' },
        tasto('primario piccolo', tt('Prepara il piano della settimana'), () => A.chiediAClaude('/social'), { id: 'btn-social-piano', disabled: fermi().tutto }),
        tasto('secondario piccolo', tt('Apri la cartella dei post'), async () => {
          try {
            await VRK.invoke('social_apri', { cartella: stato.cartella });
          } catch (errore) {
            esitoIn($('social-esito'), VRK.testoErrore(errore), 'errore');
          }
        }, { id: 'btn-social-cartella' })),
      el('p', { class: 'nota' }, tt('Pubblichi tu, dall\'app del social; oppure, con i tuoi social collegati, li pubblica Claude: ogni post solo con il tuo ok.')),
      esito);
  }

  function disegna(daTenere) {
    disegnaHiggsfield(daTenere);
    disegnaSocial(daTenere);
  }

  function apri() {
    const hf = $('casa-higgsfield');
    const visibile = hf && !hf.hidden && getComputedStyle(hf).display !== 'none';
    A.apriScheda(visibile ? 'casa-higgsfield' : 'casa-social', 'start');
  }

  async function casa() {
    if (!stato.cartella || (!$('casa-higgsfield') && !$('casa-social'))) return;
    disegna();
    await leggi(true);
    if (!su('casa')) return;
    disegna();
    if (!lettoTutto && configurato()) {
      lettoTutto = true;
      await leggiHiggsfield(false);
      if (su('casa')) disegna(true);
    }
  }

  A.dopoCasa(casa);

  Object.assign(H, { leggi, collegato, disegna, disegnaSocial, apri, casa });
  window.CASA057 = H;
})();
