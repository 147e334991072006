// The first two screens in the real window, in dry-run mode: the Claude screen shows its three
// rows once `ambiente` answers, the customer signs in by pasting the code of Claude's page
// (the fake Claude Code takes it), then names themself, and the folder is prepared with the fake
// Kit client and a starter fixture, up to the next screen.
//   node preparazione.mjs <application> <WebKitWebDriver> <output folder>
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { cammina, Driver } from './supporto.mjs';

const [programma, webdriver, uscita] = process.argv.slice(2);
const attendi = (ms) => new Promise((r) => setTimeout(r, ms));
const finti = fileURLToPath(new URL('../finti/', import.meta.url));

// Claude Code is the fake one, not signed in yet; the sign-in with the pasted code succeeds.
const cartella_prova = mkdtempSync(join(tmpdir(), 'vrk-e2e-prova-'));
const scenario = join(cartella_prova, 'scenario.json');
const registro = join(cartella_prova, 'registro.jsonl');
writeFileSync(scenario, JSON.stringify({ accesso: { esito: 'ok' }, account: { email: 'mario@esempio.it', piano: 'max' } }));
writeFileSync(registro, '');
const CODICE = 'codice-della-pagina#1234';

const driver = new Driver(webdriver, programma, uscita, {
  VRK_CLAUDE_BIN: join(finti, 'claude'),
  VRK_KIT_CLIENT: join(finti, 'kit.mjs'),
  VRK_STARTER_DIR: join(finti, 'starter'),
  VRK_FINTO_SCENARIO: scenario,
  VRK_FINTO_REGISTRO: registro,
});

const quando = (script, limite = 20000) => driver.quando(script, limite);

const elemento = (css) => driver.trova(css);
const clic = async (css) => driver.richiesta('POST', driver.s(`/element/${await elemento(css)}/click`), {});
async function scrivi(css, testo) {
  const id = await elemento(css);
  await driver.richiesta('POST', driver.s(`/element/${id}/clear`), {});
  await driver.richiesta('POST', driver.s(`/element/${id}/value`), { text: testo });
}

// The three rows of the Claude screen: light, name and detail.
const RIGHE = `return ['riga-claude', 'riga-login', 'riga-piano'].map((id) => {
  const r = document.getElementById(id);
  return [r.querySelector('.spia').className, r.querySelector('.nome').textContent, r.querySelector('.dettaglio').textContent];
});`;

// A picture of what the window shows once the page has painted its latest state.
async function foto(nome) {
  await driver.esegui_async('requestAnimationFrame(() => requestAnimationFrame(() => arguments[0]()));');
  await attendi(150);
  return driver.foto(nome);
}

const righe_registro = () => readFileSync(registro, 'utf8').split('\n').filter(Boolean).map((r) => JSON.parse(r));

