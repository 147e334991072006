// The chat page in the real window (the application itself, WebKitGTK, driven through
// WebKitWebDriver in dry-run mode), measured as bench/chat-pagina.mjs measures it headless, with
// the page-side code of chat-misure.mjs, once the window gives the page steady frames:
// - answers of 250, 1,000 and 2,000 pieces through the whole native road: the fake Claude Code
//   writes them as fast as the pipe takes them, and the page notes when the first piece arrived and
//   when the last one was in the list;
// - the same answers written into the page as headless (a frame every four pieces, drawn at once),
//   with each piece in a task of its own, and at a model's pace (a piece every 20 and 50 ms);
// - 1,000 short turns: the time a turn at turns 1-100 and 901-1,000, 100 turns of a new
//   conversation after them as a control for the machine's load, and the resident memory of the
//   window's web process before and after them.
// Not a test; figures depend on the machine. Run (after building the application):
//   xvfb-run -a -s "-screen 0 1280x900x24" node bench/chat-finestra.mjs build/ci/velandrino /usr/bin/WebKitWebDriver
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Driver } from '../test/e2e/supporto.mjs';
import {
  centoTurni, descriviRisposta, fotogrammiARiposo, preparaBanco, rispostaAPasso, rispostaInCompiti, rispostaInPezzi,
} from './chat-misure.mjs';

const [programma, webdriver] = process.argv.slice(2);
if (!programma || !webdriver) {
  console.error('uso: node bench/chat-finestra.mjs <velandrino> <WebKitWebDriver>');
  process.exit(2);
}
const PEZZI = [250, 1000, 2000];

// The fake Claude Code answers the first three messages with the long answers, each ending with a
// word the page can wait for.
const fineDi = (n) => `fine${n}`;
const pezziDi = (n) => Array.from({ length: n }, (_, i) => (i === n - 1 ? ' ' + fineDi(n) : i % 40 === 39 ? `\n- voce **${i}**\n` : ' parola' + (i % 10)));
const cartellaScenario = mkdtempSync(join(tmpdir(), 'vrk-banco-scenario-'));
const scenario = join(cartellaScenario, 'scenario.json');
writeFileSync(scenario, JSON.stringify({
  connesso: true,
  turni: PEZZI.map((n) => ({ passi: [{ testo: pezziDi(n).join(''), pezzi: pezziDi(n) }] })),
}));
const finto = fileURLToPath(new URL('../test/finti/claude', import.meta.url));

// In the page: a function of chat-misure.mjs (or this file) with its arguments; its value back.
const nellaPagina = (driver, funzione, ...argomenti) => driver.esegui_async(
  `const fatto = arguments[arguments.length - 1];
   Promise.resolve((${funzione})(...Array.from(arguments).slice(0, -1))).then(fatto, (e) => fatto({ errore: String(e) }));`,
  argomenti);

// Runs in the page: sends a message as the customer does and waits for the answer ending with
// `fine`; on the page's clock, when the first piece arrived, the last, and when the last was in the
// list; and how many times the list changed since the message was sent.
async function rispostaNativa(messaggio, fine) {
  const { aggiornamenti, finoA } = window.__BANCO__;
  const tempi = { pezzi: 0 };
  const smetti = await window.__GUSCIO__.event.listen('chat-evento', ({ payload }) => {
    if (payload.tipo !== 'testo') return;
    const ora = performance.now();
    if (!tempi.pezzi++) tempi.primo = ora;
    tempi.ultimo = ora;
  });
  const disegni = aggiornamenti();
  const campo = document.getElementById('chat-testo');
  campo.value = messaggio;
  campo.dispatchEvent(new Event('input', { bubbles: true }));
  const inviato = performance.now();
  document.getElementById('btn-invia-chat').click();
  const mostrato = await finoA(fine);
  smetti();
  if (!mostrato) return { errore: 'the answer never showed whole' };
  return { pezzi: tempi.pezzi, primo: tempi.primo - inviato, ultimo: tempi.ultimo - tempi.primo,
    mostrato: performance.now() - tempi.primo, cambi: disegni.ferma().aggiornamenti };
}

