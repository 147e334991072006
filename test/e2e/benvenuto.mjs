// A new user's whole first run in the real window, in dry-run mode with a temporary home: the
// Claude screen with the real Claude Code (offline, against the fake Messages API), the folder,
// the first message read by Claude through the application's own welcome module, the questions,
// the features, the start screen, the build started on the test build engine and the live build,
// then the home at the window's two sizes. Walked once in Italian and once in English, with a
// picture of every screen.
//   node benvenuto.mjs <application> <WebKitWebDriver> <output folder> <Claude Code cache>
// Exit status 77 when the real Claude Code is not installed (see test/contratto).
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { avviaApiFinta } from '../contratto/api_finta.mjs';
import { Driver } from './supporto.mjs';

const [programma, webdriver, uscita, cache] = process.argv.slice(2);
const attendi = (ms) => new Promise((r) => setTimeout(r, ms));
const finti = fileURLToPath(new URL('../finti/', import.meta.url));
const foto_dir = process.env.VRK_FOTO_BENVENUTO || uscita;

let claude = '';
try {
  claude = readFileSync(join(cache, 'claude.percorso'), 'utf8').trim();
} catch (_) {
  console.log('e2e: Claude Code non installato: prova saltata');
  process.exit(77);
}

const MESSAGGI = {
  it: 'Sono Mario, faccio l\'idraulico. Ogni giorno rispondo a tante email di clienti (mario@esempio.it) e preparo preventivi e fatture la sera.',
  en: 'I am Mario, a plumber. Every day I answer many customer emails (mario@example.com) and in the evening I write quotes and invoices.',
};

// What the test build engine reports once it works: the live build's pieces, in the walk's language.
const IN_CORSO = Object.fromEntries(['it', 'en'].map((l) => [l, {
  formato: 'costruzione-risposta/1',
  stato: {
    formato: 'costruzione-stato/1',
    stato: 'in-corso',
    in_esecuzione: true,
    adesso: l === 'en' ? 'Claude is writing your email rules' : 'Claude scrive le regole della posta',
    avanzamento: { percentuale: 40 },
    pezzi: [
      { id: 'mappa', titolo: l === 'en' ? 'Your map' : 'La tua mappa', stato: 'fatto' },
      { id: 'posta-regole', titolo: l === 'en' ? 'Your email rules' : 'Le regole della posta', stato: 'in-corso' },
      { id: 'posta-1', titolo: l === 'en' ? 'Connect your email' : 'Collega la posta', stato: 'in-attesa' },
    ],
  },
}]));

