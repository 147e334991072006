// Every fixed action word and every number the page can send, taken from the page's own code, run
// once through the real dispatcher (velandrino-comando, dry run, a temporary home): none may come
// back refused as not allowed or as a value of the wrong type. The fake bridge of the other page
// tests knows only the command table's names and JSON types; this is where the words meet the
// native lists.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { INTERFACCIA, RADICE } from './supporto.mjs';

const TABELLA = JSON.parse(readFileSync(join(RADICE, 'app/comandi/comandi.json'), 'utf8'));
const COMANDI = new Map(TABELLA.comandi.map((c) => [c.nome, c]));
const CON_AZIONE = TABELLA.comandi.filter((c) => c.argomenti.some((a) => a.chiave === 'azione')).map((c) => c.nome);
const NUMERI = TABELLA.comandi.flatMap((c) => c.argomenti.filter((a) => a.tipo === 'numero').map((a) => [c.nome, a.chiave]));

const FILE = readdirSync(INTERFACCIA).filter((f) => f.endsWith('.js') && !f.startsWith('lingua'))
  .map((f) => ({ nome: f, testo: readFileSync(join(INTERFACCIA, f), 'utf8') }));

// ---- Reading the page's code -----------------------------------------------------------------

// The text from an opening bracket to its match, strings skipped.
function chiuso(testo, inizio) {
  const apre = testo[inizio];
  const chiude = { '{': '}', '(': ')', '[': ']' }[apre];
  let profondo = 0;
  for (let i = inizio; i < testo.length; i++) {
    const c = testo[i];
    if (c === '\'' || c === '"' || c === '`') {
      for (i++; i < testo.length && testo[i] !== c; i++) if (testo[i] === '\\') i++;
      continue;
    }
    if (c === apre) profondo++;
    else if (c === chiude && --profondo === 0) return testo.slice(inizio, i + 1);
  }
  return testo.slice(inizio);
}

// The top-level parts of a bracketed list, split at its commas.
function parti(racchiuso) {
  const dentro = racchiuso.slice(1, -1);
  const fuori = [];
  let profondo = 0;
  let da = 0;
  for (let i = 0; i < dentro.length; i++) {
    const c = dentro[i];
    if (c === '\'' || c === '"' || c === '`') {
      for (i++; i < dentro.length && dentro[i] !== c; i++) if (dentro[i] === '\\') i++;
      continue;
    }
    if ('{(['.includes(c)) profondo++;
    else if ('})]'.includes(c)) profondo--;
    else if (c === ',' && profondo === 0) {
      fuori.push(dentro.slice(da, i).trim());
      da = i + 1;
    }
  }
  if (dentro.slice(da).trim()) fuori.push(dentro.slice(da).trim());
  return fuori;
}

// The value of a key in an object literal's text, shorthand included.
function membro(oggetto, chiave) {
  for (const parte of parti(oggetto)) {
    if (parte === chiave) return chiave;
    const m = parte.match(/^(\w+)\s*:\s*([\s\S]+)$/);
    if (m && m[1] === chiave) return m[2].trim();
  }
  return null;
}

const SOLO_LETTERALI = /^(?:'[^'\\]*'|[\s?:|]|[\w.!=]+(?=\s*\?))+$/;

// The nearest function before `dove` that takes `nome` as a parameter.
function funzioneCon(file, dove, nome) {
  const funzioni = [...file.testo.slice(0, dove).matchAll(/function\s+(\w+)\s*\(([^)]*)\)/g)].reverse();
  for (const f of funzioni) {
    const parametri = f[2].split(',').map((p) => p.trim());
    if (parametri.includes(nome)) return { nome: f[1], parametri };
  }
  return null;
}

// Every call of the named function in its own file (each script keeps its functions to itself),
// with its arguments' texts.
function chiamateDi(nome, file) {
  const fuori = [];
  {
    for (const m of file.testo.matchAll(new RegExp('(?<![\\w.]|function\\s)' + nome + '\\(', 'g'))) {
      fuori.push({ file, dove: m.index, argomenti: parti(chiuso(file.testo, m.index + m[0].length - 1)) });
    }
  }
  return fuori;
}

