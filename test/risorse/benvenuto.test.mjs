// The welcome module the application ships: the first message read by Claude Code or by the
// module's own rules, personal data taken out before anything is saved, the interview, the
// confirmation that only adds once made, the plan steps, and every field the page reads.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { avviaApiFinta } from '../contratto/api_finta.mjs';
import { datiBenvenuto, funzione } from '../interfaccia/pannello-dati.mjs';
import { casa, cartellaTemporanea, esegui, eseguiInAttesa, modo, pulisci } from './supporto.mjs';

after(pulisci);

const MODULO = 'benvenuto/benvenuto.mjs';
const MESSAGGIO = 'Faccio la commercialista: tante email dai clienti e le fatture di fine mese mi portano via le serate.';

function benvenuto(luogo, argomenti, { ingresso = '', ambiente = {} } = {}, corri = esegui) {
  return corri(MODULO, [...argomenti, '--json', '--cartella', luogo.cartella], {
    home: luogo.home, ingresso, ambiente: { CLAUDE_BIN: '/dev/null/claude-non-installato', ...ambiente },
  });
}

const piano = (luogo) => JSON.parse(fs.readFileSync(path.join(luogo.cartella, '.vrk', 'benvenuto', 'piano.json'), 'utf8'));

// A fake Claude Code: a Node program whose body the case gives.
function claudeFinto(corpo) {
  const file = path.join(cartellaTemporanea('claude'), 'claude');
  fs.writeFileSync(file, `#!${process.execPath}\n${corpo}\n`, { mode: 0o755 });
  return file;
}
const risultato = (oggetto) => `process.stdout.write(JSON.stringify(${JSON.stringify(oggetto)}) + '\\n');`;
const LETTURA = {
  saluto: 'Ciao Anna, ho capito il tuo lavoro.',
  capito: [{ etichetta: 'Il tuo lavoro', valore: 'Commercialista con tanti clienti' }, { etichetta: 'Scrivimi', valore: 'anna@studio.it' }],
  profilo: 'lavoro',
  funzioni: ['fatture', 'non-esiste'],
  domande: ['canali', 'contenuti', 'non-esiste'],
};

test('every field the page reads is there, with the same types as in the page tests', () => {
  const luogo = casa();
  const r = benvenuto(luogo, ['primo-messaggio', '--senza-claude'], { ingresso: MESSAGGIO });
  assert.equal(r.codice, 0, r.stdout + r.stderr);
  const tipo = (v) => (Array.isArray(v) ? 'array' : v === null ? 'null' : typeof v);
  const dati = benvenuto(luogo, ['dati']).risposta.dati;
  for (const [chiave, valore] of Object.entries(datiBenvenuto()))
    if (valore !== null) assert.equal(tipo(dati[chiave]), tipo(valore), chiave);
  assert.equal(tipo(dati.piano.riepilogo), 'object');
  for (const f of dati.funzioni) {
    for (const [chiave, valore] of Object.entries(funzione('x'))) assert.equal(tipo(f[chiave]), tipo(valore), `${f.id}.${chiave}`);
    assert.ok(Number.isInteger(f.minuti_claude) && Number.isInteger(f.minuti_tuoi), f.id);
    assert.ok(dati.categorie.some((c) => c.id === f.categoria), f.id);
    assert.ok(['pronta', 'in-arrivo'].includes(f.disponibile.tipo), f.id);
  }
  assert.deepEqual(dati.funzioni.map((f) => f.id), ['posta', 'telegram', 'outlook', 'whatsapp', 'fatture', 'siti', 'social', 'regole']);
  for (const p of dati.piano.passi) assert.deepEqual(Object.keys(p).sort(), ['chi', 'funzione', 'id', 'minuti_claude', 'minuti_tuoi', 'nota', 'stato', 'titolo']);
  for (const l of dati.collegamenti) assert.ok(typeof l.id === 'string' && Array.isArray(l.per) && ['da-fare', 'a-meta', 'fatto'].includes(l.stato), l.id);
});

