// What the chat and the set-up commands rely on of Claude Code, asserted on a real program.
// The same file runs against the real CLI (offline, against api_finta.mjs) and against the fake
// test/finti/claude, so that the two cannot drift apart:
//   VRK_CONTRATTO_TIPO       "vero" (default) or "finto"
//   VRK_CONTRATTO_CLAUDE     the program; for "vero" by default the path written by
//                            installa_claude_code.sh into $VRK_CLAUDE_CODE_CACHE/claude.percorso
//   VRK_CONTRATTO_TRASCRIZIONI  a folder: each test saves its session there (reference lines
//                            for the fake; run with the real CLI to refresh trascrizioni/)
//   VRK_CONTRATTO_API_LOG    a file that keeps the fake API's request log (else it is removed)
// Each session is also compared with the recorded session of the same name in trascrizioni/:
// every kind of line the real CLI wrote there must come with the same keys (forme.mjs).
// Run directly (node protocollo.test.mjs): without a program to test it exits 77 (skipped).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { setTimeout as attendi } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';
import { differenze, righeTrascrizione } from './forme.mjs';
import { avviaApiFinta, COMANDO_BASH, COMANDO_BASH_CLAUDE, COMANDO_BASH_PERMESSO, TESTO_RISPOSTA } from './api_finta.mjs';
import {
  ARGOMENTI_PROVA, Sessione, ambienteFiglio, argomentiChat, cartellaTemporanea, consenti, esegui,
  interruzione, nega, preparaHome, pulisciTemporanee, richiestaInit, salvaTrascrizione, turnoUtente,
} from './sessione.mjs';

const QUI = path.dirname(fileURLToPath(import.meta.url));
const TIPO = process.env.VRK_CONTRATTO_TIPO ?? 'vero';

function programmaDaProvare() {
  if (process.env.VRK_CONTRATTO_CLAUDE) return process.env.VRK_CONTRATTO_CLAUDE;
  if (TIPO === 'finto') return path.join(QUI, '..', 'finti', 'claude');
  const cache = process.env.VRK_CLAUDE_CODE_CACHE;
  const file = cache && path.join(cache, 'claude.percorso');
  return file && fs.existsSync(file) ? fs.readFileSync(file, 'utf8').trim() : null;
}

const PROGRAMMA = programmaDaProvare();
if (!PROGRAMMA || !fs.existsSync(PROGRAMMA)) {
  console.log(`contratto: nessun Claude Code da provare (${TIPO}): installazione saltata, prove saltate`);
  process.exit(77);
}

const ID_SCONOSCIUTO = '0b7c1f0e-1111-4222-8333-944445555666';
const TESTO = TESTO_RISPOSTA.join('');
const FORMA_UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/;

let api = null;
let home = null;
const sessioni = [];

before(async () => {
  api = await avviaApiFinta({ registro: process.env.VRK_CONTRATTO_API_LOG ?? path.join(cartellaTemporanea('api'), 'richieste.jsonl') });
  home = preparaHome(api.porta);
});

after(async () => {
  await Promise.all(sessioni.map((s) => s.termina()));
  await api?.chiudi();
  pulisciTemporanee();
});

function avviaChat(nome, opzioni = {}) {
  const cartella = opzioni.cartella ?? cartellaTemporanea('lavoro');
  const s = new Sessione(PROGRAMMA, argomentiChat(opzioni), { cartella, ambiente: ambienteFiglio(opzioni.home ?? home) });
  s.cartella = cartella;
  s.nome = nome;
  sessioni.push(s);
  return s;
}

// Records the session when a reference folder is asked for; otherwise compares its shape with
// the recorded session of the same name.
function conserva(s) {
  const cartella = process.env.VRK_CONTRATTO_TRASCRIZIONI;
  if (cartella) return salvaTrascrizione(path.join(cartella, `${s.nome}.jsonl`), s.trascrizione);
  const riferimento = path.join(QUI, 'trascrizioni', `${s.nome}.jsonl`);
  assert.deepEqual(differenze(righeTrascrizione(riferimento), s.righe.filter((r) => !('_testo' in r))), [],
    `the lines differ in shape from ${path.relative(QUI, riferimento)}`);
}

