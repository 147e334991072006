// The toolkit that every home card uses, in one place: busy buttons, result lines that survive a
// redraw, secret fields, dates and amounts, the cards' opening from the chat, the dry-run presses,
// the actions and proposals boxes, the steps of the home's chain, the usual frame of a linked
// service's card and its installation (offered only where the Kit's installer can run), and the
// layout of the home's cards.
// Nothing here builds markup from data: every element comes from `el`, every text is a text node.
(function () {
  'use strict';

  const VRK = window.VRK;
  const P = window.PANNELLO;
  const { invoke, $, el, vai, stato, quando, testo, testoErrore } = VRK;

  const { oggetto, lista, record, testi, su, nativo, etichetta, tasto, esitoIn } = P.aiuti;

  // A number, or null for anything else (the panel's own reading gives 0).
  function numero(v) {
    return typeof v === 'number' && Number.isFinite(v) ? v : null;
  }

  // Replaces an element's children with the given ones, lists flattened, empty ones left out;
  // a text becomes a text node.
  function riempi(elemento, ...figli) {
    elemento.replaceChildren(...figli.flat(Infinity).filter((x) => x !== null && x !== undefined && x !== false && x !== ''));
    return elemento;
  }

  // Messages that a card's next drawing must still show, by the id of their result line.
  const tenuti = new Map();

  function tieni(riga) {
    if (riga && riga.id && riga.textContent) tenuti.set(riga.id, [riga.textContent, riga.className]);
  }

  // A result line; with `daTenere` it takes over what the line of the same id shows now (a card
  // redrawn by a poll keeps its message), and a message kept with `tieni` always comes back.
  function rigaEsito(id, daTenere) {
    const riga = el('p', { class: 'aiuto', id, role: 'status', 'aria-live': 'polite' });
    const vecchia = daTenere ? $(id) : null;
    const tenuto = tenuti.get(id);
    if (tenuto) {
      tenuti.delete(id);
      riga.textContent = tenuto[0];
      riga.className = tenuto[1];
    } else if (vecchia) {
      riga.textContent = vecchia.textContent;
      riga.className = vecchia.className;
    }
    return riga;
  }

  // A busy button: its label set aside, disabled, a spinner and the busy text; the answer gives
  // the label back through the function returned.
  function occupa(bottone, t) {
    if (!bottone) return () => {};
    const figli = [...bottone.childNodes];
    bottone.disabled = true;
    riempi(bottone, el('span', { class: 'gira', 'aria-hidden': 'true' }), ' ', t);
    return () => {
      riempi(bottone, ...figli);
      bottone.disabled = false;
    };
  }

  // A command's answer as a record; a failed call becomes `ok` false with its text in `campo`.
  async function chiama(comando, argomenti, campo) {
    try {
      return oggetto(await invoke(comando, argomenti));
    } catch (errore) {
      return { ok: false, [campo || 'messaggio']: testoErrore(errore), fallita: true };
    }
  }

  // The Apple tools box right after a result line; its re-check runs `rifai`.
  function strumentiDopo(riga, rifai) {
    const vecchio = riga.nextElementSibling;
    if (vecchio && vecchio.classList.contains('strumenti-apple')) vecchio.remove();
    riga.after(P.riquadroStrumenti(rifai));
  }

  // A field for a secret: masked, nothing filled or corrected by the web view or a password
  // manager; Enter presses `bottone` when given.
  function campoSegreto(id, segnaposto, altro) {
    return el('input', {
      type: 'password',
      id,
      autocomplete: 'off',
      autocapitalize: 'off',
      autocorrect: 'off',
      spellcheck: 'false',
      'data-1p-ignore': 'true',
      'data-lpignore': 'true',
      placeholder: tt(segnaposto),
      'aria-label': tt(segnaposto),
      ...(altro || {}),
    });
  }

  function invioPreme(campo, bottone) {
    campo.addEventListener('keydown', (evento) => {
      if (evento.key !== 'Enter' || evento.isComposing) return;
      evento.preventDefault();
      bottone.click();
    });
  }

  // The value out of the field, trimmed; the field is empty from then on.
  function prendi(campo) {
    if (!campo) return '';
    const valore = campo.value.trim();
    campo.value = '';
    return valore;
  }

  function due(n) {
    return String(n).padStart(2, '0');
  }

  // Day/month of an ISO date, from its first ten characters.
  function giornoMese(iso) {
    const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(testo(iso));
    return m ? Number(m[3]) + '/' + Number(m[2]) : '';
  }

  // Day/month followed by " alle " and hour:minute when the stamp has a time.
  function dataOra(iso) {
    const t = testo(iso);
    const giorno = giornoMese(t);
    if (!giorno) return '';
    const ora = /^\d{4}-\d{2}-\d{2}[T ](\d{2}):(\d{2})/.exec(t);
    return ora ? tt('{g} alle {o}', { g: giorno, o: ora[1] + ':' + ora[2] }) : giorno;
  }

  // A number rounded to two decimals, with the decimal comma in Italian.
  function cifra(n) {
    const v = Math.round(n * 100) / 100;
    const t = String(v);
    return LINGUA.attiva === 'en' ? t : t.replace('.', ',');
  }

  function scorri(id, blocco) {
    const e = $(id);
    if (e && !e.hidden) e.scrollIntoView({ block: blocco || 'start' });
  }

  // From the chat or another card: the chat closes, the home opens, and the card comes into view
  // 400 ms after the screen change (at once when already home) and 500 ms later again.
  function apriScheda(id, blocco) {
    const chat = window.CHAT_VRK;
    if (chat && typeof chat.chiudi === 'function') chat.chiudi();
    const gia = su('casa');
    if (!gia) {
      P.modoAggiungi = false;
      P.ritornaA = null;
      vai('casa');
    }
    setTimeout(() => {
      if (!su('casa')) return;
      setTimeout(() => scorri(id, blocco), 500);
    }, gia ? 0 : 400);
  }

  // Opens the chat and sends a message at once (the card's own shortcuts to Claude).
  function chiediAClaude(messaggio) {
    const chat = window.CHAT_VRK;
    if (!chat || typeof chat.apri !== 'function') return;
    chat.apri();
    if (typeof chat.invia === 'function') chat.invia(testo(messaggio));
  }

  // Dry-run presses: each word of `VRK_AUTO` acts at most once per page life.
  const usate = new Set();

  function auto(parola) {
    if (usate.has(parola) || !VRK.autoSecco(parola)) return false;
    usate.add(parola);
    return true;
  }

  // After a card is drawn: `<carta>-<pulsante>` presses the button `btn-<prefisso>-<pulsante>`
  // 1500 ms later, `vedi-<carta>` scrolls the card into view 800 ms later.
  function premiAuto(carta, prefisso, idScheda, prima) {
    const amb = stato.amb;
    if (!amb || amb.secco !== true || typeof amb.auto !== 'string') return;
    for (const parola of amb.auto.split(',').map((p) => p.trim())) {
      if (parola === 'vedi-' + carta && auto(parola)) {
        setTimeout(() => su('casa') && scorri(idScheda, 'center'), 800);
      } else if (parola.startsWith(carta + '-') && auto(parola)) {
        const id = 'btn-' + prefisso + '-' + parola.slice(carta.length + 1);
        setTimeout(() => {
          const b = $(id);
          if (!su('casa') || !b || b.disabled) return;
          if (typeof prima === 'function') prima(parola);
          b.click();
        }, 1500);
      }
    }
  }

  // ---- Actions and proposals boxes (Vercel, Supabase, Outlook) -----------------------------------

  // `d`: {id, nome (provider name shown), testi {acceso, spento, accendi, spegni, spente},
  // stato (the card's state record), comando (the provider's actions command), riga (result
  // line), ridisegna (reads and redraws, answers a promise)}.
  function riquadroAzioni(d) {
    const s = d.stato;
    const azioni = oggetto(s.azioni);
    const accese = azioni.accese === true;
    const tutto = s.fermo === 'tutto' || s.fermo === true;
    const n = numero(azioni.al_giorno) === null ? 0 : azioni.al_giorno;
    const bottone = tasto(accese ? 'link-testo' : 'secondario piccolo', tt(accese ? d.testi.spegni : d.testi.accendi), async () => {
      const libera = occupa(bottone, tt(accese ? 'Spengo...' : CHIEDO_CONFERMA));
      const r = await chiama(d.comando, { cartella: stato.cartella, accendi: !accese });
      libera();
      let messaggio;
      let tipo;
      if (r.annullato === true) messaggio = tt('Va bene: niente è cambiato.');
      else if (r.ok === true) {
        messaggio = tt(accese ? d.testi.spente : 'Fatto: accese. Ogni proposta di Claude compare qui, in «Da approvare».');
        tipo = 'ok';
      } else {
        messaggio = [tt('Non riuscito.'), nativo(r.messaggio)].filter(Boolean).join(' ');
        tipo = 'errore';
      }
      await d.ridisegna();
      esitoIn($(d.riga), messaggio, tipo);
    }, { disabled: tutto || (!accese && s.pausa === true) });
    return el('div', { class: 'riquadro', id: d.id + '-azioni' },
      el('p', null, accese ? tt(d.testi.acceso, { n }) : tt(d.testi.spento)),
      el('div', { class: 'azioni stretti' }, bottone));
  }

  // `d`: as for the actions box, with testi {scartata, incerto} and `distruttive` (the mark of
  // proposals that delete data).
  function riquadroProposte(d) {
    const s = d.stato;
    const proposte = record(s.proposte).filter((x) => typeof x.id === 'string' && x.id !== '');
    if (!proposte.length) return null;
    const accese = oggetto(s.azioni).accese === true;
    const tutto = s.fermo === 'tutto' || s.fermo === true;
    const scegli = async (proposta, scelta, bottone) => {
      const libera = occupa(bottone, tt(scelta === 'approva' ? CHIEDO_CONFERMA : 'Scarto...'));
      const r = await chiama(d.comando, { cartella: stato.cartella, id: proposta.id, scelta });
      libera();
      let messaggio;
      let tipo;
      if (r.annullato === true) messaggio = tt('Va bene: niente è cambiato.');
      else if (r.incerto === true) {
        messaggio = tt(d.testi.incerto, { n: d.nome });
        tipo = 'errore';
      } else if (r.ok === true && scelta === 'scarta') {
        messaggio = tt(d.testi.scartata);
        tipo = 'ok';
      } else if (r.ok === true) {
        messaggio = [tt('Fatto. Trovi la riga nel registro delle azioni.'), nativo(r.messaggio)].filter(Boolean).join(' ');
        tipo = 'ok';
      } else {
        messaggio = [tt('Non fatto.'), nativo(r.messaggio)].filter(Boolean).join(' ');
        tipo = 'errore';
      }
      await d.ridisegna();
      esitoIn($(d.riga), messaggio, tipo);
    };
    return el('div', { class: 'riquadro giallo da-approvare', id: d.id + '-proposte' },
      el('h3', null, tt('Da approvare')),
      proposte.map((x) => {
        const scaduta = x.scaduta === true;
        const approva = tasto('primario piccolo', tt('Approva e fai'), (e) => scegli(x, 'approva', e.currentTarget), {
          disabled: scaduta || !accese || s.pausa === true || tutto,
        });
        return el('div', { class: 'proposta' },
          el('p', { class: 'testo-proposta' }, testo(x.testo)),
          d.distruttive && x.distruttiva === true ? el('p', { class: 'nota' }, tt('Cancella o toglie dati: ti chiedo due conferme del Mac.')) : null,
          scaduta ? el('p', { class: 'nota' }, tt('Ha più di 24 ore: chiedi a Claude di rifarla, così vedi lo stato di adesso.')) : null,
          el('div', { class: 'azioni stretti' }, approva, tasto('link-testo', tt('Scarta'), (e) => scegli(x, 'scarta', e.currentTarget))));
      }),
      accese ? null : el('p', { class: 'nota' }, tt('Per approvarle prima accendile, qui sopra.')));
  }

  const CHIEDO_CONFERMA = 'Ti chiedo la conferma in una finestra del Mac...';
  const NOTA_AGGIORNA = 'C\'è una versione nuova del collegamento: premi «Aggiorna il collegamento».';

  // A state command's answer when it is a record; null when the call fails or answers anything
  // else, so that the caller keeps the state it holds.
  async function leggiRecord(comando, argomenti) {
    try {
      const r = await invoke(comando, argomenti);
      return r && typeof r === 'object' && !Array.isArray(r) ? r : null;
    } catch (_) {
      return null;
    }
  }

  // Adds a step to the home's chain: the earlier steps first, whatever their trouble, then this
  // one while the page is still on the home.
  function dopoCasa(passo) {
    const prima = quando.casa;
    quando.casa = async function () {
      try {
        await prima();
      } catch (_) {
        // The earlier steps' trouble does not stop this one.
      }
      if (su('casa')) await passo();
    };
  }

  // The chip of a linked account's card by its state: the states every link has; each card adds
  // its own.
  const ETICHETTE_COLLEGAMENTO = {
    collegato: ['Collegato', 'verde'],
    'da-collegare': ['Da collegare', 'arancio'],
    'da-riprovare': ['Da riprovare', 'giallo'],
    'da-installare': ['Da installare', 'arancio'],
    'servono-freni': ['Servono i freni', 'giallo'],
  };


  // A line with a spinner: what a card shows while it reads.
  function spin(t) {
    return el('p', null, el('span', { class: 'gira', 'aria-hidden': 'true' }), ' ', t);
  }

  // A sentence of several parts, the empty ones left out.
  function frase(...parti) {
    return parti.filter((x) => x).join(' ');
  }

  const { installabile } = P.aiuti;

  // Where the Kit's installer is not in this app: what it means for the customer, what still works
  // and what to do, in place of a button that cannot work.
  function senzaInstallatore(primo) {
    return el('div', { class: 'riquadro giallo senza-installatore' },
      el('p', null, primo),
      el('p', null, tt('Intanto il resto funziona: scrivi a Claude qui nella casa, e la posta e il calendario si collegano dai Collegamenti.')),
      el('p', { class: 'nota' }, tt('Quando arriva l\'aggiornamento del Kit, qui compare il pulsante per installarlo.')));
  }

  // The body of a card whose module is not in the folder: the offer and its button, or what the
  // customer can do while the installer is missing. `d`: nome (the service), offerta (the
  // offer's sentence), pulsante (the button's label, "Installa il collegamento" by default), id
  // (the button's), modulo, installa(modulo, button), prima (elements before).
  function daInstallare(d) {
    if (!installabile()) {
      return [...(d.prima || []), senzaInstallatore(tt('Il collegamento con {n} arriva con un aggiornamento del Kit: per ora questa app non può installarlo.', { n: d.nome }))];
    }
    return [
      ...(d.prima || []),
      el('p', null, tt(d.offerta)),
      el('div', { class: 'azioni stretti' },
        tasto('primario piccolo', tt(d.pulsante || 'Installa il collegamento'), (e) => d.installa(d.modulo, e.currentTarget), { id: d.id })),
    ];
  }

  // The same for the brakes that a link needs first: `d`: nome, spiegazione (why they are needed),
  // id, installa.
  function servonoFreni(d) {
    if (!installabile()) {
      return [senzaInstallatore(tt('I freni arrivano con un aggiornamento del Kit: per ora questa app non può installarli, e senza i freni {n} non si collega.', { n: d.nome }))];
    }
    return [
      el('p', null, tt(d.spiegazione)),
      el('div', { class: 'azioni stretti' }, tasto('primario piccolo', tt('Installa i freni'), (e) => d.installa('autonomia', e.currentTarget), { id: d.id })),
    ];
  }

  // The label of a card's state; an installation that cannot happen here is one that is coming.
  function etichettaStato(etichette, parola, riserva) {
    if ((parola === 'da-installare' || parola === 'servono-freni') && !installabile()) return ['In arrivo', 'giallo'];
    return etichette[parola] || etichette[riserva];
  }

  // A reader of a card's state command, kept in `R[chiave]` (`R.stato` by default); a failed
  // read keeps what is held.
  function lettore(R, comando, chiave = 'stato') {
    return async function () {
      if (!stato.cartella) return R[chiave];
      const r = await leggiRecord(comando, { cartella: stato.cartella });
      if (r) R[chiave] = r;
      return R[chiave];
    };
  }

  // The usual frame of a linked service's card on the home: `R` its record, `id` the card's
  // element. Adds to R: leggi, disegna, collegato, apri (from the chat), casa (the card's step of
  // the home's chain, which `prima` starts).
  function cartaServizio(R, id, { leggi, disegna, prima }) {
    async function casa() {
      if (!$(id) || !stato.cartella) return;
      if (prima) prima();
      disegna();
      await leggi();
      if (su('casa')) disegna();
    }
    dopoCasa(casa);
    return Object.assign(R, {
      leggi,
      disegna,
      collegato: () => oggetto(R.stato).stato === 'collegato',
      apri: () => apriScheda(id, 'start'),
      casa,
    });
  }

  // ---- The layout of the home's cards ------------------------------------------------------------

  // The cards flow into the grid's columns (three, two in a small window: the style sheet's
  // `--colonne`), in their order, each into the column that ends highest: a short card never
  // waits beside a tall one, so no hole opens between the cards of a column. A card that spans
  // the whole width (the operational home's first ones) starts below every column; a wide card
  // spans two columns only where two end level, within a card's padding, and one otherwise.
  const SPAZIO = 14;
  const IMBOTTITURA = 20;

  function larghezzaCarta(stile, colonne) {
    if (stile.gridColumnStart === '1' && stile.gridColumnEnd === '-1') return colonne;
    return stile.gridColumnEnd === 'span 2' ? Math.min(2, colonne) : 1;
  }

  // The place of a card `larga` columns wide: the first column and the top.
  function posto(alti, larga) {
    let migliore = null;
    for (let c = 0; c + larga <= alti.length; c++) {
      const pezzo = alti.slice(c, c + larga);
      const cima = Math.max(...pezzo);
      if (!migliore || cima < migliore.cima) migliore = { colonna: c, cima, dislivello: cima - Math.min(...pezzo) };
    }
    return migliore;
  }

  function disponi(griglia) {
    const larghezza = griglia.clientWidth;
    if (!larghezza) return;
    const stile = getComputedStyle(griglia);
    const colonne = Math.max(1, parseInt(stile.getPropertyValue('--colonne'), 10) || 3);
    const colonna = (larghezza - SPAZIO * (colonne - 1)) / colonne;
    const carte = [...griglia.children]
      .map((c, i) => ({ c, i, stile: getComputedStyle(c) }))
      .filter((x) => !x.c.hidden && x.stile.display !== 'none')
      .sort((a, b) => (Number(a.stile.order) || 0) - (Number(b.stile.order) || 0) || a.i - b.i);
    const alti = new Array(colonne).fill(0);
    for (const { c, stile: s } of carte) {
      let larga = larghezzaCarta(s, colonne);
      let p = posto(alti, larga);
      if (larga > 1 && larga < colonne && p.dislivello > IMBOTTITURA) {
        larga = 1;
        p = posto(alti, 1);
      }
      c.style.left = p.colonna * (colonna + SPAZIO) + 'px';
      c.style.top = p.cima + 'px';
      c.style.width = larga * colonna + (larga - 1) * SPAZIO + 'px';
      const fine = p.cima + c.offsetHeight + SPAZIO;
      for (let k = p.colonna; k < p.colonna + larga; k++) alti[k] = fine;
    }
    griglia.style.height = Math.max(0, Math.max(...alti) - SPAZIO) + 'px';
  }

  // Laid out again whenever a card changes size, shows, hides or moves, and when the window
  // changes width; at most once per turn of the page's work.
  function seguiLaCasa() {
    const griglia = document.querySelector('[data-schermata="casa"] .casa-griglia');
    if (!griglia || typeof ResizeObserver !== 'function') return;
    griglia.classList.add('a-colonne');
    let chiesto = false;
    const chiedi = () => {
      if (chiesto) return;
      chiesto = true;
      queueMicrotask(() => {
        chiesto = false;
        disponi(griglia);
      });
    };
    const misure = new ResizeObserver(chiedi);
    misure.observe(griglia);
    for (const carta of griglia.children) misure.observe(carta);
    new MutationObserver((cambi) => {
      // A box put among the cards (the recent-errors notice) is followed like a card.
      for (const c of cambi) for (const n of c.addedNodes) if (n.parentElement === griglia && n.nodeType === 1) misure.observe(n);
      chiedi();
    }).observe(griglia, { attributes: true, attributeFilter: ['hidden', 'class'], subtree: true, childList: true });
    // The operational home reorders the cards through a class of its screen.
    new MutationObserver(chiedi).observe(griglia.closest('.schermata') || document.documentElement, { attributes: true, attributeFilter: ['class'] });
    chiedi();
  }
  seguiLaCasa();

  window.CASA050 = {
    oggetto, lista, record, testi, numero, su, nativo, riempi, etichetta, tasto, esitoIn, rigaEsito, tieni,
    occupa, chiama, strumentiDopo, campoSegreto, invioPreme, prendi, due, giornoMese, dataOra, cifra,
    scorri, apriScheda, chiediAClaude, auto, premiAuto, riquadroAzioni, riquadroProposte,
    leggiRecord, dopoCasa, CHIEDO_CONFERMA, NOTA_AGGIORNA, ETICHETTE_COLLEGAMENTO,
    spin, frase, installabile, daInstallare, servonoFreni, etichettaStato, lettore, cartaServizio,
  };
})();
