// The real application under WebKitWebDriver: the window opens on the embedded page, the page's
// bridge answers a command, a reload gets a working bridge again, navigation away is refused.
//   node finestra.mjs <application> <WebKitWebDriver> <output folder>
import assert from 'node:assert/strict';
import { readFileSync, realpathSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { avvia_di_nuovo, cammina, CHIAMA, Driver } from './supporto.mjs';

const [programma, webdriver, uscita] = process.argv.slice(2);

// The environment report of a Linux machine.
const verifica_ambiente = (r) => {
  assert.equal(r.ok, true, JSON.stringify(r));
  assert.equal(r.valore.sistema, 'linux');
  assert.equal(r.valore.secco, true);
};

// The system asks for a dark theme; the window and the page stay light.
const driver = new Driver(webdriver, programma, uscita, { GTK_THEME: 'Adwaita:dark' });
await cammina(driver, async () => {
  await driver.avvia();
  // A saved work folder, and a Claude Code file of the customer's: at start the application marks
  // the folder trusted in it and keeps everything else.
  const lavoro = realpathSync(join(driver.casa, 'lavoro'));
  writeFileSync(join(driver.casa, '.velandrino-app.json'), JSON.stringify({ cartella: lavoro, fase: 'casa' }));
  writeFileSync(join(driver.casa, '.claude.json'), JSON.stringify({ mcpServers: { x: { command: 'y' } } }));
  await driver.apri_sessione();
  const caricata = await driver.attendi_caricamento();
  console.log(`e2e: dalla richiesta di sessione alla pagina caricata: ${caricata - driver.inizio} ms`);

  assert.equal(await driver.richiesta('GET', driver.s('/title')), 'Velandrino VRK77');
  assert.match(await driver.richiesta('GET', driver.s('/url')), /^app:\/\/localhost\//);
  assert.ok(await driver.trova('body'));

  // The three scripts are there, in the page's own world, before the page's scripts.
  assert.deepEqual(
    await driver.esegui(`const g = window.__GUSCIO__;
      return [typeof g.core.invoke, typeof g.event.listen, typeof g.dialog.confirm, typeof g.opener.openUrl, window.isSecureContext];`),
    ['function', 'function', 'function', 'function', true]);
  assert.equal(await driver.esegui(`return matchMedia('(prefers-color-scheme: dark)').matches;`), false);

  verifica_ambiente(await driver.esegui_async(CHIAMA, ['ambiente', {}]));
  let claude_json = {};
  for (let i = 0; i < 100 && !claude_json.projects; ++i) {
    await new Promise((r) => setTimeout(r, 50));
    claude_json = JSON.parse(readFileSync(join(driver.casa, '.claude.json'), 'utf8'));
  }
  assert.deepEqual(claude_json, { mcpServers: { x: { command: 'y' } }, projects: { [lavoro]: { hasTrustDialogAccepted: true } } });
  assert.deepEqual(await driver.esegui_async(CHIAMA, ['nessun_comando', {}]),
    { ok: false, valore: 'Command nessun_comando not found' });

  // The policy header is enforced: a script made from text does not run.
  assert.equal(await driver.esegui(`try { return eval('1 + 1'); } catch (e) { return e.name; }`), 'EvalError');

  // A listener hears the page's own events with the payload in `payload`.
  assert.deepEqual(await driver.esegui_async(`const fatto = arguments[0];
      window.__GUSCIO__.event.listen('prova', (e) => fatto([e.event, e.payload]))
        .then(() => window.__GUSCIO__.event.emit('prova', { a: 1 }));`), ['prova', { a: 1 }]);

  const foto = await driver.foto('finestra.png');
  console.log(`e2e: schermata salvata in ${foto}`);

  // After a reload the new page's calls are answered: its bridge has the new page's id.
  await driver.esegui('setTimeout(() => location.reload(), 0); return null;');
  await new Promise((r) => setTimeout(r, 300));
  await driver.attendi_caricamento();
  verifica_ambiente(await driver.esegui_async(CHIAMA, ['ambiente', {}]));

  // A second start hands over to the running copy and ends: still one window.
  const seconda = await avvia_di_nuovo(driver, programma);
  assert.equal(seconda.stato, 0, seconda.uscita);
  assert.match(seconda.uscita, /già aperto/);
  assert.equal((await driver.richiesta('GET', driver.s('/window/handles'))).length, 1);

  // Another origin never loads in the window.
  await driver.esegui(`setTimeout(() => { location.href = 'https://esempio.invalid/'; }, 0); return null;`);
  await new Promise((r) => setTimeout(r, 500));
  assert.match(await driver.richiesta('GET', driver.s('/url')), /^app:\/\/localhost\//);

  // The page may close its window, and that ends the application: its session goes with it.
  assert.ok(await driver.chiudi_dalla_pagina(), 'the window is still open');
}, {
  dopo: () => {
    const tempi = driver.registro.split('\n').filter((r) => r.startsWith('guscio:'));
    for (const r of tempi) console.log(`e2e: ${r}`);
  },
});
