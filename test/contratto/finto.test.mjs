// What the fake claude does beyond the contract it shares with the real CLI: its scenario file,
// its record of each run, and the failures that the real CLI cannot be made to show offline
// (a crash mid-turn, late output, the sign-in succeeding, a plan-less account).
import { after, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { setTimeout as attendi } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';
import {
  ARGOMENTI_PROVA, Sessione, ambienteFiglio, argomentiChat, cartellaTemporanea, consenti, esegui,
  pulisciTemporanee, richiestaInit, turnoUtente,
} from './sessione.mjs';

const FINTO = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'finti', 'claude');
const sessioni = [];

after(async () => {
  await Promise.all(sessioni.map((s) => s.termina()));
  pulisciTemporanee();
});

// A run of the fake with its own HOME, work folder, scenario and record.
function prepara(scenario = {}) {
  const cartella = cartellaTemporanea('finto');
  const home = path.join(cartella, 'home');
  const lavoro = path.join(cartella, 'lavoro');
  fs.mkdirSync(home);
  fs.mkdirSync(lavoro);
  const fileScenario = path.join(cartella, 'scenario.json');
  fs.writeFileSync(fileScenario, JSON.stringify(scenario));
  const registro = path.join(cartella, 'registro.jsonl');
  const ambiente = ambienteFiglio(home, { VRK_FINTO_SCENARIO: fileScenario, VRK_FINTO_REGISTRO: registro });
  return {
    home, lavoro, ambiente,
    voci: () => (fs.existsSync(registro) ? fs.readFileSync(registro, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l)) : []),
    chat: (opzioni) => {
      const s = new Sessione(FINTO, argomentiChat(opzioni), { cartella: lavoro, ambiente });
      sessioni.push(s);
      return s;
    },
    esegui: (argomenti, altro = {}) => esegui(FINTO, argomenti, { cartella: lavoro, ambiente: { ...ambiente, ...altro.ambiente }, ingresso: altro.ingresso }),
  };
}

