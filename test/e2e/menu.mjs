// The application menu in the real window: the header bar's primary menu holds "Ricomincia da
// capo…" in the interface language, and choosing it sends `menu-ricomincia` to the page.
// WebKitWebDriver cannot click a GTK menu, so the test reads the items and chooses one through the
// shell's test-only menu route, which the shell opens only under automation in dry-run mode; the
// choice runs the item's action as a click does.
//   node menu.mjs <application> <WebKitWebDriver> <output folder>
import assert from 'node:assert/strict';
import { cammina, CHIAMA, Driver } from './supporto.mjs';

const [programma, webdriver, uscita] = process.argv.slice(2);

// Calls the shell's menu route and answers {ok, valore}.
const MENU = `
  const [nome, argomenti, fatto] = arguments;
  window.__GUSCIO__.__chiama('menu', nome, argomenti).then(
    (valore) => fatto({ ok: true, valore }),
    (valore) => fatto({ ok: false, valore: String(valore) }));`;

// Every confirmation is answered no: the start again asks and changes nothing.
const driver = new Driver(webdriver, programma, uscita, { VRK_AUTO: 'conferma-no' });
await cammina(driver, async () => {
  await driver.avvia();
  await driver.apri_sessione();
  await driver.attendi_caricamento();
  await driver.quando('return window.VRK && window.VRK.stato.schermata === "claude"');

  assert.deepEqual(await driver.esegui_async(MENU, ['voci', {}]),
    { ok: true, valore: [{ id: 'ricomincia', etichetta: 'Ricomincia da capo…' }] });
  // The language chosen on the page is the menu's at its next opening.
  assert.equal((await driver.esegui_async(CHIAMA, ['lingua_salva', { lingua: 'en' }])).ok, true);
  assert.deepEqual(await driver.esegui_async(MENU, ['voci', {}]),
    { ok: true, valore: [{ id: 'ricomincia', etichetta: 'Start over…' }] });

  // The item sends the event to the page, and the page starts again (the confirmation says no).
  await driver.esegui(`window.__menu = [];
    window.__GUSCIO__.event.listen('menu-ricomincia', (e) => window.__menu.push(e.payload)); return null;`);
  assert.deepEqual(await driver.esegui_async(MENU, ['scegli', { id: 'ricomincia' }]), { ok: true, valore: null });
  assert.deepEqual(await driver.quando('return window.__menu.length && window.__menu'), [null]);
  await driver.quando('return document.getElementById("ricomincia-codice-esito")?.textContent || document.getElementById("stato-chip-testo").textContent.startsWith("Va bene")');

  // An item the menu lacks does nothing.
  assert.equal((await driver.esegui_async(MENU, ['scegli', { id: 'altro' }])).ok, false);
  assert.equal(await driver.esegui('return window.__menu.length'), 1);

  // The page keeps its size under the header bar.
  assert.deepEqual(await driver.esegui('return [window.innerWidth, window.innerHeight]'), [1120, 760]);
});