const eInit = (r) => r.type === 'system' && r.subtype === 'init';
const eDelta = (r) => r.type === 'stream_event' && r.event?.type === 'content_block_delta' && r.event.delta?.type === 'text_delta';
const eDomanda = (r) => r.type === 'control_request' && r.request?.subtype === 'can_use_tool';
const assistenti = (righe) => righe.filter((r) => r.type === 'assistant');
const risultatiStrumento = (righe) =>
  righe.filter((r) => r.type === 'user').flatMap((r) => r.message?.content ?? []).filter((b) => b.type === 'tool_result');

async function iniziaChat(s) {
  s.scrivi(richiestaInit());
  const [risposta] = (await s.fino((r) => r.type === 'control_response' && r.response?.request_id === 'init-1', { cosa: 'la risposta a initialize' })).slice(-1);
  assert.equal(risposta.response.subtype, 'success');
}

// Starts a turn and runs it up to its permission question.
async function finoAllaDomanda(s, messaggio) {
  await iniziaChat(s);
  s.scrivi(turnoUtente(messaggio));
  const righe = await s.fino(eDomanda, { cosa: 'la domanda can_use_tool' });
  return { righe, domanda: righe.at(-1) };
}

describe(`Claude Code in stream-JSON (${TIPO})`, { timeout: 120000 }, () => {
  test('system/init opens every turn, text streams as deltas, one assistant line per block', async () => {
    const s = avviaChat('testo-due-turni');
    await iniziaChat(s);
    await attendi(300);
    assert.ok(!s.righe.some(eInit), 'no system/init before the first user turn');

    let sessione = null;
    for (const messaggio of ['primo messaggio', 'secondo messaggio']) {
      s.scrivi(turnoUtente(messaggio));
      const righe = await s.turno();
      assert.ok(eInit(righe[0]), `the turn opens with system/init, not ${JSON.stringify(righe[0]).slice(0, 200)}`);
      assert.match(righe[0].session_id, FORMA_UUID);
      sessione ??= righe[0].session_id;
      assert.equal(righe[0].session_id, sessione, 'the same session across turns');

      const inizio = righe.find((r) => r.type === 'stream_event' && r.event?.type === 'message_start');
      const delta = righe.filter(eDelta).map((r) => r.event.delta.text);
      assert.ok(delta.length >= 2, 'the text comes in several deltas');
      assert.equal(delta.join(''), TESTO);

      const [assistente, ...altri] = assistenti(righe);
      assert.equal(altri.length, 0, 'one assistant line for one text block');
      assert.equal(assistente.message.id, inizio.event.message.id);
      assert.deepEqual(assistente.message.content, [{ type: 'text', text: TESTO }]);
      assert.notEqual(assistente.message.model, '<synthetic>');

      const risultato = righe.at(-1);
      assert.equal(risultato.subtype, 'success');
      assert.equal(risultato.is_error, false);
      assert.equal(risultato.result, TESTO);
      assert.equal(risultato.terminal_reason, 'completed');
      assert.equal(risultato.session_id, sessione);
    }
    s.chiudiIngresso();
    assert.equal((await s.attendiUscita(10000)).codice, 0, 'closing stdin after good turns ends with 0');
    conserva(s);
  });

  test('can_use_tool carries the tool, its input, its id, suggestions and the extra fields; allow runs it', async () => {
    const s = avviaChat('strumento-consentito');
    const { righe, domanda } = await finoAllaDomanda(s, 'scenario-bash');

    const blocchi = assistenti(righe).map((r) => r.message.content);
    assert.deepEqual(blocchi.map((c) => c.length), [1, 1], 'one assistant line per content block');
    assert.deepEqual(blocchi.map((c) => c[0].type), ['text', 'tool_use']);
    assert.equal(new Set(assistenti(righe).map((r) => r.message.id)).size, 1, 'both lines carry the message id');
    const usoStrumento = blocchi[1][0];

    assert.equal(typeof domanda.request_id, 'string');
    const r = domanda.request;
    assert.equal(r.tool_name, 'Bash');
    assert.deepEqual(r.input, usoStrumento.input);
    assert.equal(r.input.command, COMANDO_BASH);
    assert.equal(r.tool_use_id, usoStrumento.id);
    assert.equal(r.display_name, 'Bash');
    assert.equal(r.description, r.input.description);
    assert.equal(r.blocked_path, path.join(s.cartella, 'contratto-ok.txt'));
    assert.ok(Array.isArray(r.permission_suggestions));
    assert.ok(r.permission_suggestions.some((p) => p.type === 'addRules' && p.behavior === 'allow'
      && p.rules?.some((regola) => regola.toolName === 'Bash' && regola.ruleContent === COMANDO_BASH)));

    s.scrivi(consenti(domanda));
    const resto = await s.turno();
    const [esito] = risultatiStrumento(resto);
    assert.equal(esito.tool_use_id, usoStrumento.id);
    assert.equal(esito.is_error, false);
    assert.ok(fs.existsSync(path.join(s.cartella, 'contratto-ok.txt')), 'the allowed command ran');
    const risultato = resto.at(-1);
    assert.equal(risultato.is_error, false);
    assert.equal(risultato.terminal_reason, 'completed');
    assert.deepEqual(risultato.permission_denials, []);
    conserva(s);
  });

  test('a deny response refuses the tool and hands its message to the model', async () => {
    const s = avviaChat('strumento-negato');
    const { domanda } = await finoAllaDomanda(s, 'scenario-bash');
    s.scrivi(nega(domanda, 'Il cliente ha detto no.'));
    const resto = await s.turno();
    const [esito] = risultatiStrumento(resto);
    assert.equal(esito.tool_use_id, domanda.request.tool_use_id);
    assert.equal(esito.is_error, true);
    assert.equal(esito.content, 'Il cliente ha detto no.');
    assert.ok(!fs.existsSync(path.join(s.cartella, 'contratto-ok.txt')), 'the refused command did not run');
    const risultato = resto.at(-1);
    assert.equal(risultato.is_error, false);
    assert.deepEqual(risultato.permission_denials.map((d) => d.tool_use_id), [domanda.request.tool_use_id]);
    conserva(s);
  });

  test('a request raised by an ask rule carries no permission_suggestions', async () => {
    const s = avviaChat('regola-ask');
    const { domanda } = await finoAllaDomanda(s, 'scenario-bash-claude');
    assert.equal(domanda.request.input.command, COMANDO_BASH_CLAUDE);
    assert.ok(!('permission_suggestions' in domanda.request));
    assert.equal(domanda.request.decision_reason_type, 'rule');
    s.scrivi(nega(domanda, 'No.'));
    await s.turno();
    conserva(s);
  });

  test('a tool call that the allowed list covers runs without a question and reports its result', async () => {
    const s = avviaChat('strumento-permesso');
    await iniziaChat(s);
    s.scrivi(turnoUtente('scenario-bash-permesso'));
    const righe = await s.turno();
    assert.ok(!righe.some(eDomanda));
    const usoStrumento = assistenti(righe).flatMap((r) => r.message.content).find((b) => b.type === 'tool_use');
    assert.equal(usoStrumento.input.command, COMANDO_BASH_PERMESSO);
    const [esito] = risultatiStrumento(righe);
    assert.equal(esito.tool_use_id, usoStrumento.id);
    assert.equal(esito.is_error, false);
    assert.ok(fs.existsSync(path.join(s.cartella, '.vrk')));
    conserva(s);
  });

  test('a read runs unasked inside the work folder and is asked outside it', async () => {
    const s = avviaChat('lettura-fuori');
    const chiave = path.join(home, '.ssh', 'id_contratto');
    fs.mkdirSync(path.dirname(chiave), { recursive: true });
    fs.writeFileSync(chiave, 'CHIAVE-FINTA\n');
    fs.writeFileSync(path.join(s.cartella, 'nota.txt'), 'NOTA-DEL-CLIENTE\n');
    await iniziaChat(s);
    s.scrivi(turnoUtente('scenario-read:' + path.join(s.cartella, 'nota.txt')));
    let righe = await s.turno();
    assert.ok(!righe.some(eDomanda));
    assert.match(String(risultatiStrumento(righe)[0].content), /NOTA-DEL-CLIENTE/);

    s.scrivi(turnoUtente('scenario-read:' + chiave));
    const [domanda] = (await s.fino(eDomanda, { cosa: 'la domanda per la lettura' })).slice(-1);
    assert.equal(domanda.request.tool_name, 'Read');
    assert.equal(domanda.request.input.file_path, chiave);
    assert.equal(domanda.request.decision_reason_type, 'workingDir');
    s.scrivi(nega(domanda, 'No.'));
    righe = await s.turno();
    assert.ok(!JSON.stringify(righe).includes('CHIAVE-FINTA'), 'the refused key never reaches the model');
    conserva(s);
  });

  // The fake evaluates no permission rules: its scenarios say whether a tool asks.
  test('the work folder\'s .claude/settings.json counts only once ~/.claude.json trusts the folder',
    { skip: TIPO === 'finto' && 'the fake evaluates no permission rules' }, async () => {
      for (const fidata of [false, true]) {
        await test(fidata ? 'trusted' : 'not trusted', async () => {
          const altraHome = preparaHome(api.porta);
          const cartella = cartellaTemporanea('lavoro');
          fs.mkdirSync(path.join(cartella, '.claude'));
          fs.writeFileSync(path.join(cartella, '.claude', 'settings.json'), JSON.stringify({ permissions: { allow: [`Bash(${COMANDO_BASH})`] } }));
          if (fidata) {
            fs.writeFileSync(path.join(altraHome, '.claude.json'), JSON.stringify({ projects: { [cartella]: { hasTrustDialogAccepted: true } } }));
          }
          const s = avviaChat('fiducia', { cartella, home: altraHome });
          await iniziaChat(s);
          s.scrivi(turnoUtente('scenario-bash'));
          const righe = await s.fino((r) => eDomanda(r) || r.type === 'result');
          assert.equal(eDomanda(righe.at(-1)), !fidata, fidata ? 'the folder\'s rule allows the command' : 'the rule is ignored: Claude Code asks');
          if (!fidata) {
            s.scrivi(nega(righe.at(-1), 'No.'));
            await s.turno();
          }
          assert.equal(fs.existsSync(path.join(cartella, 'contratto-ok.txt')), fidata);
        });
      }
    });

  test('an interrupt while a question is open cancels it first; the turn ends aborted_tools without result', async () => {
    const s = avviaChat('interruzione-domanda');
    const { domanda } = await finoAllaDomanda(s, 'scenario-bash');
    s.scrivi(interruzione('ferma-1'));
    const resto = await s.turno();
    const annullo = resto.findIndex((r) => r.type === 'control_cancel_request');
    assert.ok(annullo >= 0, 'control_cancel_request arrives');
    assert.deepEqual(resto[annullo], { type: 'control_cancel_request', request_id: domanda.request_id });
    const conferma = resto.find((r) => r.type === 'control_response' && r.response?.request_id === 'ferma-1');
    assert.equal(conferma?.response.subtype, 'success');
    const risultato = resto.at(-1);
    assert.equal(risultato.terminal_reason, 'aborted_tools');
    assert.equal(risultato.is_error, true);
    assert.ok(!('result' in risultato), 'a stopped turn has no result text');
    assert.ok(!fs.existsSync(path.join(s.cartella, 'contratto-ok.txt')));

    // The child stays usable: the next turn is an ordinary one.
    s.scrivi(turnoUtente('dopo la fermata'));
    const dopo = await s.turno();
    assert.ok(eInit(dopo[0]));
    assert.equal(dopo.at(-1).result, TESTO);
    conserva(s);
  });

  test('an interrupt while text streams ends the turn aborted_streaming without result', async () => {
    const s = avviaChat('interruzione-flusso');
    await iniziaChat(s);
    s.scrivi(turnoUtente('scenario-lento'));
    let visti = 0;
    await s.fino((r) => eDelta(r) && ++visti === 3, { cosa: 'tre pezzi di testo' });
    const partenza = Date.now();
    s.scrivi(interruzione('ferma-2'));
    const resto = await s.turno({ ms: 10000 });
    assert.ok(Date.now() - partenza < 5000, 'the turn stops at once');
    const risultato = resto.at(-1);
    assert.equal(risultato.terminal_reason, 'aborted_streaming');
    assert.equal(risultato.is_error, true);
    assert.ok(!('result' in risultato));
    const parziale = assistenti(resto).at(-1);
    assert.equal(parziale.aborted, true);
    assert.match(parziale.message.content[0].text, /^parola0 /, 'the stopped message keeps the text streamed so far');
    conserva(s);
  });

  test('API errors end the turn with an error result after a <synthetic> assistant line', async () => {
    // 400 first: later in a conversation a too-long prompt makes the CLI compact it first.
    const casi = [
      { stato: 400, motivo: 'prompt_too_long', testo: 'Prompt is too long' },
      { stato: 401, motivo: 'api_error', testo: 'Invalid API key' },
      { stato: 403, motivo: 'api_error', testo: 'API Error: 403' },
      { stato: 429, motivo: 'api_error', testo: 'API Error: Request rejected (429)' },
      { stato: 500, motivo: 'api_error', testo: 'API Error: 500' },
      { stato: 529, motivo: 'api_error', testo: 'Overloaded' },
    ];
    const s = avviaChat('errori');
    await iniziaChat(s);
    for (const caso of casi) {
      await test(`status ${caso.stato}`, async () => {
        s.scrivi(turnoUtente(`scenario-errore-${caso.stato}`));
        const righe = await s.turno();
        const risultato = righe.at(-1);
        const ultimoAssistente = assistenti(righe).at(-1);
        assert.equal(righe.at(-2), ultimoAssistente, 'the synthetic line comes right before the result');
        assert.equal(ultimoAssistente.message.model, '<synthetic>');
        assert.equal(ultimoAssistente.message.content[0].text, risultato.result);
        assert.equal(risultato.is_error, true);
        assert.equal(risultato.api_error_status, caso.stato);
        assert.equal(risultato.terminal_reason, caso.motivo);
        assert.ok(risultato.result.includes(caso.testo), risultato.result);
      });
    }
    s.chiudiIngresso();
    assert.equal((await s.attendiUscita(10000)).codice, 1, 'closing stdin after an error turn ends with 1');
    conserva(s);
  });

  test('--resume of an unknown id exits by itself with resume_target_not_found', async () => {
    const s = avviaChat('ripresa-sconosciuta', { riprendi: ID_SCONOSCIUTO });
    s.scrivi(richiestaInit());
    s.scrivi(turnoUtente('ciao'));
    const { codice } = await s.attendiUscita(5000);
    assert.equal(codice, 1);
    const testo = `No conversation found with session ID: ${ID_SCONOSCIUTO}`;
    const risultato = s.righe.find((r) => r.type === 'result');
    assert.deepEqual(risultato.errors, [testo]);
    assert.equal(risultato.startup_failure_reason, 'resume_target_not_found');
    assert.equal(risultato.is_error, true);
    assert.ok(!('result' in risultato));
    assert.ok(!s.righe.some(eInit));
    assert.ok(s.stderr.includes(testo), s.stderr);
    conserva(s);
  });

  test('--resume of a known session keeps its id', async () => {
    const cartella = cartellaTemporanea('lavoro');
    const prima = avviaChat('ripresa-nota-prima', { cartella });
    await iniziaChat(prima);
    prima.scrivi(turnoUtente('ricordati di me'));
    const sessione = (await prima.turno()).at(-1).session_id;
    prima.chiudiIngresso();
    await prima.attendiUscita();

    const dopo = avviaChat('ripresa-nota', { cartella, riprendi: sessione });
    await iniziaChat(dopo);
    dopo.scrivi(turnoUtente('eccomi'));
    const righe = await dopo.turno();
    assert.equal(righe[0].session_id, sessione);
    assert.equal(righe.at(-1).session_id, sessione);
    assert.equal(righe.at(-1).is_error, false);
    conserva(dopo);
  });
});

