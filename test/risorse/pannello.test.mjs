// The panel script the application ships, alone and behind the native commands that run it: the
// consent record, the Telegram key, pairing and chat where the application's readers look, the
// Stripe key, secrets kept private and never echoed, and the missing script said in words.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { BUILD, casa, esegui, modo, pulisci } from './supporto.mjs';

after(pulisci);

const CHIAVE = '123456789:AAH_abcdefghijklmnopqrstuvwxyz0123456';
const FINTI_INSTALLA = fileURLToPath(new URL('../finti/installa.mjs', import.meta.url));
const pannello = (luogo, comando, ingresso = '') => esegui('pannello/pannello.mjs', [comando], { home: luogo.home, ingresso, ambiente: { COLLEGA_FINTO: '1' } });
const configurazione = (luogo) => path.join(luogo.home, 'dorvanta', 'telegram', 'config.env');

// A native command through the headless runner in dry-run mode, with the shipped scripts.
function comando(luogo, nome, argomenti, ambiente = {}) {
  const r = spawnSync(path.join(BUILD, 'velandrino-comando'), [nome, JSON.stringify(argomenti)], {
    encoding: 'utf8', timeout: 120000,
    env: { PATH: process.env.PATH, HOME: luogo.home, VRK_INSTALLER_DRY_RUN: '1', ...ambiente },
  });
  const righe = r.stdout.trim().split('\n').filter(Boolean).map((l) => JSON.parse(l));
  return { codice: r.status, risposta: righe.find((x) => 'ok' in x || 'errore' in x), stderr: r.stderr };
}

test('the consent record lies in the work folder, private, and bad requests write nothing', () => {
  const luogo = casa();
  const richiesta = { azione: 'installa-modulo', cartella: luogo.cartella, livello: 'L1', modulo: 'telegram', testo: 'Attivo Telegram sul tuo PC.' };
  const r = pannello(luogo, 'consenso', JSON.stringify(richiesta));
  assert.equal(r.codice, 0);
  assert.ok(r.risposta.file.startsWith(path.join(luogo.cartella, '.vrk', 'consensi') + path.sep));
  const record = JSON.parse(fs.readFileSync(r.risposta.file, 'utf8'));
  assert.equal(record.testo, richiesta.testo);
  assert.equal(record.modulo, 'telegram');
  assert.equal(modo(r.risposta.file), 0o600);
  for (const sbagliata of ['non json', '[]', JSON.stringify({ ...richiesta, cartella: 'relativa' }),
    JSON.stringify({ ...richiesta, cartella: luogo.cartella + '/../Velandrino' }), JSON.stringify({ ...richiesta, testo: ' ' }),
    JSON.stringify({ ...richiesta, azione: '../fuori' })]) {
    const rifiuto = pannello(luogo, 'consenso', sbagliata);
    assert.deepEqual([rifiuto.codice, rifiuto.risposta.ok], [1, false], sbagliata);
  }
  assert.equal(fs.readdirSync(path.join(luogo.cartella, '.vrk', 'consensi')).length, 1);
});

test('the Telegram key, code and chat land in the bridge settings, keeping the other lines, never echoed', () => {
  const luogo = casa();
  fs.mkdirSync(path.dirname(configurazione(luogo)), { recursive: true });
  fs.writeFileSync(configurazione(luogo), 'TRASCRIVI=1\nCHAT_ID=111\n');
  for (const sbagliata of ['', 'ciao', CHIAVE.replace(':', '-')]) {
    const r = pannello(luogo, 'telegram-chiave', sbagliata + '\n');
    assert.equal(r.risposta.ok, false, sbagliata);
    if (sbagliata) assert.ok(!r.stdout.includes(sbagliata));
  }
  assert.equal(pannello(luogo, 'telegram-codice').risposta.ok, false, 'a code before the key');

  const r = pannello(luogo, 'telegram-chiave', CHIAVE + '\n');
  assert.deepEqual([r.codice, r.risposta.ok, r.risposta.bot, r.risposta.minuti], [0, true, '@il_tuo_bot', 30]);
  assert.ok(!r.stdout.includes(CHIAVE));
  const righe = () => fs.readFileSync(configurazione(luogo), 'utf8').split('\n').filter(Boolean).sort();
  assert.deepEqual(righe(), ['BOT_NOME=@il_tuo_bot', 'BOT_TOKEN=' + CHIAVE, 'CHAT_ID=111', 'TRASCRIVI=1']);
  // Another bot: the earlier chat no longer counts; the other settings stay.
  const altra = CHIAVE.replace('123456789', '987654321');
  const seconda = pannello(luogo, 'telegram-chiave', altra + '\n');
  assert.deepEqual(righe(), ['BOT_NOME=@il_tuo_bot', 'BOT_TOKEN=' + altra, 'TRASCRIVI=1']);
  assert.equal(modo(configurazione(luogo)), 0o600);
  assert.equal(pannello(luogo, 'telegram-codice').risposta.codice, seconda.risposta.codice);
  assert.deepEqual(pannello(luogo, 'telegram-chat').risposta, { ok: true });
  assert.match(fs.readFileSync(configurazione(luogo), 'utf8'), /^CHAT_ID=4242$/m);
  assert.deepEqual(pannello(luogo, 'collegamenti').risposta.telegram, { chiave: true, chat: true, bot: '@il_tuo_bot' });
});