test('a feature whose Kit module is not in the folder is coming, and it is ready once the module is there', () => {
  const luogo = casa();
  const disponibili = () => Object.fromEntries(benvenuto(luogo, ['dati']).risposta.dati.funzioni.map((f) => [f.id, f.disponibile]));
  assert.deepEqual(disponibili().posta, { ok: true, tipo: 'pronta' });
  assert.deepEqual(disponibili().regole, { ok: false, tipo: 'in-arrivo' });
  fs.mkdirSync(path.join(luogo.cartella, 'moduli', 'impara'), { recursive: true });
  assert.deepEqual(disponibili().regole, { ok: true, tipo: 'pronta' });
  // The secretary needs the application's own installer, which this build does not carry.
  fs.mkdirSync(path.join(luogo.cartella, 'moduli', 'telegram'), { recursive: true });
  assert.deepEqual(disponibili().telegram, { ok: false, tipo: 'in-arrivo' });
});

const DATI_PERSONALI = [
  { testo: 'scrivetemi a anna.bianchi+lavoro@studio-bianchi.it per ogni cosa', via: 'anna.bianchi', tolti: ['indirizzi email'] },
  { testo: 'il mio cellulare è +39 333 123 4567, chiamate pure', via: '333 123', tolti: ['numeri di telefono'] },
  { testo: 'fisso 06-1234567 in ufficio la mattina', via: '1234567', tolti: ['numeri di telefono'] },
  { testo: 'bonifico su IT60 X054 2811 1010 0000 0123 456 a fine mese', via: '2811', tolti: ['IBAN'] },
  { testo: 'il codice fiscale è BNCNNA80A41H501U, la partita IVA 01234567890', via: 'H501U', tolti: ['codici fiscali'] },
  { testo: 'dal 2019 lavoro dalle 9.30 alle 18, fatture da 1.500 euro', via: null, tolti: [] },
];

test('personal data is taken out before anything is saved, and the answer names the kinds', () => {
  for (const caso of DATI_PERSONALI) {
    const luogo = casa();
    const r = benvenuto(luogo, ['primo-messaggio', '--senza-claude'], { ingresso: `Sono commercialista, ${caso.testo}.` });
    assert.equal(r.risposta.ok, true, caso.testo);
    assert.deepEqual(r.risposta.tolti, caso.tolti, caso.testo);
    const salvato = fs.readFileSync(path.join(luogo.cartella, '.vrk', 'benvenuto', 'piano.json'), 'utf8');
    if (caso.via) {
      assert.ok(!salvato.includes(caso.via), `${caso.via} is in the plan`);
      assert.ok(!r.stdout.includes(caso.via), `${caso.via} is in the answer`);
    } else {
      assert.ok(salvato.includes(caso.testo), caso.testo);
    }
  }
});

const CLAUDE = [
  { caso: 'a good reading', corpo: risultato({ type: 'result', is_error: false, result: 'Ecco:\n```json\n' + JSON.stringify(LETTURA) + '\n```' }), origine: 'claude', errore: undefined },
  { caso: 'the plan is used up', corpo: risultato({ type: 'result', is_error: true, result: 'API Error: 429 {"type":"error","error":{"type":"rate_limit_error"}}' }) + 'process.exitCode = 1;', origine: 'regole', errore: 'limite' },
  { caso: 'signed out', corpo: risultato({ type: 'result', is_error: true, result: 'Invalid API key · Please run /login' }) + 'process.exitCode = 1;', origine: 'regole', errore: 'accesso' },
  { caso: 'the model overloaded', corpo: risultato({ type: 'result', is_error: true, result: 'API Error: 529 {"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}}' }) + 'process.exitCode = 1;', origine: 'regole', errore: 'servizio' },
  { caso: 'offline', corpo: 'process.stderr.write("fetch failed: ECONNREFUSED\\n"); process.exitCode = 1;', origine: 'regole', errore: 'senza-claude' },
  { caso: 'not the JSON asked for', corpo: risultato({ type: 'result', is_error: false, result: 'Certo! Sei una commercialista.' }), origine: 'regole', errore: 'formato' },
  { caso: 'not installed', programma: '/dev/null/claude-non-installato', origine: 'regole', errore: 'senza-claude' },
];

