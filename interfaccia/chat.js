// The chat overlay "Chiedi a Claude": the customer talks to Claude Code working in the system's
// folder. The native chat streams its progress as `chat-evento` events; this script draws them
// (answer bubbles, tool lines, permission and confirmation cards, notes), sends messages with
// their attachments, and keeps the frame around the conversation: quick commands, standing
// permissions, notices, the account line, the terminal and Node.js boxes and the question sheet
// of a build step.
//
// Nothing here builds markup from data: every element comes from `el` and every text is a text
// node. Claude's answer is split into lines and rebuilt as elements; its own markup is never used.
(function () {
  'use strict';

  const VRK = window.VRK;
  const { invoke, $, el, vai, stato, testo, testoErrore } = VRK;
  const L = window.LINGUA;

  // A native sentence, in the page's language when the dictionary knows it.
  function frase(valore) {
    return typeof valore === 'string' ? tts(valore) : '';
  }

  function pausa(ms) {
    return new Promise((fatto) => setTimeout(fatto, ms));
  }

  function leggiSessione(chiave) {
    try {
      return window.sessionStorage.getItem(chiave);
    } catch (_) {
      return null;
    }
  }

  function scriviSessione(chiave, valore) {
    try {
      window.sessionStorage.setItem(chiave, valore);
    } catch (_) {
      // Without a session store the box comes back at the next drawing.
    }
  }

  // ---- Texts that follow the language ---------------------------------------------------------
  // The chat's own texts are text nodes that remember their Italian key and values, so a
  // language switch rewrites them in place, old notes and open cards included. Data (the
  // customer's words, Claude's answer, native texts) is plain text and never rewritten.

  const fonti = new WeakMap();
  const fontiAttributi = new WeakMap();

  function T(chiave, valori) {
    const nodo = document.createTextNode(tt(chiave, valori));
    fonti.set(nodo, [chiave, valori]);
    return nodo;
  }

  function attributoT(elemento, nome, chiave, valori) {
    let mappa = fontiAttributi.get(elemento);
    if (!mappa) {
      mappa = new Map();
      fontiAttributi.set(elemento, mappa);
    }
    mappa.set(nome, [chiave, valori]);
    elemento.setAttribute(nome, tt(chiave, valori));
    return elemento;
  }

  function ritraduci(radice) {
    if (!radice) return;
    const giro = document.createTreeWalker(radice, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT);
    for (let nodo = giro.currentNode; nodo; nodo = giro.nextNode()) {
      const fonte = fonti.get(nodo);
      if (fonte) nodo.nodeValue = tt(fonte[0], fonte[1]);
      const attributi = fontiAttributi.get(nodo);
      if (attributi) for (const [nome, [chiave, valori]] of attributi) nodo.setAttribute(nome, tt(chiave, valori));
    }
  }

  function tasto(classe, chiave, gestore, valori) {
    return el('button', { type: 'button', class: classe, onclick: gestore }, T(chiave, valori));
  }

  function linkTesto(chiave, gestore) {
    return tasto('link-testo', chiave, gestore);
  }

  // ---- Chat record and the conversation list --------------------------------------------------

  const chat = {
    inCorso: false,
    bolla: null,
    testo: '',
    flusso: null,
    indicatore: null,
    stato: null,
    primo: true,
    aperta: false,
    timerAccesso: null,
    schede: new Set(),
    allegati: [],
  };

  const messaggi = $('chat-messaggi');
  const campo = $('chat-testo');

  // The view follows the conversation only while the customer is at its end, and moves at most
  // once a frame: reading the list's height forces a layout of the whole list.
  let alFondo = true;
  messaggi.addEventListener('scroll', () => {
    alFondo = messaggi.scrollHeight - messaggi.scrollTop - messaggi.clientHeight < 24;
  }, { passive: true });

  let quadro = null;
  let daScorrere = false;

  function disegnaQuadro() {
    if (quadro) {
      cancelAnimationFrame(quadro.fotogramma);
      clearTimeout(quadro.riserva);
      quadro = null;
    }
    if (chat.flusso) aggiornaBolla(chat.flusso);
    if (daScorrere && alFondo) messaggi.scrollTop = messaggi.scrollHeight;
    daScorrere = false;
  }

  // A hidden window gets no frames: the timer draws there, so nothing waits for the overlay.
  function pianificaQuadro() {
    if (!quadro) quadro = { fotogramma: requestAnimationFrame(disegnaQuadro), riserva: setTimeout(disegnaQuadro, 100) };
  }

  function scorri(forza) {
    if (forza) alFondo = true;
    daScorrere = true;
    pianificaQuadro();
  }

  // Items go into blocks of a fixed size, and a full block leaves layout while out of view with
  // the height it had: the browser then lays out a few blocks, not every item of a long
  // conversation, each time the view follows the end.
  const PER_BLOCCO = 50;
  let blocco = null;

  function chiudiBlocco(b) {
    // A hidden window has no height to give: the style's estimate stands until it is drawn.
    const alto = b.offsetHeight;
    if (alto) b.style.containIntrinsicSize = `auto ${alto}px`;
    b.classList.add('piena');
  }

  function bloccoCorrente() {
    if (blocco && blocco.childElementCount < PER_BLOCCO) return blocco;
    if (blocco) chiudiBlocco(blocco);
    blocco = el('div', { class: 'chat-blocco' });
    const indicatore = chat.indicatore;
    if (indicatore && indicatore.parentNode === messaggi) messaggi.insertBefore(blocco, indicatore);
    else messaggi.appendChild(blocco);
    return blocco;
  }

  // New items go into the last block, before the typing indicator, which is always last.
  function aggiungi(nodo) {
    bloccoCorrente().appendChild(nodo);
    scorri();
    return nodo;
  }

  function svuotaConversazione() {
    messaggi.replaceChildren();
    blocco = null;
  }

  function mostraIndicatore(chiave) {
    if (!chat.indicatore) {
      chat.indicatore = el('div', { class: 'msg-claude attesa chat-indicatore' },
        el('span', { class: 'gira', 'aria-hidden': 'true' }), el('span', { class: 'chat-indicatore-testo' }));
    }
    chat.indicatore.lastChild.replaceChildren(T(chiave));
    messaggi.appendChild(chat.indicatore);
    scorri();
  }

  function togliIndicatore() {
    if (chat.indicatore) chat.indicatore.remove();
  }

  // What is still waiting for a frame is drawn before the bubble ends.
  function chiudiBolla() {
    if (chat.flusso) aggiornaBolla(chat.flusso);
    chat.flusso = null;
    chat.bolla = null;
    chat.testo = '';
  }

  function nota(classe, chiave, valori) {
    return aggiungi(el('p', { class: classe }, T(chiave, valori)));
  }

  function notaDati(classe, contenuto) {
    return aggiungi(el('p', { class: classe }, contenuto));
  }

  function conversazioneVuota() {
    return !messaggi.querySelector('.chat-blocco > *');
  }

  function segnaTurno(acceso) {
    chat.inCorso = acceso;
    $('btn-ferma-chat').hidden = !acceso;
    $('btn-invia-chat').disabled = acceso;
    $('btn-allega-chat').disabled = acceso;
    for (const b of $('chat-rapidi').querySelectorAll('button')) b.disabled = acceso;
  }

  function mettiAFuoco() {
    if (chat.aperta) campo.focus();
  }

  // Closes the overlay and sends the customer to the Claude screen; Next there brings them back.
  function vaiAClaude() {
    chiudi();
    const qui = stato.schermata;
    stato.ritornaA = !qui || qui === 'claude' ? 'casa' : qui;
    vai('claude');
  }

  // ---- Formatting an answer -------------------------------------------------------------------

  const PUNTO = /^\s*[-*•][ \t]+(.*)$/;
  const NUMERO = /^(\d{1,2})[.)][ \t]+(.*)$/;
  const TITOLO = /^ {0,3}#{1,4} (.*)$/;
  const IN_LINEA = /\*\*([^*\n]+)\*\*|`([^`\n]+)`/g;

  function inLinea(t) {
    const nodi = [];
    let da = 0;
    for (const m of t.matchAll(IN_LINEA)) {
      if (m.index > da) nodi.push(t.slice(da, m.index));
      nodi.push(m[1] !== undefined ? el('strong', null, m[1]) : el('code', null, m[2]));
      da = m.index + m[0].length;
    }
    if (da < t.length) nodi.push(t.slice(da));
    return nodi;
  }

  // Lines become pieces: text (with its line breaks), lists (a blank line inside does not end
  // one) and headings; line breaks next to a list or heading are dropped, the layout spaces them.
  // The reader takes one line at a time, so a stream can go on from where it stopped.
  function nuovoLettore() {
    return { pezzi: [], lista: null, vuote: 0, corrente: null };
  }

  function leggiRiga(s, r) {
    const riga = (testo) => {
      if (!s.corrente) {
        s.corrente = { tipo: 'testo', righe: [] };
        s.pezzi.push(s.corrente);
      }
      s.corrente.righe.push(testo);
    };
    const punto = PUNTO.exec(r);
    const numero = punto ? null : NUMERO.exec(r);
    if (punto || numero) {
      const tipo = punto ? 'punti' : 'numeri';
      if (!s.lista || s.lista.tipo !== tipo) {
        s.lista = { tipo, voci: [], inizio: numero ? Number(numero[1]) : 1 };
        s.pezzi.push(s.lista);
      }
      s.lista.voci.push(punto ? punto[1] : numero[2]);
      s.vuote = 0;
      s.corrente = null;
      return;
    }
    if (s.lista && r.trim() === '') {
      s.vuote++;
      return;
    }
    if (s.lista) {
      s.lista = null;
      for (; s.vuote > 0; s.vuote--) riga('');
    }
    const titolo = TITOLO.exec(r);
    if (titolo) {
      s.pezzi.push({ tipo: 'titolo', testo: titolo[1].replace(/\*\*/g, '') });
      s.corrente = null;
      return;
    }
    riga(r);
  }

  function pezziDi(t) {
    const s = nuovoLettore();
    for (const r of t.split('\n')) leggiRiga(s, r);
    return s.pezzi;
  }

  function nodiTitolo(pezzo) {
    return pezzo.testo.trim() ? [el('strong', { class: 'chat-titolo' }, inLinea(pezzo.testo))] : [];
  }

  function elementoLista(pezzo, voci) {
    return pezzo.tipo === 'punti'
      ? el('ul', { class: 'chat-lista' }, voci)
      : el('ol', { class: 'chat-lista', start: pezzo.inizio !== 1 ? pezzo.inizio : null }, voci);
  }

  function voce(testo) {
    return el('li', null, inLinea(testo));
  }

  function formatta(t) {
    const pezzi = pezziDi(t);
    const nodi = [];
    pezzi.forEach((pezzo, i) => {
      if (pezzo.tipo === 'testo') {
        let corpo = pezzo.righe.join('\n');
        if (i > 0) corpo = corpo.replace(/^\n+/, '');
        if (i < pezzi.length - 1) corpo = corpo.replace(/\n+$/, '');
        if (corpo) nodi.push(...inLinea(corpo));
      } else if (pezzo.tipo === 'titolo') {
        nodi.push(...nodiTitolo(pezzo));
      } else {
        nodi.push(elementoLista(pezzo, pezzo.voci.map(voce)));
      }
    });
    return nodi;
  }

  // ---- Link marks and link words --------------------------------------------------------------

  const SERVIZI = ['gmail', 'calendario', 'telegram', 'fatture', 'whatsapp', 'higgsfield', 'vercel', 'supabase', 'outlook'];
  const SEGNO = /\[\[collega:([a-z]+)\]\]/g;
  // A mark still arriving at the end of the stream stays hidden until it is whole.
  const SEGNO_A_META = /\[\[(?:c(?:o(?:l(?:l(?:e(?:g(?:a(?::[a-z]*)?)?)?)?)?)?)?)?$/;
  const PAROLE_COLLEGA = /\b(colleg\w*|connett\w*|connect\w*|link\w*|attiv\w*|non (va|funziona)|doesn.t work)\b/i;
  const PAROLE_SERVIZIO = [
    ['gmail', /\b(e-?mail|mail|gmail|posta)\b/i],
    ['calendario', /\b(calendar\w*|agenda)\b/i],
    ['telegram', /\btelegram\b/i],
    ['fatture', /\b(fatture ?in ?cloud|fattureincloud)\b/i],
    ['whatsapp', /\bwhats ?app\b/i],
    ['vercel', /\bvercel\b/i],
    ['supabase', /\bsupabase\b/i],
    ['outlook', /\b(outlook|hotmail|microsoft 365|office 365)\b/i],
  ];

  function segniDi(t) {
    const trovati = [];
    for (const m of t.matchAll(SEGNO)) if (SERVIZI.includes(m[1]) && !trovati.includes(m[1])) trovati.push(m[1]);
    return trovati;
  }

  function chiestiDalCliente(t) {
    if (!PAROLE_COLLEGA.test(t)) return [];
    const chiesti = PAROLE_SERVIZIO.filter(([, re]) => re.test(t)).map(([s]) => s);
    return chiesti.includes('outlook') ? chiesti.filter((s) => s !== 'gmail') : chiesti;
  }

  // Each service with a home card of its own sends the customer there; Telegram and Google run
  // the connections screen's link step inside the card. Keys are never asked for in the chat.
  const DALLA_CASA = 'Lo fai qui nell\'app: premi il pulsante, nel browser scegli il tuo account Google e premi «Consenti», poi torni qui da solo.';
  const SCHEDE = {
    whatsapp: { titolo: 'Collega WhatsApp', testo: 'Lo fai nella casa, scheda «WhatsApp»: leggi l\'avvertenza, scarico le librerie e inquadri il QR con il telefono.', casa: 'CASA056' },
    higgsfield: { titolo: 'Collega Higgsfield', testo: 'Lo fai nella casa, scheda «Higgsfield»: il tuo account, il login nel browser e il tetto dei crediti al mese.', casa: 'CASA057' },
    vercel: { titolo: 'Collega {n}', nome: 'Vercel', testo: 'Lo fai nella casa, scheda «Vercel»: crei il token su Vercel e lo incolli lì. Mai qui in chat.', casa: 'CASA058', quale: 'vercel' },
    supabase: { titolo: 'Collega {n}', nome: 'Supabase', testo: 'Lo fai nella casa, scheda «Supabase»: incolli lì l\'indirizzo del progetto e la chiave. Mai qui in chat.', casa: 'CASA058', quale: 'supabase' },
    outlook: { titolo: 'Collega {n}', nome: 'Outlook', testo: 'Lo fai nella casa, scheda «Outlook»: premi «Accedi con Microsoft» e accedi nel browser. Mai password qui in chat.', casa: 'CASA059', quale: 'outlook' },
    fatture: { titolo: 'Collega Fatture in Cloud', testo: 'Lo fai nella casa, scheda «Fatture in Cloud»: crei il token su Fatture in Cloud e lo incolli lì. Mai qui in chat.', casa: 'CASA055' },
    telegram: { titolo: 'Collega Telegram', testo: 'Lo fai qui nell\'app, un passo alla volta: il tuo bot, la chiave e un messaggio di prova. Premi il pulsante.', passo: 'telegram' },
    gmail: { titolo: 'Collega Gmail', testo: DALLA_CASA, passo: 'gmail' },
    calendario: { titolo: 'Collega il Calendario', testo: DALLA_CASA, passo: 'calendario' },
  };

  function funzione(oggetto, nome) {
    return oggetto && typeof oggetto[nome] === 'function';
  }

  function giaCollegato(oggetto, quale) {
    try {
      return oggetto.collegato(quale) === true;
    } catch (_) {
      return false;
    }
  }

  function mostraScheda(servizio) {
    const base = window.CASA052;
    const d = SCHEDE[servizio];
    if (!d || chat.schede.has(servizio) || !funzione(base, 'collegato') || !funzione(base, 'collega')) return;
    const casa = d.passo ? base : window[d.casa];
    if (!funzione(casa, 'collegato') || (!d.passo && !funzione(casa, 'apri'))) return;
    chat.schede.add(servizio);
    if (giaCollegato(casa, d.passo || d.quale)) return;
    const valori = d.nome ? { n: d.nome } : undefined;
    const esito = el('p', { class: 'chat-esito' });
    const azione = d.passo
      ? tasto('primario piccolo', d.titolo, () => {
        base.collega(d.passo, esito, () => {
          if (giaCollegato(base, d.passo)) nota('chat-nota', 'Collegamento fatto: puoi chiedermi di usarlo.');
        });
      }, valori)
      : tasto('primario piccolo', 'Vai alla scheda', () => casa.apri(d.quale));
    chiudiBolla();
    togliIndicatore();
    aggiungi(el('div', { class: 'chat-permesso chat-collega', 'data-servizio': servizio },
      el('h3', null, T(d.titolo, valori)),
      el('p', null, T(d.testo)),
      el('div', { class: 'azioni stretti' }, azione),
      esito));
  }

  // ---- Events ---------------------------------------------------------------------------------

  function pulisci(t) {
    return t.replace(/\r\n?/g, '\n').replace(SEGNO, '').replace(SEGNO_A_META, '').replace(/\n{3,}/g, '\n\n');
  }

  // No mark, line break or carriage return holds such a character, so the text cleaned up to it
  // and the text cleaned after it join into the whole text cleaned.
  const TAGLIO = /[^\r\n[\]:a-z]/;
  // The longest mark of a known service: a new piece can only complete a mark that started this
  // far before it.
  const SEGNO_PIU_LUNGO = '[[collega:]]'.length + Math.max(...SERVIZI.map((x) => x.length));

  // A streamed answer: its raw text, how much of it is cleaned for good, the finished lines read
  // into pieces, and how much of the bubble is drawn for good. Finished lines are formatted once;
  // each frame redraws only what a later piece can still change.
  function nuovoFlusso(bolla) {
    return {
      bolla,
      pulito: 0,
      sospeso: '',
      lettore: nuovoLettore(),
      sporco: false,
      fatti: 0,
      righeFatte: 0,
      emesso: false,
      lista: null,
      nodi: 0,
    };
  }

  function aggiungiNodi(genitore, nodi) {
    for (const n of nodi) genitore.append(n);
  }

  // Lines `da` onwards of a text piece, as the whole text would render them.
  function codaTesto(f, pezzo, j, ultimo, da, emesso) {
    let fine = pezzo.righe.length;
    let inizio = da;
    if (!emesso && j > 0) while (inizio < fine && pezzo.righe[inizio] === '') inizio++;
    if (!ultimo) while (fine > inizio && pezzo.righe[fine - 1] === '') fine--;
    if (inizio === fine) return;
    const corpo = (emesso ? '\n' : '') + pezzo.righe.slice(inizio, fine).join('\n');
    if (corpo) aggiungiNodi(f.bolla, inLinea(corpo));
  }

  // Draws for good what finished lines decided: every piece before the last whole, and the last
  // one up to its last line that is not blank (blank lines at its end depend on what follows).
  function fissa(f) {
    const pezzi = f.lettore.pezzi;
    for (let j = f.fatti; j < pezzi.length; j++) {
      const pezzo = pezzi[j];
      const finito = j < pezzi.length - 1;
      if (pezzo.tipo === 'titolo') {
        aggiungiNodi(f.bolla, nodiTitolo(pezzo));
      } else if (pezzo.tipo === 'testo') {
        let ultima = pezzo.righe.length;
        while (ultima > f.righeFatte && pezzo.righe[ultima - 1] === '') ultima--;
        if (ultima > f.righeFatte) {
          codaTesto(f, { righe: pezzo.righe.slice(0, ultima) }, j, true, f.righeFatte, f.emesso);
          f.emesso = f.emesso || j === 0 || pezzo.righe.slice(f.righeFatte, ultima).some((r) => r !== '');
          f.righeFatte = ultima;
        }
        if (!finito) break;
      } else {
        if (!f.lista) {
          f.lista = elementoLista(pezzo, []);
          f.bolla.append(f.lista);
        }
        for (let q = f.righeFatte; q < pezzo.voci.length; q++) f.lista.append(voce(pezzo.voci[q]));
        f.righeFatte = pezzo.voci.length;
        if (!finito) break;
        f.lista = null;
      }
      f.fatti = j + 1;
      f.righeFatte = 0;
      f.emesso = false;
    }
    f.nodi = f.bolla.childNodes.length;
  }

  function aggiornaBolla(f) {
    if (!f.sporco) return;
    f.sporco = false;
    const grezzo = chat.testo;
    let taglio = grezzo.length;
    while (taglio > f.pulito && !TAGLIO.test(grezzo[taglio - 1])) taglio--;
    if (taglio > f.pulito) {
      f.sospeso += pulisci(grezzo.slice(f.pulito, taglio));
      f.pulito = taglio;
    }
    // What an earlier frame drew of the unfinished lines goes; the finished ones stay.
    while (f.bolla.childNodes.length > f.nodi) f.bolla.lastChild.remove();
    if (f.lista) while (f.lista.childNodes.length > f.righeFatte) f.lista.lastChild.remove();
    const a = f.sospeso.lastIndexOf('\n');
    if (a >= 0) {
      for (const r of f.sospeso.slice(0, a).split('\n')) leggiRiga(f.lettore, r);
      f.sospeso = f.sospeso.slice(a + 1);
      fissa(f);
    }
    // The unfinished lines are read on top of the finished ones, drawn, and then taken back.
    const s = f.lettore;
    const prima = { n: s.pezzi.length, lista: s.lista, vuote: s.vuote, corrente: s.corrente };
    const ultimo = s.pezzi.at(-1);
    const righeUltimo = ultimo && (ultimo.righe || ultimo.voci) ? (ultimo.righe || ultimo.voci).length : 0;
    for (const r of (f.sospeso + pulisci(grezzo.slice(f.pulito))).split('\n')) leggiRiga(s, r);
    for (let j = f.fatti; j < s.pezzi.length; j++) {
      const pezzo = s.pezzi[j];
      const ultimoPezzo = j === s.pezzi.length - 1;
      const iniziato = j === f.fatti;
      if (pezzo.tipo === 'testo') codaTesto(f, pezzo, j, ultimoPezzo, iniziato ? f.righeFatte : 0, iniziato && f.emesso);
      else if (pezzo.tipo === 'titolo') aggiungiNodi(f.bolla, nodiTitolo(pezzo));
      else if (iniziato && f.lista) for (let q = f.righeFatte; q < pezzo.voci.length; q++) f.lista.append(voce(pezzo.voci[q]));
      else f.bolla.append(elementoLista(pezzo, pezzo.voci.map(voce)));
    }
    s.pezzi.length = prima.n;
    if (ultimo && (ultimo.righe || ultimo.voci)) (ultimo.righe || ultimo.voci).length = righeUltimo;
    s.lista = prima.lista;
    s.vuote = prima.vuote;
    s.corrente = prima.corrente;
  }

  // A piece is only appended; the bubble is drawn at the next frame. A link mark completed by
  // this piece draws at once, because its card ends the bubble right here.
  function testoStreaming(delta) {
    if (!chat.bolla) {
      chat.bolla = el('div', { class: 'msg-claude' });
      chat.testo = '';
      chat.flusso = nuovoFlusso(chat.bolla);
      aggiungi(chat.bolla);
    }
    const prima = chat.testo.length;
    chat.testo += delta;
    chat.flusso.sporco = true;
    togliIndicatore();
    const segni = segniDi(chat.testo.slice(Math.max(0, prima - SEGNO_PIU_LUNGO + 1)));
    if (segni.length) {
      aggiornaBolla(chat.flusso);
      // A card ends the bubble: the answer goes on in a new one below it.
      for (const servizio of segni) mostraScheda(servizio);
    }
    scorri();
  }

  function strumento(p) {
    chiudiBolla();
    const riga = frase(p.testo).trim();
    aggiungi(el('p', { class: 'chat-strumento' }, riga || T('Claude usa uno strumento')));
    mostraIndicatore('Claude sta lavorando...');
  }

  function esitoScheda(scheda, contenuto) {
    scheda.querySelector('.chat-esito').replaceChildren(contenuto);
  }

  function decidi(scheda) {
    scheda.dataset.stato = 'decisa';
    scheda.classList.add('decisa');
    for (const b of scheda.querySelectorAll('button')) b.disabled = true;
  }

  const RISPOSTE = [
    ['si', 'Sì, questa volta', 'primario piccolo', 'Hai detto sì, questa volta.'],
    ['sempre', 'Sì, sempre per questo', 'secondario piccolo', 'Hai detto sì, sempre per questo comando. Lo togli da «Permessi».'],
    ['no', 'No', 'secondario piccolo', 'Hai detto no: Claude non lo fa.'],
  ];

  function permesso(p) {
    chiudiBolla();
    togliIndicatore();
    const id = testo(p.id);
    const sempre = p.sempre === true;
    const titolo = frase(p.titolo).trim();
    const spiegazione = frase(p.spiegazione).trim();
    const comando = testo(p.comando);
    const scheda = el('div', { class: 'chat-permesso', 'data-id': id, 'data-stato': 'aperta' });
    const rispondi = async (scelta, fatto) => {
      if (scheda.dataset.stato !== 'aperta') return;
      scheda.dataset.stato = 'inviata';
      for (const b of scheda.querySelectorAll('button')) b.disabled = true;
      try {
        await invoke('chat_rispondi', { id, scelta });
      } catch (errore) {
        esitoScheda(scheda, testoErrore(errore));
        decidi(scheda);
        return;
      }
      esitoScheda(scheda, T(fatto));
      decidi(scheda);
      // The answer given keeps the look of the chosen one; the others lose it.
      for (const b of scheda.querySelectorAll('button[data-scelta]')) {
        const mia = b.dataset.scelta === scelta;
        b.className = (mia ? 'primario' : 'secondario') + ' piccolo';
        b.setAttribute('aria-pressed', String(mia));
      }
      if (chat.inCorso) mostraIndicatore('Claude sta lavorando...');
      if (scelta === 'sempre') aggiornaStato();
    };
    const tasti = RISPOSTE.filter(([scelta]) => scelta !== 'sempre' || sempre).map(([scelta, etichetta, classe, fatto]) => {
      const b = tasto(classe, etichetta, () => rispondi(scelta, fatto));
      b.dataset.scelta = scelta;
      if (scelta === 'sempre') attributoT(b, 'title', 'Solo questo comando, esatto. Lo togli quando vuoi da «Permessi».');
      return b;
    });
    scheda.append(...[
      el('h3', null, titolo || T('Claude chiede un permesso')),
      spiegazione ? el('p', null, T('Perché: {s}', { s: spiegazione })) : null,
      comando ? el('pre', { class: 'chat-comando' }, comando) : null,
      sempre ? null : el('p', { class: 'nota' }, T('Per questo tipo di comando te lo chiedo ogni volta.')),
      el('div', { class: 'azioni stretti' }, tasti),
      el('p', { class: 'chat-esito' }),
    ].filter(Boolean));
    aggiungi(scheda);
  }

  function permessoChiuso(p) {
    const id = testo(p.id);
    for (const scheda of messaggi.querySelectorAll('.chat-permesso[data-id]')) {
      if (scheda.dataset.id !== id || scheda.dataset.stato !== 'aperta') continue;
      esitoScheda(scheda, T('Non serve più: Claude ha finito o è stato fermato.'));
      decidi(scheda);
    }
  }

  const FERMO_SUL_MAC = 'Mi fermo qui: questa azione va confermata sul Mac.';

  async function inviaQuandoLibero(messaggio) {
    for (let giro = 0; giro < 240 && chat.inCorso; giro++) await pausa(500);
    invia(testo(messaggio));
  }

  function confermaMac(p) {
    chiudiBolla();
    const detto = frase(p.testo).trim();
    if (p.scheda === true) {
      if (detto) notaDati('chat-bloccato', detto);
      else nota('chat-bloccato', FERMO_SUL_MAC);
      return;
    }
    togliIndicatore();
    const cosa = typeof p.cosa === 'string' && p.cosa !== '' ? p.cosa : null;
    const esito = el('p', { class: 'chat-esito' });
    const conferma = tasto('primario piccolo', 'Conferma', async () => {
      conferma.disabled = true;
      let r;
      try {
        r = await invoke('chat_conferma_mac', { cosa });
      } catch (errore) {
        esito.replaceChildren(testoErrore(errore));
        conferma.disabled = false;
        return;
      }
      if (!r || r.confermato !== true) {
        esito.replaceChildren(T('Va bene: Claude non lo fa.'));
        return;
      }
      esito.replaceChildren(T('Confermato sul Mac.'));
      inviaQuandoLibero(r.messaggio);
    });
    aggiungi(el('div', { class: 'chat-permesso chat-conferma' },
      el('h3', null, detto || T(FERMO_SUL_MAC)),
      cosa ? el('pre', { class: 'chat-comando' }, cosa) : null,
      el('div', { class: 'azioni stretti' }, conferma),
      esito));
  }

  const TERMINI = 'Anthropic ha aggiornato i Termini di Claude e ti chiede di accettarli una volta. Si fa dal Terminale in un minuto: premi il pulsante, nella finestra che si apre rispondi a Claude (Invio per accettare), poi chiudi la finestra e scrivi di nuovo il tuo messaggio.';
  const PAGINA_PIANI = 'https://claude.ai/upgrade';

  function turnoFallito(p) {
    const motivo = testo(p.motivo);
    const messaggio = frase(p.messaggio).trim();
    let corpo = messaggio || T('Claude non è riuscito a rispondere: riprova tra poco.');
    let azione = null;
    if (motivo === 'accesso') azione = tasto('secondario piccolo', 'Ricollega Claude', vaiAClaude);
    else if (motivo === 'assente') azione = tasto('secondario piccolo', 'Vai al passo «Claude»', vaiAClaude);
    else if (motivo === 'piano') {
      azione = tasto('secondario piccolo', 'Attiva Pro o Max', () => invoke('apri_link', { url: PAGINA_PIANI }).catch(() => {}));
    } else if (motivo === 'termini') {
      corpo = T(TERMINI);
      azione = tasto('secondario piccolo', 'Apri Claude nel Terminale', async () => {
        const r = await VRK.apriTerminiClaude();
        if (r.ok) nota('chat-nota', 'Si è aperta una finestra del Terminale con Claude. Quando hai accettato, chiudi la finestra e scrivi di nuovo il tuo messaggio.');
        else notaDati('chat-bloccato', r.testo);
      });
    }
    aggiungi(el('div', { class: 'msg-claude errore' }, corpo, azione ? el('div', { class: 'azioni stretti' }, azione) : null));
  }

  function fine(p) {
    togliIndicatore();
    segnaTurno(false);
    chiudiBolla();
    if (p.fermato === true) nota('chat-nota', 'Fermato. Puoi scrivere di nuovo quando vuoi.');
    else if (p.ok === false) turnoFallito(p);
    scorri();
    mettiAFuoco();
  }

  function alEvento(evento) {
    const p = evento && evento.payload;
    if (!p || typeof p !== 'object' || Array.isArray(p)) return;
    switch (p.tipo) {
      case 'testo':
        if (typeof p.delta === 'string' && p.delta !== '') testoStreaming(p.delta);
        break;
      case 'strumento':
        strumento(p);
        break;
      case 'permesso':
        permesso(p);
        break;
      case 'conferma-mac':
        confermaMac(p);
        break;
      case 'permesso-chiuso':
        permessoChiuso(p);
        break;
      case 'bloccato':
        chiudiBolla();
        nota('chat-bloccato', 'Non fatto: {t}', { t: frase(p.testo) });
        break;
      case 'avviso':
        if (frase(p.testo).trim()) notaDati('chat-nota', frase(p.testo));
        break;
      case 'fine':
        fine(p);
        break;
      default:
        break;
    }
  }

  // ---- Sending ----------------------------------------------------------------------------------

  const TIPI_ALLEGATO = {
    immagine: 'immagine',
    pdf: 'PDF',
    audio: 'audio, non puoi ascoltarlo da qui: dillo',
    video: 'video, non puoi guardarlo da qui: dillo',
  };

  // What Claude reads about the attachments: always Italian, like the rest of its instructions.
  function rigaAllegati(allegati) {
    const voci = allegati.map((a) => a.percorso + ' (' + (TIPI_ALLEGATO[a.tipo] || 'documento') + ')');
    return '[Allegati del cliente, copiati nella cartella del sistema: ' + voci.join('; ') + '. Leggili con Read prima di rispondere.]';
  }

  async function invia(dato) {
    const dalCampo = typeof dato !== 'string';
    let t = (dalCampo ? campo.value : dato).trim();
    const allegati = dalCampo ? chat.allegati.slice() : [];
    if (dalCampo && !t && allegati.length) t = tt('Guarda quello che ti ho allegato.');
    if (!t || chat.inCorso || !stato.cartella) return;
    if (dalCampo) campo.value = '';
    aggiungi(el('div', { class: 'msg-tu' }, t,
      allegati.length ? el('div', { class: 'msg-allegati' }, allegati.map((a) => el('span', null, a.nome))) : null));
    let messaggio = t;
    if (allegati.length) {
      messaggio += '\n\n' + rigaAllegati(allegati);
      chat.allegati = [];
      disegnaAllegati();
    }
    chiudiBolla();
    segnaTurno(true);
    mettiAFuoco();
    chat.schede = new Set();
    for (const servizio of chiestiDalCliente(t)) mostraScheda(servizio);
    mostraIndicatore('Claude sta scrivendo...');
    try {
      const r = await invoke('chat_invia', { cartella: stato.cartella, messaggio });
      const fermo = r && typeof r === 'object' && typeof r.stop === 'string' && r.stop !== '';
      if (fermo && !(chat.stato && chat.stato.stop)) aggiornaStato();
    } catch (errore) {
      togliIndicatore();
      segnaTurno(false);
      aggiungi(el('div', { class: 'msg-claude errore' }, testoErrore(errore)));
    }
  }

  function ferma() {
    invoke('chat_ferma').catch(() => {});
  }

  async function nuovaConversazione() {
    if (!stato.cartella) return;
    if (chat.inCorso) await invoke('chat_ferma').catch(() => {});
    try {
      await invoke('chat_nuova', { cartella: stato.cartella });
    } catch (errore) {
      notaDati('chat-bloccato', testoErrore(errore));
      return;
    }
    togliIndicatore();
    segnaTurno(false);
    svuotaConversazione();
    chiudiBolla();
    chat.allegati = [];
    disegnaAllegati();
    nota('chat-nota', 'Conversazione nuova: Claude non ricorda quella di prima. Le regole della tua mappa valgono sempre.');
  }

  // ---- Attachments ----------------------------------------------------------------------------

  const MASSIMO_ALLEGATI = 5;

  function disegnaAllegati() {
    $('chat-allegati').replaceChildren(...chat.allegati.map((a) => {
      const togli = el('button', {
        type: 'button',
        class: 'chat-togli',
        onclick: () => {
          chat.allegati = chat.allegati.filter((altro) => altro !== a);
          disegnaAllegati();
          campo.focus();
        },
      }, '×');
      attributoT(togli, 'title', 'Togli');
      attributoT(togli, 'aria-label', 'Togli');
      return el('span', { class: 'chat-allegato' }, el('span', null, a.nome), togli);
    }));
  }

  async function allega() {
    if (chat.inCorso || !stato.cartella) return;
    let r;
    try {
      r = await invoke('chat_allega', { cartella: stato.cartella });
    } catch (errore) {
      notaDati('chat-bloccato', testoErrore(errore));
      return;
    }
    if (!r || typeof r !== 'object' || r.annullato === true) return;
    let suonoOFilmato = false;
    for (const a of Array.isArray(r.allegati) ? r.allegati : []) {
      if (chat.allegati.length >= MASSIMO_ALLEGATI) break;
      if (!a || typeof a !== 'object') continue;
      const voce = { nome: testo(a.nome), percorso: testo(a.percorso), tipo: testo(a.tipo) };
      chat.allegati.push(voce);
      if (voce.tipo === 'audio' || voce.tipo === 'video') suonoOFilmato = true;
    }
    for (const m of Array.isArray(r.rifiutati) ? r.rifiutati : []) notaDati('chat-bloccato', frase(testo(m)));
    if (suonoOFilmato) nota('chat-nota', 'Audio e video arrivano a Claude come file: da qui non li ascolta e non li guarda. I vocali si trascrivono mandandoli al tuo bot su Telegram.');
    disegnaAllegati();
    campo.focus();
  }

  // ---- The frame: state, quick commands, permissions, notices ---------------------------------

  const RAPIDI = {
    impara: ['/impara', 'Impara a usare Claude'],
    sera: ['/sera', 'Regole della sera'],
    recap: ['/recap', 'Recap di oggi'],
    'prossimo-passo': ['/prossimo-passo', 'Prossimo passo'],
  };

  function disegnaRapidi() {
    const parole = chat.stato && Array.isArray(chat.stato.comandi) ? chat.stato.comandi : [];
    const viste = new Set();
    const tasti = [];
    for (const parola of parole) {
      if (typeof parola !== 'string' || !Object.prototype.hasOwnProperty.call(RAPIDI, parola) || viste.has(parola)) continue;
      viste.add(parola);
      const [messaggio, etichetta] = RAPIDI[parola];
      const b = tasto('chat-rapido', etichetta, () => invia(messaggio));
      b.disabled = chat.inCorso;
      tasti.push(b);
    }
    $('chat-rapidi').replaceChildren(...tasti);
  }

  function regoleSempre() {
    const sempre = chat.stato && Array.isArray(chat.stato.sempre) ? chat.stato.sempre : [];
    return sempre.filter((r) => typeof r === 'string');
  }

  function disegnaEtichettaPermessi() {
    const n = regoleSempre().length;
    $('btn-chat-permessi').replaceChildren(n ? T('Permessi ({n})', { n }) : T('Permessi'));
  }

  // A rule for a shell command shows as the command alone.
  function comeComando(regola) {
    const m = /^Bash\(([\s\S]*)\)$/.exec(regola);
    return m ? m[1] : regola;
  }

  function disegnaPermessi() {
    const pannello = $('chat-permessi');
    const regole = regoleSempre();
    const voci = regole.map((regola) => {
      const revoca = tasto('link-testo', 'Revoca', async () => {
        revoca.disabled = true;
        try {
          await invoke('chat_revoca', { cartella: stato.cartella, regola });
        } catch (errore) {
          notaDati('chat-bloccato', testoErrore(errore));
        }
        await aggiornaStato();
        disegnaPermessi();
      });
      return el('li', null, el('code', null, comeComando(regola)), ' ', revoca);
    });
    pannello.replaceChildren(
      el('p', null, el('strong', null, T('Comandi che Claude esegue senza chiederti.')), ' ',
        T('Ci sono perché hai detto «Sì, sempre per questo». Solo comandi che leggono o a basso rischio: per invii, spese, pubblicazioni, cancellazioni e installazioni te lo chiedo sempre.')),
      voci.length ? el('ul', { class: 'chat-regole' }, voci) : el('p', { class: 'nota' }, T('Nessuno: Claude ti chiede ogni volta.')),
      el('div', { class: 'azioni stretti' },
        linkTesto('Apri il registro delle approvazioni', apriRegistro),
        linkTesto('Chiudi', () => { pannello.hidden = true; })));
  }

  function permessiOnOff() {
    const pannello = $('chat-permessi');
    // The panel takes room from the conversation: one read to the end stays at the end.
    const allaFine = messaggi.scrollHeight - messaggi.scrollTop - messaggi.clientHeight < 4;
    if (pannello.hidden) disegnaPermessi();
    pannello.hidden = !pannello.hidden;
    if (allaFine) scorri();
  }

  // The notices area keeps three parts: the state's notices, then the terminal and Node.js boxes.
  const avvisiStato = el('div', { class: 'chat-avvisi-stato' });
  const boxTerminale = el('div', { class: 'chat-box-terminale' });
  const boxNode = el('div', { class: 'chat-box-node' });
  $('chat-avvisi').replaceChildren(avvisiStato, boxTerminale, boxNode);

  function disegnaAvvisi() {
    const s = chat.stato || {};
    const voci = [];
    if (s.stop === 'tutto') {
      voci.push(el('div', { class: 'chat-avviso stop' }, T('«Ferma tutto» è acceso: Claude legge e risponde, ma non scrive, non manda e non spende niente. Lo riprendi dalla casa.')));
    } else if (typeof s.stop === 'string' && s.stop !== '') {
      voci.push(el('div', { class: 'chat-avviso stop' }, T('«Pausa azioni» è accesa: Claude legge e risponde, ma non scrive, non manda e non spende niente. La riprendi dalla casa.')));
    }
    if (s.motivo === 'assente') {
      voci.push(el('div', { class: 'chat-avviso' }, T('Claude non è installato su questo Mac.'), ' ', linkTesto('Vai al passo «Claude»', vaiAClaude)));
    }
    avvisiStato.replaceChildren(...voci);
    riquadroClaudeTerminale(boxTerminale);
    riquadroNode(boxNode);
  }

  async function aggiornaStato() {
    if (!stato.cartella) return;
    let r;
    try {
      r = await invoke('chat_stato', { cartella: stato.cartella });
    } catch (_) {
      return;
    }
    if (!r || typeof r !== 'object' || Array.isArray(r)) return;
    chat.stato = r;
    disegnaRapidi();
    disegnaEtichettaPermessi();
    if (!$('chat-permessi').hidden) disegnaPermessi();
    disegnaAvvisi();
    if (chat.primo) {
      chat.primo = false;
      if (r.sessione === true && conversazioneVuota()) {
        nota('chat-nota', 'Continuo la conversazione di prima: Claude se la ricorda. Per ripartire da zero premi «Nuova conversazione».');
      }
    }
  }

  function apriRegistro() {
    if (!stato.cartella) return;
    invoke('chat_apri_registro', { cartella: stato.cartella }).catch((errore) => notaDati('chat-nota', testoErrore(errore)));
  }

  async function scriviNotaTitolo() {
    let auto = true;
    try {
      const r = await invoke('impostazioni_app', {});
      if (r && r.auto === false) auto = false;
    } catch (_) {
      // Unknown mode: Claude does the safe things by itself.
    }
    const riga = document.querySelector('#chat .chat-nota-titolo');
    if (riga) {
      riga.replaceChildren(T(auto
        ? 'Claude lavora nella cartella del tuo sistema, con il tuo abbonamento. Fa da solo le cose sicure e si ferma a chiederti conferma su quelle rischiose.'
        : 'Claude lavora nella cartella del tuo sistema, con il tuo abbonamento. Prima di eseguire un comando ti chiede il permesso qui.'));
    }
  }

  // ---- Account line ---------------------------------------------------------------------------

  const PIANI = { pro: 'Claude Pro', max: 'Claude Max', team: 'Claude Team', enterprise: 'Claude Enterprise' };

  function fermaAccesso() {
    if (chat.timerAccesso !== null) clearInterval(chat.timerAccesso);
    chat.timerAccesso = null;
  }

  function disegnaAccount() {
    const riga = $('chat-account');
    const amb = stato.amb;
    const account = amb && typeof amb.account === 'string' ? amb.account.trim() : '';
    if (!account) {
      riga.hidden = true;
      riga.replaceChildren();
      return;
    }
    const piano = PIANI[testo(amb.piano_claude).trim().toLowerCase()];
    riga.replaceChildren(
      T('Claude collegato: {a}{p}.', { a: account, p: piano ? ' (' + piano + ')' : '' }), ' ',
      linkTesto('Non sei tu? Cambia account', spiegaCambio));
    riga.hidden = false;
  }

  function spiegaCambio() {
    $('chat-account').replaceChildren(
      T('L\'app esce dall\'account di adesso e apre il browser: entri con l\'account giusto e torni qui. Se il sito di Claude mostra ancora l\'altra persona, esci da lì e riprova.'), ' ',
      tasto('secondario piccolo', 'Cambia account', cambiaAccount), ' ',
      linkTesto('Annulla', disegnaAccount));
  }

  async function cambiaAccount() {
    const riga = $('chat-account');
    if (chat.inCorso) await invoke('chat_ferma').catch(() => {});
    riga.replaceChildren(el('span', { class: 'gira', 'aria-hidden': 'true' }), ' ',
      T('Si apre il browser: entra con il tuo account, poi torna qui.'));
    try {
      await invoke('accesso_cambia');
    } catch (errore) {
      riga.replaceChildren(testoErrore(errore));
      return;
    }
    fermaAccesso();
    const timer = setInterval(() => sondaAccesso(timer), 1500);
    chat.timerAccesso = timer;
  }

  let sondaInVolo = false;

  async function sondaAccesso(timer) {
    if (sondaInVolo || chat.timerAccesso !== timer) return;
    sondaInVolo = true;
    let r;
    try {
      r = await invoke('accesso_stato');
    } catch (_) {
      return; // the next round asks again
    } finally {
      sondaInVolo = false;
    }
    if (chat.timerAccesso !== timer) return;
    const risposta = r && typeof r === 'object' ? r : {};
    if (testo(risposta.fase) === 'attesa') return;
    fermaAccesso();
    if (risposta.fase === 'fatto') {
      try {
        const amb = await invoke('ambiente');
        if (amb && typeof amb === 'object') stato.amb = amb;
      } catch (_) {
        // The line keeps the account it knew.
      }
      disegnaAccount();
      const account = testo(risposta.account).trim() || testo(stato.amb && stato.amb.account).trim();
      nota('chat-nota', 'Fatto: ora Claude usa l\'account {a}.', { a: account || tt('nuovo') });
      return;
    }
    const messaggio = frase(risposta.messaggio).trim();
    $('chat-account').replaceChildren(
      messaggio ? T('L\'accesso non si è completato: {m}', { m: messaggio }) : T('L\'accesso non si è completato.'), ' ',
      linkTesto('Vai al passo «Claude»', vaiAClaude));
  }

  // ---- The terminal and Node.js boxes ---------------------------------------------------------

  function riquadroClaudeTerminale(contenitore) {
    if (!contenitore) return;
    const amb = stato.amb;
    if (!amb || amb.claude_terminale !== 'serve' || leggiSessione('claude-terminale-dopo') === '1') {
      contenitore.replaceChildren();
      return;
    }
    const esito = el('span', { class: 'chat-esito' });
    const rendi = tasto('secondario piccolo', 'Rendi disponibile', async () => {
      rendi.disabled = true;
      esito.replaceChildren(T('Conferma nella finestra del Mac...'));
      const r = await VRK.collegaClaudeTerminale();
      if (r.fatto) {
        contenitore.replaceChildren(el('div', { class: 'chat-avviso ok' }, r.testo));
        return;
      }
      esito.replaceChildren(r.testo);
      rendi.disabled = false;
    });
    const dopo = linkTesto('Non adesso', () => {
      scriviSessione('claude-terminale-dopo', '1');
      contenitore.replaceChildren();
    });
    contenitore.replaceChildren(el('div', { class: 'chat-avviso' },
      el('strong', null, T('Claude nel Terminale.')), ' ',
      T('Qui nell\'app funziona già. Se scrivi «claude» nel Terminale, il programma del Mac dove si scrivono i comandi, il Mac non lo trova ancora.'),
      el('div', { class: 'azioni stretti' }, rendi, dopo, esito)));
  }

  function paginaNode() {
    return 'nodejs.org/' + (L.attiva === 'en' ? 'en' : 'it') + '/download';
  }

  async function riquadroNode(contenitore) {
    if (!contenitore || !stato.cartella) return;
    const cartella = stato.cartella;
    let r;
    try {
      r = await invoke('node_terminale', { cartella });
    } catch (_) {
      return;
    }
    const risposta = r && typeof r === 'object' ? r : {};
    if (risposta.serve !== true || risposta.collegato === true || leggiSessione('node-dopo') === '1') {
      contenitore.replaceChildren();
      return;
    }
    const esito = el('span', { class: 'chat-esito' });
    const rendi = tasto('secondario piccolo', 'Rendi disponibile Node.js', async () => {
      rendi.disabled = true;
      esito.replaceChildren(T('Conferma nella finestra del Mac...'));
      let fatto;
      try {
        fatto = await invoke('node_terminale_collega', { cartella });
      } catch (errore) {
        fatto = { errore: testoErrore(errore) };
      }
      rendi.disabled = false;
      const f = fatto && typeof fatto === 'object' ? fatto : {};
      if (f.collegato === true) {
        contenitore.replaceChildren(el('div', { class: 'chat-avviso ok' },
          T('Fatto: quando usi Claude nel Terminale, i comandi del Kit trovano Node.js. Se Claude era aperto nel Terminale, chiudilo e riaprilo.')));
      } else if (f.annullato === true) {
        esito.replaceChildren(T('Va bene: lo fai quando vuoi.'));
      } else {
        esito.replaceChildren(f.errore || T('Non fatto: prova i quattro passi qui sotto.'));
      }
    });
    const dopo = linkTesto('Non adesso', () => {
      scriviSessione('node-dopo', '1');
      contenitore.replaceChildren();
    });
    const pagina = paginaNode();
    const come = el('details', { class: 'chat-come' },
      el('summary', null, T('Come funziona, oppure installalo tu (quattro passi, circa 5 minuti)')),
      el('p', null, T('Il pulsante fa usare alle sessioni di Claude della tua cartella il Node.js che c\'è già dentro questa app. Non serve nessuna password: il sistema ti chiede solo una conferma, e lo puoi togliere quando vuoi.')),
      el('p', null, T('Se preferisci installarlo tu:')),
      el('ol', null,
        el('li', null, T('Apri la pagina {u} nel browser.', { u: pagina })),
        el('li', null, T('Scegli l\'installer LTS per il tuo computer e scaricalo.')),
        el('li', null, T('Aprilo e segui i passi fino alla fine.')),
        el('li', null, T('Quando dice che è tutto a posto, chiudilo e riapri Claude nel Terminale.'))),
      el('div', { class: 'azioni stretti' },
        tasto('secondario piccolo', 'Apri {u}', () => invoke('apri_link', { url: 'https://' + pagina }).catch(() => {}), { u: pagina })));
    contenitore.replaceChildren(el('div', { class: 'chat-avviso' },
      el('strong', null, T('Node.js per Claude nel Terminale.')), ' ',
      T('Qui nell\'app non serve; nel Terminale i comandi del Kit lo cercano e sul tuo Mac non c\'è.'),
      el('div', { class: 'azioni stretti' }, rendi, dopo, esito),
      come));
  }

  // ---- Question sheet of a build step ---------------------------------------------------------

  const COMANDO_DOMANDE = /^\/domande[ \t]+([a-z][a-z0-9-]{0,39})[ \t]*$/;
  let numeroCampo = 0;

  function dueCifre(n) {
    return String(n).padStart(2, '0');
  }

  async function apriDomande(pezzo) {
    const cartella = stato.cartella;
    if (!cartella) return;
    let r;
    try {
      r = await invoke('domande_leggi', { cartella, pezzo });
    } catch (errore) {
      notaDati('chat-bloccato', testoErrore(errore));
      return;
    }
    const foglio = r && typeof r === 'object' ? r : {};
    chiudiBolla();
    if (foglio.trovate !== true) {
      aggiungi(el('div', { class: 'chat-nota' },
        el('p', null, T('Non trovo ancora le domande di questo passo.')),
        tasto('secondario piccolo', 'Chiedile a Claude qui', () => invia(tt('Fammi le domande del passo «{p}», una alla volta, e salva le risposte in preparati/{p}/risposte.md. Non chiedermi mai password o codici: solo come entro.', { p: pezzo })))));
      return;
    }
    togliIndicatore();
    const salvate = foglio.risposte && typeof foglio.risposte === 'object' ? foglio.risposte : {};
    const domande = (Array.isArray(foglio.domande) ? foglio.domande : []).filter((d) => d && typeof d === 'object');
    const righeStato = el('p', { class: 'chat-esito' }, T('Le risposte si salvano da sole mentre scrivi.'));
    const campi = [];
    let attesa = null;

    async function salva() {
      clearTimeout(attesa);
      attesa = null;
      const risposte = campi.map((c) => ({ id: c.id, testo: c.area.value }));
      try {
        const s = await invoke('domande_salva', { cartella, pezzo, risposte });
        const adesso = new Date();
        const esito = s && typeof s === 'object' ? s : {};
        righeStato.replaceChildren(T('Salvate alle {ora} ({n} su {tot}).', {
          ora: dueCifre(adesso.getHours()) + ':' + dueCifre(adesso.getMinutes()),
          n: testo(esito.date),
          tot: testo(esito.totale),
        }));
        return true;
      } catch (errore) {
        righeStato.replaceChildren(T('Non salvate: {e}', { e: testoErrore(errore) }));
        return false;
      }
    }

    const voci = domande.map((d, i) => {
      const id = testo(d.id);
      const nomeCampo = 'chat-domanda-' + ++numeroCampo;
      const valore = Object.prototype.hasOwnProperty.call(salvate, id) ? testo(salvate[id]) : '';
      const area = el('textarea', { id: nomeCampo, rows: '2', maxlength: '2000' });
      area.value = valore;
      attributoT(area, 'placeholder', d.accesso === true ? 'Per esempio: con email e password, con SPID' : 'Scrivi qui');
      area.addEventListener('input', () => {
        righeStato.replaceChildren(T('Salvo...'));
        clearTimeout(attesa);
        attesa = setTimeout(salva, 1200);
      });
      campi.push({ id, area });
      const aiuto = frase(d.aiuto).trim();
      return el('div', { class: 'chat-domanda' },
        el('label', { for: nomeCampo }, String(i + 1) + '. ' + frase(d.testo)),
        aiuto ? el('p', { class: 'nota' }, aiuto) : null,
        d.accesso === true ? el('p', { class: 'nota' }, T('Mai la password: solo come entri.')) : null,
        area);
    });
    const titolo = frase(foglio.titolo).trim();
    aggiungi(el('div', { class: 'chat-permesso chat-foglio' },
      el('h3', null, titolo || T('Qualche domanda per preparare questo passo')),
      el('p', null, T('Rispondi qui, con parole tue. Non scrivere mai password o codici.')),
      voci,
      el('div', { class: 'azioni stretti' }, tasto('primario piccolo', 'Ho finito', async () => {
        if (await salva()) nota('chat-nota', 'Fatto: le risposte sono salvate. Torna alla costruzione e premi «Continua»: Claude prepara il passo con le tue risposte.');
      })),
      righeStato));
    if (campi.length) setTimeout(() => campi[0].area.focus(), 80);
  }

  // ---- Opening and closing --------------------------------------------------------------------

  function apri(dato) {
    $('chat').hidden = false;
    chat.aperta = true;
    disegnaAccount();
    aggiornaStato();
    scriviNotaTitolo();
    const t = typeof dato === 'string' ? dato : '';
    const domande = COMANDO_DOMANDE.exec(t);
    if (domande) {
      apriDomande(domande[1]);
      return;
    }
    if (t !== '') campo.value = t;
    setTimeout(() => campo.focus(), 50);
  }

  function chiudi() {
    $('chat').hidden = true;
    chat.aperta = false;
    fermaAccesso();
  }

  // ---- Wiring -----------------------------------------------------------------------------------

  function alClic(id, gestore) {
    const e = $(id);
    if (e) e.addEventListener('click', gestore);
  }

  alClic('btn-chiudi-chat', chiudi);
  alClic('btn-chat-nuova', nuovaConversazione);
  alClic('btn-chat-permessi', permessiOnOff);
  alClic('btn-chat-registro', apriRegistro);
  alClic('btn-invia-chat', () => invia());
  alClic('btn-ferma-chat', ferma);
  alClic('btn-allega-chat', allega);
  alClic('btn-apri-chat', () => apri());
  campo.addEventListener('keydown', (evento) => {
    if (evento.key !== 'Enter' || evento.shiftKey || evento.isComposing) return;
    evento.preventDefault();
    invia();
  });
  $('chat').addEventListener('keydown', (evento) => {
    if (evento.key === 'Escape' && !evento.defaultPrevented) chiudi();
  });

  // Every translation pass of the page also rewrites the chat's own texts.
  const applicaPrima = L.applica;
  L.applica = function (radice) {
    applicaPrima.call(L, radice);
    ritraduci(radice || document.body);
  };

  if (window.__GUSCIO__ && window.__GUSCIO__.event) window.__GUSCIO__.event.listen('chat-evento', alEvento);

  window.CHAT_VRK = {
    apri,
    chiudi,
    invia,
    apriRegistro,
    riquadroNode,
    riquadroClaudeTerminale,
  };
  // The text rules, for checks without a conversation.
  // `disegnaOra` draws what waits for the next frame, for checks that must not wait for one.
  window.CHAT_LOGICA = { chiestiDalCliente, segniDi, COMANDO_DOMANDE, formatta, pulisci, disegnaOra: disegnaQuadro };
})();
