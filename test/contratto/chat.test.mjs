// The application's own chat driving Claude Code turns end to end: velandrino-comando runs the
// chat commands in dry-run mode, the chat starts Claude Code as it always does (its full command
// line, environment and rules) and the test reads the chat-evento events the page would get.
// The same file runs against the real CLI (offline, on api_finta.mjs) and against the fake
// test/finti/claude:
//   VRK_CONTRATTO_TIPO    "vero" (default) or "finto"
//   VRK_CARTELLA_BUILD    the build folder that holds velandrino-comando
// Run directly (node chat.test.mjs): without a program to test it exits 77 (skipped).
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { avviaApiFinta, COMANDO_BASH, COMANDO_BASH_LETTURA, TESTO_RISPOSTA } from './api_finta.mjs';
import { chatSuApiFinta, preparaChat } from './comando.mjs';
import { cartellaTemporanea, pulisciTemporanee } from './sessione.mjs';

const QUI = path.dirname(fileURLToPath(import.meta.url));
const TIPO = process.env.VRK_CONTRATTO_TIPO ?? 'vero';

function programmaDaProvare() {
  if (process.env.VRK_CONTRATTO_CLAUDE) return process.env.VRK_CONTRATTO_CLAUDE;
  if (TIPO === 'finto') return path.join(QUI, '..', 'finti', 'claude');
  const cache = process.env.VRK_CLAUDE_CODE_CACHE;
  const file = cache && path.join(cache, 'claude.percorso');
  return file && fs.existsSync(file) ? fs.readFileSync(file, 'utf8').trim() : null;
}

const CLAUDE = programmaDaProvare();
if (!CLAUDE || !fs.existsSync(CLAUDE)) {
  console.log(`chat: nessun Claude Code da provare (${TIPO}): prove saltate`);
  process.exit(77);
}

const TESTO = TESTO_RISPOSTA.join('');
const FORMA_UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/;
const ID_SCONOSCIUTO = '0b7c1f0e-1111-4222-8333-944445555666';

const { nuovaChat, richieste } = chatSuApiFinta(CLAUDE);

const testi = (eventi) => eventi.filter((e) => e.tipo === 'testo').map((e) => e.delta).join('');
const tipi = (eventi) => eventi.map((e) => e.tipo);

async function finita(corsa) {
  const { codice, stderr } = await corsa.finita;
  assert.equal(codice, 0, `the runner ended with ${codice}: ${stderr.slice(-800)}; ${JSON.stringify(corsa.righe).slice(-1500)}`);
  return corsa.eventi();
}

// A turn whose shell command the rules put to the customer, answered with `scelta`.
async function turnoConDomanda(c, scelta, scenario = 'scenario-bash') {
  const corsa = c.turno(scenario);
  const domanda = await corsa.evento((e) => e.tipo === 'permesso');
  corsa.chiama('chat_rispondi', { id: domanda.id, scelta });
  const risposta = await corsa.risposta_di('chat_rispondi');
  assert.deepEqual(risposta, { comando: 'chat_rispondi', ok: null });
  const eventi = await finita(corsa);
  return { domanda, eventi };
}