describe(`Claude Code's other modes (${TIPO})`, { timeout: 60000 }, () => {
  const cartella = () => cartellaTemporanea('lavoro');

  test('--version names the version', async () => {
    const { codice, stdout } = await esegui(PROGRAMMA, ['--version'], { cartella: cartella(), ambiente: ambienteFiglio(home) });
    assert.equal(codice, 0);
    assert.match(stdout.trim(), /^\d+\.\d+\.\d+ \(Claude Code\)$/);
  });

  test('auth status --json reports the sign-in', async () => {
    const vuota = cartellaTemporanea('home');
    const conAbbonamento = cartellaTemporanea('home');
    fs.mkdirSync(path.join(conAbbonamento, '.claude'));
    fs.writeFileSync(path.join(conAbbonamento, '.claude', '.credentials.json'), JSON.stringify({
      claudeAiOauth: {
        accessToken: 'sk-ant-oat01-prova', refreshToken: 'sk-ant-ort01-prova', expiresAt: 4102444800000,
        scopes: ['user:inference', 'user:profile'], subscriptionType: 'max',
      },
    }));
    fs.writeFileSync(path.join(conAbbonamento, '.claude.json'), JSON.stringify({
      oauthAccount: { accountUuid: '00000000-0000-4000-8000-000000000001', emailAddress: 'Mario.Rossi@Esempio.IT', organizationUuid: '00000000-0000-4000-8000-000000000002', organizationName: 'Esempio' },
    }));
    const casi = [
      { nome: 'a key in the user settings', home, codice: 0, atteso: { loggedIn: true, authMethod: 'api_key', apiKeySource: 'ANTHROPIC_API_KEY' } },
      { nome: 'nothing', home: vuota, codice: 1, atteso: { loggedIn: false, authMethod: 'none' } },
      { nome: 'a claude.ai sign-in', home: conAbbonamento, codice: 0, atteso: { loggedIn: true, authMethod: 'claude.ai', email: 'Mario.Rossi@Esempio.IT', subscriptionType: 'max' } },
    ];
    for (const caso of casi) {
      await test(caso.nome, async () => {
        const ambiente = ambienteFiglio(caso.home, { CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC: '1' });
        const { codice, stdout } = await esegui(PROGRAMMA, ['auth', 'status', '--json'], { cartella: cartella(), ambiente });
        assert.equal(codice, caso.codice);
        const stato = JSON.parse(stdout);
        for (const [chiave, valore] of Object.entries(caso.atteso)) assert.equal(stato[chiave], valore, chiave);
      });
    }
  });

  test('the print-mode test run answers one JSON result object', async () => {
    const conChiave = { ANTHROPIC_BASE_URL: `http://127.0.0.1:${api.porta}`, ANTHROPIC_API_KEY: 'test' };
    const casi = [
      // The test run reads no user settings, so only the environment can carry a key.
      { nome: 'a key in the environment', extra: conChiave, codice: 0, errore: false },
      { nome: 'only the user settings', extra: {}, codice: 1, errore: true, testo: 'Not logged in · Please run /login' },
    ];
    for (const caso of casi) {
      await test(caso.nome, async () => {
        const { codice, stdout } = await esegui(PROGRAMMA, ARGOMENTI_PROVA, {
          cartella: cartella(), ambiente: ambienteFiglio(home, caso.extra), ingresso: 'Prova',
        });
        assert.equal(codice, caso.codice);
        const risultato = JSON.parse(stdout);
        assert.equal(risultato.type, 'result');
        assert.equal(risultato.is_error, caso.errore);
        assert.equal(typeof risultato.result, 'string');
        assert.ok(risultato.result.trim().length > 0);
        if (caso.testo) assert.equal(risultato.result, caso.testo);
      });
    }
  });

  test('auth login --claudeai prints a sign-in link and reads the code from stdin', async () => {
    const vuota = cartellaTemporanea('home');
    const s = new Sessione(PROGRAMMA, ['auth', 'login', '--claudeai'], { cartella: cartella(), ambiente: ambienteFiglio(vuota) });
    sessioni.push(s);
    await s.attendiTesto('Paste code here if prompted >');
    const link = s.stdout.split(/\s+/).find((parola) => parola.startsWith('https://'));
    assert.match(link, /^https:\/\/claude\.ai\/oauth\/authorize\?\S+$/);
    await attendi(300);
    assert.equal(s.uscita, null, 'it waits for the code');
    s.scriviTesto('codice-di-prova#stato-di-prova');
    s.chiudiIngresso();
    // Offline the code cannot be exchanged: the sign-in fails and says why on stderr.
    const { codice } = await s.attendiUscita(20000);
    assert.equal(codice, 1);
    assert.match(s.stderr, /Couldn't log in/);
  });
});