test('the reading goes by the settings the application hands over', () => {
  const luogo = casa();
  const argv = path.join(luogo.home, 'argv.json');
  const programma = claudeFinto(`require('node:fs').writeFileSync(${JSON.stringify(argv)}, JSON.stringify(process.argv.slice(2)));
${risultato({ type: 'result', is_error: false, result: JSON.stringify(LETTURA) })}`);
  const impostazioni = JSON.stringify({ hooks: { PreToolUse: [{ matcher: '*', hooks: [{ type: 'command', command: "'/opt/app/velandrino-giudice'" }] }] } });
  const r = benvenuto(luogo, ['primo-messaggio'], { ingresso: MESSAGGIO, ambiente: { CLAUDE_BIN: programma, VRK_IMPOSTAZIONI_CLAUDE: impostazioni } });
  assert.equal(r.risposta.origine, 'claude', r.stdout);
  const letti = JSON.parse(fs.readFileSync(argv, 'utf8'));
  assert.equal(letti[letti.indexOf('--settings') + 1], impostazioni);
  assert.equal(letti[letti.indexOf('--tools') + 1], '');
});

test('Claude Code reads the message; when it cannot, the module reads it with its own rules and says why', () => {
  for (const caso of CLAUDE) {
    const luogo = casa();
    const programma = caso.programma || claudeFinto(caso.corpo);
    const r = benvenuto(luogo, ['primo-messaggio', '--nome', 'Anna Bianchi'], { ingresso: MESSAGGIO, ambiente: { CLAUDE_BIN: programma } });
    assert.equal(r.risposta.ok, true, caso.caso + r.stdout);
    assert.equal(r.risposta.origine, caso.origine, caso.caso);
    assert.equal(r.risposta.errore_claude, caso.errore, caso.caso);
    assert.ok(r.risposta.saluto && r.risposta.capito.length, caso.caso);
    if (caso.origine === 'claude') {
      // Claude's unknown ids are dropped and its own personal data too; mail and calendar always stay.
      assert.deepEqual(r.risposta.dati.consigliate, ['posta', 'fatture']);
      assert.deepEqual(r.risposta.domande.map((d) => d.id), ['canali']);
      assert.ok(!r.stdout.includes('anna@studio.it'));
    } else {
      assert.equal(r.risposta.saluto, 'Ciao Anna! Ho letto il tuo messaggio.');
      assert.ok(r.risposta.dati.consigliate.includes('fatture'), caso.caso);
    }
    assert.equal(piano(luogo).nome, 'Anna Bianchi');
  }
});

test('a Claude Code that does not answer in time is killed with what it started', async () => {
  const luogo = casa();
  const pidFile = path.join(luogo.home, 'nipote.pid');
  const programma = claudeFinto(`const { spawn } = require('node:child_process');
const n = spawn('sleep', ['300'], { stdio: 'ignore' });
require('node:fs').writeFileSync(${JSON.stringify(pidFile)}, String(n.pid));
setInterval(() => {}, 1000);`);
  fs.renameSync(programma, programma + '.cjs');
  fs.writeFileSync(programma, `#!/bin/sh\nexec ${process.execPath} ${programma}.cjs\n`, { mode: 0o755 });
  const r = benvenuto(luogo, ['primo-messaggio'], {
    ingresso: MESSAGGIO, ambiente: { CLAUDE_BIN: programma, VRK_INSTALLER_DRY_RUN: '1', VRK_BENVENUTO_SECONDI_CLAUDE: '2' },
  });
  assert.equal(r.risposta.origine, 'regole');
  assert.equal(r.risposta.errore_claude, 'tempo');
  const nipote = Number(fs.readFileSync(pidFile, 'utf8'));
  const vivo = () => { try { process.kill(nipote, 0); return true; } catch (_) { return false; } };
  for (let i = 0; i < 100 && vivo(); i++) await new Promise((ok) => setTimeout(ok, 100));
  assert.equal(vivo(), false, 'the program Claude Code started is still running');
});

