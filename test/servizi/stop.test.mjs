// A STOP pulled from the control panel while Claude answers: through velandrino-comando with the
// fake claude, the chat's turn in progress is interrupted without killing Claude Code.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { preparaChat } from '../contratto/comando.mjs';
import { pulisciTemporanee } from '../contratto/sessione.mjs';

const CLAUDE = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'finti', 'claude');

const chat = [];
after(async () => {
  await Promise.all(chat.map((c) => c.chiudi()));
  pulisciTemporanee();
});

test('a STOP already on stops the answer in progress even when the customer cancels the box', async () => {
  const c = preparaChat({ claude: CLAUDE });
  chat.push(c);
  const corsa = c.turno('scenario-lento');
  await corsa.evento((e) => e.tipo === 'testo');
  fs.mkdirSync(path.join(c.home, 'dorvanta', 'controllo'), { recursive: true });
  fs.writeFileSync(path.join(c.home, 'dorvanta', 'controllo', 'STOP'), '');

  corsa.chiama('stop_accendi', { cartella: c.cartella, livello: 'azioni' });
  const risposta = await corsa.risposta_di('stop_accendi');
  assert.deepEqual(risposta.ok, { annullato: true, freni: false, livello: 'azioni', ok: false, pausa_azioni: true, tutto_fermo: false });
  await corsa.finita;
  const eventi = corsa.eventi();
  assert.ok(eventi.some((e) => e.tipo === 'avviso' && e.testo === 'Hai acceso uno STOP: ho fermato la risposta in corso.'));
  assert.deepEqual(eventi.at(-1), { fermato: true, ok: true, tipo: 'fine' });
  const letti = c.registroFinto().filter((v) => v.evento === 'stdin').map((v) => JSON.parse(v.riga));
  assert.deepEqual(letti.at(-1).request, { subtype: 'interrupt' });
});

test('"Ferma tutto" stops the answer and sets the brake even with no Node for the build and no brakes script', async () => {
  // No Node anywhere: none on the PATH and none beside the programs.
  const c = preparaChat({ claude: CLAUDE, extra: { VRK_AUTO: 'conferma-si', VRK_NASCONDI: 'node', VRK_NODE_INCORPORATO: '/nessun-node-qui' } });
  chat.push(c);
  fs.mkdirSync(c.file('moduli', 'costruzione'), { recursive: true });
  fs.writeFileSync(c.file('moduli', 'costruzione', 'costruzione.mjs'), '');
  const corsa = c.turno('scenario-lento');
  await corsa.evento((e) => e.tipo === 'testo');

  corsa.chiama('stop_accendi', { cartella: c.cartella, livello: 'tutto' });
  const risposta = (await corsa.risposta_di('stop_accendi')).ok;
  assert.equal(risposta.ok, true);
  assert.equal(risposta.livello, 'tutto');
  assert.equal(risposta.freni, 'assenti');
  assert.equal(risposta.costruzione, -1);
  assert.match(risposta.messaggio, /lo STOP l'ho segnato io\. Node\.js non trovato/);
  assert.ok(fs.statSync(path.join(c.home, 'dorvanta', 'controllo', 'FERMA-TUTTO')).isFile());
  await corsa.finita;
  const letti = c.registroFinto().filter((v) => v.evento === 'stdin').map((v) => JSON.parse(v.riga));
  assert.deepEqual(letti.at(-1).request, { subtype: 'interrupt' });
});
