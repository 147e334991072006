// The application built with a Kit among its resources (the test Kit, test/kit, laid out from the
// fakes by the build's own Kit step), in the real window and in dry-run mode: the WhatsApp card
// installs its module through the installer step among the resources once the customer consents
// in the native box, and the consent recorded is the box's text; the card then shows the module
// linked, and an older installed copy out of date; the secretary's card turns Telegram on, the
// bridge then the listener, through the same installer step.
//   node kit.mjs <application built with the test Kit> <WebKitWebDriver> <output folder>
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { cammina, CHIAMA, Driver } from './supporto.mjs';

const [programma, webdriver, uscita] = process.argv.slice(2);
const attendi = (ms) => new Promise((r) => setTimeout(r, ms));
const finti = fileURLToPath(new URL('../finti/', import.meta.url));

// The Kit's WhatsApp script, run by the fake Python, finds the bridge linked; the installer step
// is the test Kit's own, with its default answer.
const cartella_prova = mkdtempSync(join(tmpdir(), 'vrk-e2e-kit-'));
const scenario_python = join(cartella_prova, 'python.json');
const registro = join(cartella_prova, 'registro.jsonl');
writeFileSync(scenario_python, JSON.stringify({
  'collega_whatsapp.py verifica': {
    stampa: JSON.stringify({ ok: true, passo_successivo: null, ponte: { acceso: true, stato: 'collegato' } }) + '\n',
  },
}));
writeFileSync(registro, '');

const driver = new Driver(webdriver, programma, uscita, {
  VRK_CLAUDE_BIN: join(finti, 'claude'),
  VRK_PYTHON: join(finti, 'scenario.py'),
  FINTO_SCENARIO: scenario_python,
  FINTO_REGISTRO: join(cartella_prova, 'python.jsonl'),
  VRK_FINTO_REGISTRO: registro,
  VRK_FINTI: finti,
  VRK_STRUMENTI_APPLE: '1',
  VRK_LINGUA: 'it',
  // What the walk proves comes from the resources and from the boxes, never from a test override.
  VRK_INSTALLA: '',
  VRK_PANNELLO_AIUTO: '',
  VRK_WA_MODULO_APP: '',
  VRK_AUTO: '',
});

const quando = (script, limite = 20000) => driver.quando(script, limite);
const clic = async (css) => driver.richiesta('POST', driver.s(`/element/${await driver.trova(css)}/click`), {});
const chiama = async (comando, argomenti) => {
  const r = await driver.esegui_async(CHIAMA, [comando, argomenti]);
  assert.equal(r.ok, true, `${comando}: ${r.valore}`);
  return r.valore;
};
// The shell's road for the native boxes, open under automation in dry-run mode only.
const DIALOGO = `
  const [nome, argomenti, fatto] = arguments;
  window.__GUSCIO__.__chiama('dialogo', nome, argomenti).then(fatto, (e) => fatto({ errore: String(e) }));`;

// The one box the customer is asked, once it is on screen; answered with its OK button.
async function accetta_box() {
  for (let i = 0; i < 200; ++i) {
    const box = await driver.esegui_async(DIALOGO, ['box', {}]);
    assert.ok(Array.isArray(box), JSON.stringify(box));
    if (box.length) {
      assert.equal(box.length, 1, JSON.stringify(box));
      assert.equal(await driver.esegui_async(DIALOGO, ['rispondi', { come: 'ok' }]), 1);
      return box[0];
    }
    await attendi(50);
  }
  throw new Error('no box came');
}

const installatore = () => readFileSync(registro, 'utf8').split('\n').filter(Boolean).map((r) => JSON.parse(r))
  .filter((r) => r.programma === 'installa.mjs');
const consenso = (corsa) => JSON.parse(readFileSync(corsa.argv[corsa.argv.indexOf('--consenso') + 1], 'utf8'));

// A picture of the card once the page has painted its latest state.
async function foto(nome, scheda) {
  await driver.esegui('document.getElementById(arguments[0]).scrollIntoView({ block: "center" }); return null;', [scheda]);
  await driver.esegui_async('requestAnimationFrame(() => requestAnimationFrame(() => arguments[0]()));');
  await attendi(150);
  console.log(`e2e: schermata salvata in ${await driver.foto(nome)}`);
}