await cammina(driver, async () => {
  // A first start opens on the Claude screen; once `ambiente` has answered, no row waits.
  await driver.primo_avvio();
  assert.deepEqual(await driver.esegui(RIGHE), [
    ['spia ok', 'Claude sul tuo PC', 'installato'],
    ['spia no', 'Il tuo accesso a Claude', 'da fare: si apre la pagina di Claude nel browser'],
    ['spia boh', 'Il tuo abbonamento', 'lo vedo dopo l\'accesso'],
  ]);
  assert.equal(await driver.esegui(`return document.getElementById('btn-avanti').disabled;`), true);
  console.log(`e2e: schermata salvata in ${await foto('claude.png')}`);

  // The sign-in: the wait box, the code field, the code sent to the hidden Claude Code.
  await clic('#btn-accedi');
  await quando(`return !document.getElementById('accesso-attesa').hidden;`);
  await clic('#btn-mostra-codice');
  await quando(`return !document.getElementById('codice-accesso').hidden;`);
  await scrivi('#codice-claude', `  ${CODICE}  `);
  await clic('#btn-invia-codice');
  await quando(`return document.querySelector('#riga-login .spia').className === 'spia ok' &&
    document.querySelector('#riga-piano .spia').className === 'spia ok' && !document.getElementById('btn-avanti').disabled;`);
  assert.deepEqual(await driver.esegui(RIGHE), [
    ['spia ok', 'Claude sul tuo PC', 'installato'],
    ['spia ok', 'Il tuo accesso a Claude', 'collegato'],
    ['spia ok', 'Il tuo abbonamento', 'Claude Max'],
  ]);
  assert.equal(await driver.esegui(`return document.getElementById('login-account-testo').textContent;`), 'Account: m***@esempio.it.');
  // What the sign-in child read; the other runs of the fake (the status, the test) are left out.
  const accessi = new Set(righe_registro().filter((r) => r.evento === 'avvio' && r.argv?.[1] === 'login').map((r) => r.pid));
  const codici = righe_registro().filter((r) => r.evento === 'stdin' && accessi.has(r.pid)).map((r) => r.riga);
  assert.deepEqual(codici, [CODICE]);
  assert.ok(!readFileSync(join(driver.casa, 'installer-stub.log'), 'utf8').includes(CODICE), 'the code is in the test log');
  console.log(`e2e: schermata salvata in ${await foto('claude-collegato.png')}`);

  // The folder screen: the proposed folder, the customer's name.
  await clic('#btn-avanti');
  await quando(`return window.VRK.stato.schermata === 'cartella' && !document.getElementById('cartella-modulo').hidden;`);
  const proposta = join(driver.casa, 'Velandrino VRK77');
  assert.equal(await driver.esegui(`return document.getElementById('cartella').value;`), proposta);
  await scrivi('#nome', 'Mario Bianchi');
  console.log(`e2e: schermata salvata in ${await foto('cartella.png')}`);

  // The preparation with its three tasks, then the next screen.
  await clic('#btn-avanti');
  await quando(`return window.VRK.stato.installato !== undefined && !window.VRK.stato.inCorso;`, 30000);
  assert.equal(await driver.esegui(`return window.VRK.stato.installato;`), true,
    await driver.esegui(`return document.getElementById('registro').textContent;`));
  assert.deepEqual(await driver.esegui(`return ['compito-cartella', 'compito-moduli', 'compito-controllo']
    .map((id) => document.getElementById(id).className);`), ['fatto', 'fatto', 'fatto']);
  const log = await driver.esegui(`return document.getElementById('registro').textContent;`);
  for (const riga of [`Cartella pronta: ${proposta}`, 'Mappa personalizzata con il tuo nome.', 'Client del Kit VRK77 copiato.',
    'Collegamento sulla Scrivania: «Velandrino VRK77 (cartella)» creato.',
    'Motore del Kit: https://kit.esempio.invalid/api (client di prova)', 'kit finto: aggiorna', 'kit finto: stato'])
    assert.ok(log.includes(riga), `${riga} is not in the log:\n${log}`);
  await driver.esegui(`document.getElementById('registro').closest('details').open = true; return null;`);
  console.log(`e2e: schermata salvata in ${await foto('cartella-pronta.png')}`);
  await quando(`return window.VRK.stato.schermata === 'racconto';`, 10000);
  console.log(`e2e: schermata salvata in ${await foto('racconto.png')}`);

  assert.ok(readFileSync(join(proposta, 'CLAUDE.md'), 'utf8').startsWith('## Chi sono\nMi chiamo Mario Bianchi.'));
  assert.equal(JSON.parse(readFileSync(join(proposta, '.kit', 'installer.json'), 'utf8')).nome, 'Mario Bianchi');
  const kit = righe_registro().filter((r) => r.programma === 'kit.mjs');
  assert.deepEqual(kit.map((r) => [r.argv, r.cartella]), [[['aggiorna'], proposta], [['stato'], proposta]]);

  // The page closes its window, which ends the application before its home is removed.
  assert.ok(await driver.chiudi_dalla_pagina(), 'the window is still open');
}, { pulisci: [cartella_prova] });
