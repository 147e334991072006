// The page's language: Italian is written in the page and the scripts, English comes from a
// dictionary keyed by the exact Italian phrase, and on every system but macOS the phrases that
// name the Mac take their PC wording. `tt` and `tts` pick a text; `applica` translates the static
// page in place and remembers each node's Italian, so switching back restores it exactly.
(function () {
  'use strict';

  const L = {
    attiva: 'it',
    EN: new Map(),
    GRUPPI: [],
    mancanti: new Set(),
    visti: new Set(),
    PC: new Map(),
    suPC: false,
    suLinux: false,
  };

  // Every PC pair given by the scripts, kept apart until the system is known: the page learns it
  // from the native environment report, not from the web view. Linux's own pairs win over them.
  const tuttePC = new Map();
  const tutteLinux = new Map();

  const SEGNAPOSTO = /\{([A-Za-z0-9_]+)\}/g;

  function riempi(testo, valori) {
    if (!valori || typeof valori !== 'object') return testo;
    return testo.replace(SEGNAPOSTO, (intero, nome) =>
      Object.prototype.hasOwnProperty.call(valori, nome) ? String(valori[nome]) : intero);
  }

  function inglese(chiave) {
    if (L.EN.has(chiave)) {
      L.visti.add(chiave);
      return L.EN.get(chiave);
    }
    L.mancanti.add(chiave);
    return chiave;
  }

  function tt(testo, valori) {
    const t = testo == null ? '' : String(testo);
    if (t === '') return '';
    // Surrounding spaces are not part of a key but survive around the translation.
    const chiave = t.trim();
    if (chiave === '') return t;
    let frase = L.attiva === 'en' ? inglese(chiave) : chiave;
    if (L.PC.has(frase)) frase = L.PC.get(frase);
    const inizio = t.slice(0, t.indexOf(chiave));
    const fine = t.slice(t.indexOf(chiave) + chiave.length);
    return inizio + riempi(frase, valori) + fine;
  }

  function tts(valore) {
    if (typeof valore !== 'string') return valore;
    const chiave = valore.trim();
    if (L.attiva === 'en') {
      // A native text that already came in English takes its PC wording all the same.
      if (!L.EN.has(chiave)) return L.PC.has(chiave) ? L.PC.get(chiave) : valore;
      const frase = L.EN.get(chiave);
      return L.PC.has(frase) ? L.PC.get(frase) : frase;
    }
    return L.PC.has(chiave) ? L.PC.get(chiave) : valore;
  }

  L.gruppo = function (nome, voci) {
    L.GRUPPI.push([String(nome), voci]);
    for (const chiave of Object.keys(voci)) L.EN.set(chiave.trim(), String(voci[chiave]));
  };

  L.gruppoPC = function (voci) {
    for (const chiave of Object.keys(voci)) {
      tuttePC.set(chiave, String(voci[chiave]));
      if (L.suPC) L.PC.set(chiave, String(voci[chiave]));
    }
  };

  L.gruppoLinux = function (voci) {
    for (const chiave of Object.keys(voci)) {
      tutteLinux.set(chiave, String(voci[chiave]));
      if (L.suLinux) L.PC.set(chiave, String(voci[chiave]));
    }
  };

  // `sistema` as the environment report gives it; every system but macOS gets the PC wording,
  // and Linux its own on top of it.
  L.sistema = function (sistema) {
    const mac = /^(macos|mac|darwin)$/i.test(String(sistema || ''));
    L.suPC = typeof sistema === 'string' && sistema !== '' && !mac;
    L.suLinux = L.suPC && /^linux$/i.test(sistema);
    L.PC = L.suPC ? new Map(tuttePC) : new Map();
    if (L.suLinux) for (const [chiave, frase] of tutteLinux) L.PC.set(chiave, frase);
  };

  // What `applica` last wrote into a node or attribute and the Italian it came from: a text that
  // a script replaced since then is taken as the node's new source.
  const testi = new WeakMap();
  const attributi = new WeakMap();
  const ATTRIBUTI = ['placeholder', 'title', 'aria-label'];

  function traduciTesto(nodo) {
    const ricordo = testi.get(nodo);
    const attuale = nodo.nodeValue;
    const sorgente = ricordo && ricordo.scritto === attuale ? ricordo.sorgente : attuale;
    const chiave = sorgente.trim();
    if (chiave === '' || (!L.EN.has(chiave) && !L.PC.has(chiave))) return;
    let frase = L.attiva === 'en' && L.EN.has(chiave) ? L.EN.get(chiave) : chiave;
    if (L.attiva === 'en' && L.EN.has(chiave)) L.visti.add(chiave);
    if (L.PC.has(frase)) frase = L.PC.get(frase);
    const nuovo = sorgente.replace(chiave, () => frase);
    if (nuovo !== attuale) nodo.nodeValue = nuovo;
    testi.set(nodo, { sorgente, scritto: nuovo });
  }

  function traduciAttributi(elemento) {
    let ricordi = attributi.get(elemento);
    for (const nome of ATTRIBUTI) {
      const attuale = elemento.getAttribute(nome);
      const ricordo = ricordi && ricordi.get(nome);
      if (attuale === null && !ricordo) continue;
      const sorgente = ricordo && ricordo.scritto === attuale ? ricordo.sorgente : attuale;
      if (sorgente === null || !L.EN.has(sorgente)) continue;
      const valore = L.attiva === 'en' ? L.EN.get(sorgente) : sorgente;
      if (valore !== attuale) elemento.setAttribute(nome, valore);
      if (!ricordi) {
        ricordi = new Map();
        attributi.set(elemento, ricordi);
      }
      ricordi.set(nome, { sorgente, scritto: valore });
    }
  }

  L.applica = function (radice) {
    const inizio = radice || document.body;
    if (!inizio) return;
    const filtro = {
      acceptNode(nodo) {
        if (nodo.nodeType === 1) {
          const tag = nodo.tagName;
          if (tag === 'SCRIPT' || tag === 'STYLE' || tag === 'TEXTAREA') return NodeFilter.FILTER_REJECT;
          if (nodo.getAttribute('translate') === 'no') return NodeFilter.FILTER_REJECT;
        }
        return NodeFilter.FILTER_ACCEPT;
      },
    };
    if (inizio.nodeType === 1) traduciAttributi(inizio);
    const giro = document.createTreeWalker(inizio, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT, filtro);
    for (let nodo = giro.nextNode(); nodo; nodo = giro.nextNode()) {
      if (nodo.nodeType === 3) traduciTesto(nodo);
      else traduciAttributi(nodo);
    }
    // A text area's placeholder is an attribute like any other; only its typed text is left alone.
    for (const area of inizio.querySelectorAll ? inizio.querySelectorAll('textarea') : []) traduciAttributi(area);
    document.documentElement.lang = L.attiva;
    for (const codice of ['it', 'en']) {
      const tasto = document.getElementById('btn-lingua-' + codice);
      if (tasto) tasto.setAttribute('aria-pressed', String(L.attiva === codice));
    }
  };

  L.imposta = function (lingua) {
    L.attiva = lingua === 'en' ? 'en' : 'it';
    L.applica(document.body);
  };

  window.LINGUA = L;
  window.tt = tt;
  window.tts = tts;
})();