test('a file that cannot be saved is told in the customer’s words, the system’s name only on standard error', () => {
  const luogo = casa();
  // A file where the bridge's folder should be.
  fs.mkdirSync(path.join(luogo.home, 'dorvanta'));
  fs.writeFileSync(path.join(luogo.home, 'dorvanta', 'telegram'), '');
  for (const [lingua, inizio] of [['it', 'Non sono riuscito a salvare: '], ['en', 'I couldn’t save: ']]) {
    const r = esegui('pannello/pannello.mjs', ['telegram-chiave'], { home: luogo.home, ingresso: CHIAVE + '\n', ambiente: { COLLEGA_FINTO: '1', VRK_LINGUA: lingua } });
    assert.deepEqual([r.codice, r.risposta.ok], [1, false]);
    assert.ok(r.risposta.errore.startsWith(inizio), r.risposta.errore);
    assert.doesNotMatch(r.risposta.errore, /\bE[A-Z]{3,}\b/);
    assert.match(r.risposta.errore, /riprova|try again|Usa una cartella|Use a folder/);
    assert.match(r.stderr, /pannello telegram-chiave: E[A-Z]+/);
  }
});

test('only a restricted Stripe key is kept', () => {
  const luogo = casa();
  const file = path.join(luogo.home, 'dorvanta', 'stripe', 'config.env');
  for (const sbagliata of ['sk_live_' + 'a'.repeat(30), 'pk_test_' + 'a'.repeat(30), 'rk_prod_' + 'a'.repeat(30)]) {
    const r = pannello(luogo, 'stripe-chiave', sbagliata);
    assert.equal(r.risposta.ok, false, sbagliata);
    assert.ok(!r.stdout.includes(sbagliata));
  }
  assert.equal(fs.existsSync(file), false);
  const r = pannello(luogo, 'stripe-chiave', JSON.stringify({ segreto: ' rk_test_' + 'b'.repeat(30) + ' ' }));
  assert.deepEqual(r.risposta, { ok: true, modalita: 'test', mancano: [] });
  assert.equal(fs.readFileSync(file, 'utf8'), `STRIPE_KEY=rk_test_${'b'.repeat(30)}\n`);
  assert.equal(modo(file), 0o600);
});

test('the native commands run the shipped script: the Telegram state reads what it stored', () => {
  const luogo = casa();
  const r = comando(luogo, 'collega', { azione: 'telegram-chiave', segreto: `  ${CHIAVE}\n` });
  assert.equal(r.risposta.ok.ok, true, JSON.stringify(r));
  assert.ok(!JSON.stringify(r.risposta).includes(CHIAVE));
  assert.equal(comando(luogo, 'collega', { azione: 'telegram-chat' }).risposta.ok.ok, true);
  const stato = comando(luogo, 'connessioni_stato', { cartella: luogo.cartella, veloce: true }).risposta.ok;
  assert.equal(stato.telegram.chiave, true);
  assert.equal(stato.telegram.collegato, true);
});

test('a module installation records its consent through the shipped script and hands the record to the installer', () => {
  const luogo = casa();
  const registro = path.join(luogo.home, 'registro.jsonl');
  const r = comando(luogo, 'installa_modulo', { cartella: luogo.cartella, modulo: 'impara' },
    { VRK_AUTO: 'conferma-si', VRK_INSTALLA: FINTI_INSTALLA, VRK_FINTO_REGISTRO: registro });
  assert.equal(r.risposta.ok.ok, true, JSON.stringify(r));
  const corsa = JSON.parse(fs.readFileSync(registro, 'utf8').trim().split('\n').at(-1));
  const file = corsa.argv[corsa.argv.indexOf('--consenso') + 1];
  assert.ok(file.startsWith(path.join(luogo.cartella, '.vrk', 'consensi') + path.sep), file);
  const record = JSON.parse(fs.readFileSync(file, 'utf8'));
  assert.deepEqual([record.azione, record.modulo, record.livello], ['installa-modulo', 'impara', 'L1']);
  assert.match(record.testo, /^Collego le tue regole alla mappa/);
  assert.equal(modo(file), 0o600);
});

test('an installation without the Kit installer is reported before any confirm, and no consent is written', () => {
  const luogo = casa();
  const r = comando(luogo, 'installa_modulo', { cartella: luogo.cartella, modulo: 'impara' }, { VRK_AUTO: 'conferma-si' });
  assert.equal(r.risposta.ok.ok, false);
  assert.equal(r.risposta.ok.motivo, 'in-arrivo');
  // What is missing and what still works, with no file name the customer would have to look for.
  assert.match(r.risposta.ok.messaggio, /^La parte del Kit che installa i moduli non c'è su questo computer.* Intanto la chat/);
  assert.doesNotMatch(r.risposta.ok.messaggio, /installa\.mjs|aggiornamento/);
  assert.equal(fs.existsSync(path.join(luogo.cartella, '.vrk', 'consensi')), false);
});

test('a missing panel script is said in the customer’s words before Node starts', () => {
  const luogo = casa();
  const assente = { VRK_PANNELLO_AIUTO: path.join(luogo.home, 'pannello.mjs') };
  const r = comando(luogo, 'collega', { azione: 'telegram-codice' }, assente);
  assert.match(r.risposta.errore, /^Manca lo script del pannello dell'app \(«pannello\.mjs»\)/);
  assert.match(r.risposta.errore, /Il resto dell'app funziona/);
});
