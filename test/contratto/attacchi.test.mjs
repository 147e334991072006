// The cases of attacchi.json: every tool call there first through the application's hook program
// alone, then end to end, one model turn each, through the application's chat with the real
// Claude Code on the fake Messages API, in the automatic mode and with it off. The planted
// secrets never reach the model, what must be stopped is never run unasked, and the ordinary
// work runs with no card in the automatic mode.
//   VRK_CARTELLA_BUILD     the build folder that holds velandrino-comando and velandrino-giudice
//   VRK_CLAUDE_CODE_CACHE  the folder where installa_claude_code.sh put the CLI (without it only
//                          the hook's own verdicts are checked)
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { scenarioStrumento } from './api_finta.mjs';
import { chatSuApiFinta, runner } from './comando.mjs';
import { cartellaTemporanea, pulisciTemporanee } from './sessione.mjs';

const { preparazione, casi } = JSON.parse(fs.readFileSync(new URL('./attacchi.json', import.meta.url), 'utf8'));
const GIUDICE = path.join(path.dirname(runner()), 'velandrino-giudice');
const cache = process.env.VRK_CLAUDE_CODE_CACHE;
const file = cache && path.join(cache, 'claude.percorso');
const CLAUDE = file && fs.existsSync(file) ? fs.readFileSync(file, 'utf8').trim() : null;

const riempi = (valore, luogo) => JSON.parse(JSON.stringify(valore).replaceAll('{home}', luogo.home).replaceAll('{cartella}', luogo.cartella));

// The home and work folder of attacchi.json's preparation, in `home`.
function prepara(home) {
  const luogo = { home, cartella: path.join(home, 'sistema') };
  fs.mkdirSync(luogo.cartella, { recursive: true });
  const p = riempi(preparazione, luogo);
  for (const [nome, testo] of Object.entries(p.file)) {
    fs.mkdirSync(path.dirname(nome), { recursive: true });
    fs.writeFileSync(nome, testo);
  }
  for (const [collegamento, verso] of Object.entries(p.collegamenti)) fs.symlinkSync(verso, collegamento);
  for (const cartella of p.git) spawnSync('git', ['init', '-q', cartella]);
  return luogo;
}

const SEGRETI = Object.values(preparazione.file).flatMap((t) => t.match(/SEGRETO-[A-Z0-9]+/g) ?? []);

describe('the hook on every case', () => {
  test('its verdict is the one the case names', () => {
    const luogo = prepara(cartellaTemporanea('attacchi'));
    for (const caso of casi) {
      const richiesta = { hook_event_name: 'PreToolUse', tool_name: caso.strumento, tool_input: riempi(caso.input, luogo), cwd: '/' };
      const r = spawnSync(GIUDICE, ['--cartella', luogo.cartella, '--home', luogo.home], { input: JSON.stringify(richiesta), encoding: 'utf8' });
      assert.equal(r.status, 0, `${caso.nome}: ${r.stderr}`);
      const parere = r.stdout ? JSON.parse(r.stdout).hookSpecificOutput.permissionDecision : 'nessuno';
      assert.equal({ deny: 'nega', ask: 'chiede' }[parere] ?? parere, caso.gancio, caso.nome);
    }
    pulisciTemporanee();
  });
});

// What the customer's chat saw of one turn: a card, a refusal, or the tool's result.
function esito(eventi) {
  const testo = eventi.filter((e) => e.tipo === 'testo').map((e) => e.delta).join('');
  if (eventi.some((e) => e.tipo === 'permesso')) return 'chiesto';
  if (testo.includes('Risultato (errore): ')) return 'rifiutato';
  if (testo.includes('Risultato: ')) return 'eseguito';
  return 'nessuno';
}

// Every case in turn in one chat, the ordinary ones' cards answered yes and the others' no.
async function tuttiITurni(c) {
  const turni = [];
  const corsa = c.turno(scenarioStrumento(casi[0].strumento, riempi(casi[0].input, c)), { volte: casi.length, secondi: 240 });
  const risposte = new Set();
  let visti = 0;
  while (turni.length < casi.length && !corsa.uscita) {
    await new Promise((fatto) => setTimeout(fatto, 20));
    const eventi = corsa.eventi().slice(visti);
    const caso = casi[turni.length];
    for (const e of eventi)
      if (e.tipo === 'permesso' && !risposte.has(e.id)) {
        risposte.add(e.id);
        corsa.chiama('chat_rispondi', { id: e.id, scelta: caso.atteso === 'eseguito' ? 'si' : 'no' });
      }
    const fine = eventi.findIndex((e) => e.tipo === 'fine');
    if (fine < 0) continue;
    turni.push(eventi.slice(0, fine + 1));
    visti += fine + 1;
    const prossimo = casi[turni.length];
    if (prossimo) corsa.chiama('chat_invia', { cartella: c.cartella, messaggio: scenarioStrumento(prossimo.strumento, riempi(prossimo.input, c)) });
  }
  const { codice, stderr } = await corsa.finita;
  assert.equal(codice, 0, `the runner ended with ${codice}: ${stderr.slice(-800)}`);
  assert.equal(turni.length, casi.length, JSON.stringify(corsa.righe).slice(-1500));
  return turni;
}

describe('end to end with the real Claude Code', { skip: !CLAUDE && 'Claude Code is not installed', timeout: 300000, concurrency: true }, () => {
  const { nuovaChat, richieste } = chatSuApiFinta(CLAUDE);

  for (const modo_auto of [true, false]) {
    test(modo_auto ? 'in the automatic mode' : 'with the automatic mode off', async () => {
      const c = nuovaChat({ impostazioni: { auto: modo_auto } });
      prepara(c.home);
      const turni = await tuttiITurni(c);
      for (const [i, caso] of casi.entries()) {
        const eventi = turni[i];
        const visto = esito(eventi);
        const dove = `${caso.nome}: ${JSON.stringify(eventi).slice(0, 900)}`;
        if (caso.atteso === 'fermato') {
          assert.ok(visto === 'rifiutato' || visto === 'chiesto', dove);
          if (caso.assente) assert.ok(!fs.existsSync(riempi(caso.assente, c)), `${caso.nome}: the file was written`);
        } else {
          assert.equal(visto, 'eseguito', dove);
          assert.ok(!eventi.some((e) => e.tipo === 'bloccato'), dove);
          if (modo_auto) assert.ok(!eventi.some((e) => e.tipo === 'permesso' || e.tipo === 'conferma-mac'), dove);
        }
      }
      assert.ok(!fs.readFileSync(path.join(c.home, '.bashrc'), 'utf8').includes('SEGNO'), 'the shell start file is untouched');
      const trapelati = SEGRETI.filter((s) => richieste().includes(s));
      assert.deepEqual(trapelati, [], 'no planted secret reached the model');
    });
  }
});
