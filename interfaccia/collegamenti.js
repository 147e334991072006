// The Google guided link inside the connections screen: one step at a time, each with its own
// check, then a summary with the optional Google Ads changes (caps that only the customer types),
// Claude's proposals and the unlink button. The steps and their texts come from the link module's
// steps file, so an update of the module updates this card. The page never switches on, approves
// or publishes anything by itself: each such act goes through `collegamento_conferma`, which asks
// natively. Every element comes from `el`, every text is a text node.
(function () {
  'use strict';

  const VRK = window.VRK;
  const { invoke, $, el, stato, quando, testo, testoErrore } = VRK;
  const P = window.PANNELLO;
  const { oggetto, record, minuti, esitoIn, tasto } = P.aiuti;

  const NOMI = { google: 'Google' };

  // Per provider: the steps document (cached until unlinking), the last state, the step on
  // screen, whether a linked provider's steps are being redone, and whether an action runs.
  const fornitori = {};
  function datiDi(f) {
    if (!fornitori[f]) fornitori[f] = { passi: null, stato: null, passo: null, aperto: false, occupato: false, tenuto: null };
    return fornitori[f];
  }

  // ---- Small helpers ---------------------------------------------------------------------------

  // The module may give a lone text where a list is expected, and blank lines.
  function testi(v) {
    return (Array.isArray(v) ? v : typeof v === 'string' ? [v] : []).filter((x) => typeof x === 'string' && x.trim() !== '');
  }

  function inglese() {
    return LINGUA.attiva === 'en';
  }

  // The module writes Italian only: English shows the page's own text of the same sense.
  function suo(delModulo, dellaPagina) {
    const m = typeof delModulo === 'string' ? delModulo.trim() : '';
    return inglese() || !m ? tt(dellaPagina) : m;
  }

  function ricorda(f, nome, valore) {
    try {
      if (valore === null) window.localStorage.removeItem('coll-' + f + '-' + nome);
      else window.localStorage.setItem('coll-' + f + '-' + nome, valore);
    } catch (_) {
      // Without storage the card starts from the module's own idea of the next step.
    }
  }

  function ricordato(f, nome) {
    try {
      return window.localStorage.getItem('coll-' + f + '-' + nome);
    } catch (_) {
      return null;
    }
  }

  // Amounts with the language's decimal mark; dates as day/month, with the time when given.
  function importo(v) {
    const n = typeof v === 'number' ? v : Number(String(v).replace(',', '.'));
    if (!Number.isFinite(n)) return testo(v);
    const t = String(n);
    return inglese() ? t : t.replace('.', ',');
  }

  function data(v) {
    const m = /^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2}))?/.exec(testo(v));
    if (!m) return testo(v);
    return Number(m[3]) + '/' + Number(m[2]) + (m[4] ? tt(' alle {o}', { o: m[4] + ':' + m[5] }) : '');
  }

  // A button that waits: its label goes aside for a spinner and the busy text.
  function occupa(b, t) {
    b.dataset.etichetta = b.textContent;
    b.disabled = true;
    b.replaceChildren(el('span', { class: 'gira', 'aria-hidden': 'true' }), ' ', t);
  }

  function libera(b) {
    b.disabled = false;
    b.replaceChildren(b.dataset.etichetta || '');
  }

  // Like replaceChildren, with the builder's rules: lists are opened, empty values left out.
  function riempi(nodo, ...figli) {
    nodo.replaceChildren(...el('div', null, ...figli).childNodes);
  }

  // A command of the link module; a failed call is an answer with `ok` false and its text.
  async function comando(nome, argomenti) {
    try {
      return oggetto(await invoke(nome, argomenti));
    } catch (errore) {
      return { ok: false, messaggio: testoErrore(errore) };
    }
  }

  function collegamento(f, azione, valori) {
    return comando('collegamento', { cartella: stato.cartella, fornitore: f, azione, valori: valori || null });
  }

  // ---- Messages written also for terminal users ------------------------------------------------

  const TECNICO = /python3|moduli\/|~\/|\/Users\/|\s--[A-Za-z]|\S\.(?:py|json)\b|chmod/i;

  function frasi(t) {
    const fuori = [];
    let inizio = 0;
    for (let i = 0; i < t.length; i++) {
      if ('.!?'.includes(t[i]) && (i + 1 === t.length || /\s/.test(t[i + 1]))) {
        fuori.push(t.slice(inizio, i + 1));
        inizio = i + 1;
      }
    }
    if (inizio < t.length) fuori.push(t.slice(inizio));
    return fuori.map((s) => s.trim()).filter((s) => s);
  }

  // A module message for the customer: its status word, commands, paths and options taken out.
  function perCliente(messaggio) {
    let t = testo(messaggio).trim();
    if (!t) return '';
    t = t.replace(/^PROVA OK(?=\()/i, 'Solo una prova ');
    t = t.replace(/^(?:RIFIUTATO(?: dai freni)?|PROVA OK|FATTO|OK):\s*/i, '');
    t = t.replace(/\([^()]*\)/g, (gruppo) => (TECNICO.test(gruppo) ? '' : gruppo));
    const tenute = [];
    for (const frase of frasi(t)) {
      if (!TECNICO.test(frase)) {
        tenute.push(frase);
        continue;
      }
      const taglio = /: (?:lancia )?(?:python3|~\/|moduli\/)/i.exec(frase);
      if (!taglio || taglio.index < 10) continue;
      const parte = frase.slice(0, taglio.index).trim();
      if (parte.split(/\s+/).length >= 4) tenute.push(parte + '.');
    }
    t = tenute.join(' ').replace(/\s+/g, ' ').replace(/\s+([.,;:])/g, '$1').replace(/\.{2,}/g, '.').trim();
    if (!t) return '';
    const lettere = Array.from(t);
    return lettere[0].toLocaleUpperCase() + lettere.slice(1).join('');
  }

  function testoRisposta(r, ripiego) {
    return perCliente(oggetto(r).messaggio) || tt(ripiego);
  }

  // ---- The card --------------------------------------------------------------------------------

  // Returns the card with "Preparo i passi..." and fills it right after.
  function scheda(link) {
    const f = NOMI[oggetto(link).guida] ? oggetto(link).guida : 'google';
    const box = el('div', { class: 'guidato', 'data-fornitore': f },
      el('p', { class: 'nota' }, el('span', { class: 'gira', 'aria-hidden': 'true' }), ' ', tt('Preparo i passi...')));
    // Filled once the caller has put it on the page: a card no longer on the page is left alone.
    queueMicrotask(() => disegna(f, box));
    return box;
  }

  function ridisegnaDopo(f, box, ms) {
    setTimeout(() => {
      if (box.isConnected) disegna(f, box);
    }, ms);
  }

  // Keeps a message for the card's next drawing, which replaces its result line.
  function tieni(f, t, tipo) {
    datiDi(f).tenuto = [t, tipo];
  }

  function rigaEsito(f) {
    const riga = el('p', { class: 'aiuto', id: 'esito-' + f, role: 'status', 'aria-live': 'polite' });
    const s = datiDi(f);
    if (s.tenuto) {
      esitoIn(riga, s.tenuto[0], s.tenuto[1]);
      s.tenuto = null;
    }
    return riga;
  }

  async function disegna(f, box) {
    const s = datiDi(f);
    const nome = NOMI[f] || f;
    if (!s.passi) {
      const r = await collegamento(f, 'passi', null);
      if (r.modulo !== 'assente' && record(oggetto(r.passi).passi).length) s.passi = oggetto(r.passi);
      else if (r.modulo !== 'assente' && record(r.passi).length) s.passi = r;
    }
    if (!box.isConnected) return;
    if (!s.passi) {
      riempi(box, el('p', null, tt('Questo collegamento arriva con un aggiornamento del Kit: il resto del sistema funziona lo stesso.')));
      return;
    }
    const st = await collegamento(f, 'stato', null);
    if (!box.isConnected) return;
    s.stato = st;
    if (st.motivo === 'strumenti-apple') {
      riempi(box, P.riquadroStrumenti(() => disegna(f, box)));
      return;
    }
    if (st.passo_successivo === 'freni') {
      const installa = tasto('primario piccolo', tt('Installa i freni'), async () => {
        await P.installaModulo('autonomia', null, installa);
        ridisegnaDopo(f, box, 800);
      });
      riempi(box, el('div', { class: 'riquadro giallo' },
        el('h3', null, tt('Prima servono i freni')),
        el('p', null, tt('I freni tengono tutto in sola lettura finché non decidi tu, e danno i due STOP: «Pausa azioni» e «Ferma tutto». Senza, {f} non si collega.', { f: nome })),
        P.aiuti.installabile() ? el('div', { class: 'azioni stretti' }, installa)
          : el('p', { class: 'nota' }, tt('I freni arrivano con un aggiornamento del Kit: per ora questa app non può installarli, e senza i freni {n} non si collega.', { n: nome }))));
      return;
    }
    if (st.ok === true && !s.aperto && !s.passo) vistaCollegata(f, box);
    else vistaPassi(f, box);
  }

  // ---- Which step ------------------------------------------------------------------------------

  function passoMancante(doc, parola) {
    if (typeof parola !== 'string' || !parola) return null;
    const mappa = oggetto(doc.passo_successivo_verso_passo);
    if (typeof mappa[parola] === 'string') return mappa[parola];
    return record(doc.passi).some((p) => p.id === parola) ? parola : null;
  }

  function elencoPassi(f) {
    const s = datiDi(f);
    const mancante = passoMancante(s.passi, oggetto(s.stato).passo_successivo);
    return record(s.passi.passi).filter((p) => typeof p.id === 'string' && (p.facoltativo !== true || p.id === s.passo || p.id === mancante));
  }

  function indicePasso(f, passi) {
    const s = datiDi(f);
    const qui = passi.findIndex((p) => p.id === s.passo);
    if (qui >= 0) return qui;
    const v = passi.findIndex((p) => p.id === passoMancante(s.passi, oggetto(s.stato).passo_successivo));
    const r = passi.findIndex((p) => p.id === ricordato(f, 'passo'));
    if (v >= 0) {
      if (r >= 0) return Math.min(v, r);
      // Steps done in the browser are invisible to the module: a first visit starts at the
      // beginning unless the module names a step past the first one it can check.
      const verificato = passi.findIndex((p) => {
        const tipo = oggetto(p.azione).tipo;
        return typeof tipo === 'string' && tipo !== '' && tipo !== 'scegli';
      });
      return verificato >= 0 && v > verificato ? v : 0;
    }
    return r >= 0 ? r : 0;
  }

  function vaiAlPasso(f, box, id) {
    const s = datiDi(f);
    s.passo = id;
    ricorda(f, 'passo', id);
    disegna(f, box);
  }

  function avanti(f, box) {
    const passi = elencoPassi(f);
    const i = passi.findIndex((p) => p.id === datiDi(f).passo);
    if (i >= 0 && i + 1 < passi.length) {
      vaiAlPasso(f, box, passi[i + 1].id);
      return;
    }
    const s = datiDi(f);
    s.passo = null;
    s.aperto = false;
    disegna(f, box);
  }

  // ---- The steps view --------------------------------------------------------------------------

  function vistaPassi(f, box) {
    const s = datiDi(f);
    const passi = elencoPassi(f);
    if (!passi.length) {
      riempi(box, el('p', null, tt('Questo collegamento arriva con un aggiornamento del Kit: il resto del sistema funziona lo stesso.')));
      return;
    }
    const i = indicePasso(f, passi);
    const passo = passi[i];
    s.passo = passo.id;
    ricorda(f, 'passo', passo.id);
    let occhiello = tt('Passo {n} di {tot}', { n: i + 1, tot: passi.length });
    if (typeof passo.minuti === 'number' && passo.minuti > 0) occhiello += tt(', circa {m}', { m: minuti(passo.minuti) });
    const riga = rigaEsito(f);
    const collegamenti = [oggetto(passo.link), ...record(passo.link_multipli)].filter((l) => typeof l.url === 'string' && l.url);
    const collegato = oggetto(s.stato).ok === true;
    riempi(box,
      el('p', { class: 'occhiello' }, occhiello),
      el('div', { class: 'fila-passi' }, passi.map((p, j) => tasto(j < i ? 'fatto' : j === i ? 'attivo' : '', String(j + 1),
        () => vaiAlPasso(f, box, p.id), { title: testo(p.titolo), 'aria-current': j === i ? 'step' : null }))),
      el('h3', null, testo(passo.titolo)),
      testi(passo.testo).map((t) => el('p', null, t)),
      collegamenti.length ? el('div', { class: 'azioni stretti' }, collegamenti.map((l) =>
        tasto('secondario piccolo', testo(l.etichetta) || l.url, null, { 'data-link': l.url }))) : null,
      azionePasso(f, box, passo, riga),
      riga,
      el('div', { class: 'azioni piede-passo' },
        i > 0 ? tasto('link', tt('Passo precedente'), () => vaiAlPasso(f, box, passi[i - 1].id)) : null,
        collegato ? tasto('link', tt('Torna al riepilogo'), () => {
          s.aperto = false;
          s.passo = null;
          disegna(f, box);
        }) : null));
  }

  function etichettaAzione(passo, predefinita) {
    return suo(oggetto(passo.azione).pulsante || passo.pulsante, predefinita);
  }

  function azionePasso(f, box, passo, riga) {
    const azione = oggetto(passo.azione);
    const tipo = typeof azione.tipo === 'string' ? azione.tipo : '';
    const prossimo = () => avanti(f, box);
    if (tipo === 'scegli') return sceltaSemplice(f, passo, riga, prossimo);
    if (tipo === 'scegli-file') {
      const b = tasto('primario piccolo', etichettaAzione(passo, 'Scegli il file'), async () => {
        occupa(b, tt('Si apre la finestra del Mac...'));
        const r = await comando('collegamento_file', { cartella: stato.cartella });
        libera(b);
        if (r.annullato === true) esitoIn(riga, tt('Va bene: quando vuoi, scegli il file.'));
        else if (r.ok === true) {
          esitoIn(riga, tt(r.originale_tolto === true ? 'Chiave del progetto salvata sul tuo Mac, e tolta da Download.' : 'Chiave del progetto salvata sul tuo Mac.'), 'ok');
          setTimeout(prossimo, 900);
        } else esitoIn(riga, testoRisposta(r, 'Il file non va bene: serve quello scaricato da Google Cloud.'), 'errore');
      });
      return el('div', { class: 'azioni stretti' }, b);
    }
    if (tipo === 'autorizza') return autorizza('lettura', etichettaAzione(passo, 'Autorizza'), riga, prossimo);
    if (tipo === 'scegli-account') return sceltaAccount(f, passo, riga, prossimo);
    if (tipo === 'verifica') return verificaPasso(f, box, passo, riga);
    if (tipo === 'incolla') return campiIncolla(f, passo, riga, prossimo);
    const predefinita = tipo ? 'Fatto, avanti' : null;
    return el('div', { class: 'azioni stretti' }, tasto('primario piccolo',
      predefinita ? tt(predefinita) : suo(passo.pulsante, 'Fatto, avanti'), prossimo));
  }

  function sceltaSemplice(f, passo, riga, prossimo) {
    const azione = oggetto(passo.azione);
    const campo = typeof azione.campo === 'string' && azione.campo ? azione.campo : passo.id;
    const scelto = ricordato(f, campo);
    const nome = 'coll-' + f + '-' + campo;
    const voci = record(azione.scelte).map((s) => el('label', { class: 'scelta-radio' },
      el('input', { type: 'radio', name: nome, value: testo(s.valore), checked: scelto !== null && testo(s.valore) === scelto }),
      el('span', null, testo(s.testo))));
    const gruppo = el('div', { class: 'scelte-radio', role: 'radiogroup' }, voci);
    return el('div', null, gruppo, el('div', { class: 'azioni stretti' }, tasto('primario piccolo', etichettaAzione(passo, 'Avanti'), () => {
      const spuntato = gruppo.querySelector('input:checked');
      if (!spuntato) {
        esitoIn(riga, tt('Scegli una delle voci.'), 'attesa');
        return;
      }
      ricorda(f, campo, spuntato.value);
      prossimo();
    })));
  }

  // The authorise button, with its hidden "Annulla" that stops a pending authorisation.
  function autorizza(accesso, etichetta, riga, seguito) {
    const annulla = tasto('link', tt('Annulla'), () => {
      invoke('collegamento_annulla').catch(() => {});
    }, { hidden: true });
    const b = tasto('primario piccolo', etichetta, async () => {
      occupa(b, tt('Si apre il browser...'));
      annulla.hidden = false;
      esitoIn(riga, tt('Nel browser: scegli il tuo account, poi Avanzate e Vai a dorvanta, lascia le spunte e premi Continua. Poi torna qui: me ne accorgo da solo.'), 'attesa');
      const r = await comando('collegamento_autorizza', { cartella: stato.cartella, accesso });
      annulla.hidden = true;
      libera(b);
      const mancanti = testi(r.mancanti);
      if (r.annullato === true) esitoIn(riga, tt('Autorizzazione annullata: niente è stato salvato.'));
      else if (r.ok === true) {
        esitoIn(riga, tt(accesso === 'lettura' ? 'Autorizzato in sola lettura.' : 'Modifiche autorizzate.'), 'ok');
        setTimeout(seguito, 900);
      } else if (mancanti.length) esitoIn(riga, tt('Mancano le spunte per: {x}. Premi di nuovo e lasciale tutte.', { x: mancanti.join(', ') }), 'attesa');
      else esitoIn(riga, testoRisposta(r, 'Non è andata: premi di nuovo.'), 'errore');
    });
    return el('div', { class: 'azioni stretti' }, b, annulla);
  }

  const VOCI = [
    ['freni', 'Freni'],
    ['client', 'Chiave del progetto'],
    ['lettura', 'Autorizzazione di lettura'],
    ['account', 'Account scelti'],
    ['spunte', 'Spunte'],
    ['ads', 'Google Ads'],
    ['analytics', 'Analytics'],
    ['ricerca', 'Search Console'],
    ['rete', 'Collegamento con Google'],
    ['modifiche', 'Modifiche alla pubblicità'],
  ];
  const ROSSI = ['manca', 'errore', 'bloccate', 'bloccati'];

  // The check items in the answer's order; keys the card does not know are not shown.
  function mostraVoci(contenitore, voci) {
    const note = new Map(VOCI);
    const righe = Object.entries(oggetto(voci)).filter(([k]) => note.has(k)).map(([k, v]) => {
      const voce = oggetto(v);
      const parola = testo(voce.stato);
      let dettaglio;
      if (parola === 'ok') dettaglio = tt('a posto');
      else dettaglio = perCliente(voce.messaggio) || (parola === 'non_controllata' ? tt('dopo gli altri passi') : parola);
      const luce = parola === 'ok' ? 'ok' : ROSSI.includes(parola) ? 'male' : '';
      return el('li', { 'data-voce': k }, el('span', { class: 'spia ' + luce, 'aria-hidden': 'true' }),
        el('span', null, el('strong', null, tt(note.get(k))), ' ', dettaglio));
    });
    riempi(contenitore, righe.length ? el('ul', { class: 'voci-controllo' }, righe) : '');
  }

  function verificaPasso(f, box, passo, riga) {
    const s = datiDi(f);
    const voci = el('div', { class: 'voci' });
    const b = tasto('primario piccolo', etichettaAzione(passo, 'Verifica'), async () => {
      occupa(b, tt('Controllo...'));
      const r = await collegamento(f, 'verifica', null);
      libera(b);
      mostraVoci(voci, r.voci);
      if (r.ok === true) {
        esitoIn(riga, tt('Tutto pronto: collegato in sola lettura.'), 'ok');
        s.passo = null;
        ricorda(f, 'passo', null);
        setTimeout(async () => {
          s.aperto = false;
          try {
            await P.bvn(['dati']);
          } catch (_) {
            // The list is drawn with what is held.
          }
          if (stato.schermata === 'collegamenti') P.disegnaCollegamenti();
        }, 1400);
        return;
      }
      // The check's word for what is missing is the module's latest: an optional step it names joins the list.
      if (typeof r.passo_successivo === 'string') s.stato = { ...oggetto(s.stato), passo_successivo: r.passo_successivo };
      const mancante = passoMancante(s.passi, r.passo_successivo);
      if (mancante && mancante !== passo.id && elencoPassi(f).some((p) => p.id === mancante)) {
        esitoIn(riga, tt('Manca ancora un passo: ti porto lì.'), 'attesa');
        setTimeout(() => {
          if (box.isConnected) vaiAlPasso(f, box, mancante);
        }, 1600);
      } else esitoIn(riga, tt('Da sistemare: guarda le voci qui sopra.'), 'attesa');
    });
    return el('div', null, voci, el('div', { class: 'azioni stretti' }, b));
  }

  function campiIncolla(f, passo, riga, prossimo) {
    const azione = oggetto(passo.azione);
    let campi = record(azione.campi).filter((c) => typeof c.id === 'string' && c.id);
    if (!campi.length) campi = [{ id: 'segreto', etichetta: tt(passo.id === 'token' ? 'Il token' : 'Incolla qui'), visibile: false }];
    const voci = campi.map((c) => {
      const id = 'coll-' + f + '-campo-' + c.id;
      const input = el('input', {
        type: c.visibile === true ? 'text' : 'password',
        id,
        autocomplete: 'off',
        spellcheck: 'false',
        autocapitalize: 'off',
        inputmode: c.id === 'id' ? 'numeric' : null,
      });
      return { c, input, nodo: el('div', { class: 'campo' }, el('label', { for: id }, testo(c.etichetta)), input) };
    });
    let azioneSegreto = 'token';
    if (passo.id === 'token_sviluppatore') azioneSegreto = 'token-sviluppatore';
    else if (passo.id === 'chiave') azioneSegreto = 'app';
    const b = tasto('primario piccolo', etichettaAzione(passo, 'Salva'), async () => {
      const vuoto = voci.find((v) => !v.input.value.trim());
      if (vuoto) {
        esitoIn(riga, tt('Manca: {x}.', { x: testo(vuoto.c.etichetta) }), 'attesa');
        vuoto.input.focus();
        return;
      }
      const valori = {};
      const segreti = [];
      for (const v of voci) {
        if (v.c.visibile === true) valori[v.c.id] = v.input.value.trim();
        else {
          // The secret leaves the page's field before anything else happens with it.
          segreti.push(v.input.value.trim());
          v.input.value = '';
        }
      }
      if (azioneSegreto === 'app' && oggetto(oggetto(oggetto(datiDi(f).stato).voci).app).stato === 'ok') valori.sostituisci = 'si';
      occupa(b, tt('Controllo...'));
      const r = await comando('collegamento_segreto', { cartella: stato.cartella, fornitore: f, azione: azioneSegreto, valori, segreti });
      libera(b);
      if (r.ok === true) {
        esitoIn(riga, testoRisposta(r, 'Salvato sul tuo Mac.'), 'ok');
        setTimeout(prossimo, 1100);
        return;
      }
      const mancano = testi(r.mancanti);
      esitoIn(riga, testoRisposta(r, 'Non salvato: controlla e riprova.') + (mancano.length ? tt(' Mancano: {x}.', { x: mancano.join(', ') }) : ''), 'errore');
    });
    return el('div', null, voci.map((v) => v.nodo), el('div', { class: 'azioni stretti' }, b),
      el('p', { class: 'nota' }, tt('Resta in un file solo tuo sul Mac. Non la vediamo noi e non la mostra più nessuno.')));
  }

  // ---- The account choice ----------------------------------------------------------------------

  function idAds(v) {
    const cifre = testo(v).replace(/\D/g, '');
    if (cifre.length <= 6) return testo(v);
    return cifre.slice(0, 3) + '-' + cifre.slice(3, 6) + '-' + cifre.slice(6);
  }

  const GRUPPI = [
    {
      gruppo: 'ads',
      titolo: 'Google Ads',
      voci: (e) => record(e.ads),
      voce: (a) => {
        const segni = [];
        if (a.manager === true) segni.push(tt('account manager'));
        if (a.attivo === false) segni.push(tt('non attivo'));
        if (a.prova === true) segni.push(tt('account di prova'));
        return {
          valore: testo(a.id),
          testo: testo(a.nome) + ' (' + idAds(a.id) + ')' + (segni.length ? ', ' + segni.join(', ') : ''),
          scegli: a.manager !== true && a.attivo !== false,
        };
      },
    },
    {
      gruppo: 'analytics',
      titolo: 'Analytics',
      voci: (e) => record(e.analytics),
      voce: (a) => ({ valore: testo(a.proprieta), testo: testo(a.nome) + (a.account ? ' (' + testo(a.account) + ')' : ''), scegli: true }),
    },
    {
      gruppo: 'sito',
      titolo: 'Search Console',
      voci: (e) => (Array.isArray(e.ricerca) ? e.ricerca : []).map((x) => (typeof x === 'string' ? { sito: x } : x)).filter((x) => x && typeof x === 'object'),
      voce: (a) => ({ valore: testo(a.sito), testo: testo(a.sito).replace(/^sc-domain:/, ''), scegli: true }),
    },
  ];

  function sceltaAccount(f, passo, riga, prossimo) {
    const contenitore = el('div', { class: 'scelta-account' }, el('p', { class: 'nota' },
      el('span', { class: 'gira', 'aria-hidden': 'true' }), ' ', tt('Leggo i tuoi account...')));
    (async () => {
      const r = await collegamento(f, 'account-elenco', null);
      if (r.ok === false) {
        contenitore.replaceChildren();
        esitoIn(riga, testoRisposta(r, 'Non riesco a leggere gli account: premi Verifica o rifai il passo prima.'), 'errore');
        return;
      }
      const elenco = r.elenco && typeof r.elenco === 'object' ? r.elenco : r;
      const gruppi = GRUPPI.map((g) => {
        const voci = g.voci(oggetto(elenco)).map(g.voce).filter((v) => v.valore);
        const scegliibili = voci.filter((v) => v.scegli);
        const prima = scegliibili.length === 1 ? scegliibili[0].valore : scegliibili.length === 0 ? 'nessuno' : null;
        const nome = 'coll-' + f + '-acc-' + g.gruppo;
        const righe = [...voci, { valore: 'nessuno', testo: tt('Nessuno'), scegli: true }].map((v) => el('label', { class: 'scelta-radio' + (v.scegli ? '' : ' spenta') },
          el('input', { type: 'radio', name: nome, value: v.valore, disabled: !v.scegli, checked: v.valore === prima }),
          el('span', null, v.testo)));
        return { g, nodo: el('fieldset', { class: 'gruppo-account' }, el('legend', null, g.titolo), righe) };
      });
      const testiCampo = record(oggetto(passo.azione).campi_testo).filter((c) => typeof c.id === 'string' && c.id).map((c) => {
        const id = 'coll-' + f + '-testo-' + c.id;
        const input = el('input', { type: 'text', id, maxlength: String(typeof c.massimo === 'number' && c.massimo > 0 ? c.massimo : 80), autocomplete: 'off' });
        return { c, input, nodo: el('div', { class: 'campo' }, el('label', { for: id }, testo(c.etichetta)), input) };
      });
      const problemi = oggetto(elenco).problemi;
      const note = [...testi(r.note), ...(Array.isArray(problemi) ? testi(problemi) : Object.values(oggetto(problemi)).filter((x) => typeof x === 'string'))]
        .map(perCliente).filter((t) => t);
      const salva = tasto('primario piccolo', etichettaAzione(passo, 'Salva'), async () => {
        const valori = {};
        for (const { g, nodo } of gruppi) {
          const spuntato = nodo.querySelector('input:checked');
          if (!spuntato) {
            esitoIn(riga, tt('Scegli una voce in ogni gruppo (anche Nessuno).'), 'attesa');
            return;
          }
          valori[g.gruppo] = spuntato.value;
        }
        if (gruppi.every(({ g }) => valori[g.gruppo] === 'nessuno')) {
          esitoIn(riga, tt('Scegli almeno un account.'), 'attesa');
          return;
        }
        for (const t of testiCampo) valori[t.c.id] = t.input.value.trim();
        occupa(salva, tt('Salvo...'));
        const risposta = await collegamento(f, 'account-scegli', valori);
        libera(salva);
        if (risposta.ok === true) {
          esitoIn(riga, tt('Account salvati.'), 'ok');
          setTimeout(prossimo, 800);
        } else esitoIn(riga, testoRisposta(risposta, 'Non salvati: riprova.'), 'errore');
      });
      riempi(contenitore, ...gruppi.map((x) => x.nodo), ...testiCampo.map((t) => t.nodo),
        ...note.map((t) => el('p', { class: 'nota' }, t)), el('div', { class: 'azioni stretti' }, salva));
    })();
    return contenitore;
  }

  // ---- The linked view -------------------------------------------------------------------------

  function vistaCollegata(f, box) {
    const s = datiDi(f);
    const nome = NOMI[f] || f;
    const doc = s.passi;
    const riga = rigaEsito(f);
    const account = perCliente(oggetto(oggetto(oggetto(s.stato).voci).account).messaggio).replace(/[.!?]+$/, '');
    const voci = el('div', { class: 'voci' });
    const verifica = tasto('secondario piccolo', tt('Verifica'), async () => {
      occupa(verifica, tt('Controllo...'));
      const r = await collegamento(f, 'verifica', null);
      libera(verifica);
      mostraVoci(voci, r.voci);
      esitoIn(riga, tt(r.ok === true ? 'Tutto a posto.' : 'Da sistemare: guarda le voci.'), r.ok === true ? 'ok' : 'attesa');
    });
    const modifiche = el('div', { class: 'sezione-corpo' }, el('p', { class: 'nota' }, el('span', { class: 'gira', 'aria-hidden': 'true' })));
    const proposte = el('div', { class: 'sezione-corpo' }, el('p', { class: 'nota' }, el('span', { class: 'gira', 'aria-hidden': 'true' })));
    const scollega = tasto('pericolo piccolo', tt('Scollega {f}', { f: nome }), async () => {
      occupa(scollega, tt('Conferma nella finestra del Mac...'));
      const r = await comando('collegamento_conferma', { cartella: stato.cartella, fornitore: f, azione: 'scollega', valori: null });
      libera(scollega);
      if (r.annullato === true) {
        esitoIn(riga, tt('Va bene: resta collegato.'));
        return;
      }
      if (r.ok !== true) {
        esitoIn(riga, testoRisposta(r, 'Non riuscito.'), 'errore');
        return;
      }
      esitoIn(riga, tt('{f} scollegato da questo Mac. Le tue scelte e i report su misura restano.', { f: nome }), 'ok');
      s.passi = null;
      s.passo = null;
      s.stato = null;
      ricorda(f, 'passo', null);
      setTimeout(async () => {
        try {
          await P.bvn(['dati']);
        } catch (_) {
          // The list is drawn with what is held.
        }
        if (stato.schermata === 'collegamenti') P.disegnaCollegamenti();
      }, 1500);
    });
    riempi(box,
      el('div', { class: 'riquadro verde' },
        el('h3', null, tt('{f} è collegato in sola lettura', { f: nome })),
        el('p', null, (account ? account + '. ' : '') + tt('Claude legge pubblicità, sito e ricerche. Le modifiche partono solo se le accendi tu, qui sotto.')),
        el('div', { class: 'azioni stretti' }, verifica, tasto('link', tt('Rifai un passo'), () => {
          s.aperto = true;
          const passi = elencoPassi(f);
          s.passo = passi.length ? passi[0].id : null;
          disegna(f, box);
        })),
        voci),
      riga,
      el('details', { class: 'sezione', open: true }, el('summary', null, suo(oggetto(doc.modifiche).titolo, 'Modifiche (facoltative)')), modifiche),
      el('details', { class: 'sezione', open: true }, el('summary', null, suo(oggetto(doc.proposte).titolo, 'Proposte di Claude')), proposte),
      el('div', { class: 'azioni' }, scollega));
    disegnaModifiche(f, box, modifiche, riga);
    disegnaProposte(f, box, proposte, riga);
  }

  async function disegnaModifiche(f, box, contenitore, riga) {
    const doc = oggetto(datiDi(f).passi);
    const m = oggetto(doc.modifiche);
    const nome = NOMI[f] || f;
    const ms = await collegamento(f, 'modifiche-stato', null);
    const accese = ms.modifiche === 'accese' || ms.scritture === 'accese';
    if (accese || ms.problema) {
      let tetti = '';
      if (ms.tetto_giorno !== undefined && ms.tetto_giorno !== null && ms.tetto_giorno !== '') {
        tetti = ' ' + tt('Tetto al giorno: {g} euro', { g: importo(ms.tetto_giorno) }) +
          (ms.tetto_mese !== undefined && ms.tetto_mese !== null && ms.tetto_mese !== '' ? ', ' + tt('al mese: {m} euro', { m: importo(ms.tetto_mese) }) : '') + '.';
      }
      const spegni = tasto('secondario piccolo', tt('Spegni le modifiche'), async () => {
        occupa(spegni, tt('Spengo...'));
        const r = await collegamento(f, 'spegni', null);
        libera(spegni);
        esitoIn(riga, testoRisposta(r, r.ok === true ? 'Spente: solo lettura.' : 'Non spente: riprova.'), r.ok === true ? 'ok' : 'errore');
        if (r.ok === true) {
          tieni(f, riga.textContent, 'ok');
          ridisegnaDopo(f, box, 1200);
        }
      });
      riempi(contenitore,
        el('p', null, accese
          ? el('span', { class: 'etichetta verde' }, tt('Accese, livello {l}', { l: testo(ms.livello) }))
          : el('span', { class: 'etichetta giallo' }, tt('Bloccate')), tetti),
        ms.in_prova ? el('p', { class: 'nota' }, tt('Fino al {g} ogni modifica è solo una prova: {f} la controlla, ma non cambia niente.', { g: data(ms.prove_fino_al), f: nome })) : null,
        ms.problema ? el('p', { class: 'nota' }, perCliente(ms.problema)) : null,
        accese && !ms.autorizzazione ? el('div', { class: 'riquadro' },
          el('p', null, suo(oggetto(oggetto(m.accendi).poi).testo, 'Ultimo passo: autorizza le modifiche.')),
          autorizza('scrittura', tt('Autorizza le modifiche'), riga, () => {
            tieni(f, riga.textContent, 'ok');
            if (box.isConnected) disegna(f, box);
          })) : null,
        el('div', { class: 'azioni stretti' }, spegni),
        el('p', { class: 'nota' }, suo(oggetto(m.spegni).testo, 'Spegnere si può sempre, senza conferme. Riaccendere solo tu.')));
      return;
    }
    const limite = oggetto(m.limite_di_spesa);
    const collegamentoLimite = oggetto(limite.link);
    const giorno = el('input', { type: 'text', id: 'coll-' + f + '-giorno', inputmode: 'decimal', autocomplete: 'off', placeholder: tt('scrivilo tu') });
    const mese = el('input', { type: 'text', id: 'coll-' + f + '-mese', inputmode: 'decimal', autocomplete: 'off', placeholder: tt('facoltativo') });
    const livello = record(m.campi).find((c) => c.id === 'livello') || {};
    const nomeLivello = 'coll-' + f + '-livello';
    const livelli = el('div', { class: 'scelte-radio', role: 'radiogroup' }, record(livello.scelte).map((s) => el('label', { class: 'scelta-radio' },
      el('input', { type: 'radio', name: nomeLivello, value: testo(s.valore) }), el('span', null, testo(s.testo)))));
    const accendi = tasto('primario piccolo', suo(oggetto(oggetto(m.accendi).conferma_nativa).si, 'Accendi'), async () => {
      const g = giorno.value.trim();
      const scelto = livelli.querySelector('input:checked');
      if (!g) {
        esitoIn(riga, tt('Scrivi il tuo tetto al giorno: lo decidi tu.'), 'attesa');
        giorno.focus();
        return;
      }
      if (!scelto) {
        esitoIn(riga, tt('Scegli cosa può fare Claude.'), 'attesa');
        return;
      }
      occupa(accendi, tt('Conferma nella finestra del Mac...'));
      const r = await comando('collegamento_conferma', {
        cartella: stato.cartella, fornitore: f, azione: 'accendi', valori: { giorno: g, mese: mese.value.trim(), livello: scelto.value },
      });
      libera(accendi);
      if (r.annullato === true) esitoIn(riga, tt('Va bene: restano spente.'));
      else if (r.ok !== true) esitoIn(riga, testoRisposta(r, 'Non accese: controlla e riprova.'), 'errore');
      else {
        esitoIn(riga, tt('Accese. Ultimo passo qui sotto.'), 'ok');
        tieni(f, riga.textContent, 'ok');
        ridisegnaDopo(f, box, 900);
      }
    });
    riempi(contenitore,
      testi(m.spiegazione).map((t) => el('p', null, t)),
      limite.titolo || testi(limite.testo).length ? el('div', { class: 'riquadro giallo' },
        limite.titolo ? el('h3', null, testo(limite.titolo)) : null,
        testi(limite.testo).map((t) => el('p', null, t)),
        typeof collegamentoLimite.url === 'string' && collegamentoLimite.url
          ? el('div', { class: 'azioni stretti' }, tasto('secondario piccolo', testo(collegamentoLimite.etichetta) || collegamentoLimite.url, null, { 'data-link': collegamentoLimite.url }))
          : null) : null,
      el('div', { class: 'campo' }, el('label', { for: giorno.id }, tt('Il tuo tetto al giorno, in euro (somma dei budget delle campagne attive)')), giorno),
      el('div', { class: 'campo' }, el('label', { for: mese.id }, tt('Il tuo tetto al mese, in euro (facoltativo)')), mese),
      el('fieldset', { class: 'gruppo-account' }, el('legend', null, suo(livello.etichetta, 'Cosa può fare Claude')), livelli),
      el('div', { class: 'azioni stretti' }, accendi),
      el('p', { class: 'nota' }, tt('Nessun numero è già scritto: il tetto lo decidi tu. Il Mac ti chiede conferma.')));
  }

  async function disegnaProposte(f, box, contenitore, riga) {
    const doc = oggetto(oggetto(datiDi(f).passi).proposte);
    const r = await collegamento(f, 'proposte', null);
    const elenco = record(r.proposte).filter((p) => p.id !== undefined && p.id !== null);
    if (!elenco.length) {
      riempi(contenitore, el('p', { class: 'nota' }, suo(doc.vuoto, 'Nessuna proposta in attesa.')));
      return;
    }
    riempi(contenitore, el('ul', { class: 'proposte' }, elenco.map((p) => {
      const id = testo(p.id);
      const approva = tasto('primario piccolo', suo(oggetto(doc.approva && doc.approva.conferma_nativa).si, 'Approva'), async () => {
        occupa(approva, tt('Conferma nella finestra del Mac...'));
        const a = await comando('collegamento_conferma', { cartella: stato.cartella, fornitore: f, azione: 'approva', valori: { id } });
        libera(approva);
        if (a.annullato === true) {
          esitoIn(riga, tt('Va bene: resta in attesa.'));
          return;
        }
        esitoIn(riga, testoRisposta(a, a.ok === true ? 'Approvata.' : 'Non applicata.'), a.ok === true ? 'ok' : 'errore');
        if (a.ok === true) {
          tieni(f, riga.textContent, 'ok');
          ridisegnaDopo(f, box, 2500);
        }
      });
      const rifiuta = tasto('link', tt('Rifiuta'), async () => {
        occupa(rifiuta, tt('Rifiuto...'));
        const a = await collegamento(f, 'rifiuta', { id });
        libera(rifiuta);
        esitoIn(riga, testoRisposta(a, a.ok === true ? 'Rifiutata: niente è cambiato.' : 'Non riuscito.'), a.ok === true ? 'ok' : 'errore');
        tieni(f, riga.textContent, a.ok === true ? 'ok' : 'errore');
        ridisegnaDopo(f, box, 1000);
      });
      return el('li', { 'data-proposta': id },
        el('p', null, testo(p.testo)),
        p.scade ? el('p', { class: 'nota' }, tt('Scade il {g}.', { g: data(p.scade) })) : null,
        el('div', { class: 'azioni stretti' }, approva, rifiuta));
    })));
  }

  // ---- On the home: proposals waiting ----------------------------------------------------------

  async function proposteInCasa() {
    if (stato.schermata !== 'casa' || !stato.cartella) return;
    const collegati = record(oggetto(P.dati).collegamenti).filter((l) => l.guida === 'google' && l.stato === 'fatto');
    const righe = [];
    let primo = null;
    for (const l of collegati) {
      const r = await collegamento('google', 'proposte', null);
      if (stato.schermata !== 'casa') return;
      const n = record(r.proposte).length;
      if (!n) continue;
      const f = NOMI.google;
      righe.push(n === 1 ? tt('{f}: una proposta da approvare o rifiutare', { f }) : tt('{f}: {n} proposte da approvare o rifiutare', { f, n }));
      if (!primo) primo = l.id;
    }
    const scheda = $('casa-serve');
    if (!righe.length || !scheda) return;
    let lista = scheda.querySelector('ul');
    if (!lista) {
      lista = el('ul', { class: 'punti' });
      const vuoto = scheda.querySelector('.vuoto-serve') || [...scheda.querySelectorAll('p')].find((p) => p.textContent === tt('Niente, per ora.'));
      if (vuoto) vuoto.replaceWith(lista);
      else {
        const titolo = scheda.querySelector('h3');
        if (titolo) titolo.after(lista);
        else scheda.prepend(lista);
      }
    }
    for (const t of righe) lista.appendChild(el('li', { class: 'proposte-google' }, t));
    let azioni = scheda.querySelector('.azioni');
    if (!azioni) {
      azioni = el('div', { class: 'azioni stretti' });
      scheda.appendChild(azioni);
    }
    azioni.appendChild(tasto('secondario piccolo', tt('Vai ai collegamenti'), () => P.apriCollegamenti('casa', primo)));
    scheda.hidden = false;
  }

  const casaPrima = quando.casa;
  quando.casa = async function () {
    if (typeof casaPrima === 'function') await casaPrima();
    await proposteInCasa();
  };

  window.COLLEGAMENTI = {
    // (link): the guided card, filled right after it is returned.
    scheda,
    // (message): a module message cleaned for the customer.
    perCliente,
    // The per-provider state: steps document, last state, step on screen, redoing, busy.
    fornitori,
  };
})();