async function cammina(lingua) {
  const prova = mkdtempSync(join(tmpdir(), 'vrk-e2e-benvenuto-'));
  const scenario = join(prova, 'scenario.json');
  const registro = join(prova, 'registro.jsonl');
  writeFileSync(scenario, '{}');
  writeFileSync(registro, '');
  const api = await avviaApiFinta({ registro: join(prova, 'api.jsonl') });
  // The real Claude Code, signed in as a customer's would be: its sign-in here is the fake API's
  // key in its environment, which also reaches the application's test run (that one reads no
  // user settings).
  const firmato = join(prova, 'claude');
  writeFileSync(firmato, `#!/bin/sh\nexport ANTHROPIC_BASE_URL=http://127.0.0.1:${api.porta} ANTHROPIC_API_KEY=test ` +
    `CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC=1 CLAUDE_CODE_MAX_RETRIES=1\nexec '${claude}' "$@"\n`, { mode: 0o755 });
  const driver = new Driver(webdriver, programma, foto_dir, {
    // The build engine is the customer's Kit's: the walk starts the test one, and the native
    // confirm box is answered yes as a customer would.
    VRK_COSTRUZIONE: join(finti, 'costruzione.mjs'),
    VRK_AUTO: 'conferma-si',
    VRK_CLAUDE_BIN: firmato,
    VRK_KIT_CLIENT: join(finti, 'kit.mjs'),
    VRK_STARTER_DIR: join(finti, 'starter'),
    VRK_FINTO_SCENARIO: scenario,
    VRK_FINTO_REGISTRO: registro,
  });
  const quando = (script, limite = 30000) => driver.quando(script, limite);
  const elemento = (css) => driver.trova(css);
  const clic = async (css) => driver.richiesta('POST', driver.s(`/element/${await elemento(css)}/click`), {});
  const scrivi = async (css, testo) => {
    const id = await elemento(css);
    await driver.richiesta('POST', driver.s(`/element/${id}/clear`), {});
    await driver.richiesta('POST', driver.s(`/element/${id}/value`), { text: testo });
  };
  // A press through the page, for buttons that the window may draw below the fold.
  const premi = (css) => driver.esegui(`document.querySelector(${JSON.stringify(css)}).click(); return null;`);
  const su = (schermata) => quando(`return window.VRK && window.VRK.stato.schermata === '${schermata}';`);
  const foto = async (nome) => {
    await driver.esegui_async('requestAnimationFrame(() => requestAnimationFrame(() => arguments[0]()));');
    await attendi(200);
    const percorso = await driver.foto(`${lingua}-${nome}.png`);
    console.log(`e2e: schermata salvata in ${percorso}`);
  };
  const testo = (css) => driver.esegui(`const e = document.querySelector(${JSON.stringify(css)}); return e ? e.textContent.trim() : null;`);
  let riuscito = false;
  try {
    await driver.primo_avvio();
    if (lingua === 'en') {
      await clic('#btn-lingua-en');
      await quando(`return document.documentElement.lang === 'en' || document.getElementById('btn-lingua-en').getAttribute('aria-pressed') === 'true';`);
    }
    await quando(`return !document.getElementById('btn-avanti').disabled;`, 60000);
    await foto('1-claude');

    await clic('#btn-avanti');
    await quando(`return window.VRK.stato.schermata === 'cartella' && !document.getElementById('cartella-modulo').hidden;`);
    await scrivi('#nome', 'Mario Bianchi');
    await foto('2-cartella');
    await clic('#btn-avanti');
    await su('racconto');
    await scrivi('#testo-racconto', MESSAGGI[lingua]);
    await foto('3-racconto');

    await clic('#btn-invia-racconto');
    await su('domande');
    await quando(`return document.querySelector('#domanda .scheda') !== null;`);
    assert.equal(await testo('#saluto'), lingua === 'en' ? 'Hi! I am the fake model and I read your message.'
      : 'Ciao! Sono il modello finto e ho letto il tuo messaggio.');
    const capito = await testo('#capito');
    assert.ok(!capito.includes('@'), 'the e-mail address reached the screen: ' + capito);
    assert.ok(capito.includes('[email]'), capito);
    await foto('4-domande');

    // The question Claude chose: where customers write. Then "Vedi le tue funzioni".
    await premi('#domanda button.opzione');
    await premi('#domanda .azioni button.primario');
    await quando(`return document.getElementById('btn-vedi-funzioni') !== null;`);
    await foto('5-capito');
    await clic('#btn-vedi-funzioni');
    await su('scelte');
    await quando(`return document.querySelectorAll('#elenco-funzioni .funzione').length === 8;`);
    const pronte = await driver.esegui(`return [...document.querySelectorAll('#elenco-funzioni .funzione:not(.spenta)')].map((e) => e.dataset.id);`);
    assert.deepEqual(pronte, ['posta']);
    await foto('6-scelte');

    await clic('#btn-conferma-scelte');
    await su('avvio');
    await quando(`return document.querySelector('#avvio-passi li') !== null;`);
    await foto('7-avvio');
    const piano = JSON.parse(readFileSync(join(driver.casa, 'Velandrino VRK77', '.vrk', 'benvenuto', 'piano.json'), 'utf8'));
    assert.deepEqual(piano.scelte, ['posta']);
    assert.deepEqual(piano.passi.map((p) => p.id), ['posta-1', 'calendario-1', 'posta-2']);
    assert.ok(!JSON.stringify(piano).includes('mario@'), 'the e-mail address was saved');

    // The build: the start screen offers it, one press starts the engine once, and the live build
    // shows what the engine reports.
    assert.equal(await driver.esegui(`return document.getElementById('avvio-azioni').hidden || document.getElementById('btn-costruisci').disabled;`), false);
    await clic('#btn-costruisci');
    await su('costruzione');
    writeFileSync(scenario, JSON.stringify({ costruzione: { stato: { stdout: IN_CORSO[lingua] } } }));
    await quando(`return document.querySelector('#pezzi [data-pezzo="posta-regole"] .pz-corso') !== null && document.getElementById('percento').textContent === '40%';`);
    await attendi(400);
    await foto('8-costruzione');
    const corse = readFileSync(registro, 'utf8').split('\n').filter(Boolean).map((r) => JSON.parse(r))
      .filter((r) => r.programma === 'costruzione.mjs' && r.argv[0] === 'costruisci');
    assert.equal(corse.length, 1, 'the engine started once');

    await premi('#btn-costr-casa');
    await su('casa');
    await quando(`return document.getElementById('casa-stato') && document.getElementById('casa-stato').textContent.trim() !== '';`);
    await attendi(800);
    for (const [larghezza, altezza] of [[1120, 760], [980, 680]]) {
      await driver.richiesta('POST', driver.s('/window/rect'), { width: larghezza, height: altezza });
      await attendi(800);
      await foto(`9-casa-${larghezza}x${altezza}`);
      // The home's cards lie in flowing columns: no card has a hole above it in its column.
      const buchi = await driver.esegui(`const g = document.querySelector('[data-schermata="casa"] .casa-griglia');
        const c = [...g.children].filter((x) => !x.hidden && getComputedStyle(x).display !== 'none').map((x) => x.getBoundingClientRect());
        return c.map((a) => { const s = c.filter((b) => b !== a && b.top >= a.bottom - 1 && b.left < a.right - 1 && b.right > a.left + 1);
          return s.length ? Math.min(...s.map((b) => b.top)) - a.bottom : 0; }).filter((h) => h > 34).length;`);
      assert.equal(buchi, 0, `holes in the home at ${larghezza}×${altezza}`);
    }
    // The cards of the Kit's links, with no installer in this build: what they say before any press.
    await driver.esegui(`document.getElementById('casa-fatture').scrollIntoView({ block: 'start' }); return null;`);
    await attendi(300);
    await foto('10-casa-kit');
    assert.equal(await driver.esegui(`return [...document.querySelectorAll('[data-schermata="casa"] button')]
      .filter((b) => b.offsetParent !== null && /^(Installa|Install)\b/.test(b.textContent.trim())).length;`), 0);
    assert.ok(await driver.chiudi_dalla_pagina(), 'the window is still open');
    riuscito = true;
  } catch (e) {
    console.error(e);
    try { await foto('errore'); } catch (_) { /* no window */ }
    try { console.error(await driver.esegui('return document.body.innerText.slice(0, 3000);')); } catch (_) { /* no page */ }
  } finally {
    await driver.chiudi();
    await api.chiudi();
    rmSync(prova, { recursive: true, force: true });
    if (!riuscito) console.log(driver.registro.slice(-5000));
  }
  return riuscito;
}

let passate = 0;
for (const lingua of ['it', 'en']) if (await cammina(lingua)) passate++;
console.log(`${passate} passed, ${2 - passate} failed`);
process.exit(passate === 2 ? 0 : 1);