// Every process below `radice` with that name (the kernel keeps the first 15 characters of it).
function discendenti(radice, nome) {
  const figli = new Map();
  const nomi = new Map();
  for (const voce of readdirSync('/proc')) {
    if (!/^\d+$/.test(voce)) continue;
    let stat;
    try { stat = readFileSync(`/proc/${voce}/stat`, 'utf8'); } catch (_) { continue; }
    const chiusa = stat.lastIndexOf(')');
    const genitore = Number(stat.slice(chiusa + 2).split(' ')[1]);
    nomi.set(Number(voce), stat.slice(stat.indexOf('(') + 1, chiusa));
    if (!figli.has(genitore)) figli.set(genitore, []);
    figli.get(genitore).push(Number(voce));
  }
  const trovati = [];
  for (const coda = [radice]; coda.length;) {
    const pid = coda.shift();
    for (const f of figli.get(pid) || []) {
      if (nomi.get(f) === nome.slice(0, 15)) trovati.push(f);
      coda.push(f);
    }
  }
  return trovati;
}
const fotogrammiDi = (r) => `${r.fotogrammi} fotogrammi, il buco più lungo ${r.buco.toFixed(0)} ms` +
  (r.aggiornamenti === undefined ? '' : `; ${r.aggiornamenti} cambi della lista, al più ${r.buco_disegno.toFixed(0)} ms tra due`);
const residenteMiB = (pid) => Number(/VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]) / 1024;