test('the interview: answers open and close questions, a wrong answer changes nothing, a skip is kept', () => {
  const luogo = casa();
  benvenuto(luogo, ['primo-messaggio', '--senza-claude'], { ingresso: 'Sono un fotografo e lavoro con tanti clienti diversi.' });
  assert.deepEqual(piano(luogo).domande, ['posta', 'canali', 'fatture']);
  const prima = fs.readFileSync(path.join(luogo.cartella, '.vrk', 'benvenuto', 'piano.json'), 'utf8');
  for (const sbagliata of [['risposta', 'posta', 'gmail,outlook'], ['risposta', 'posta', 'yahoo'], ['risposta', 'nessuna', 'si'], ['salta', 'nessuna']]) {
    const r = benvenuto(luogo, sbagliata);
    assert.equal(r.risposta.ok, false, sbagliata.join(' '));
    assert.equal(r.codice, 1);
  }
  assert.equal(fs.readFileSync(path.join(luogo.cartella, '.vrk', 'benvenuto', 'piano.json'), 'utf8'), prima);

  let r = benvenuto(luogo, ['risposta', 'canali', 'whatsapp,social']);
  assert.deepEqual(r.risposta.domande.map((d) => d.id), ['posta', 'fatture', 'contenuti']);
  assert.ok(r.risposta.dati.consigliate.includes('whatsapp') && r.risposta.dati.consigliate.includes('social'));
  assert.deepEqual(r.risposta.dati.capito.at(-1), { etichetta: 'Dove ti scrivono', valore: 'Su WhatsApp, sui social' });
  r = benvenuto(luogo, ['risposta', 'contenuti', 'no']);
  assert.ok(!r.risposta.dati.consigliate.includes('social'));
  r = benvenuto(luogo, ['salta', 'posta']);
  assert.deepEqual(r.risposta.domande.map((d) => d.id), ['fatture']);
  assert.deepEqual(piano(luogo).saltate, ['posta']);
  r = benvenuto(luogo, ['chiudi-intervista']);
  assert.deepEqual(r.risposta.dati.domande_extra, []);
  assert.equal(benvenuto(luogo, ['stato']).risposta.fase, 'scelte');
});

test('the confirmation writes the plan; once made, another confirmation only adds', () => {
  const luogo = casa();
  fs.mkdirSync(path.join(luogo.cartella, 'moduli', 'impara'), { recursive: true });
  benvenuto(luogo, ['primo-messaggio', '--senza-claude'], { ingresso: MESSAGGIO });
  let r = benvenuto(luogo, ['conferma-pannello', 'posta,fatture']);
  assert.equal(r.risposta.ok, false, 'a feature that is coming cannot be confirmed');
  assert.match(r.risposta.errore, /Fatture e incassi/);
  assert.equal(benvenuto(luogo, ['conferma-pannello', 'posta,boh']).risposta.ok, false);

  r = benvenuto(luogo, ['conferma-pannello', 'posta']);
  assert.deepEqual([r.risposta.ok, r.risposta.nuove, r.risposta.dati.confermate], [true, ['posta'], true]);
  assert.deepEqual(r.risposta.dati.piano.passi.map((p) => [p.id, p.stato, p.chi]),
    [['posta-1', 'da-fare', 'tu'], ['calendario-1', 'da-fare', 'tu'], ['posta-2', 'da-fare', 'claude']]);
  assert.equal(benvenuto(luogo, ['passo', 'posta-1', 'fatto', '--nota', 'collegato sul tuo account Claude']).codice, 0);

  // Add mode: the page sends every chosen id; only the new one is new, nothing goes away.
  r = benvenuto(luogo, ['conferma-pannello', 'regole']);
  assert.deepEqual(r.risposta.nuove, ['regole']);
  assert.deepEqual(r.risposta.dati.scelte, ['posta', 'regole']);
  assert.deepEqual(r.risposta.dati.piano.passi.map((p) => [p.id, p.stato]),
    [['posta-1', 'fatto'], ['calendario-1', 'da-fare'], ['posta-2', 'da-fare'], ['regole-1', 'da-fare']]);
  assert.deepEqual(r.risposta.dati.piano.riepilogo, { passi: 4, fatti: 1, da_te: [{ chi: 'tu', titolo: 'Collega il calendario' }] });
  assert.deepEqual(benvenuto(luogo, ['conferma-pannello', 'posta,regole']).risposta.nuove, []);
});

