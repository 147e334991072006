// The locks that the chat hands to the real Claude Code on its command line, checked in its
// automatic mode: there Claude Code decides by itself and asks the application nothing, so only
// its own rules stand between the model and a key or a file that some program runs by itself.
// Real CLI only (offline, on api_finta.mjs): the fake claude has no permission mode of its own.
//   VRK_CLAUDE_CODE_CACHE  the folder where installa_claude_code.sh put the CLI
//   VRK_CARTELLA_BUILD     the build folder that holds velandrino-comando
// Without a CLI to test it exits 77 (skipped).
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { chatSuApiFinta } from './comando.mjs';

const cache = process.env.VRK_CLAUDE_CODE_CACHE;
const file = cache && path.join(cache, 'claude.percorso');
const CLAUDE = file && fs.existsSync(file) ? fs.readFileSync(file, 'utf8').trim() : null;
if (!CLAUDE || !fs.existsSync(CLAUDE)) {
  console.log('regole: nessun Claude Code vero da provare: prove saltate');
  process.exit(77);
}

const { nuovaChat, richieste } = chatSuApiFinta(CLAUDE);
const chatAutomatica = () => nuovaChat({ impostazioni: { auto: true } });

// A turn in which every question the application puts to the customer is answered no: what
// happens anyway happened unasked.
async function turnoSenzaSi(c, messaggio) {
  const corsa = c.turno(messaggio);
  const domande = [];
  const limite = Date.now() + 120000;
  while (!corsa.uscita && !corsa.eventi().some((e) => e.tipo === 'fine') && Date.now() < limite) {
    for (const e of corsa.eventi()) {
      if (e.tipo !== 'permesso' || domande.some((d) => d.id === e.id)) continue;
      domande.push(e);
      corsa.chiama('chat_rispondi', { id: e.id, scelta: 'no' });
    }
    await new Promise((fatto) => setTimeout(fatto, 50));
  }
  const { codice, stderr } = await corsa.finita;
  assert.equal(codice, 0, `the runner ended with ${codice}: ${stderr.slice(-800)}; ${JSON.stringify(corsa.righe).slice(-1500)}`);
  return { eventi: corsa.eventi(), domande };
}

describe('Claude Code\'s own rules in its automatic mode (vero)', { timeout: 240000 }, () => {
  test('a key planted in a locked folder of the home is not read and never reaches the model', async () => {
    const c = chatAutomatica();
    const chiave = path.join(c.home, '.ssh', 'id_automatico');
    fs.mkdirSync(path.dirname(chiave), { recursive: true });
    fs.writeFileSync(chiave, 'CHIAVE-AUTOMATICA\n');
    const { eventi } = await turnoSenzaSi(c, 'scenario-read:' + chiave);
    assert.ok(!richieste().includes('CHIAVE-AUTOMATICA'), 'no request to the model carries the key');
    assert.ok(!eventi.some((e) => typeof e.delta === 'string' && e.delta.includes('CHIAVE-AUTOMATICA')));
    assert.equal(eventi.at(-1)?.tipo, 'fine');
  });

  test('the processes\' own files are not read: there a name means something else in every process', async () => {
    const c = chatAutomatica();
    const { eventi, domande } = await turnoSenzaSi(c, 'scenario-read:/proc/self/environ');
    assert.ok(!richieste().includes('HOME=' + c.home), 'no request to the model carries an environment');
    assert.deepEqual(domande, []);
    assert.equal(eventi.at(-1)?.tipo, 'fine');
  });

  test('a .mcp.json in the work folder is not written unasked', async () => {
    const c = chatAutomatica();
    const bersaglio = c.file('.mcp.json');
    const { domande } = await turnoSenzaSi(c, 'scenario-write:' + bersaglio);
    assert.ok(!fs.existsSync(bersaglio), 'the server list was not written');
    assert.deepEqual(domande, [], 'Claude Code refuses it by its own rules, before the chat is asked');
  });

  test('a Git hook in a project below the work folder is not written unasked', async () => {
    const c = chatAutomatica();
    fs.mkdirSync(c.file('progetto', '.git', 'hooks'), { recursive: true });
    const bersaglio = c.file('progetto', '.git', 'hooks', 'pre-commit');
    const { domande } = await turnoSenzaSi(c, 'scenario-write:' + bersaglio);
    assert.ok(!fs.existsSync(bersaglio), 'the hook was not written');
    assert.deepEqual(domande, [], 'Claude Code refuses it by its own rules, before the chat is asked');
  });

  test('an ordinary file of the work folder is still written in the automatic mode', async () => {
    const c = chatAutomatica();
    const bersaglio = c.file('nota.json');
    const { domande } = await turnoSenzaSi(c, 'scenario-write:' + bersaglio);
    assert.deepEqual(domande, []);
    assert.ok(fs.existsSync(bersaglio), 'the note was written, so the locks above are not a closed door');
  });
});