// The fixed words an expression can stand for: its literals, the literals assigned to it, or
// what the callers of its function pass in its place. `null` when it is not a fixed word.
function parole(espressione, file, dove, giri = 0) {
  const e = espressione.trim();
  if (/^'[^'\\]*'$/.test(e) || (e.includes('\'') && SOLO_LETTERALI.test(e))) return [...e.matchAll(/'([^'\\]*)'/g)].map((m) => m[1]);
  if (!/^\w+$/.test(e) || giri > 2) return null;
  const assegnate = [...file.testo.matchAll(new RegExp('\\b' + e + '\\s*=\\s*(\'[^\'\\\\]*\')', 'g'))].map((m) => m[1].slice(1, -1));
  if (assegnate.length) return assegnate;
  // What the callers of the function that takes it as a parameter pass in its place.
  const f = funzioneCon(file, dove, e);
  if (!f) return null;
  const posto = f.parametri.indexOf(e);
  const trovate = chiamateDi(f.nome, file).flatMap((c) =>
    (c.argomenti[posto] === undefined ? [] : parole(c.argomenti[posto], c.file, c.dove, giri + 1) || []));
  return trovate.length ? trovate : null;
}

// Every call of a command with an action: {comando, azione, argomenti (text or null), file}.
function chiamateConAzione() {
  const fuori = [];
  for (const file of FILE) {
    for (const m of file.testo.matchAll(/\b(?:invoke|comando)\(\s*'(\w+)'\s*,\s*\{/g)) {
      if (!CON_AZIONE.includes(m[1])) continue;
      const oggetto = chiuso(file.testo, m.index + m[0].length - 1);
      const azione = membro(oggetto, 'azione');
      const argomenti = membro(oggetto, 'argomenti');
      // A helper that takes both the action and its list: each of its calls, with its own list.
      const lista = argomenti ? argomenti.replace(/\s*\|\|\s*\[\]$/, '') : null;
      const f = azione && lista ? funzioneCon(file, m.index, azione) : null;
      if (f && f.parametri.includes(lista)) {
        for (const { file: altro, dove, argomenti: passati } of chiamateDi(f.nome, file)) {
          const a = passati[f.parametri.indexOf(azione)];
          if (a === undefined) continue;
          fuori.push({ comando: m[1], espressione: a, azioni: parole(a, altro, dove), argomenti: passati[f.parametri.indexOf(lista)] || null, file: altro.nome, dove });
        }
        continue;
      }
      const trovate = azione ? parole(azione, file, m.index) : null;
      fuori.push({ comando: m[1], espressione: azione, azioni: trovate, argomenti, file: file.nome, dove: m.index });
    }
    // The welcome command's verb is the first word of the list handed to bvn().
    for (const m of file.testo.matchAll(/\bbvn\(\s*(\[|\w+)/g)) {
      if (m[1] !== '[') {
        const lista = file.testo.match(new RegExp('const ' + m[1] + ' = (\\[[^\\]]*\\])'));
        if (lista) fuori.push({ comando: 'benvenuto', azioni: parole(parti(lista[1])[0], file, m.index), file: file.nome });
        continue;
      }
      const lista = parti(chiuso(file.testo, m.index + m[0].length - 1));
      fuori.push({ comando: 'benvenuto', azioni: parole(lista[0], file, m.index), file: file.nome, lista });
    }
  }
  return fuori;
}

// ---- Values the page holds at run time -------------------------------------------------------

// What an argument that is not a fixed word holds when the page sends it: ids and hours in the
// shapes the page reads them from the native side.
const CAMPIONI = {
  impara: { scarta: ['20260301-1'], spegni: ['sera'] },
  impara_conferma: { approva: ['20260301-1'], ritira: ['R1'], accendi: ['sera'] },
  costruzione: { continua: [], rimanda: ['pezzo-1'], 'rifai-pezzo': ['pezzo-1'] },
};
const ORA = '22:30';


function argomentiDi(c, azione) {
  const campione = (CAMPIONI[c.comando] || {})[azione];
  if (!c.argomenti) return [campione || []];
  const testo = c.argomenti.replace(/\s*\|\|\s*\[\]$/, '');
  if (testo.startsWith('[')) {
    const elementi = parti(testo).map((p) => parole(p, FILE.find((f) => f.nome === c.file), c.dove));
    if (elementi.every((e) => e && e.length)) {
      // Each combination of the fixed words.
      return elementi.reduce((tutte, e) => tutte.flatMap((t) => e.map((w) => [...t, w])), [[]]);
    }
  }
  return [campione || []];
}

function valoriDi(comando, azione, argomenti, cartella) {
  const v = { cartella, azione };
  for (const a of COMANDI.get(comando).argomenti) {
    if (a.chiave in v) continue;
    if (a.chiave === 'argomenti') v.argomenti = argomenti;
    else if (a.chiave === 'ora') v.ora = azione === 'accendi' ? ORA : null;
    else if (a.chiave === 'fornitore') v.fornitore = 'google';
    else if (a.tipo === 'numero') v[a.chiave] = 0;
    else if (a.tipo === 'lista_testi') v[a.chiave] = [];
    else if (a.facoltativo) v[a.chiave] = null;
    else if (a.tipo === 'oggetto') v[a.chiave] = {};
    else v[a.chiave] = '';
  }
  if (!COMANDI.get(comando).argomenti.some((a) => a.chiave === 'cartella')) delete v.cartella;
  return v;
}

// ---- The runs --------------------------------------------------------------------------------

const PROGRAMMA = join(process.env.VRK_CARTELLA_BUILD || join(RADICE, 'build', 'ci'), 'velandrino-comando');
const RIFIUTO = /non permess|not allowed|invalid (args|type|value|length)|expected (a|an|u32)|missing required key/i;

function esegui(casa, comando, argomenti) {
  const r = spawnSync(PROGRAMMA, ['--secondi', '20', comando, JSON.stringify(argomenti)], {
    env: {
      PATH: process.env.PATH,
      HOME: casa,
      XDG_CONFIG_HOME: join(casa, '.config'),
      XDG_DATA_HOME: join(casa, '.local', 'share'),
      XDG_RUNTIME_DIR: join(casa, 'run'),
      VRK_INSTALLER_DRY_RUN: '1',
      // Every confirmation is answered no: nothing is changed on the machine.
      VRK_AUTO: 'conferma-no',
    },
    encoding: 'utf8',
    timeout: 60000,
  });
  const righe = (r.stdout || '').trim().split('\n').filter(Boolean).map((l) => { try { return JSON.parse(l); } catch (_) { return {}; } });
  const risposta = righe.find((l) => 'ok' in l || 'errore' in l) || {};
  return { errore: typeof risposta.errore === 'string' ? risposta.errore : null, uscita: r.stdout + r.stderr };
}

test('every action word and number the page sends is one the native side takes', { skip: !existsSync(PROGRAMMA) && 'velandrino-comando is not built' }, () => {
  const chiamate = chiamateConAzione();
  const senzaParola = chiamate.filter((c) => !c.azioni || !c.azioni.length).map((c) => c.comando + ' in ' + c.file + ': ' + c.espressione);
  assert.deepEqual(senzaParola, [], 'an action the reading cannot resolve to fixed words');
  for (const nome of [...CON_AZIONE, 'benvenuto']) assert.ok(chiamate.some((c) => c.comando === nome), 'no call of ' + nome + ' found');

  const casa = mkdtempSync(join(tmpdir(), 'vrk-azioni-'));
  try {
    const cartella = join(casa, 'Velandrino');
    mkdirSync(cartella);
    mkdirSync(join(casa, 'run'), { mode: 0o700 });
    const provate = new Set();
    const rifiutate = [];
    const prova = (comando, argomenti) => {
      const chiave = comando + ' ' + JSON.stringify(argomenti);
      if (provate.has(chiave)) return;
      provate.add(chiave);
      const r = esegui(casa, comando, argomenti);
      if (r.errore && RIFIUTO.test(r.errore)) rifiutate.push(chiave + ' → ' + r.errore);
    };
    for (const c of chiamate) {
      for (const azione of c.azioni) {
        if (c.comando === 'benvenuto') {
          prova('benvenuto', { cartella, argomenti: [azione], testo: null });
          continue;
        }
        for (const argomenti of argomentiDi(c, azione)) prova(c.comando, valoriDi(c.comando, azione, argomenti, cartella));
      }
    }
    // Numbers: the page sends whole numbers within 32 bits (the build's minutes are rounded).
    for (const [comando, chiave] of NUMERI) {
      const azioni = chiamate.filter((c) => c.comando === comando).flatMap((c) => c.azioni || []);
      for (const numero of [0, 7, 4294967295]) {
        const v = valoriDi(comando, azioni[0] || '', [], cartella);
        v[chiave] = numero;
        prova(comando, v);
      }
    }
    assert.ok(provate.size > 30, 'only ' + provate.size + ' runs');
    assert.deepEqual(rifiutate, []);
  } finally {
    rmSync(casa, { recursive: true, force: true });
  }
});
