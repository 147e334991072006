// The home cards "Vercel" and "Supabase": the customer's sites and databases, read only, with
// optional actions that Claude proposes and the customer approves one by one. Tokens and keys are
// taken out of their fields before anything is sent; every change is confirmed natively.
(function () {
  'use strict';

  const VRK = window.VRK;
  const P = window.PANNELLO;
  const A = window.CASA050;
  const { $, el, stato, testo } = VRK;
  const { oggetto, riempi, record, numero, su, nativo, etichetta, tasto, esitoIn, rigaEsito, occupa, chiama, campoSegreto, invioPreme, prendi, frase } = A;

  const ETICHETTE = {
    ...A.ETICHETTE_COLLEGAMENTO,
    'scegli-team': ['Scegli il team', 'giallo'],
  };

  // Reasons: whether the link refused the data before saving, and whether the steps show again.
  const MOTIVI = {
    vuoto: [true, true],
    stripe: [true, true],
    'altro-servizio': [true, true],
    gestione: [true, true],
    formato: [true, true],
    url: [true, true],
    rifiutata: [true, true],
    token: [false, true],
    rete: [false, false],
    fermo: [false, false],
    salvataggio: [false, true],
    verifica: [false, false],
  };

  const F = {
    vercel: {
      nome: 'Vercel',
      riga: 'Chiedi a Claude, con parole tue: come stanno i miei siti, è andato giù qualcosa, che dominio ha il sito. Claude legge soltanto; un\'azione parte solo con il tuo ok, ogni volta.',
      vuoto: 'Incolla il token: il campo è vuoto.',
      formato: 'Non sembra un token di Vercel: copialo di nuovo per intero, senza spazi. Niente è stato salvato.',
      token: 'Vercel non accetta il token: è scaduto, è stato tolto o lo scope non va. Creane uno nuovo e incollalo qui.',
      rifai: 'Rifai il token',
      fatto: 'Fatto: Vercel è collegato ({n} progetti). Chiedi a Claude «come stanno i miei siti?».',
      scollegato: 'Scollegato: il token non è più sul Mac. Eliminalo anche su Vercel, in Account Settings, Tokens.',
      azioni: {
        acceso: 'Azioni accese: al massimo {n} al giorno (produzione, tornare indietro, ridistribuire), ognuna solo con il tuo ok qui sotto.',
        spento: 'Azioni spente: Claude guarda i siti e basta. Se le accendi, può proporti di portare in produzione un\'anteprima, tornare al deploy di prima o ridistribuire, sempre con il tuo ok.',
        accendi: 'Accendi le azioni',
        spegni: 'Spegni le azioni',
        spente: 'Fatto: spente. Claude legge soltanto.',
      },
    },
    supabase: {
      nome: 'Supabase',
      riga: 'Chiedi a Claude, con parole tue: quante prenotazioni ho oggi, fammi vedere le ultime 10 richieste. Claude legge soltanto, con email e telefoni mascherati; una scrittura parte solo con il tuo ok, ogni volta.',
      vuoto: 'Incolla la chiave: il campo è vuoto.',
      formato: 'Non sembra una chiave di Supabase: copiala di nuovo per intero, senza spazi. Niente è stato salvato.',
      token: 'Supabase non accetta la chiave: forse è stata rigenerata. Copiala di nuovo e incollala qui.',
      rifai: 'Rifai il collegamento',
      fatto: 'Fatto: Supabase è collegato ({n} tabelle). Chiedi a Claude «quante righe ha ogni tabella?».',
      scollegato: 'Scollegato: chiavi e progetto non sono più sul Mac. Se era la chiave di servizio, rigenerala su Supabase.',
      azioni: {
        acceso: 'Scritture accese: al massimo {n} al giorno (righe e file SQL), ognuna solo con il tuo ok qui sotto.',
        spento: 'Scritture spente: Claude legge e basta. Se le accendi, può proporti di aggiungere o aggiornare righe o eseguire un file SQL, sempre con il tuo ok.',
        accendi: 'Accendi le scritture',
        spegni: 'Spegni le scritture',
        spente: 'Fatto: spente. Claude legge soltanto.',
      },
    },
  };
  for (const [id, f] of Object.entries(F)) Object.assign(f, { id, stato: null, esito: null, forzato: null });

  const PAUSA = 'È accesa la Pausa azioni: le letture funzionano, le azioni no.';
  const URL_SUPABASE = 'https://abcdefghijklmnopqrst.supabase.co';

  async function leggiUno(f) {
    if (!stato.cartella) return f.stato;
    const r = await A.leggiRecord(f.id + '_stato', { cartella: stato.cartella });
    if (r) f.stato = r;
    return f.stato;
  }

  async function leggi(quale) {
    if (quale && F[quale]) return leggiUno(F[quale]);
    await Promise.all(Object.values(F).map(leggiUno));
    return null;
  }

  function vista(f) {
    const s = oggetto(f.stato);
    const parola = f.forzato || (typeof s.stato === 'string' && s.stato ? s.stato : 'da-collegare');
    const e = f.esito && f.esito.stato === parola ? f.esito : {};
    return {
      s,
      parola,
      motivo: testo(e.motivo) || testo(s.motivo),
      dettaglio: nativo(testo(e.dettaglio)),
      squadre: record(Array.isArray(e.squadre) ? e.squadre : s.squadre),
    };
  }

  function rigaMotivo(f, motivo, dettaglio) {
    const n = f.nome;
    switch (motivo) {
      case 'vuoto': return tt(f.vuoto);
      case 'stripe': return tt('Questa è una chiave di Stripe. Niente è stato salvato.');
      case 'altro-servizio': return tt('Sembra una chiave di Supabase, non un token di Vercel. Niente è stato salvato.');
      case 'gestione': return tt('Questo è il token di gestione (sbp_): va nel campo «Token di gestione», più sotto, dopo il collegamento. Niente è stato salvato.');
      case 'formato': return tt(f.formato);
      case 'url': return tt('L\'indirizzo del progetto è fatto così: https://, un codice di 20 lettere e .supabase.co. Lo trovi in Project Settings, Data API. Niente è stato salvato.');
      case 'rifiutata': return (dettaglio || tt('Il collegamento non ha accettato la chiave.')) + tt(' Niente è stato salvato.');
      case 'token': return tt(f.token);
      case 'rete': return tt('{n} non risponde adesso. La chiave è salvata: premi «Verifica» tra poco.', { n });
      case 'fermo': return tt('È acceso «Ferma tutto»: niente letture finché non lo spegni dalla casa.');
      case 'salvataggio': return frase(tt('Non si è salvato.'), dettaglio);
      case 'verifica': return tt('La chiave c\'è, ma non l\'ho ancora controllata: premi «Verifica».');
      default: return frase(tt('Non è andata.'), dettaglio, tt('Premi «Verifica» tra poco.'));
    }
  }

  function rifiutoPrima(motivo) {
    return Object.prototype.hasOwnProperty.call(MOTIVI, motivo) && MOTIVI[motivo][0];
  }

  function passiDiNuovo(motivo) {
    return Object.prototype.hasOwnProperty.call(MOTIVI, motivo) && MOTIVI[motivo][1];
  }

  function idRiga(f) {
    return f.id + '-esito';
  }

  function passiVercel(f) {
    const campo = campoSegreto('vercel-token', 'Incolla qui il token');
    const collega = tasto('primario piccolo', tt('Collega'), (e) => collegaVercel(f, e.currentTarget), { id: 'btn-vercel-collega' });
    invioPreme(campo, collega);
    return el('ol', { class: 'guida' },
      el('li', null, el('div', null,
        el('p', null, tt('Su Vercel apri Account Settings, Tokens e premi «Create Token». Nome: dorvanta. Scope: il tuo account oppure il team dove stanno i tuoi siti. Scadenza: quella che preferisci.')),
        tasto('secondario piccolo', tt('Apri Vercel: Tokens'), null, { 'data-link': 'https://vercel.com/account/settings/tokens' }))),
      el('li', null, el('div', null,
        el('p', null, tt('Copia il token (compare una volta sola) e incollalo qui.')),
        el('div', { class: 'campo campo-segreto' }, el('div', { class: 'campo-riga' }, campo, collega)),
        el('p', { class: 'nota' }, tt('Il token resta in un file solo tuo sul Mac. Non lo vediamo noi e non lo mostra più nessuno, nemmeno qui.')))));
  }

  function passiSupabase(f) {
    const indirizzo = el('input', { type: 'text', id: 'supabase-url', autocomplete: 'off', spellcheck: 'false', autocapitalize: 'off', placeholder: URL_SUPABASE, 'aria-label': tt('L\'indirizzo del progetto') });
    const chiave = campoSegreto('supabase-chiave', 'Incolla qui la chiave');
    const servizio = el('input', { type: 'checkbox', id: 'supabase-servizio' });
    const avviso = el('p', { class: 'riquadro rosso avviso-servizio', hidden: true },
      tt('Attenzione: la chiave di servizio salta le regole di sicurezza (RLS) del database. Chi la ha legge e cambia tutto. Resta solo su questo Mac e Claude scrive comunque solo con il tuo ok, ogni volta. Se ti basta leggere, usa la chiave pubblica.'));
    servizio.addEventListener('change', () => {
      avviso.hidden = !servizio.checked;
    });
    const collega = tasto('primario piccolo', tt('Collega'), (e) => collegaSupabase(f, e.currentTarget), { id: 'btn-supabase-collega' });
    invioPreme(chiave, collega);
    return el('ol', { class: 'guida' },
      el('li', null, el('div', null,
        el('p', null, tt('Su Supabase apri il tuo progetto, poi Project Settings: in Data API c\'è l\'indirizzo del progetto, in API Keys la chiave pubblica (anon oppure sb_publishable). Per leggere basta quella.')),
        tasto('secondario piccolo', tt('Apri Supabase'), null, { 'data-link': 'https://supabase.com/dashboard/projects' }))),
      el('li', null, el('div', null,
        el('p', null, tt('Incolla qui l\'indirizzo del progetto e la chiave.')),
        el('div', { class: 'campo' }, indirizzo),
        el('div', { class: 'campo campo-segreto' }, chiave),
        el('label', { class: 'spunta' }, servizio, ' ', el('span', null, tt('È la chiave di servizio (service role o sb_secret): la voglio usare lo stesso'))),
        avviso,
        el('div', { class: 'azioni stretti' }, collega),
        el('p', { class: 'nota' }, tt('La chiave resta in un file solo tuo sul Mac. Non la vediamo noi e non la mostra più nessuno, nemmeno qui.')))));
  }

  function passi(f) {
    return f.id === 'vercel' ? passiVercel(f) : passiSupabase(f);
  }

  function tastoVerifica(f, team) {
    return tasto('secondario piccolo', tt('Verifica'), (e) => verifica(f, team === undefined ? null : team, e.currentTarget), { id: 'btn-' + f.id + '-verifica' });
  }

  function tastoScollega(f) {
    return tasto('link-testo', tt('Scollega'), (e) => scollega(f, e.currentTarget), { id: 'btn-' + f.id + '-scollega' });
  }

  function installatore(f) {
    return async (modulo, bottone) => {
      await P.installaModulo(modulo, null, bottone);
      await leggiUno(f);
      if (su('casa')) disegna(f.id, true);
    };
  }

  function tastoInstalla(f, modulo, t, suffisso) {
    return tasto(suffisso === 'aggiorna' ? 'secondario piccolo' : 'primario piccolo', tt(t), (e) => installatore(f)(modulo, e.currentTarget),
      { id: 'btn-' + f.id + '-' + suffisso });
  }

  function chi(f, s) {
    const a = oggetto(s.account);
    if (f.id === 'vercel') {
      const team = testo(a.team);
      return team ? tt('Collegato a {u}, team {t}.', { u: testo(a.utente), t: team }) : tt('Collegato a {u}, account personale.', { u: testo(a.utente) });
    }
    return tt('Collegato al progetto {p}, con la chiave {k}.', { p: testo(a.progetto), k: tt(a.servizio === true ? 'di servizio' : 'pubblica') });
  }

  function notaCollegato(f, s) {
    const a = oggetto(s.account);
    if (f.id === 'vercel') {
      const piano = testo(a.piano);
      return tt('Claude legge progetti, deploy, domini e i nomi delle variabili (mai i valori).') + (piano ? tt(' Piano: {p}.', { p: piano }) : '');
    }
    if (a.schema === false) return tt('Questa chiave non mostra l\'elenco delle tabelle: di\' a Claude quali usare.');
    const tabelle = Array.isArray(a.tabelle) ? a.tabelle.length : (numero(a.tabelle) === null ? 0 : a.tabelle);
    return tt('Tabelle visibili: {n}. Email e telefoni escono mascherati.', { n: tabelle });
  }

  function gestione(f, s) {
    if (s.gestione === true) return el('p', { class: 'nota' }, tt('Token di gestione: c\'è. Claude vede lo stato del progetto e può proporti file SQL di migrazione.'));
    const campo = campoSegreto('supabase-gestione', 'Incolla qui il token di gestione (sbp_)');
    const salva = tasto('secondario piccolo', tt('Salva'), (e) => salvaGestione(f, e.currentTarget), { id: 'btn-supabase-gestione' });
    invioPreme(campo, salva);
    return el('details', { class: 'gestione' },
      el('summary', null, tt('Token di gestione (facoltativo)')),
      el('p', null, tt('Serve per vedere lo stato del progetto e per eseguire file SQL di migrazione. Lo crei nelle impostazioni del tuo account Supabase: Account, Access Tokens, «Generate new token».')),
      el('p', { class: 'nota' }, tt('Vale per tutti i tuoi progetti: tienilo solo qui.')),
      el('div', { class: 'azioni stretti' }, tasto('secondario piccolo', tt('Apri Supabase: Access Tokens'), null, { 'data-link': 'https://supabase.com/dashboard/account/tokens' })),
      el('div', { class: 'campo campo-segreto' }, el('div', { class: 'campo-riga' }, campo, salva)));
  }

  function corpo(f, v) {
    const { s, parola } = v;
    const modulo = 'collega-' + f.id;
    if (parola === 'da-installare') {
      return A.daInstallare({
        nome: f.nome, prima: [el('p', null, tt(f.riga))], modulo, id: 'btn-' + f.id + '-installa', installa: installatore(f),
        offerta: 'Il collegamento non è ancora nella tua cartella. Lo installo io: un pulsante e una conferma del Mac, meno di un minuto.',
      });
    }
    if (parola === 'servono-freni') {
      return A.servonoFreni({
        nome: f.nome, id: 'btn-' + f.id + '-freni', installa: installatore(f),
        spiegazione: 'Prima servono i freni: tengono tutto in sola lettura finché non decidi tu.',
      });
    }
    if (parola === 'collegato') {
      const nuovo = s.da_aggiornare === true;
      const ridisegna = async () => {
        await leggiUno(f);
        if (su('casa')) disegna(f.id);
      };
      return [
        el('p', null, chi(f, s)),
        el('p', { class: 'nota' }, notaCollegato(f, s)),
        nuovo ? el('p', { class: 'nota' }, tt(A.NOTA_AGGIORNA)) : null,
        el('div', { class: 'azioni stretti' },
          f.id === 'vercel'
            ? tasto('primario piccolo', tt('Come stanno i miei siti?'), () => A.chiediAClaude('/siti'), { id: 'btn-vercel-chiedi' })
            : tasto('primario piccolo', tt('Chiedi a Claude'), () => A.chiediAClaude('/database'), { id: 'btn-supabase-chiedi' }),
          tastoVerifica(f),
          nuovo ? tastoInstalla(f, modulo, 'Aggiorna il collegamento', 'aggiorna') : null,
          tastoScollega(f)),
        f.id === 'supabase' ? gestione(f, s) : null,
        A.riquadroAzioni({ id: f.id, nome: f.nome, testi: f.azioni, stato: s, comando: f.id + '_azioni', riga: idRiga(f), ridisegna }),
        A.riquadroProposte({
          id: f.id,
          nome: f.nome,
          stato: s,
          comando: f.id + '_proposta',
          riga: idRiga(f),
          ridisegna,
          distruttive: true,
          testi: {
            scartata: 'Scartata: niente è cambiato.',
            incerto: 'Esito incerto: la richiesta è partita ma la risposta non dice com\'è andata. Non la rifaccio: controlla su {n}, poi chiedi a Claude di verificarla.',
          },
        }),
        s.pausa === true ? el('p', { class: 'nota' }, tt(PAUSA)) : null,
      ];
    }
    if (parola === 'scegli-team' && f.id === 'vercel') {
      const voci = [{ id: 'personale', nome: tt('Il mio account personale') },
        ...v.squadre.filter((q) => typeof q.id === 'string' && q.id !== '').map((q) => ({ id: q.id, nome: testo(q.nome) || q.id }))];
      return [
        el('p', null, tt('Il token vede più account: scegli dove stanno i tuoi siti.')),
        el('div', { class: 'scelte' }, voci.map((q, i) => el('label', { class: 'scelta-radio' },
          el('input', { type: 'radio', name: 'vercel-team', value: q.id, checked: i === 0 }), el('span', null, q.nome)))),
        el('div', { class: 'azioni stretti' },
          tasto('primario piccolo', tt('Collega questo'), (e) => {
            const scelta = document.querySelector('input[name="vercel-team"]:checked');
            verifica(f, scelta ? scelta.value : null, e.currentTarget);
          }, { id: 'btn-vercel-team' }),
          tastoScollega(f)),
      ];
    }
    if (parola === 'da-riprovare') {
      const diNuovo = passiDiNuovo(v.motivo);
      return [
        el('p', { class: 'motivo' }, rigaMotivo(f, v.motivo, v.dettaglio)),
        diNuovo ? el('details', { class: 'rifai', open: true }, el('summary', null, tt(f.rifai)), passi(f)) : null,
        el('div', { class: 'azioni stretti' }, diNuovo ? null : tastoVerifica(f), s.chiave === true ? tastoScollega(f) : null),
      ];
    }
    return [el('p', null, tt(f.riga)), passi(f)];
  }

  // Draws one provider's card; the card stays hidden until its state has been read once.
  function disegna(quale, daTenere) {
    const f = F[quale || 'vercel'];
    if (!f) return;
    const scheda = $('casa-' + f.id);
    if (!scheda || !f.stato) return;
    const esito = rigaEsito(idRiga(f), daTenere);
    const v = vista(f);
    const [t, colore] = A.etichettaStato(ETICHETTE, v.parola, 'da-riprovare');
    riempi(scheda,
      el('div', { class: 'testa-scheda' }, el('h3', null, f.nome), etichetta(tt(t), colore, f.id + '-etichetta')),
      corpo(f, v),
      esito);
    // The steps need the room of two columns.
    scheda.classList.toggle('larga', scheda.querySelector('.guida') !== null);
    scheda.hidden = false;
    A.premiAuto(f.id, f.id, 'casa-' + f.id);
  }

  function fallita(r) {
    return r.fallita ? { stato: 'da-riprovare', motivo: 'errore', dettaglio: r.messaggio } : r;
  }

  function quanti(v) {
    if (Array.isArray(v)) return v.length;
    return numero(v) === null ? 0 : v;
  }

  // After a link or a check: a refusal before saving changes only the line; otherwise the answer
  // is kept, the state read again (a contradicting answer of choice or retry wins) and redrawn.
  async function dopoRisposta(f, r) {
    if (r.annullato === true) {
      esitoIn($(idRiga(f)), tt('Va bene: niente è stato salvato.'));
      return;
    }
    if (r.salvato === false && rifiutoPrima(r.motivo)) {
      esitoIn($(idRiga(f)), rigaMotivo(f, r.motivo, nativo(testo(r.dettaglio))), 'errore');
      return;
    }
    f.esito = r;
    await leggiUno(f);
    const fresco = oggetto(f.stato).stato;
    f.forzato = (r.stato === 'scegli-team' || r.stato === 'da-riprovare') && r.stato !== fresco ? r.stato : null;
    if (!su('casa')) return;
    disegna(f.id);
    const parola = vista(f).parola;
    const riga = $(idRiga(f));
    if (parola === 'collegato') {
      const n = quanti(f.id === 'vercel' ? r.progetti : r.tabelle);
      const pausa = r.pausa === true || oggetto(f.stato).pausa === true;
      esitoIn(riga, tt(f.fatto, { n }) + (pausa ? ' ' + tt(PAUSA) : ''), 'ok');
    } else if (parola === 'servono-freni') {
      esitoIn(riga, tt('Prima servono i freni.'), 'attesa');
    }
  }

  async function collegaVercel(f, b) {
    // The token leaves the page's field before anything else happens with it.
    const token = prendi($('vercel-token'));
    if (!token) return esitoIn($(idRiga(f)), tt(f.vuoto), 'attesa');
    const libera = occupa(b, tt('Controllo con {n}...', { n: f.nome }));
    const r = fallita(await chiama('vercel_collega', { cartella: stato.cartella, token }));
    libera();
    await dopoRisposta(f, r);
  }

  async function collegaSupabase(f, b) {
    const chiave = prendi($('supabase-chiave'));
    const indirizzo = $('supabase-url');
    const url = indirizzo ? indirizzo.value.trim() : '';
    if (!chiave) return esitoIn($(idRiga(f)), tt(f.vuoto), 'attesa');
    if (!url) return esitoIn($(idRiga(f)), rigaMotivo(f, 'url', ''), 'attesa');
    const servizio = $('supabase-servizio');
    const libera = occupa(b, tt('Controllo con {n}...', { n: f.nome }));
    const r = fallita(await chiama('supabase_collega', { cartella: stato.cartella, url, chiave, servizio: !!(servizio && servizio.checked) }));
    libera();
    await dopoRisposta(f, r);
  }

  async function verifica(f, team, b) {
    const libera = occupa(b, tt('Controllo con {n}...', { n: f.nome }));
    const argomenti = f.id === 'vercel' ? { cartella: stato.cartella, team } : { cartella: stato.cartella };
    const r = fallita(await chiama(f.id + '_verifica', argomenti));
    libera();
    await dopoRisposta(f, r);
  }

  async function salvaGestione(f, b) {
    const token = prendi($('supabase-gestione'));
    if (!token) return esitoIn($(idRiga(f)), tt('Incolla il token di gestione: il campo è vuoto.'), 'attesa');
    const libera = occupa(b, tt('Controllo con {n}...', { n: f.nome }));
    const r = await chiama('supabase_gestione', { cartella: stato.cartella, token });
    libera();
    if (r.fallita) return esitoIn($(idRiga(f)), r.messaggio, 'errore');
    if (r.salvato === false) {
      const t = r.motivo === 'formato'
        ? tt('Non sembra un token di gestione di Supabase (inizia con sbp_). Niente è stato salvato.')
        : rigaMotivo(f, r.motivo, nativo(testo(r.dettaglio)));
      return esitoIn($(idRiga(f)), t, 'errore');
    }
    await leggiUno(f);
    if (!su('casa')) return;
    disegna(f.id);
    const progetto = nativo(testo(r.stato_progetto));
    esitoIn($(idRiga(f)), progetto ? tt('Fatto: token di gestione salvato. Stato del progetto: {s}.', { s: progetto }) : tt('Fatto: token di gestione salvato.'), 'ok');
  }

  async function scollega(f, b) {
    const libera = occupa(b, tt(A.CHIEDO_CONFERMA));
    const r = await chiama(f.id + '_scollega', { cartella: stato.cartella });
    libera();
    if (r.annullato === true) return esitoIn($(idRiga(f)), tt('Va bene: resta collegato.'));
    f.esito = null;
    f.forzato = null;
    await leggiUno(f);
    if (!su('casa')) return;
    disegna(f.id);
    if (r.ok === true) esitoIn($(idRiga(f)), tt(f.scollegato), 'ok');
    else esitoIn($(idRiga(f)), frase(tt('Non riuscito: riprova.'), nativo(testo(r.dettaglio) || testo(r.messaggio))), 'errore');
  }

  function collegato(quale) {
    const f = F[quale || 'vercel'];
    return !!f && oggetto(f.stato).stato === 'collegato';
  }

  function apri(quale) {
    const f = F[quale] || F.vercel;
    A.apriScheda('casa-' + f.id, 'start');
  }

  async function casa() {
    if (!stato.cartella) return;
    for (const f of Object.values(F)) f.forzato = null;
    await leggi();
    if (!su('casa')) return;
    disegna('vercel');
    disegna('supabase');
  }

  A.dopoCasa(casa);

  window.CASA058 = { leggi, collegato, disegna, apri, casa };
})();
