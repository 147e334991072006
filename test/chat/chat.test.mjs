// The chat through velandrino-comando with the fake claude, over what a scripted Claude Code can
// produce on demand: children kept or replaced, children that die or quit, late and broken
// output, stop switches, the automatic mode and the lost conversation that cannot be restarted.
import { after, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { setTimeout as attendi } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';
import { preparaChat } from '../contratto/comando.mjs';
import { cartellaTemporanea, pulisciTemporanee } from '../contratto/sessione.mjs';

const CLAUDE = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'finti', 'claude');
const TESTO = 'Ciao, sono il modello finto.';
const ID_SCONOSCIUTO = '0b7c1f0e-1111-4222-8333-944445555666';
const CONFERMA_MAC = 'Mi fermo qui: questa azione va confermata sul PC.';

const chat = [];
after(async () => {
  await Promise.all(chat.map((c) => c.chiudi()));
  pulisciTemporanee();
});

function nuovaChat(opzioni = {}) {
  const c = preparaChat({ claude: CLAUDE, ...opzioni });
  chat.push(c);
  return c;
}

const testi = (eventi) => eventi.filter((e) => e.tipo === 'testo').map((e) => e.delta).join('');
const valore = (argv, nome) => argv[argv.indexOf(nome) + 1];
const lista = (argv, nome) => {
  const i = argv.indexOf(nome);
  const fine = argv.findIndex((a, j) => j > i && a.startsWith('--'));
  return argv.slice(i + 1, fine < 0 ? argv.length : fine);
};
// The chat children the fake saw start, in order.
const avvii = (c) => c.registroFinto().filter((v) => v.evento === 'avvio' && v.argv.includes('--input-format'));
const scriviProgramma = (cartella, nome, corpo, modo = 0o755) => {
  const file = path.join(cartella, nome);
  fs.writeFileSync(file, `#!/bin/sh\n${corpo}\n`, { mode: modo });
  return file;
};
const vivo = (pid) => { try { process.kill(pid, 0); return true; } catch { return false; } };

async function finita(corsa) {
  const { codice, stderr } = await corsa.finita;
  assert.equal(codice, 0, `the runner ended with ${codice}: ${stderr.slice(-800)}; ${JSON.stringify(corsa.righe).slice(-1500)}`);
  return corsa.eventi();
}

function scriviChatJson(c, voce) {
  fs.mkdirSync(c.supporto, { recursive: true });
  fs.writeFileSync(path.join(c.supporto, 'chat.json'), JSON.stringify({ cartelle: { [c.cartella]: voce } }));
}

const pronta = (corsa, n) => corsa.riga((r) => r.evento === 'chat-evento' && r.dati.tipo === 'fine' && --n === 0, { cosa: 'la fine del turno' });

