// Native boxes end to end, against the shell with the test's dispatcher (eco.cpp), which answers
// the boxes as a person would: the page's confirm and alert, and a worker's blocking confirm.
//   node dialoghi.mjs <eco program> <WebKitWebDriver> <output folder>
import assert from 'node:assert/strict';
import { cammina, CHIAMA, Driver } from './supporto.mjs';

const [programma, webdriver, uscita] = process.argv.slice(2);
const attendi = (ms) => new Promise((r) => setTimeout(r, ms));
const chiama = (driver, comando, argomenti = {}) => driver.esegui_async(CHIAMA, [comando, argomenti]);
// Answers the box (or chooser) as soon as it is on screen; how many were answered.
async function rispondi(driver, comando, argomenti) {
  for (let i = 0; i < 100; ++i) {
    const r = await chiama(driver, comando, argomenti);
    if (!r.ok || r.valore > 0) return r;
    await attendi(50);
  }
  return { ok: false, valore: 'no box came' };
}
// Starts an ask in the page and leaves its answer in window.__esito.
const in_attesa = (driver, espressione) => driver.esegui(`window.__esito = undefined;
    Promise.resolve(${espressione}).then((v) => { window.__esito = { v }; }, (e) => { window.__esito = { e: String(e) }; });
    return null;`);
async function esito(driver) {
  for (let i = 0; i < 100; ++i) {
    const e = await driver.esegui('return window.__esito === undefined ? "attesa" : window.__esito;');
    if (e !== 'attesa') return e;
    await attendi(20);
  }
  throw new Error('no answer came');
}

const driver = new Driver(webdriver, programma, uscita);
await cammina(driver, async () => {
  await driver.avvia();
  await driver.apri_sessione([]);
  await driver.attendi_caricamento();

  // The page's confirm waits for the box: OK is true, Cancel and closing are false.
  for (const [come, atteso] of [['ok', true], ['annulla', false], ['chiudi', false]]) {
    await in_attesa(driver, `window.confirm('Procedo con ${come}?')`);
    await attendi(300);
    assert.equal(await driver.esegui('return window.__esito === undefined;'), true);  // still open
    assert.deepEqual(await rispondi(driver, 'rispondi_box', { come }), { ok: true, valore: 1 }, come);
    assert.deepEqual(await esito(driver), { v: atteso }, come);
  }

  // The page's own labels, with dialog.ask.
  await in_attesa(driver, `window.__GUSCIO__.dialog.ask('Va bene?', { title: 'Domanda', okLabel: 'Sì, certo' })`);
  assert.deepEqual(await rispondi(driver, 'rispondi_box', { come: 'ok' }), { ok: true, valore: 1 });
  assert.deepEqual(await esito(driver), { v: true });

  // The page's alert does not wait.
  assert.equal(await driver.esegui(`return String(window.alert('Fatto.'));`), 'undefined');
  assert.deepEqual(await rispondi(driver, 'rispondi_box', { come: 'ok' }), { ok: true, valore: 1 });

  // A worker waits for the customer; on the UI thread the answer is "no" at once.
  await in_attesa(driver, `window.__GUSCIO__.core.invoke('conferma_worker', {})`);
  await attendi(300);
  assert.deepEqual(await rispondi(driver, 'rispondi_box', { come: 'ok' }), { ok: true, valore: 1 });
  assert.deepEqual(await esito(driver), { v: true });
  assert.deepEqual(await chiama(driver, 'conferma_ui'), { ok: true, valore: false });
  assert.deepEqual(await chiama(driver, 'rispondi_box', { come: 'ok' }), { ok: true, valore: 0 });

  // The pickers: the page's open and a worker's folder choice; Cancel answers nothing.
  const casa = driver.casa;
  await in_attesa(driver, `window.__GUSCIO__.dialog.open({ title: 'File', defaultPath: ${JSON.stringify(casa)} })`);
  assert.deepEqual(await rispondi(driver, 'rispondi_scelta', { percorso: `${casa}/nota.txt` }), { ok: true, valore: 1 });
  assert.deepEqual(await esito(driver), { v: `${casa}/nota.txt` });
  await in_attesa(driver, `window.__GUSCIO__.dialog.open({ directory: true })`);
  assert.deepEqual(await rispondi(driver, 'rispondi_scelta', {}), { ok: true, valore: 1 });
  assert.deepEqual(await esito(driver), { v: null });
  await in_attesa(driver, `window.__GUSCIO__.core.invoke('cartella_worker', {})`);
  assert.deepEqual(await rispondi(driver, 'rispondi_scelta', { percorso: `${casa}/lavoro` }), { ok: true, valore: 1 });
  assert.deepEqual(await esito(driver), { v: `${casa}/lavoro` });

  // Operations that are not granted are refused.
  await in_attesa(driver, `window.__GUSCIO__.opener.openPath('/etc')`);
  assert.deepEqual(await esito(driver), { e: 'opener.open_path is not allowed' });
  await in_attesa(driver, `window.__GUSCIO__.opener.openUrl('file:///etc/passwd')`);
  assert.deepEqual(await esito(driver), { e: 'opener.open_url: address not allowed' });
  await in_attesa(driver, `window.__GUSCIO__.opener.openUrl('https://esempio.invalid/')`);
  assert.deepEqual(await esito(driver), { v: null });  // dry-run mode: written, not opened
});