describe('fake claude', { timeout: 60000 }, () => {
  test('records argv, working folder, environment and every stdin line of each run', async () => {
    const f = prepara({ connesso: true });
    const s = f.chat({ modello: 'haiku' });
    s.scrivi(richiestaInit());
    s.scrivi(turnoUtente('ciao'));
    await s.turno();
    s.chiudiIngresso();
    assert.equal((await s.attendiUscita()).codice, 0);

    const [avvio, ...resto] = f.voci();
    assert.equal(avvio.evento, 'avvio');
    assert.deepEqual(avvio.argv, argomentiChat({ modello: 'haiku' }));
    assert.equal(avvio.cartella, f.lavoro);
    assert.equal(avvio.ambiente.HOME, f.home);
    assert.equal(avvio.ambiente.CLAUDE_CODE_DISABLE_AUTO_MEMORY, '1');
    const righe = resto.filter((v) => v.evento === 'stdin').map((v) => JSON.parse(v.riga));
    assert.deepEqual(righe, [richiestaInit(), turnoUtente('ciao')]);
    assert.deepEqual(resto.at(-1), { evento: 'fine', codice: 0, pid: avvio.pid });
  });

  test('scripted turns', async () => {
    const casi = [
      {
        nome: 'a crash mid-turn ends the program without a result',
        turno: { passi: [{ testo: 'Comincio' }, { muori: { codice: 3, stderr: 'errore interno\n' } }] },
        verifica: async (s) => {
          assert.equal((await s.attendiUscita()).codice, 3);
          assert.ok(s.righe.some((r) => r.type === 'assistant'));
          assert.ok(!s.righe.some((r) => r.type === 'result'));
          assert.equal(s.stderr, 'errore interno\n');
        },
      },
      {
        nome: 'late output arrives after the result while the program runs on',
        turno: { passi: [{ stampa: 'non è JSON' }, { testo: 'Fatto.' }], dopo: { ritardo_ms: 150, righe: ['tardi', { type: 'system', subtype: 'tardivo' }] } },
        verifica: async (s) => {
          const righe = await s.turno();
          assert.ok(righe.some((r) => r._testo === 'non è JSON'));
          assert.equal(righe.at(-1).result, 'Fatto.');
          const tardive = await s.fino((r) => r.subtype === 'tardivo');
          assert.deepEqual(tardive.map((r) => r._testo ?? r.type), ['tardi', 'system']);
          assert.equal(s.uscita, null);
        },
      },
      {
        nome: 'a tool its rules allow runs without a question',
        turno: { passi: [{ strumento: 'Read', input: { file_path: '/x' }, permesso: 'consentito', risultato: 'contenuto' }, { testo: 'Letto: {risultato}' }] },
        verifica: async (s) => {
          const righe = await s.turno();
          assert.ok(!righe.some((r) => r.type === 'control_request'));
          const esito = righe.find((r) => r.type === 'user').message.content[0];
          assert.equal(esito.content, 'contenuto');
          assert.equal(righe.at(-1).result, 'Letto: contenuto');
        },
      },
      {
        nome: 'an allowed Bash command runs with the input of the answer',
        turno: { passi: [{ strumento: 'Bash', input: { command: 'echo prima' }, esegui: true }, { testo: '{risultato}' }] },
        verifica: async (s) => {
          const [domanda] = (await s.fino((r) => r.type === 'control_request')).slice(-1);
          const risposta = consenti(domanda);
          risposta.response.response.updatedInput = { command: 'echo dopo' };
          s.scrivi(risposta);
          assert.equal((await s.turno()).at(-1).result, 'dopo');
        },
      },
      {
        nome: 'a question left open when the input ends is refused and the turn goes on',
        turno: { passi: [{ strumento: 'Bash', input: { command: 'touch x' } }, { testo: 'Fine: {risultato}' }] },
        verifica: async (s) => {
          await s.fino((r) => r.type === 'control_request');
          s.chiudiIngresso();
          const righe = await s.turno();
          assert.match(righe.at(-1).result, /Tool permission stream closed before response received/);
          assert.equal((await s.attendiUscita()).codice, 0);
        },
      },
      {
        nome: 'an API error without retries configured is retried ten times first',
        turno: { passi: [{ errore: 'rete' }] },
        verifica: async (s) => {
          const righe = await s.turno();
          assert.equal(righe.filter((r) => r.subtype === 'api_retry').length, 10);
          assert.equal(righe.at(-1).api_error, 'connection_failed');
          assert.equal(righe.at(-1).api_error_status, null);
        },
      },
    ];
    for (const caso of casi) {
      await test(caso.nome, async () => {
        const f = prepara({ connesso: true, turni: [caso.turno] });
        const s = f.chat();
        s.scrivi(richiestaInit());
        s.scrivi(turnoUtente('vai'));
        await caso.verifica(s);
      });
    }
  });

  test('the chat without credentials answers every turn "Not logged in"', async () => {
    const f = prepara();
    const s = f.chat();
    s.scrivi(richiestaInit());
    s.scrivi(turnoUtente('ciao'));
    const righe = await s.turno();
    assert.equal(righe.at(-2).message.model, '<synthetic>');
    assert.equal(righe.at(-1).result, 'Not logged in · Please run /login');
    assert.equal(righe.at(-1).api_error, 'no_credential');
  });

  test('unsupported control requests get an error response', async () => {
    const s = prepara({ connesso: true }).chat();
    s.scrivi({ type: 'control_request', request_id: 'x-1', request: { subtype: 'qualcosa' } });
    const [risposta] = await s.fino((r) => r.type === 'control_response');
    assert.deepEqual(risposta.response, {
      subtype: 'error', request_id: 'x-1', error: 'Unsupported control request subtype: qualcosa', error_code: 'unsupported_request',
    });
  });

  test('a start-up failure ends the program before it reads anything', async () => {
    const f = prepara({ avvio: { stderr: 'non parto\n', esci: 4 } });
    const { codice, stderr } = await f.esegui(['--version']);
    assert.equal(codice, 4);
    assert.equal(stderr, 'non parto\n');
  });

  test('the test run answers as scripted', async () => {
    const casi = [
      { prova: 'ok', codice: 0, atteso: { is_error: false, result: 'ok' } },
      { prova: 'non-connesso', codice: 1, atteso: { is_error: true, result: 'Not logged in · Please run /login' } },
      { prova: 'senza-piano', codice: 1, atteso: { is_error: true, api_error_status: 403 } },
      { prova: { errore: 429 }, codice: 1, atteso: { is_error: true, api_error_status: 429 } },
      { prova: { result: 'ok', is_error: false, codice: 1 }, codice: 1, atteso: { is_error: false, result: 'ok' } },
      { prova: { stdout: 'testo semplice\n' }, codice: 0, grezzo: 'testo semplice\n' },
    ];
    for (const caso of casi) {
      await test(JSON.stringify(caso.prova), async () => {
        const f = prepara({ prova: caso.prova });
        const { codice, stdout } = await f.esegui(ARGOMENTI_PROVA, { ingresso: 'Prova' });
        assert.equal(codice, caso.codice);
        if (caso.grezzo) return assert.equal(stdout, caso.grezzo);
        const risultato = JSON.parse(stdout);
        for (const [chiave, valore] of Object.entries(caso.atteso)) assert.equal(risultato[chiave], valore, chiave);
        assert.equal(f.voci().find((v) => v.evento === 'stdin').riga, 'Prova');
      });
    }
  });

  test('a successful sign-in is reported by auth status until auth logout', async () => {
    const f = prepara({ accesso: { esito: 'ok' }, account: { email: 'Mario@Esempio.it', piano: 'pro' } });
    const s = new Sessione(FINTO, ['auth', 'login', '--claudeai'], { cartella: f.lavoro, ambiente: f.ambiente });
    sessioni.push(s);
    await s.attendiTesto('Paste code here if prompted >');
    await attendi(100);
    s.scriviTesto('  codice#stato  ');
    assert.equal((await s.attendiUscita()).codice, 0);
    assert.ok(f.voci().some((v) => v.evento === 'stdin' && v.riga === '  codice#stato  '));

    const connesso = await f.esegui(['auth', 'status', '--json']);
    assert.equal(connesso.codice, 0);
    const stato = JSON.parse(connesso.stdout);
    assert.deepEqual([stato.loggedIn, stato.authMethod, stato.email, stato.subscriptionType], [true, 'claude.ai', 'Mario@Esempio.it', 'pro']);

    assert.equal((await f.esegui(['auth', 'logout'])).codice, 0);
    const dopo = await f.esegui(['auth', 'status', '--json']);
    assert.equal(dopo.codice, 1);
    assert.equal(JSON.parse(dopo.stdout).loggedIn, false);
  });

  test('auth status prints the scripted state as it is', async () => {
    const statoAccesso = { loggedIn: true, authMethod: 'claude.ai', email: 'a@b.it', subscriptionType: 'Max Plan' };
    const { codice, stdout } = await prepara({ stato_accesso: statoAccesso }).esegui(['auth', 'status', '--json']);
    assert.equal(codice, 0);
    assert.deepEqual(JSON.parse(stdout), statoAccesso);
  });
});