await cammina(driver, async () => {
  await driver.avvia();
  // The bot is linked already: the secretary's card offers to turn it on.
  mkdirSync(join(driver.casa, 'dorvanta', 'telegram'), { recursive: true });
  writeFileSync(join(driver.casa, 'dorvanta', 'telegram', 'config.env'), 'BOT_TOKEN=1:abc\nCHAT_ID=42\n');
  await driver.apri_sessione();
  await driver.attendi_caricamento();
  await quando('return !!(window.VRK && window.CASA056 && window.CASA054 && window.VRK.stato.schermata);');
  const lavoro = await driver.a_casa();

  // The WhatsApp module is not in the work folder: the card offers to install it.
  await quando(`return document.getElementById('wa-etichetta')?.textContent === 'Da installare' && !!document.getElementById('btn-wa-installa');`);
  await clic('#btn-wa-installa');
  const box = await accetta_box();
  assert.equal(box.titolo, 'Installo sul tuo PC?');
  assert.ok(box.testo.startsWith('Installo il collegamento con WhatsApp nella cartella del tuo sistema'), box.testo);
  assert.deepEqual([box.ok, box.annulla], ['Installa', 'Non adesso']);

  // Installed by the step among the resources (the test Kit's installer installs the module copy
  // beside it), with the consent to the text the box showed.
  await quando(`return document.getElementById('wa-etichetta')?.textContent === 'Collegato';`);
  const [installa] = installatore();
  assert.equal(installa.argv[0], 'collega-whatsapp');
  assert.deepEqual(installa.argv.slice(1, 3), ['--cartella', lavoro]);
  assert.equal(readFileSync(join(lavoro, 'moduli', 'collega-whatsapp', 'collega_whatsapp.py'), 'utf8'),
    readFileSync(join(programma, '..', 'resources', 'pannello', 'moduli', 'collega-whatsapp', 'collega_whatsapp.py'), 'utf8'));
  const record = consenso(installa);
  assert.equal(record.testo, box.testo);
  assert.equal(record.modulo, 'collega-whatsapp');
  const stato = await chiama('whatsapp_stato', { cartella: lavoro });
  assert.deepEqual([stato.stato, stato.modulo, stato.versione, stato.da_aggiornare], ['collegato', true, '1.4.0', false]);
  assert.equal(await driver.esegui(`return !!document.getElementById('btn-wa-aggiorna');`), false);
  await foto('kit-whatsapp.png', 'casa-whatsapp');

  // An older copy in the work folder is out of date beside the application's own.
  writeFileSync(join(lavoro, 'moduli', 'collega-whatsapp', 'collega_whatsapp.py'), 'VERSIONE = "1.3.9"\n');
  await driver.esegui('window.CASA056.leggi().then(() => window.CASA056.disegna()); return null;');
  await quando(`return !!document.getElementById('btn-wa-aggiorna');`);
  const vecchio = await chiama('whatsapp_stato', { cartella: lavoro });
  assert.deepEqual([vecchio.stato, vecchio.versione, vecchio.da_aggiornare], ['collegato', '1.3.9', true]);
  await foto('kit-whatsapp-da-aggiornare.png', 'casa-whatsapp');

  // The secretary: the bridge, then the listener with its configuration, each consented to.
  await quando(`return document.getElementById('seg-etichetta')?.textContent === 'Da accendere' && !!document.getElementById('btn-seg-accendi');`);
  await clic('#btn-seg-accendi');
  const accendi = await accetta_box();
  assert.equal(accendi.titolo, 'Accendo il Velandrino?');
  await quando(`return (document.getElementById('seg-esito')?.textContent || '').startsWith('Fatto: il Velandrino è acceso.');`);
  const servizi = installatore().filter((c) => c.argv[0] === 'telegram' || c.argv[0] === 'ascolto');
  assert.deepEqual(servizi.map((c) => c.argv[0]), ['telegram', 'ascolto']);
  for (const corsa of servizi) assert.equal(consenso(corsa).testo, accendi.testo);
  const configurazione = servizi[1].argv[servizi[1].argv.indexOf('--config') + 1];
  assert.equal(configurazione, join(driver.casa, 'dorvanta', 'ascolto', 'config.json'));
  assert.equal(JSON.parse(readFileSync(configurazione, 'utf8')).formato, 'velandrino-ascolto/1');
  await foto('kit-velandrino.png', 'casa-telefono');

  assert.ok(await driver.chiudi_dalla_pagina(), 'the window is still open');
}, { pulisci: [cartella_prova] });