describe(`the chat on Claude Code (${TIPO})`, { timeout: 180000 }, () => {
  test('a plain answer reaches the page as streamed text, once, then the end of the turn', async () => {
    const c = nuovaChat();
    const corsa = c.turno('ciao');
    const eventi = await finita(corsa);
    assert.deepEqual(corsa.risposta(), { ok: { avviato: true, ok: true, ripresa: false, stop: '' } });
    assert.deepEqual(tipi(eventi), [...TESTO_RISPOSTA.map(() => 'testo'), 'fine']);
    assert.equal(testi(eventi), TESTO);
    assert.deepEqual(eventi.at(-1), { ok: true, tipo: 'fine' });
    assert.match(c.voce()?.sessione ?? '', FORMA_UUID, 'the conversation is kept for the folder');
  });

  test('a shell command the rules put to the customer runs once the customer says yes', async () => {
    const c = nuovaChat();
    const { domanda, eventi } = await turnoConDomanda(c, 'si');
    assert.equal(domanda.comando, COMANDO_BASH);
    // touch of a new file in the work folder, where a write needs nobody, may be remembered.
    assert.equal(domanda.sempre, true);
    assert.equal(domanda.regola, 'touch contratto-ok.txt');
    assert.match(domanda.id, /^p\d+$/);
    assert.deepEqual(eventi.find((e) => e.tipo === 'permesso-chiuso'), { id: domanda.id, scelta: 'si', tipo: 'permesso-chiuso' });
    assert.ok(fs.existsSync(c.file('contratto-ok.txt')), 'the allowed command ran');
    assert.match(testi(eventi), /Risultato/);
    assert.deepEqual(eventi.at(-1), { ok: true, tipo: 'fine' });
    assert.match(c.registro(), /· Bash · touch contratto-ok\.txt · sì, questa volta · deciso da: il cliente\n/);
  });

  test('a shell command the customer refuses does not run', async () => {
    const c = nuovaChat();
    const { eventi } = await turnoConDomanda(c, 'no');
    assert.ok(!fs.existsSync(c.file('contratto-ok.txt')), 'the refused command did not run');
    assert.deepEqual(eventi.at(-1), { ok: true, tipo: 'fine' });
    assert.match(c.registro(), /· Bash · touch contratto-ok\.txt · no · deciso da: il cliente\n/);
  });

  test('a read of a key outside the work folder is refused by the rules, unasked, and the key never reaches the model', async () => {
    const c = nuovaChat();
    // A key by its name, in a folder that Claude Code's own locks leave open: the chat's rules decide.
    const chiave = path.join(c.home, 'Documenti', 'contratto.key');
    fs.mkdirSync(path.dirname(chiave), { recursive: true });
    fs.writeFileSync(chiave, 'CHIAVE-FINTA\n');
    const eventi = await finita(c.turno('scenario-read:' + chiave));
    assert.ok(!eventi.some((e) => e.tipo === 'permesso'), 'the customer is not asked');
    // The real CLI asks the application's hook before the call, the fake asks the chat: one refusal either way.
    assert.match(testi(eventi), /Risultato( \(errore\))?: (PreToolUse:Read hook error: )?Questo file o cartella è riservato/);
    assert.ok(eventi.some((e) => e.tipo === 'bloccato' && e.testo.startsWith('Questo file o cartella è riservato')), JSON.stringify(eventi));
    // The fake claude calls no API, so only a real run leaves requests to look through.
    assert.ok(!richieste().includes('CHIAVE-FINTA'), 'no request to the model carries the key');
    assert.ok(!testi(eventi).includes('CHIAVE-FINTA'));
    assert.deepEqual(eventi.at(-1), { ok: true, tipo: 'fine' });
  });

  test('a yes-always answer lets the same command through in the next turn, without a question', async () => {
    const c = nuovaChat();
    fs.writeFileSync(c.file('contratto.txt'), 'da leggere\n');
    const { domanda } = await turnoConDomanda(c, 'sempre', 'scenario-bash-lettura');
    assert.equal(domanda.regola, COMANDO_BASH_LETTURA);
    assert.deepEqual(c.voce()?.sempre, [`Bash(${COMANDO_BASH_LETTURA})`]);

    // A new run is a new child: the rule reaches it among its allowed tools.
    const corsa = c.turno('scenario-bash-lettura');
    const eventi = await finita(corsa);
    assert.equal(corsa.risposta().ok.ripresa, true, 'the folder\'s conversation is resumed');
    assert.ok(!eventi.some((e) => e.tipo === 'permesso'), `no question: ${JSON.stringify(eventi)}`);
    assert.match(testi(eventi), /Risultato/);
    assert.match(c.registro(), /· Bash · shasum contratto\.txt · consentito · deciso da: un tuo «sì, sempre per questo»\n/);

    const stato = c.comando('chat_stato', { cartella: c.cartella }, { attendi: null });
    await stato.finita;
    assert.deepEqual(stato.risposta().ok.sempre, [`Bash(${COMANDO_BASH_LETTURA})`]);

    // Revoked, the rule is gone for the next child: the same command is asked again.
    const revoca = c.comando('chat_revoca', { cartella: c.cartella, regola: `Bash(${COMANDO_BASH_LETTURA})` }, { attendi: null });
    await revoca.finita;
    assert.deepEqual(revoca.risposta(), { ok: null });
    assert.deepEqual(c.voce()?.sempre, []);
    const ancora = c.turno('scenario-bash-lettura');
    const altra = await ancora.evento((e) => e.tipo === 'permesso');
    ancora.chiama('chat_rispondi', { id: altra.id, scelta: 'no' });
    await finita(ancora);
    assert.match(c.registro(), /· Bash · shasum contratto\.txt · «sì, sempre» revocato · deciso da: il cliente\n/);
  });

  test('stop while a question is open: the card closes, the turn ends stopped, the child takes the next message', async () => {
    const c = nuovaChat();
    const corsa = c.turno('scenario-bash', { volte: 2 });
    const domanda = await corsa.evento((e) => e.tipo === 'permesso');
    corsa.chiama('chat_ferma');
    const fine = await corsa.evento((e) => e.tipo === 'fine');
    assert.deepEqual(fine, { fermato: true, ok: true, tipo: 'fine' });
    assert.ok(corsa.eventi().some((e) => e.tipo === 'permesso-chiuso' && e.id === domanda.id && e.scelta === 'scaduto'));
    assert.ok(!fs.existsSync(c.file('contratto-ok.txt')));

    corsa.chiama('chat_invia', { cartella: c.cartella, messaggio: 'dopo la fermata' });
    const risposta = await corsa.risposta_di('chat_invia');
    assert.deepEqual(risposta.ok, { avviato: false, ok: true, ripresa: false, stop: '' });
    const eventi = await finita(corsa);
    const dopo = eventi.slice(eventi.indexOf(eventi.find((e) => e.tipo === 'fine')) + 1);
    assert.equal(testi(dopo), TESTO);
    assert.deepEqual(dopo.at(-1), { ok: true, tipo: 'fine' });
    assert.match(c.registro(), /touch contratto-ok\.txt · non fatto \(nessuna risposta/);
  });

  test('a conversation Claude Code no longer has: a warning, then the answer of a new one', async () => {
    const c = nuovaChat();
    fs.mkdirSync(c.supporto, { recursive: true });
    fs.writeFileSync(path.join(c.supporto, 'chat.json'), JSON.stringify({ cartelle: { [c.cartella]: { sessione: ID_SCONOSCIUTO } } }));
    const corsa = c.turno('ciao');
    const eventi = await finita(corsa);
    assert.deepEqual(corsa.risposta(), { ok: { avviato: true, ok: true, ripresa: true, stop: '' } });
    assert.deepEqual(eventi[0], { testo: 'Non ho ritrovato la conversazione di prima: ne comincio una nuova.', tipo: 'avviso' });
    assert.equal(testi(eventi), TESTO);
    assert.deepEqual(eventi.filter((e) => e.tipo === 'fine'), [{ ok: true, tipo: 'fine' }]);
    const sessione = c.voce()?.sessione;
    assert.match(sessione ?? '', FORMA_UUID);
    assert.notEqual(sessione, ID_SCONOSCIUTO);
  });

  test('API failures end the turn with the customer\'s sentence for their class', async () => {
    const c = nuovaChat();
    const casi = [
      { stato: 401, motivo: 'accesso' },
      { stato: 429, motivo: 'limiti' },
      { stato: 529, motivo: 'servizio' },
    ];
    for (const caso of casi) {
      await test(`status ${caso.stato}`, async () => {
        const eventi = await finita(c.turno(`scenario-errore-${caso.stato}`));
        const fine = eventi.at(-1);
        assert.equal(fine.tipo, 'fine');
        assert.equal(fine.ok, false);
        assert.equal(fine.motivo, caso.motivo);
        assert.equal(typeof fine.messaggio, 'string');
        assert.equal(testi(eventi), '', 'the synthetic error line is not shown as text');
        const ultimo = JSON.parse(fs.readFileSync(path.join(c.supporto, 'ultimo-errore.json'), 'utf8'));
        assert.equal(ultimo.dove, 'chat');
        assert.equal(ultimo.motivo, caso.motivo);
      });
    }
  });
});
