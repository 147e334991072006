// The home's view of the learning module: the proposed rules with approve and discard, the window
// of the active rules with withdraw, and the evening review and morning brief with their hours.
// Approving, withdrawing, switching on and the review on demand are confirmed natively (with a
// signed consent); reading, discarding, switching off and the Telegram choice ask nothing.
(function () {
  'use strict';

  const VRK = window.VRK;
  const { invoke, $, el, stato, quando, testo, testoErrore } = VRK;
  const { oggetto, su, nativo } = window.PANNELLO.aiuti;

  const I = {
    // The module's state and the pending proposals, as last read.
    stato: null,
    proposte: [],
  };
  let scartaTutte = false;

  // The shared card toolkit, loaded after this script.
  function A() {
    return window.CASA050;
  }

  function esito(t, tipo) {
    VRK.esito('casa-esito', t, tipo);
  }

  function azione(azione, argomenti) {
    return invoke('impara', { cartella: stato.cartella, azione, argomenti: argomenti || [] });
  }

  function conferma(azioneConferma, argomenti, ora) {
    return invoke('impara_conferma', { cartella: stato.cartella, azione: azioneConferma, argomenti: argomenti || [], ora: ora || null });
  }

  // A command's answer as a record; a failed call becomes `ok` false with its text.
  async function risposta(promessa) {
    try {
      return oggetto(await promessa);
    } catch (errore) {
      return { ok: false, messaggio: testoErrore(errore), fallita: true };
    }
  }

  function fermi() {
    const s = oggetto(I.stato);
    return { tutto: s.fermo === 'tutto', stop: s.stop === true || s.fermo === 'tutto' };
  }

  // ---- Reading and drawing ------------------------------------------------------------------------

  async function leggi() {
    let s;
    try {
      s = oggetto(await azione('stato'));
    } catch (_) {
      s = null;
    }
    if (!s || s.modulo === 'assente') {
      I.stato = null;
      return null;
    }
    I.stato = s;
    try {
      const r = oggetto(await azione('proposte'));
      I.proposte = A().record(r.proposte).filter((p) => typeof p.id === 'string' && p.id !== '');
    } catch (_) {
      I.proposte = [];
    }
    return I.stato;
  }

  // The home's "Dopo, quando vuoi" offers the evening and morning only where their card shows.
  function seraNelDopo() {
    const si = !$('casa-impara').hidden;
    for (const id of ['dopo-sera-voce', 'btn-dopo-sera']) {
      const e = $(id);
      if (e) e.hidden = !si;
    }
  }

  function disegna() {
    if (!$('casa-regole') || !$('casa-impara')) return;
    if (!I.stato) {
      const regole = $('casa-regole');
      A().riempi(regole, el('h3', null, tt('Regole proposte')),
        el('p', null, tt('Arriva con un aggiornamento del Kit: il resto del sistema funziona lo stesso.')));
      regole.hidden = false;
      $('casa-impara').hidden = true;
      seraNelDopo();
      return;
    }
    disegnaRegole();
    disegnaSera();
    seraNelDopo();
  }

  async function ridisegna() {
    await leggi();
    if (su('casa')) disegna();
  }

  function disegnaRegole() {
    const { etichetta, tasto } = A();
    const s = oggetto(I.stato);
    const proposte = I.proposte;
    const n = proposte.length;
    const attive = typeof s.regole_attive === 'number' ? s.regole_attive : 0;
    const ultima = oggetto(oggetto(s.sera).ultima);
    const scarta = n >= 2 ? tasto('link-testo', scartaTutte ? tt('Sicuro? Premi di nuovo per scartarle tutte') : tt('Scarta tutte ({n})', { n }),
      (e) => scartaLeTutte(e.currentTarget), { id: 'btn-scarta-tutte' }) : null;
    const scheda = $('casa-regole');
    A().riempi(scheda,
      el('div', { class: 'testa-scheda' }, el('h3', null, tt('Regole proposte')),
        n ? etichetta(n === 1 ? tt('1 da guardare') : tt('{n} da guardare', { n }), 'arancio') : null),
      el('p', null, tt(n ? 'Nate dalle tue correzioni. Diventano attive solo se le approvi tu.' : 'Nessuna regola da guardare. Quando correggi Claude, la sera te ne propongo al massimo 5.')),
      s.mappa_collegata === false ? el('div', { class: 'riquadro' },
        el('p', null, tt('Collega le regole alla tua mappa: così Claude le rilegge prima dei lavori che fai spesso.')),
        el('div', { class: 'azioni stretti' }, tasto('secondario piccolo', tt('Collega'), (e) => collegaMappa(e.currentTarget), { id: 'btn-impara-collega' }))) : null,
      proposte.map(schedaProposta),
      el('p', { class: 'azioni stretti piede-regole' },
        tasto('link-testo', attive ? tt('Le tue regole ({n} attive)', { n: attive }) : tt('Le tue regole'), apriRegole, { id: 'btn-tue-regole' }),
        scarta),
      ultima.data ? el('p', { class: 'nota-piccola' }, tt('Ultima sera: {g}.', { g: A().giornoMese(ultima.data) }), ' ', nativo(testo(ultima.messaggio))) : null);
    scheda.hidden = false;
    if (A().auto('vedi-regole')) setTimeout(() => su('casa') && A().scorri('casa-regole', 'center'), 900);
  }

  function schedaProposta(p) {
    const { tasto } = A();
    const nota = testo(p.nota) || (oggetto(p.telegram).mandata === true ? tt('Ti è arrivata anche su Telegram: puoi rispondere da lì.') : '');
    return el('div', { class: 'proposta-regola' },
      el('p', { class: 'regola' }, el('strong', null, testo(p.regola))),
      el('p', null, el('span', { class: 'nome' }, tt('Cosa è successo:')), ' ', testo(p.cosa_e_successo)),
      el('p', null, el('span', { class: 'nome' }, tt('Come la verifichiamo:')), ' ', testo(p.verifica)),
      nota ? el('p', { class: 'nota' }, nota) : null,
      el('div', { class: 'azioni stretti' },
        tasto('primario piccolo', tt('Approva'), (e) => approva(p, e.currentTarget)),
        tasto('secondario piccolo', tt('Scarta'), (e) => scartaUna(p, e.currentTarget))));
  }

  async function approva(p, b) {
    A().occupa(b, tt('Conferma nella finestra del Mac...'));
    const r = await risposta(conferma('approva', [p.id]));
    if (r.annullato === true) esito(tt('Va bene: la regola resta in attesa.'));
    else if (r.ok === true) esito(nativo(r.messaggio) || tt('Regola attiva.'), 'ok');
    else esito(nativo(r.messaggio) || tt('Non attivata: riprova.'), 'errore');
    await ridisegna();
  }

  async function scartaUna(p, b) {
    A().occupa(b, tt('Scarto...'));
    const r = await risposta(azione('scarta', [p.id]));
    if (r.ok === true) esito(tt('Scartata: non te la ripropongo.'), 'ok');
    else esito(nativo(r.messaggio) || tt('Non scartata: riprova.'), 'errore');
    await ridisegna();
  }

  // Two presses: the first only asks again, the second discards the first ten proposals.
  async function scartaLeTutte(b) {
    if (!scartaTutte) {
      scartaTutte = true;
      b.textContent = tt('Sicuro? Premi di nuovo per scartarle tutte');
      return;
    }
    scartaTutte = false;
    A().occupa(b, tt('Scarto...'));
    const r = await risposta(azione('scarta', I.proposte.slice(0, 10).map((p) => p.id)));
    if (r.ok === true) esito(tt('Scartate: non te le ripropongo.'), 'ok');
    else esito(nativo(r.messaggio) || tt('Non scartate: riprova.'), 'errore');
    await ridisegna();
  }

  async function collegaMappa(b) {
    A().occupa(b, tt('Conferma nella finestra del Mac...'));
    const r = await risposta(invoke('installa_modulo', { cartella: stato.cartella, modulo: 'impara' }));
    if (r.annullato === true) esito(tt('Va bene: lo fai quando vuoi.'));
    else if (r.ok === true) esito(tt('Fatto: Claude rilegge le tue regole prima dei lavori che fai spesso.'), 'ok');
    else esito(nativo(r.messaggio) || tt('Non fatto: riprova.'), 'errore');
    await ridisegna();
  }

  // ---- Windows over the page ----------------------------------------------------------------------

  function finestra(id, titolo, ...contenuto) {
    const vecchia = $(id);
    if (vecchia) vecchia.remove();
    let velo = null;
    const chiudi = () => velo.remove();
    const dialogo = el('div', { class: 'finestra-rapporto finestra-impara', role: 'dialog', 'aria-modal': 'true', 'aria-label': titolo },
      el('div', { class: 'finestra-video-testa' }, el('h2', null, titolo), A().tasto('link', tt('Chiudi'), chiudi)),
      ...contenuto);
    velo = el('div', {
      class: 'velo',
      id,
      onclick: (e) => {
        if (e.target === velo) chiudi();
      },
      onkeydown: (e) => {
        if (e.key === 'Escape') chiudi();
      },
    }, dialogo);
    document.body.appendChild(velo);
    dialogo.querySelector('button').focus();
    return { velo, chiudi };
  }

  const ORIGINI = {
    app: ['approvata nell\'app', 'verde'],
    telegram: ['approvata su Telegram', 'verde'],
    terminale: ['approvata da te', 'verde'],
    chat: ['attivata in chat', ''],
    'cambiata-a-mano': ['cambiata a mano', 'giallo'],
  };

  async function apriRegole() {
    const { etichetta, tasto, record } = A();
    let r;
    try {
      r = oggetto(await azione('regole'));
    } catch (_) {
      r = {};
    }
    const attive = record(r.attive);
    const base = record(r.base);
    let f = null;
    const ritira = async (regola, b) => {
      A().occupa(b, tt('Conferma...'));
      const x = await risposta(conferma('ritira', [testo(regola.id)]));
      f.chiudi();
      if (x.annullato === true) esito(tt('Va bene: la regola resta attiva.'));
      else if (x.ok === true) esito(nativo(x.messaggio) || tt('Ritirata.'), 'ok');
      else esito(nativo(x.messaggio) || tt('Non ritirata.'), 'errore');
      await ridisegna();
    };
    f = finestra('impara-regole', tt('Le tue regole'),
      el('p', { class: 'nota' }, tt('Claude le rilegge prima dei lavori che fai spesso. Una regola che non ti serve più la ritiri: resta nella storia, ma non vale più.')),
      attive.length ? el('ul', { class: 'regole-attive' }, attive.map((regola) => {
        const [t, colore] = ORIGINI[regola.origine] || ['attiva', ''];
        const data = A().giornoMese(regola.data);
        return el('li', { class: 'regola-attiva' },
          el('div', null, el('p', null, testo(regola.regola)),
            el('p', { class: 'nota-piccola' }, etichetta(tt(t), colore), data ? ' ' + tt('dal {g}', { g: data }) : '')),
          tasto('secondario piccolo', tt('Ritira'), (e) => ritira(regola, e.currentTarget)));
      })) : el('p', null, tt('Ancora nessuna regola tua: arrivano dalle tue correzioni.')),
      el('details', null, el('summary', null, tt('Le 6 regole di base, che valgono sempre')),
        el('ul', { class: 'punti' }, base.map((b) => el('li', null, testo(b.regola))))));
  }

  function apriBrief(brief) {
    const b = oggetto(brief);
    const sezioni = A().record(b.sezioni);
    finestra('impara-brief', testo(b.titolo) || tt('Il brief di oggi'),
      sezioni.length ? sezioni.map((s) => el('div', { class: 'sezione-brief' },
        el('h3', null, testo(s.titolo), s.rosso === true ? [' ', A().etichetta(tt('oggi'), 'rosso')] : null),
        el('ul', { class: 'punti' }, A().lista(s.righe).map((r) => el('li', null, testo(r))))))
        : el('p', null, tt('Niente di urgente: nessuna scadenza vicina e niente che aspetta te.')));
  }

  // ---- The evening and the morning ----------------------------------------------------------------

  function ore(da, a) {
    const elenco = [];
    for (let m = da; m <= a; m += 30) elenco.push(A().due(Math.floor(m / 60)) + ':' + A().due(m % 60));
    return elenco;
  }

  const RIGHE = {
    sera: { titolo: 'Regole dalla sera', riga: 'Claude legge le correzioni del giorno e ti propone le regole.', ore: () => ore(19 * 60, 23 * 60 + 30), base: '22:30' },
    mattino: { titolo: 'Brief del mattino', riga: 'Scadenze e cose da fare, pronte quando ti svegli. Senza usare Claude.', ore: () => ore(5 * 60 + 30, 10 * 60), base: '07:30' },
  };
  const ORA = /^([01]\d|2[0-3]):[0-5]\d$/;

  function rigaSera(quale) {
    const { etichetta, tasto } = A();
    const d = RIGHE[quale];
    const r = oggetto(oggetto(I.stato)[quale]);
    const accesa = r.accesa === true;
    const salvata = typeof r.ora === 'string' ? r.ora : '';
    const { stop } = fermi();
    let controlli;
    if (accesa) {
      controlli = [tasto('secondario piccolo', tt('Spegni'), (e) => spegni(quale, e.currentTarget), { id: 'btn-spegni-' + quale })];
    } else {
      const elenco = d.ore();
      if (salvata && !elenco.includes(salvata)) elenco.push(salvata);
      const scelta = salvata || d.base;
      const lista = el('select', { id: 'ora-' + quale, 'aria-label': tt(d.titolo), disabled: stop },
        elenco.map((o) => el('option', { value: o, selected: o === scelta }, tt('alle {o}', { o }))));
      controlli = [lista, tasto('primario piccolo', tt('Accendi'), (e) => accendi(quale, lista.value, e.currentTarget), { id: 'btn-accendi-' + quale, disabled: stop })];
    }
    return el('div', { class: 'riga riga-sera', id: 'riga-' + quale },
      el('span', { class: 'spia ' + (accesa ? 'ok' : 'no'), 'aria-hidden': 'true' }),
      el('div', null,
        el('p', { class: 'nome' }, tt(d.titolo), ' ', accesa ? etichetta(tt('Acceso alle {o}', { o: salvata }), 'verde') : etichetta(tt('Spento'))),
        el('p', { class: 'dettaglio' }, tt(d.riga))),
      el('div', { class: 'riga-azioni' }, controlli));
  }

  function disegnaSera() {
    const { etichetta, tasto } = A();
    const s = oggetto(I.stato);
    const { tutto, stop } = fermi();
    const accesa = oggetto(s.sera).accesa === true || oggetto(s.mattino).accesa === true;
    let linea;
    if (tutto) linea = el('p', null, etichetta(tt('Tutto fermo'), 'rosso'), ' ', tt('La sera e il mattino sono fermi finché non lo spegni.'));
    else if (stop) linea = el('p', null, etichetta(tt('Azioni in pausa'), 'arancio'), ' ', tt('La sera e il mattino continuano. Per accenderli aspetta che riprendano le azioni.'));
    else linea = el('p', null, tt(accesa ? 'Lavorano da soli all\'ora che hai scelto. Li spegni quando vuoi.' : 'Tutti e due spenti finché non li accendi tu. Li spegni quando vuoi.'));
    const tg = oggetto(s.telegram);
    let telegram = null;
    if (tg.collegato === true) {
      const spunta = el('input', { type: 'checkbox', id: 'impara-telegram', checked: tg.modo !== 'no' });
      spunta.addEventListener('change', () => impostaTelegram(spunta));
      telegram = el('label', { class: 'spunta' }, spunta, ' ',
        el('span', null, tt(tg.pulsanti === true ? 'Anche su Telegram, con i pulsanti OK e NO' : 'Anche su Telegram')));
    }
    const briefOggi = oggetto(s.mattino).brief_oggi;
    const bottoni = [];
    if (briefOggi) bottoni.push(tasto('secondario piccolo', tt('Leggi il brief di oggi'), (e) => leggiBrief(e.currentTarget), { id: 'btn-brief-leggi' }));
    else if (!tutto) bottoni.push(tasto('secondario piccolo', tt('Prepara il brief adesso'), (e) => preparaBrief(e.currentTarget), { id: 'btn-brief-prepara' }));
    if (!tutto) bottoni.push(tasto('link-testo', tt('Guarda adesso le correzioni di oggi'), (e) => seraAdesso(e.currentTarget), { id: 'btn-sera-adesso' }));
    const scheda = $('casa-impara');
    A().riempi(scheda,
      el('h3', null, tt('La sera e il mattino')),
      linea,
      el('div', { class: 'righe' }, rigaSera('sera'), rigaSera('mattino')),
      telegram,
      el('p', { class: 'nota' }, tt('La sera usa un po\' del tuo abbonamento Claude, circa come un messaggio lungo, e solo se quel giorno gli hai scritto. Il brief del mattino non lo usa.')),
      bottoni.length ? el('div', { class: 'azioni stretti' }, bottoni) : null);
    scheda.hidden = false;
  }

  async function accendi(quale, ora, b) {
    if (!ORA.test(testo(ora))) {
      esito(tt('Scegli un\'ora valida.'), 'errore');
      return;
    }
    A().occupa(b, tt('Conferma...'));
    const r = await risposta(conferma('accendi', [quale], ora));
    if (r.annullato === true) esito(tt('Va bene: resta spento.'));
    else if (r.ok === true) esito(nativo(r.messaggio) || tt('Fatto.'), 'ok');
    else esito(nativo(r.messaggio) || tt('Non acceso: riprova.'), 'errore');
    await ridisegna();
  }

  async function spegni(quale, b) {
    A().occupa(b, tt('Spengo...'));
    const r = await risposta(azione('spegni', [quale]));
    if (r.ok === true) esito(nativo(r.messaggio) || tt('Fatto.'), 'ok');
    else esito(nativo(r.messaggio) || tt('Non spento: riprova.'), 'errore');
    await ridisegna();
  }

  async function impostaTelegram(spunta) {
    const si = spunta.checked;
    spunta.disabled = true;
    const r = await risposta(azione('imposta', ['--telegram', si ? 'auto' : 'no']));
    if (r.fallita) esito(r.messaggio, 'errore');
    else esito(tt(si ? 'Le proposte ti arrivano anche su Telegram.' : 'Niente più Telegram per le regole e il brief: li trovi qui.'), 'ok');
    await ridisegna();
  }

  async function leggiBrief(b) {
    const libera = A().occupa(b, tt('Apro il brief...'));
    const r = await risposta(azione('brief'));
    libera();
    if (r.fallita) return esito(r.messaggio, 'errore');
    apriBrief(r.brief);
  }

  async function preparaBrief(b) {
    A().occupa(b, tt('Preparo...'));
    const r = await risposta(azione('mattino'));
    if (r.brief && typeof r.brief === 'object') apriBrief(r.brief);
    else esito(nativo(r.messaggio) || tt('Brief non pronto.'), 'errore');
    await ridisegna();
  }

  async function seraAdesso(b) {
    A().occupa(b, tt('Claude legge le correzioni...'));
    const r = await risposta(conferma('sera-adesso', []));
    if (r.annullato === true) esito(tt('Va bene: aspetto la sera.'));
    else esito(nativo(r.messaggio) || tt('Fatto.'), r.ok === true ? 'ok' : 'attesa');
    await ridisegna();
  }

  // ---- The home step ------------------------------------------------------------------------------

  async function casa() {
    if (!$('casa-regole') || !$('casa-impara') || !stato.cartella) return;
    try {
      // The answers given from Telegram's buttons are applied first.
      await azione('applica');
    } catch (_) {
      // Nothing to apply, or the module is missing: the state says which.
    }
    scartaTutte = false;
    await leggi();
    if (su('casa')) disegna();
  }

  const prima = quando.casa;
  quando.casa = async function () {
    try {
      await prima();
    } catch (_) {
      // The earlier steps' trouble does not stop these cards.
    }
    if (su('casa')) await casa();
  };

  Object.assign(I, { casa, leggi, disegna, apriRegole });
  window.IMPARA = I;
})();
