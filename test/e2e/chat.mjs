// The chat overlay in the real window: the header's "Chiedi a Claude" opens it, a message typed
// and sent goes to the native side through `chat_invia`, and its answer shows in the chat.
//   node chat.mjs <application> <WebKitWebDriver> <output folder>
import assert from 'node:assert/strict';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { cammina, Driver } from './supporto.mjs';

const [programma, webdriver, uscita] = process.argv.slice(2);

// Claude Code is the fake one, signed in, answering every message with its fixed greeting.
const finto = fileURLToPath(new URL('../finti/claude', import.meta.url));
const cartella_scenario = mkdtempSync(join(tmpdir(), 'vrk-e2e-scenario-'));
const scenario = join(cartella_scenario, 'scenario.json');
writeFileSync(scenario, JSON.stringify({ connesso: true }));
const RISPOSTA_FINTA = 'Ciao, sono il modello finto.';

// The native chat answers with the fake's greeting.
const verifica_esito = (esito) => assert.deepEqual(esito, { tipo: 'risposta', testo: RISPOSTA_FINTA });

const driver = new Driver(webdriver, programma, uscita, { VRK_CLAUDE_BIN: finto, VRK_FINTO_SCENARIO: scenario });

const quando = (script, limite = 15000) => driver.quando(script, limite);

const clic = async (css) => driver.richiesta('POST', driver.s(`/element/${await driver.trova(css)}/click`), {});

await cammina(driver, async () => {
  await driver.avvia();
  await driver.apri_sessione();
  await driver.attendi_caricamento();
  await quando('return !!(window.VRK && window.CHAT_VRK && window.VRK.stato.schermata);');

  // A first start has no folder yet: the test gives the page the one in its temporary home, as a
  // finished installation would, and the header offers the chat.
  await driver.a_casa();
  await clic('#btn-chiedi-testa');
  // The overlay shows and its field takes the focus.
  await quando(`return !document.getElementById('chat').hidden && document.activeElement.id === 'chat-testo';`);

  const campo = await driver.trova('#chat-testo');
  await driver.richiesta('POST', driver.s(`/element/${campo}/value`), { text: 'Ciao dal test della finestra' });
  await clic('#btn-invia-chat');

  const esito = await quando(`
    const m = document.getElementById('chat-messaggi');
    const tu = m.querySelector('.msg-tu');
    const errore = m.querySelector('.msg-claude.errore');
    const risposta = [...m.querySelectorAll('.msg-claude')].find((b) => !b.classList.contains('attesa') && !b.classList.contains('errore'));
    const fine = errore ? { tipo: 'errore', testo: errore.textContent } :
      risposta && document.getElementById('btn-ferma-chat').hidden ? { tipo: 'risposta', testo: risposta.textContent } : null;
    return fine && { tu: tu && tu.textContent, campo: document.getElementById('chat-testo').value, ...fine };`);
  assert.equal(esito.tu, 'Ciao dal test della finestra');
  assert.equal(esito.campo, '');
  verifica_esito({ tipo: esito.tipo, testo: esito.testo });
  console.log(`e2e: la chat ha risposto (${esito.tipo}): ${esito.testo}`);
  console.log(`e2e: schermata salvata in ${await driver.foto('chat.png')}`);

  // The overlay closes and the conversation stays for the next opening.
  await clic('#btn-chiudi-chat');
  await clic('#btn-chiedi-testa');
  assert.equal(await quando(`return !document.getElementById('chat').hidden && document.querySelectorAll('#chat-messaggi .msg-tu').length;`), 1);

  // The page closes its window, which ends the application before its home is removed.
  assert.ok(await driver.chiudi_dalla_pagina(), 'the window is still open');
}, { pulisci: [cartella_scenario] });