const driver = new Driver(webdriver, programma, tmpdir(), { VRK_CLAUDE_BIN: finto, VRK_FINTO_SCENARIO: scenario });
let riuscito = false;
try {
  await driver.avvia();
  await driver.apri_sessione();
  await driver.attendi_caricamento();
  await driver.quando('return !!(window.VRK && window.CHAT_VRK && window.VRK.stato.schermata);');
  // A first start has no folder yet: the one in the temporary home, as a finished installation has.
  await driver.esegui(`const s = window.VRK.stato;
    s.cartella = arguments[0]; s.installato = true; window.VRK.vai('casa'); return null;`, [join(driver.casa, 'lavoro')]);
  await driver.esegui("document.getElementById('btn-chiedi-testa').click(); return null;");
  await driver.quando("return !document.getElementById('chat').hidden;");
  await nellaPagina(driver, preparaBanco);
  const [visibile, fuoco, cv] = await driver.esegui(
    "return [document.visibilityState, document.hasFocus(), CSS.supports('content-visibility', 'auto')];");
  const aRiposo = async () => fotogrammiDi(await nellaPagina(driver, fotogrammiARiposo, 2000));
  console.log(`Finestra vera (${visibile}, fuoco ${fuoco}, content-visibility ${cv}) a riposo, in 2 s: ${await aRiposo()}`);
  // The first seconds after the window opens give the page few frames; the streaming is measured
  // once they come steadily (30 in half a second), and how long that took is said.
  const attesa = Date.now();
  while ((await nellaPagina(driver, fotogrammiARiposo, 500)).fotogrammi < 30 && Date.now() - attesa < 60000);
  console.log(`fotogrammi regolari ${((Date.now() - driver.inizio) / 1000).toFixed(1)} s dopo l'apertura della finestra`);

  console.log('Finestra vera, strada nativa (Claude Code finto, pezzi scritti senza pause):');
  for (const n of PEZZI) {
    const r = await nellaPagina(driver, rispostaNativa, `Rispondi con ${n} pezzi`, fineDi(n));
    if (r.errore) throw new Error(r.errore);
    console.log(`  ${n} pezzi: il primo arriva ${r.primo.toFixed(1)} ms dopo l'invio; dal primo, l'ultimo arriva dopo ` +
      `${r.ultimo.toFixed(1)} ms ed è mostrato dopo ${r.mostrato.toFixed(1)} ms (${r.pezzi} eventi testo, ${r.cambi} cambi della lista dall'invio)`);
    await driver.quando("return document.getElementById('btn-ferma-chat').hidden;");
  }

  console.log('Finestra vera, pezzi scritti nella pagina come nel banco senza finestra:');
  for (const n of PEZZI) console.log('  ' + descriviRisposta(n, await nellaPagina(driver, rispostaInPezzi, n)));

  console.log('Finestra vera, un compito a pezzo e i fotogrammi della pagina:');
  for (const n of PEZZI) {
    const r = await nellaPagina(driver, rispostaInCompiti, n);
    if (r.errore) throw new Error(r.errore);
    console.log(`  ${n} pezzi: scritti in ${r.scritto.toFixed(1)} ms, ultimo mostrato dopo ${r.mostrato.toFixed(1)} ms; ` +
      `${fotogrammiDi(r)}`);
  }

  console.log('Finestra vera, pezzi al passo di un modello:');
  for (const [n, ogni] of [[250, 20], [250, 50]]) {
    const r = await nellaPagina(driver, rispostaAPasso, n, ogni);
    console.log(`  ${n} pezzi, uno ogni ${ogni} ms: un pezzo attende ${r.media.toFixed(1)} ms in media prima di essere ` +
      `nella lista, al più ${r.massima.toFixed(0)} ms; ${fotogrammiDi(r)} in ${r.durata.toFixed(0)} ms`);
  }

  const web = discendenti(driver.processo.pid, 'WebKitWebProcess');
  if (!web.length) throw new Error('no web process found');
  const prima = web.map(residenteMiB);
  const giri = [];
  for (let giro = 0; giro < 10; giro++) giri.push(await nellaPagina(driver, centoTurni, giro * 100));
  const subito = web.map(residenteMiB);
  // The page's collector runs on its own time: the memory again after a rest.
  console.log(`Finestra vera a riposo dopo i turni, in 2 s: ${await aRiposo()}`);
  await new Promise((r) => setTimeout(r, 5000));
  const dopo = web.map(residenteMiB);
  const [primo, ultimo] = [giri[0], giri.at(-1)];
  console.log(`Finestra vera, 1000 turni brevi: ${primo.ms.toFixed(3)} ms a turno nei primi 100 (layout ${primo.layout.toFixed(3)}), ` +
    `${ultimo.ms.toFixed(3)} ms negli ultimi 100 (layout ${ultimo.layout.toFixed(3)}), ${(ultimo.ms / primo.ms).toFixed(2)}×; ` +
    `per giro di 100: ${giri.map((x) => x.ms.toFixed(2)).join(' ')}`);
  const mib = (x) => `${x.toFixed(1)} MiB`;
  console.log(`memoria residente del processo web (${web.join(', ')}): ` + web.map((pid, i) =>
    `${mib(prima[i])} prima dei turni, ${mib(subito[i])} subito dopo (+${mib(subito[i] - prima[i])}), ` +
    `${mib(dopo[i])} 7 s dopo (+${mib(dopo[i] - prima[i])})`).join('; '));
  console.log(`nodi nella pagina: ${await driver.esegui("return document.getElementsByTagName('*').length;")}`);
  // A control for the load of a shared machine: 100 turns of a new conversation, now.
  await driver.esegui("document.getElementById('btn-chat-nuova').click(); return null;");
  await driver.quando("return document.querySelectorAll('#chat-messaggi .msg-claude').length === 0;");
  const daCapo = await nellaPagina(driver, centoTurni, 0);
  console.log(`di nuovo 100 turni in una conversazione nuova: ${daCapo.ms.toFixed(3)} ms a turno ` +
    `(gli ultimi 100 della lunga ${(ultimo.ms / daCapo.ms).toFixed(2)}× questi)`);
  riuscito = true;
} catch (e) {
  console.error(e);
} finally {
  await driver.chiudi();
  rmSync(cartellaScenario, { recursive: true, force: true });
  if (!riuscito) console.log(driver.registro);
}
process.exit(riuscito ? 0 : 1);