test('the plan steps: a known step changes, an unknown one fails; the file is private and a broken one is kept', () => {
  const luogo = casa();
  let r = benvenuto(luogo, ['passo', 'calendario-1', 'fatto', '--nota', 'collegato sul tuo account Claude']);
  assert.deepEqual([r.codice, r.risposta.passo],
    [0, { id: 'calendario-1', titolo: 'Collega il calendario', funzione: 'posta', chi: 'tu', stato: 'fatto', nota: 'collegato sul tuo account Claude' }]);
  for (const sbagliato of [['passo', 'inventato-1', 'fatto'], ['passo', 'posta-1', 'finito']]) assert.equal(benvenuto(luogo, sbagliato).codice, 1);
  const dir = path.join(luogo.cartella, '.vrk', 'benvenuto');
  assert.equal(modo(path.join(dir, 'piano.json')), 0o600);
  assert.deepEqual(fs.readdirSync(dir), ['piano.json']);

  fs.writeFileSync(path.join(dir, 'piano.json'), '{ rotto');
  r = benvenuto(luogo, ['passo', 'posta-1', 'fatto']);
  assert.equal(r.codice, 0);
  const tenuto = fs.readdirSync(dir).find((f) => f.startsWith('piano-illeggibile-'));
  assert.equal(fs.readFileSync(path.join(dir, tenuto), 'utf8'), '{ rotto');
});

test('in English the texts are English', () => {
  const luogo = casa();
  const r = benvenuto(luogo, ['primo-messaggio', '--senza-claude'], { ingresso: 'I am a plumber and I get a lot of email every day.', ambiente: { VRK_LINGUA: 'en' } });
  assert.equal(r.risposta.saluto, 'Hi! I read your message.');
  assert.equal(r.risposta.dati.funzioni[0].nome, 'Email and calendar');
  assert.equal(r.risposta.domande[0].testo, 'Which email do you use most for work?');
});

// The real CLI, offline against the fake Messages API, where the contract tests installed it.
const percorsoVero = (() => {
  try {
    return fs.readFileSync(path.join(process.env.VRK_CLAUDE_CODE_CACHE || '', 'claude.percorso'), 'utf8').trim();
  } catch (_) {
    return '';
  }
})();

test('the real Claude Code reads the message, which reaches it without personal data', { skip: !percorsoVero && 'Claude Code is not installed' }, async () => {
  const registro = path.join(cartellaTemporanea('api'), 'registro.jsonl');
  const api = await avviaApiFinta({ registro });
  try {
    const luogo = casa();
    fs.mkdirSync(path.join(luogo.home, '.claude'));
    fs.writeFileSync(path.join(luogo.home, '.claude', 'settings.json'), JSON.stringify({ env: {
      ANTHROPIC_BASE_URL: `http://127.0.0.1:${api.porta}`, ANTHROPIC_API_KEY: 'test',
      CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC: '1', CLAUDE_CODE_MAX_RETRIES: '1' } }));
    // With the application's hook in its settings, as the application hands them over.
    const gancio = `'${path.join(process.env.VRK_CARTELLA_BUILD, 'velandrino-giudice')}' '--cartella' '${luogo.cartella}' '--home' '${luogo.home}'`;
    const impostazioni = JSON.stringify({ hooks: { PreToolUse: [{ matcher: '*', hooks: [{ type: 'command', command: gancio }] }] } });
    const r = await benvenuto(luogo, ['primo-messaggio'], { ingresso: MESSAGGIO + ' Scrivimi a anna@studio.it.', ambiente: { CLAUDE_BIN: percorsoVero, VRK_IMPOSTAZIONI_CLAUDE: impostazioni } }, eseguiInAttesa);
    assert.equal(r.risposta.origine, 'claude', r.stdout + r.stderr);
    assert.equal(r.risposta.saluto, 'Ciao! Sono il modello finto e ho letto il tuo messaggio.');
    assert.deepEqual(r.risposta.tolti, ['indirizzi email']);
    assert.deepEqual(r.risposta.dati.consigliate, ['posta', 'fatture']);
    const inviato = fs.readFileSync(registro, 'utf8');
    assert.ok(inviato.includes('commercialista') && !inviato.includes('anna@studio.it'));

    const errore = await benvenuto(luogo, ['primo-messaggio'], { ingresso: MESSAGGIO + ' scenario-errore-429', ambiente: { CLAUDE_BIN: percorsoVero } }, eseguiInAttesa);
    assert.deepEqual([errore.risposta.origine, errore.risposta.errore_claude], ['regole', 'limite']);
  } finally {
    await api.chiudi();
  }
});
