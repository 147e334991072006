// What every page test shares: a small server that serves the front-end folder the way the shell
// serves its embedded files, headless Chromium, and a fake bridge that knows the command table,
// rejects calls as the dispatcher does, records them and answers with each test's handlers.
import { createHash } from 'node:crypto';
import { readFileSync, readdirSync, statSync, mkdirSync, existsSync } from 'node:fs';
import { createServer } from 'node:http';
import { delimiter, join, relative, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

export const RADICE = fileURLToPath(new URL('../../', import.meta.url));
export const INTERFACCIA = join(RADICE, 'interfaccia');
const TABELLA = JSON.parse(readFileSync(join(RADICE, 'app/comandi/comandi.json'), 'utf8'));

// ---- Server ------------------------------------------------------------------------------------

function fileDi(cartella) {
  const mappa = new Map();
  const visita = (c) => {
    for (const nome of readdirSync(c)) {
      const percorso = join(c, nome);
      if (statSync(percorso).isDirectory()) visita(percorso);
      else mappa.set('/' + relative(cartella, percorso).split(sep).join('/'), percorso);
    }
  };
  visita(cartella);
  return mappa;
}

// Percent-decoding in which invalid UTF-8 becomes the replacement character.
function decodifica(percorso) {
  const byte = [];
  for (let i = 0; i < percorso.length; i++) {
    const c = percorso[i];
    if (c === '%' && /^[0-9A-Fa-f]{2}$/.test(percorso.slice(i + 1, i + 3))) {
      byte.push(parseInt(percorso.slice(i + 1, i + 3), 16));
      i += 2;
    } else {
      byte.push(...Buffer.from(c, 'utf8'));
    }
  }
  return new TextDecoder('utf-8', { fatal: false }).decode(Uint8Array.from(byte));
}

const TIPI = {
  '.html': 'text/html',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.woff2': 'application/font-woff',
  '.mp4': 'video/mp4',
  '.jpg': 'image/jpeg',
  '.svg': 'image/svg+xml',
};

function tipoDi(chiave, corpo) {
  const est = chiave.slice(chiave.lastIndexOf('.'));
  if (est === '.svg') return TIPI[est];
  if (corpo.subarray(0, 4).toString('latin1') === 'wOF2') return TIPI['.woff2'];
  if (corpo.subarray(4, 8).toString('latin1') === 'ftyp') return TIPI['.mp4'];
  if (corpo[0] === 0xff && corpo[1] === 0xd8 && corpo[2] === 0xff) return TIPI['.jpg'];
  return TIPI[est] || 'application/octet-stream';
}

export function politica(file) {
  const impronte = [...file.keys()].filter((k) => k.endsWith('.js')).sort().map((k) =>
    "'sha256-" + createHash('sha256').update(readFileSync(file.get(k))).digest('base64') + "'");
  return [
    "default-src 'self'",
    "style-src 'self' 'unsafe-inline'",
    "font-src 'self'",
    "img-src 'self' data:",
    "media-src 'self' blob:",
    'ipc-src ipc: http://ipc.localhost',
    "script-src 'self' " + impronte.join(' '),
  ].join('; ');
}

export async function avviaServer() {
  const file = fileDi(INTERFACCIA);
  const csp = politica(file);
  const server = createServer((richiesta, risposta) => {
    const origine = 'http://' + richiesta.headers.host;
    let percorso = new URL(richiesta.url, origine).pathname;
    if (percorso.endsWith('/')) percorso = percorso.slice(0, -1);
    percorso = decodifica(percorso);
    const chiave = percorso === '' ? 'index.html' : percorso.replace(/^\//, '');
    const trovata = [chiave, chiave + '.html', chiave + '/index.html', 'index.html']
      .map((k) => '/' + k).find((k) => file.has(k));
    const intestazioni = { 'Access-Control-Allow-Origin': origine, 'Cache-Control': 'no-store' };
    if (!trovata) {
      risposta.writeHead(500, { ...intestazioni, 'Content-Type': 'text/plain' });
      risposta.end('asset not found: ' + chiave);
      return;
    }
    const corpo = readFileSync(file.get(trovata));
    intestazioni['Content-Type'] = tipoDi(trovata, corpo);
    if (trovata.endsWith('.html')) intestazioni['Content-Security-Policy'] = csp;
    risposta.writeHead(200, intestazioni);
    risposta.end(corpo);
  });
  await new Promise((fatto) => server.listen(0, '127.0.0.1', fatto));
  return {
    url: 'http://127.0.0.1:' + server.address().port + '/',
    chiudi: () => new Promise((fatto) => server.close(fatto)),
  };
}

// ---- Browser -----------------------------------------------------------------------------------

function cercaChromium() {
  for (const cartella of (process.env.PATH || '').split(delimiter)) {
    for (const nome of ['chromium', 'chromium-browser']) {
      const p = join(cartella, nome);
      if (existsSync(p)) return p;
    }
  }
  throw new Error('chromium non trovato nel PATH');
}

export async function avviaBrowser() {
  // Playwright gives each launch a fresh, empty profile folder and adds --no-sandbox itself.
  return chromium.launch({
    executablePath: cercaChromium(),
    headless: true,
    args: ['--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
}

// ---- Fake bridge -------------------------------------------------------------------------------

const COMANDI = new Map(TABELLA.comandi.map((c) => [c.nome, c]));

// The dispatcher's wording (app/comandi/argomenti.cpp), kept the same text for text.
function tipoTrovato(valore) {
  if (valore === null) return 'null';
  if (Array.isArray(valore)) return 'array';
  if (typeof valore === 'object') return 'object';
  return typeof valore;  // boolean, number, string
}

const ATTESO = {
  testo: 'a string',
  booleano: 'a boolean',
  numero: 'a number',
  lista_testi: 'an array of strings',
  lista_record: 'an array of objects',
  oggetto: 'an object',
  naturale: 'u32',
};

function diTipo(valore, tipo) {
  switch (tipo) {
    case 'testo': return typeof valore === 'string';
    case 'booleano': return typeof valore === 'boolean';
    case 'numero': return typeof valore === 'number';
    case 'lista_testi':
    case 'lista_record': return Array.isArray(valore);
    // The page cannot tell 1.0 from 1: a fraction is what it can refuse.
    case 'naturale': return Number.isInteger(valore) && valore >= 0 && valore <= 4294967295;
    case 'valore': return true;
    default: return tipoTrovato(valore) === 'object';
  }
}

const tipoErrato = (valore, atteso, dove = '') => `invalid type: ${tipoTrovato(valore)}${dove}, expected ${atteso}`;

function naturaleErrato(valore) {
  if (typeof valore !== 'number') return tipoErrato(valore, 'u32');
  if (!Number.isInteger(valore)) return `invalid type: floating point \`${valore}\`, expected u32`;
  return `invalid value: integer \`${valore}\`, expected u32`;
}

// The first element of a list that is not what the argument wants, described; null when all are.
function elementoErrato(lista, argomento) {
  const campi = argomento.campi ?? [];
  for (const [i, elemento] of lista.entries()) {
    const dove = ` at index ${i}`;
    if (argomento.tipo === 'lista_testi') {
      if (typeof elemento !== 'string') return tipoErrato(elemento, 'a string', dove);
      continue;
    }
    // A record may also come as a list of its fields' texts in the row's order.
    if (Array.isArray(elemento) && campi.length > 0) {
      if (elemento.length !== campi.length) return `invalid length ${elemento.length}${dove}, expected a list of ${campi.length} texts`;
      const n = elemento.findIndex((v) => typeof v !== 'string');
      if (n >= 0) return tipoErrato(elemento[n], 'a string', ` in field \`${campi[n]}\`${dove}`);
      continue;
    }
    if (tipoTrovato(elemento) !== 'object') return tipoErrato(elemento, 'an object', dove);
    for (const campo of campi) {
      if (!Object.prototype.hasOwnProperty.call(elemento, campo)) return `missing field \`${campo}\`${dove}`;
      if (typeof elemento[campo] !== 'string') return tipoErrato(elemento[campo], 'a string', ` in field \`${campo}\`${dove}`);
    }
  }
  return null;
}

// The dispatcher's rejection for a call, or null when the call is well formed.
export function rifiutoDelDispatcher(nome, argomenti) {
  const comando = COMANDI.get(nome);
  if (!comando) return 'Command ' + nome + ' not found';
  const corpo = tipoTrovato(argomenti) === 'object' ? argomenti : {};
  for (const a of comando.argomenti) {
    const presente = Object.prototype.hasOwnProperty.call(corpo, a.chiave);
    if (!presente || (corpo[a.chiave] === null && a.facoltativo)) {
      if (a.facoltativo) continue;
      return 'command ' + nome + ' missing required key ' + a.chiave;
    }
    const valore = corpo[a.chiave];
    const errore = !diTipo(valore, a.tipo) ? (a.tipo === 'naturale' ? naturaleErrato(valore) : tipoErrato(valore, ATTESO[a.tipo]))
      : Array.isArray(valore) && a.tipo !== 'valore' ? elementoErrato(valore, a) : null;
    if (errore) return 'invalid args `' + a.chiave + '` for command `' + nome + '`: ' + errore;
  }
  return null;
}

// A handler's refusal: the page's call rejects with this text.
export class Rifiuto extends Error {}

// ---- Native answers ----------------------------------------------------------------------------

// What the native side answered to the page's commands, recorded before the page tests through
// the headless runner with the project's fakes (registra_risposte.mjs). Every answer a test's
// handler gives is checked against the shapes recorded for its command: a key the native side
// never sends, or a value of another type, fails the test, so that the page cannot be tested
// against answers that only the tests give.
function caricaRisposte() {
  const file = process.env.VRK_RISPOSTE_NATIVE || join(process.env.VRK_CARTELLA_BUILD || join(RADICE, 'build', 'ci'), 'risposte-native.json');
  if (!existsSync(file)) {
    if (process.env.VRK_RISPOSTE_NATIVE) throw new Error('risposte native non registrate: ' + file);
    console.error('pagina: ' + file + ' non c\'è: le risposte dei test non sono confrontate con quelle native');
    return null;
  }
  return JSON.parse(readFileSync(file, 'utf8')).comandi;
}
const RISPOSTE = caricaRisposte();

function tipoJson(v) {
  if (v === null) return 'null';
  if (Array.isArray(v)) return 'array';
  return typeof v;
}

function unisciForma(forma, v) {
  const f = forma ?? { tipi: new Set(), chiavi: new Map(), elementi: null };
  const t = tipoJson(v);
  f.tipi.add(t);
  if (t === 'object') for (const [k, x] of Object.entries(v)) f.chiavi.set(k, unisciForma(f.chiavi.get(k), x));
  if (t === 'array') for (const x of v) f.elementi = unisciForma(f.elementi, x);
  return f;
}

const FORME = new Map(Object.entries(RISPOSTE ?? {}).map(([nome, voci]) =>
  [nome, voci.filter((v) => v.ok).reduce((f, v) => unisciForma(f, v.valore), null)]));
// Commands recorded only in states without their Kit module (which is not part of this build):
// the keys of the module's own reports are not known, so only the types of the known ones are
// checked.
const PARZIALI = new Set(Object.entries(RISPOSTE ?? {}).filter(([, voci]) => voci.every((v) => !v.ok || v.senza_modulo)).map(([nome]) => nome));

// Keys of states that the recording cannot reach on this machine, with the reason; a test may
// answer them.
const FUORI_REGISTRAZIONE = new Set([
  // An update is downloaded and installed only where the releases publish an installer (Windows).
  'aggiornamento_stato.fase.motivo', 'aggiornamento_stato.fase.totale', 'aggiornamento_stato.fase.fatti',
  'aggiornamento_installa.occupato', 'aggiornamento_installa.avviato', 'aggiornamento_installa.annullato',
  // On Windows the brakes' confirmation is typed in a terminal window.
  'stop_spegni.terminale', 'stop_spegni.messaggio',
  // Asked only on a computer without a Node of its own, which the test machine always has.
  'node_terminale_collega.annullato',
  // Reports of the Kit's Telegram bridge and Supabase module, which are not part of this build.
  'velandrino_accendi.vocali', 'supabase_collega.tabelle',
  // A start again refused while the chat answers or an update installs.
  'ricomincia_da_capo.motivo',
]);

// A null stands for "not there" on both sides; a key only ever recorded as null says nothing of
// its type.
function confrontaForma(forma, v, dove, differenze, parziale) {
  const t = tipoJson(v);
  if (t === 'null' || (forma.tipi.size === 1 && forma.tipi.has('null'))) return;
  if (!forma.tipi.has(t)) {
    differenze.push(`${dove}: ${t}, the native side sends ${[...forma.tipi].join(' or ')}`);
    return;
  }
  // An object only ever recorded empty is a map whose keys are data.
  if (t === 'object' && forma.chiavi.size) {
    for (const [k, x] of Object.entries(v)) {
      const sua = forma.chiavi.get(k);
      if (sua) confrontaForma(sua, x, `${dove}.${k}`, differenze, parziale);
      else if (!parziale && !FUORI_REGISTRAZIONE.has(`${dove}.${k}`)) differenze.push(`${dove}.${k}: never sent by the native side`);
    }
  }
  if (t === 'array' && forma.elementi) v.forEach((x, i) => confrontaForma(forma.elementi, x, `${dove}[${i}]`, differenze, parziale));
}

// What is wrong with a handler's answer to `nome` against the recorded answers (none recorded:
// nothing to say).
export function fuoriForma(nome, valore) {
  const forma = FORME.get(nome);
  if (!forma || valore === null || valore === undefined) return [];
  const differenze = [];
  confrontaForma(forma, valore, nome, differenze, PARZIALI.has(nome));
  return differenze;
}

// A recorded answer of `nome`: the first that `scelta` accepts (a function of the answer, or the
// name of a key it has), as the native side gave it.
export function registrata(nome, scelta = () => true) {
  if (!RISPOSTE) throw new Error('risposte native non registrate');
  const prova = typeof scelta === 'string' ? (v) => v !== null && typeof v === 'object' && scelta in v : scelta;
  const voce = (RISPOSTE[nome] ?? []).find((v) => v.ok && prova(v.valore));
  if (!voce) throw new Error(`nessuna risposta registrata di ${nome} per ${scelta}`);
  return structuredClone(voce.valore);
}

function ponteNellaPagina() {
  const ascoltatori = new Map();
  let prossimo = 1;
  window.__GUSCIO__ = {
    core: {
      invoke(comando, argomenti) {
        return window.__ponte(comando, argomenti === undefined ? null : argomenti).then((r) =>
          (Object.prototype.hasOwnProperty.call(r, 'errore') ? Promise.reject(r.errore) : r.valore));
      },
    },
    event: {
      listen(nome, gestore) {
        const id = prossimo++;
        if (!ascoltatori.has(nome)) ascoltatori.set(nome, new Map());
        ascoltatori.get(nome).set(id, gestore);
        return Promise.resolve(() => ascoltatori.get(nome).delete(id));
      },
    },
    dialog: {},
    opener: {},
  };
  window.__emetti = (nome, payload) => {
    for (const [id, gestore] of ascoltatori.get(nome) || []) gestore({ event: nome, id, payload });
  };
}

// Opens the page with a fake bridge. `gestori` maps a command name to a function of its
// arguments (sync or async; throw a Rifiuto to reject); a command without one answers null.
// With `orologio` the page's timers stand still until the test moves them with `avanza`.
export async function apriPagina(browser, url, opzioni = {}) {
  const contesto = await browser.newContext({
    viewport: { width: opzioni.larghezza || 1120, height: opzioni.altezza || 760 },
    reducedMotion: 'reduce',
  });
  // `senza` names front-end scripts the page loads as empty files, so that a test of the panel
  // alone sees what the panel draws before the later scripts replace or extend it.
  for (const file of opzioni.senza || []) {
    await contesto.route((indirizzo) => indirizzo.pathname === '/' + file, (r) => r.fulfill({ contentType: 'text/javascript', body: '' }));
  }
  // `ritarda` maps front-end scripts to a delay in milliseconds before they are served, so that a
  // test can hold a later script back behind the bridge's first answers.
  for (const [file, ms] of Object.entries(opzioni.ritarda || {})) {
    await contesto.route((indirizzo) => indirizzo.pathname === '/' + file, async (r) => {
      await new Promise((fatto) => setTimeout(fatto, ms));
      await r.continue();
    });
  }
  const pagina = await contesto.newPage();
  pagina.setDefaultTimeout(5000);
  const chiamate = [];
  const gestori = { ...(opzioni.gestori || {}) };
  const errori = [];
  // A call that the dispatcher would reject is a disagreement between the page and the table.
  const rifiutiTabella = [];
  // Answers of the test's handlers in shapes the native side never gives.
  const formeErrate = [];
  pagina.on('pageerror', (e) => errori.push(String(e)));
  pagina.on('console', (m) => {
    // The bridge's own directive is unknown to browsers, which say so and ignore it.
    if (m.type() === 'error' && !m.text().includes("'ipc-src'")) errori.push(m.text());
  });
  await pagina.exposeBinding('__ponte', async (_fonte, nome, argomenti) => {
    chiamate.push({ nome, argomenti });
    const rifiuto = rifiutoDelDispatcher(nome, argomenti);
    if (rifiuto) {
      rifiutiTabella.push(rifiuto);
      return { errore: rifiuto };
    }
    const gestore = gestori[nome];
    try {
      const valore = gestore ? await gestore(argomenti || {}) : null;
      if (!opzioni.formeLibere) formeErrate.push(...fuoriForma(nome, valore));
      return { valore: valore === undefined ? null : valore };
    } catch (e) {
      return { errore: e instanceof Error ? e.message : String(e) };
    }
  });
  await pagina.addInitScript(ponteNellaPagina);
  if (opzioni.orologio !== false) {
    await pagina.clock.install({ time: new Date('2025-03-03T09:00:00') });
    await pagina.clock.pauseAt(new Date('2025-03-03T09:00:01'));
  }
  await pagina.goto(url + (opzioni.percorso || ''));
  const p = {
    pagina,
    chiamate,
    gestori,
    errori,
    contesto,
    nomi: () => chiamate.map((c) => c.nome),
    quante: (nome) => chiamate.filter((c) => c.nome === nome).length,
    ultima: (nome) => chiamate.filter((c) => c.nome === nome).at(-1),
    avanza: (ms) => pagina.clock.runFor(ms),
    emetti: (nome, payload) => pagina.evaluate(([n, d]) => window.__emetti(n, d), [nome, payload]),
    testo: (selettore) => pagina.locator(selettore).first().innerText(),
    visibile: (selettore) => pagina.locator(selettore).first().isVisible(),
    rifiutiTabella,
    formeErrate,
    chiudi: async () => {
      await contesto.close();
      if (rifiutiTabella.length && !opzioni.rifiutiAttesi) {
        throw new Error('calls the dispatcher would reject: ' + rifiutiTabella.join('; '));
      }
      if (formeErrate.length) throw new Error('answers the native side never gives: ' + [...new Set(formeErrate)].join('; '));
    },
    aspetta: (condizione, arg) => aspetta(pagina, condizione, arg),
  };
  return p;
}

// Polls the page with real time (the page's own clock may be standing still).
export async function aspetta(pagina, condizione, arg, limite = 5000) {
  const fine = Date.now() + limite;
  let ultimo;
  for (;;) {
    try {
      ultimo = await pagina.evaluate(condizione, arg);
      if (ultimo) return ultimo;
    } catch (e) {
      ultimo = e;
    }
    if (Date.now() > fine) throw new Error('condizione mai vera: ' + condizione + ' (ultimo: ' + ultimo + ')');
    await new Promise((r) => setTimeout(r, 20));
  }
}

// The Claude check run again: with «Ricontrolla» when the screen shows it (the subscription note
// hides with a paid plan), else as a redraw of the screen runs it.
export async function ricontrolla(p) {
  if (await p.visibile('#btn-ricontrolla')) await p.pagina.click('#btn-ricontrolla');
  else await p.pagina.evaluate(() => { window.VRK.quando.claude(); });
}

// Lets pending bridge answers and the page's promise chains settle.
export async function calma(p, volte = 3) {
  for (let i = 0; i < volte; i++) {
    await p.pagina.evaluate(() => new Promise((r) => queueMicrotask(r)));
    await new Promise((r) => setTimeout(r, 15));
  }
}

// Screenshots go into the build folder (VRK_CARTELLA_BUILD) or build/schermate when run by hand.
export function cartellaSchermate() {
  const base = process.env.VRK_CARTELLA_BUILD || join(RADICE, 'build');
  const cartella = join(base, 'schermate');
  mkdirSync(cartella, { recursive: true });
  return cartella;
}

// Every text node and translated attribute under the element `selettore`, in document order.
export function testiSotto(p, selettore = 'body') {
  return p.pagina.evaluate((s) => {
    const voci = [];
    const giro = document.createTreeWalker(document.querySelector(s), NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT);
    for (let n = giro.nextNode(); n; n = giro.nextNode()) {
      if (n.nodeType === 3) {
        if (n.nodeValue.trim()) voci.push(n.nodeValue);
      } else {
        for (const a of ['placeholder', 'title', 'aria-label']) if (n.hasAttribute(a)) voci.push(a + '=' + n.getAttribute(a));
      }
    }
    return voci;
  }, selettore);
}

// ---- Markup in data -----------------------------------------------------------------------------

// Markup and script text that a data field might carry.
export const MALE = '<img src="x" class="iniettato" onerror="window.__preso=1"><script>window.__preso=2</script><b class="iniettato">b</b>';

// An init script for the page: every element added from then on that came out of data (an
// injected class, an inline script, a picture, an event attribute) goes into window.__sospetti.
export function osservatoreMarkup() {
  window.__sospetti = [];
  new MutationObserver((cambi) => {
    for (const c of cambi) {
      for (const n of c.addedNodes) {
        if (n.nodeType !== 1) continue;
        for (const e of [n, ...n.querySelectorAll('*')]) {
          const immagine = e.tagName === 'IMG' && e.id !== 'guida-copertina';
          if (e.classList.contains('iniettato') || (e.tagName === 'SCRIPT' && !e.src) || immagine || e.hasAttribute('onerror')) {
            window.__sospetti.push(e.outerHTML);
          }
        }
      }
    }
  }).observe(document, { childList: true, subtree: true });
}

// ---- Environment answers ------------------------------------------------------------------------

export function ambiente(altro = {}) {
  return {
    secco: false,
    macos: 'Linux',
    home: '/home/prova',
    cartella_proposta: '/home/prova/Velandrino',
    node: '/usr/bin/node',
    node_ok: true,
    node_origine: 'sistema',
    claude: '2.1.358 (Claude Code)',
    login: true,
    piano_claude: 'pro',
    account: 'm***o@esempio.it',
    prova_claude: { esito: 'ok', messaggio: '' },
    accesso_scaduto: false,
    node_mac: null,
    claude_terminale: '',
    versione_app: '0.5.13',
    passo_iniziale: null,
    auto: null,
    scrivania: true,
    sistema: 'linux',
    ...altro,
  };
}