describe('the chat with the fake claude', { timeout: 120000 }, () => {
  test('the same child takes the next message; a new model or a stop switch replaces it', async () => {
    const c = nuovaChat({ impostazioni: { auto: true } });
    scriviChatJson(c, { sempre: ['Bash(ls -la)'] });
    const corsa = c.turno('uno', { volte: 4 });
    await pronta(corsa, 1);

    corsa.chiama('chat_invia', { cartella: c.cartella, messaggio: 'due' });
    assert.deepEqual((await corsa.risposta_di('chat_invia')).ok, { avviato: false, ok: true, ripresa: false, stop: '' });
    await pronta(corsa, 1);

    fs.writeFileSync(path.join(c.home, '.velandrino-app.json'), JSON.stringify({ auto: true, modello: 'opus' }));
    corsa.chiama('chat_invia', { cartella: c.cartella, messaggio: 'tre' });
    assert.deepEqual((await corsa.risposta_di('chat_invia')).ok, { avviato: true, ok: true, ripresa: true, stop: '' });
    await pronta(corsa, 1);

    fs.mkdirSync(path.join(c.home, 'dorvanta', 'controllo'), { recursive: true });
    fs.writeFileSync(path.join(c.home, 'dorvanta', 'controllo', 'STOP'), '');
    corsa.chiama('chat_invia', { cartella: c.cartella, messaggio: 'quattro' });
    assert.deepEqual((await corsa.risposta_di('chat_invia')).ok, { avviato: true, ok: true, ripresa: true, stop: 'azioni' });
    const eventi = await finita(corsa);
    assert.equal(eventi.filter((e) => e.tipo === 'fine').length, 4, 'the runner waited for four turns');

    const [primo, secondo, terzo] = avvii(c);
    assert.equal(avvii(c).length, 3);
    assert.deepEqual([primo, secondo, terzo].map((a) => valore(a.argv, '--model')), ['sonnet', 'opus', 'opus']);
    // Under a stop switch Claude Code's own automatic mode may not approve anything.
    assert.deepEqual([primo, secondo, terzo].map((a) => valore(a.argv, '--permission-mode')), ['auto', 'auto', 'default']);
    assert.ok(lista(primo.argv, '--allowedTools').includes('Bash(ls -la)'));
    assert.ok(!lista(terzo.argv, '--allowedTools').includes('Bash(ls -la)'), 'a stop switch leaves out the yes-always rules');
    // The fixed table, then the read locks of the reserved folders and of /proc, and the write
    // locks of the files that a program runs by itself.
    assert.equal(lista(terzo.argv, '--disallowedTools').length, 133 + 9 + 1 + 12);
    assert.equal(valore(secondo.argv, '--resume'), c.voce().sessione);
    assert.ok(!vivo(primo.pid) && !vivo(secondo.pid), 'a replaced child is gone');
    assert.equal(primo.ambiente.CLAUDE_CODE_DISABLE_AUTO_MEMORY, '1');
    assert.equal(primo.ambiente.ANTHROPIC_API_KEY, undefined);
    assert.equal(primo.cartella, c.cartella);
  });

  test('a child that quit between turns: no event, and the next message resumes in a new one', async () => {
    const c = nuovaChat({ scenario: { turni: [{ passi: [{ testo: 'Prima.' }], dopo: { ritardo_ms: 50, esci: 0 } }] } });
    const corsa = c.turno('uno', { volte: 2 });
    await pronta(corsa, 1);
    await attendi(400);
    const prima = corsa.eventi().length;
    corsa.chiama('chat_invia', { cartella: c.cartella, messaggio: 'due' });
    assert.deepEqual((await corsa.risposta_di('chat_invia')).ok, { avviato: true, ok: true, ripresa: true, stop: '' });
    const eventi = await finita(corsa);
    assert.deepEqual(eventi.slice(prima).map((e) => e.tipo), ['testo', 'fine']);
    assert.deepEqual(eventi.at(-1), { ok: true, tipo: 'fine' });
  });

  test('Claude Code ending in the middle of a turn: open cards close, the turn ends with its error class', async () => {
    const casi = [
      { nome: 'killed while a card is open', passi: [{ strumento: 'Bash', input: { command: 'touch x' } }], uccidi: true, motivo: 'errore' },
      { nome: 'crashed saying why', passi: [{ testo: 'Inizio' }, { muori: { codice: 1, stderr: 'Error: getaddrinfo ENOTFOUND api.anthropic.com\n' } }], motivo: 'rete' },
    ];
    for (const caso of casi) {
      await test(caso.nome, async () => {
        const c = nuovaChat({ scenario: { turni: [{ passi: caso.passi }] } });
        const corsa = c.turno('uno');
        if (caso.uccidi) {
          const domanda = await corsa.evento((e) => e.tipo === 'permesso');
          process.kill(avvii(c)[0].pid, 'SIGKILL');
          await corsa.evento((e) => e.tipo === 'permesso-chiuso' && e.id === domanda.id && e.scelta === 'scaduto');
        }
        const eventi = await finita(corsa);
        assert.equal(eventi.at(-1).ok, false);
        assert.equal(eventi.at(-1).motivo, caso.motivo);
        const ultimo = JSON.parse(fs.readFileSync(path.join(c.supporto, 'ultimo-errore.json'), 'utf8'));
        assert.equal(ultimo.dove, 'chat (chiusa)');
        assert.equal(ultimo.motivo, caso.motivo);
      });
    }
  });

  test('a line that is not UTF-8 comes with replacement characters and the reading goes on', async () => {
    const riga = Buffer.concat([
      Buffer.from('{"type":"stream_event","event":{"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"caff'),
      Buffer.from([0xff]),
      Buffer.from('"}}}\n'),
    ]);
    const c = nuovaChat({ scenario: { turni: [{ passi: [{ byte: riga.toString('hex') }, { testo: 'Dopo.' }] }] } });
    const eventi = await finita(c.turno('uno'));
    assert.equal(testi(eventi), 'caff\uFFFDDopo.');
    assert.deepEqual(eventi.at(-1), { ok: true, tipo: 'fine' });
  });

  test('a new conversation while a card is open: the card closes, late output is ignored, the next message starts afresh', async () => {
    const tardi = { type: 'stream_event', event: { type: 'content_block_delta', index: 0, delta: { type: 'text_delta', text: 'tardi' } } };
    const c = nuovaChat({
      scenario: { turni: [{ passi: [{ testo: 'Prima.' }], dopo: { ritardo_ms: 300, righe: [tardi] } }, { passi: [{ strumento: 'Bash', input: { command: 'touch x' } }] }] },
    });
    const corsa = c.turno('uno', { volte: 2 });
    await pronta(corsa, 1);
    const sessione = c.voce().sessione;
    corsa.chiama('chat_invia', { cartella: c.cartella, messaggio: 'due' });
    const domanda = await corsa.evento((e) => e.tipo === 'permesso');
    corsa.chiama('chat_nuova', { cartella: c.cartella });
    assert.deepEqual(await corsa.evento((e) => e.tipo === 'permesso-chiuso'), { id: domanda.id, scelta: 'scaduto', tipo: 'permesso-chiuso' });
    assert.deepEqual(await corsa.risposta_di('chat_nuova'), { comando: 'chat_nuova', ok: null });
    assert.equal(c.voce().sessione, undefined, 'the folder\'s conversation is forgotten');
    await attendi(500);

    corsa.chiama('chat_invia', { cartella: c.cartella, messaggio: 'tre' });
    assert.deepEqual((await corsa.risposta_di('chat_invia')).ok, { avviato: true, ok: true, ripresa: false, stop: '' });
    const eventi = await finita(corsa);
    assert.ok(!testi(eventi).includes('tardi'), 'nothing of the old child reaches the page');
    assert.equal(eventi.filter((e) => e.tipo === 'fine').length, 2, 'the stopped turn has no end of its own');
    assert.ok(!avvii(c)[1].argv.includes('--resume'));
    assert.notEqual(c.voce().sessione, sessione);
  });

  test('while Claude answers, a second message is refused; stop ends the streaming turn as stopped', async () => {
    const c = nuovaChat();
    const corsa = c.turno('scenario-lento');
    await corsa.evento((e) => e.tipo === 'testo');
    corsa.chiama('chat_invia', { cartella: c.cartella, messaggio: 'ancora' });
    assert.deepEqual(await corsa.risposta_di('chat_invia'),
      { comando: 'chat_invia', errore: 'Claude sta ancora rispondendo: aspetta, oppure premi «Ferma».' });
    corsa.chiama('chat_ferma');
    const eventi = await finita(corsa);
    assert.deepEqual(eventi.at(-1), { fermato: true, ok: true, tipo: 'fine' });
    const letti = c.registroFinto().filter((v) => v.evento === 'stdin').map((v) => JSON.parse(v.riga));
    assert.equal(letti.filter((m) => m.type === 'user').length, 1, 'the refused message never reached Claude');
    const interruzione = letti.at(-1);
    assert.deepEqual(interruzione.request, { subtype: 'interrupt' });
    assert.match(interruzione.request_id, /^ferma-\d+$/, 'named after the child\'s generation');
  });

  test('a control request the app does not handle gets the error answer', async () => {
    const richiesta = { type: 'control_request', request_id: 'x-1', request: { subtype: 'hook_callback' } };
    const c = nuovaChat({ scenario: { turni: [{ passi: [{ riga: richiesta }, { attendi_ms: 100 }, { testo: 'Fatto.' }] }] } });
    await finita(c.turno('uno'));
    const letti = c.registroFinto().filter((v) => v.evento === 'stdin').map((v) => JSON.parse(v.riga));
    assert.deepEqual(letti.find((m) => m.type === 'control_response'),
      { response: { error: "richiesta non gestita dall'app", request_id: 'x-1', subtype: 'error' }, type: 'control_response' });
  });

  test('a yes under a stop switch is refused and nothing is saved', async () => {
    const c = nuovaChat();
    const corsa = c.turno('scenario-bash');
    const domanda = await corsa.evento((e) => e.tipo === 'permesso');
    fs.mkdirSync(path.join(c.home, 'dorvanta', 'controllo'), { recursive: true });
    fs.writeFileSync(path.join(c.home, 'dorvanta', 'controllo', 'STOP'), '');
    corsa.chiama('chat_rispondi', { id: domanda.id, scelta: 'sempre' });
    const eventi = await finita(corsa);
    const i = eventi.findIndex((e) => e.tipo === 'permesso-chiuso');
    assert.deepEqual(eventi.slice(i, i + 2), [
      { id: domanda.id, scelta: 'sempre', tipo: 'permesso-chiuso' },
      { testo: "«Pausa azioni» è acceso: dalla chat non scrivo, non mando e non spendo niente. Puoi leggere e fare domande. Lo riprendi dalla casa dell'app.", tipo: 'bloccato' },
    ]);
    assert.ok(!fs.existsSync(c.file('contratto-ok.txt')));
    assert.equal(c.voce().sempre, undefined);
    assert.match(c.registro(), /touch contratto-ok\.txt · negato \(STOP acceso\) · deciso da: regola dell'app\n/);
    // The same card cannot be answered twice.
    const altra = c.comando('chat_rispondi', { id: domanda.id, scelta: 'si' }, { attendi: null });
    await altra.finita;
    assert.deepEqual(altra.risposta(), { errore: 'Questa richiesta non vale più: Claude ha già finito o è stato fermato.' });
  });

  test('the automatic mode: a question is announced as a stop to confirm, and so is a refused turn', async () => {
    const c = nuovaChat({
      impostazioni: { auto: true },
      scenario: { turni: [{ passi: [{ testo: 'No.' }], risultato: { is_error: true, result: 'Auto mode denied this action' } }] },
    });
    const eventi = await finita(c.turno('uno'));
    assert.deepEqual(eventi.slice(-2), [{ scheda: false, testo: CONFERMA_MAC, tipo: 'conferma-mac' }, { ok: true, tipo: 'fine' }]);

    const d = nuovaChat({ impostazioni: { auto: true } });
    const corsa = d.turno('scenario-bash');
    await corsa.evento((e) => e.tipo === 'permesso');
    const tutti = corsa.eventi();
    assert.deepEqual(tutti.at(-2), { scheda: true, testo: CONFERMA_MAC, tipo: 'conferma-mac' });
    corsa.chiama('chat_rispondi', { id: tutti.at(-1).id, scelta: 'si' });
    await finita(corsa);
  });

  test('the hook is handed to every chat child, and without a hook that answers the chat does not run unprotected', async () => {
    const SENZA_GANCIO = "Il controllo di sicurezza dell'app non risponde: finché non torna, la modalità automatica è spenta e Claude ti chiede il permesso prima di agire. Reinstallare l'app lo rimette a posto.";
    const c = nuovaChat({ impostazioni: { auto: true } });
    const eventi = await finita(c.turno('uno'));
    assert.ok(!eventi.some((e) => e.tipo === 'avviso'), JSON.stringify(eventi));
    const [avvio] = avvii(c);
    assert.equal(valore(avvio.argv, '--permission-mode'), 'auto');
    const [gancio] = JSON.parse(valore(avvio.argv, '--settings')).hooks.PreToolUse;
    assert.equal(gancio.matcher, '*');
    // The command the child got, run as Claude Code runs it, judges in the chat's folder.
    const comando = gancio.hooks[0].command;
    assert.ok(comando.includes(`'--cartella' '${c.cartella}'`), comando);
    const chiave = path.join(c.home, '.ssh', 'id_rsa');
    const risposta = spawnSync('/bin/sh', ['-c', comando], {
      input: JSON.stringify({ hook_event_name: 'PreToolUse', tool_name: 'Read', tool_input: { file_path: chiave }, cwd: '/' }),
      encoding: 'utf8',
    });
    assert.equal(risposta.status, 0, risposta.stderr);
    assert.equal(JSON.parse(risposta.stdout).hookSpecificOutput.permissionDecision, 'deny');

    const cartella = cartellaTemporanea('gancio');
    const finti = {
      'a missing program': path.join(cartella, 'assente'),
      'a program that fails': scriviProgramma(cartella, 'fallisce', 'exit 1'),
      'a program that lets everything through': scriviProgramma(cartella, 'lascia',
        `cat >/dev/null; printf '%s' '{"hookSpecificOutput":{"hookEventName":"PreToolUse","permissionDecision":"allow"}}'`),
      'a program that is no program': scriviProgramma(cartella, 'vuoto', '', 0o644),
    };
    for (const [nome, programma] of Object.entries(finti)) {
      const d = nuovaChat({ impostazioni: { auto: true }, extra: { VRK_GIUDICE: programma } });
      const eventi = await finita(d.turno('uno'));
      assert.deepEqual(eventi[0], { testo: SENZA_GANCIO, tipo: 'avviso' }, nome);
      const [avvio] = avvii(d);
      assert.equal(valore(avvio.argv, '--permission-mode'), 'default', nome);
      assert.equal(JSON.parse(valore(avvio.argv, '--settings')).hooks, undefined, nome);
      // The second wall stays.
      assert.ok(lista(avvio.argv, '--disallowedTools').includes('Read(~/.ssh/**)'), nome);
    }
  });

  test('links that lead out of the work folder are named in the chat\'s first line', async () => {
    const c = nuovaChat({ impostazioni: { auto: true } });
    fs.mkdirSync(path.join(c.home, '.ssh'), { recursive: true });
    fs.symlinkSync(c.home, path.join(c.cartella, 'casa'));
    fs.symlinkSync(path.join(c.home, '.ssh'), path.join(c.cartella, 'chiavi'));
    fs.mkdirSync(path.join(c.cartella, 'dati'));
    fs.symlinkSync('..', path.join(c.cartella, 'dati', 'su'));  // back into the folder: not named
    const [primo] = await finita(c.turno('uno'));
    assert.equal(primo.tipo, 'avviso');
    assert.match(primo.testo, /^Nella cartella del tuo sistema ci sono collegamenti che portano fuori: /);
    assert.match(primo.testo, /«casa» \(alla tua cartella personale\)/);
    assert.match(primo.testo, /«chiavi» \(a una cartella riservata\)/);
    assert.doesNotMatch(primo.testo, /dati/);
  });

  test('a lost conversation whose new one cannot take the message either', async () => {
    const c = nuovaChat({ scenario: { avvio: { stderr: `No conversation found with session ID: ${ID_SCONOSCIUTO}\n`, esci: 1 } } });
    scriviChatJson(c, { sessione: ID_SCONOSCIUTO });
    const corsa = c.turno('ciao');
    const eventi = await finita(corsa);
    assert.deepEqual(corsa.risposta().ok.ripresa, true);
    assert.deepEqual(eventi, [
      { testo: 'Non ho ritrovato la conversazione di prima: ne comincio una nuova.', tipo: 'avviso' },
      { messaggio: 'Claude non è riuscito a rispondere: riprova tra poco.', motivo: 'errore', ok: false, tipo: 'fine' },
    ]);
    assert.equal(c.voce().sessione, undefined);
  });
});
