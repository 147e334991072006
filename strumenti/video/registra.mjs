// Records the step videos and their covers from the real application: each step's screen is
// opened in dry-run mode with a temporary home, driven through WebKitWebDriver as a person would
// use it, and filmed off the virtual display with ffmpeg. The application runs in its recording
// mode (the automation switch with --registrazione, honoured only in dry-run mode), which hides
// the dry-run mark; the customer of the recordings is signed in to Claude Pro, and the build
// step starts from a prepared folder and plan, with the test build engine reporting its pieces.
// Run it under a display of the window's size, once, when the screens change (it needs Debian's
// ffmpeg, which the build does not); the files it writes are committed:
//
//   xvfb-run -a -s "-screen 0 1120x760x24" node strumenti/video/registra.mjs \
//       build/ci/velandrino "$(command -v WebKitWebDriver)" interfaccia/assets/video
import { spawn, spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Driver } from '../../test/e2e/supporto.mjs';

const [programma, webdriver, uscita] = process.argv.slice(2);
const attendi = (ms) => new Promise((r) => setTimeout(r, ms));
const finti = fileURLToPath(new URL('../../test/finti/', import.meta.url));
const comando = join(dirname(programma), 'velandrino-comando');

const TESTI = {
  it: {
    racconto: 'Ho una piccola panetteria: gli ordini arrivano per mail e al telefono, e le fatture le tengo a mano.',
    pezzi: ['La tua mappa', 'Le regole della posta', 'Le risposte ai clienti', 'Collega la posta', 'Collega il calendario'],
    adesso: ['Claude scrive la tua mappa', 'Claude legge le ultime mail', 'Claude prepara le regole della posta'],
  },
  en: {
    racconto: 'I run a small bakery: orders come by e-mail and phone, and I keep the invoices by hand.',
    pezzi: ['Your map', 'Your email rules', 'Replies to your customers', 'Connect your email', 'Connect your calendar'],
    adesso: ['Claude is writing your map', 'Claude is reading your latest emails', 'Claude is preparing your email rules'],
  },
};

// What the test build engine reports at the n-th moment of the build: some pieces done, one in
// progress, the rest waiting.
function rapporto(lingua, n) {
  const t = TESTI[lingua];
  const stati = (i) => (i < n ? 'fatto' : i === n ? 'in-corso' : 'in-attesa');
  return {
    formato: 'costruzione-risposta/1',
    stato: {
      formato: 'costruzione-stato/1',
      stato: 'in-corso',
      in_esecuzione: true,
      adesso: t.adesso[Math.min(n, t.adesso.length - 1)],
      avanzamento: { percentuale: [8, 27, 46][n] ?? 46 },
      pezzi: t.pezzi.map((titolo, i) => ({ id: 'pezzo-' + i, titolo, stato: stati(i) })),
    },
  };
}

// Step number, the screen it starts on (its place in the page's order, from 1, or the prepared
// folder's saved phase), how long it is filmed, and what the person does meanwhile.
const PASSI = [
  { n: 1, schermata: 1, secondi: 6, fai: async () => {} },
  { n: 2, schermata: 3, secondi: 14, fai: async (d, l) => scrivi(d, '#testo-racconto', TESTI[l].racconto) },
  {
    n: 3, prepara: true, secondi: 10,
    fai: async (d, l, scenario) => {
      await attendi(1200);
      await d.richiesta('POST', d.s(`/element/${await d.trova('#btn-costruisci')}/click`), {});
      await d.quando('return window.VRK.stato.schermata === "costruzione";');
      for (let n = 0; n < 3; n++) {
        scenario({ costruzione: { stato: { stdout: rapporto(l, n) } } });
        await attendi(2400);
      }
    },
  },
];

async function scrivi(driver, css, testo) {
  const id = await driver.trova(css);
  for (const lettera of testo) {
    await driver.richiesta('POST', driver.s(`/element/${id}/value`), { text: lettera });
    await attendi(45);
  }
}

function ffmpeg(argomenti) {
  return new Promise((risolvi, rifiuta) => {
    const figlio = spawn('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-y', ...argomenti], { stdio: 'inherit' });
    figlio.once('exit', (stato) => (stato === 0 ? risolvi() : rifiuta(new Error('ffmpeg ' + stato))));
  });
}

// The customer of the recordings: signed in to Claude with a Pro subscription (the fake Claude
// Code reads the same files the real one keeps).
function cliente(casa) {
  mkdirSync(join(casa, '.claude'), { recursive: true });
  writeFileSync(join(casa, '.claude', '.credentials.json'), JSON.stringify({ claudeAiOauth: { accessToken: 'registrazione', subscriptionType: 'pro' } }));
  writeFileSync(join(casa, '.claude.json'), JSON.stringify({ oauthAccount: { emailAddress: 'anna.rossi@esempio.it' } }));
}

// The folder prepared, the first message read and the features chosen, through the headless
// runner, so that the build step starts from a real plan with its minutes.
function preparaCartella(driver, lingua) {
  const cartella = join(driver.casa, 'Velandrino VRK77');
  const passi = [
    ['prepara_cartella', { cartella, nome: 'Anna Rossi', telegram: 'pannello' }],
    ['benvenuto', { cartella, argomenti: ['primo-messaggio', '--nome', 'Anna Rossi'], testo: TESTI[lingua].racconto }],
    ['benvenuto', { cartella, argomenti: ['conferma-pannello', 'posta'], testo: null }],
    ['app_salva', { cartella, fase: 'avvio' }],
  ];
  for (const [nome, argomenti] of passi) {
    const r = spawnSync(comando, [nome, JSON.stringify(argomenti)], { env: driver.env, encoding: 'utf8' });
    if (r.status !== 0) throw new Error(`${nome}: ${r.stdout} ${r.stderr}`);
  }
}

const indice = {};
for (const lingua of ['it', 'en']) {
  for (const passo of PASSI) {
    const nome = `passo-${passo.n}-${lingua}`;
    const prova = mkdtempSync(join(tmpdir(), 'vrk-video-'));
    const fileScenario = join(prova, 'scenario.json');
    const scenario = (s) => writeFileSync(fileScenario, JSON.stringify(s));
    scenario({});
    const driver = new Driver(webdriver, programma, uscita, {
      VRK_LINGUA: lingua,
      VRK_CLAUDE_BIN: join(finti, 'claude'),
      VRK_KIT_CLIENT: join(finti, 'kit.mjs'),
      VRK_STARTER_DIR: join(finti, 'starter'),
      VRK_FINTO_SCENARIO: fileScenario,
      VRK_FINTO_REGISTRO: join(prova, 'registro.jsonl'),
      VRK_COSTRUZIONE: join(finti, 'costruzione.mjs'),
      VRK_AUTO: 'conferma-si',
      ...(passo.schermata ? { VRK_PASSO: String(passo.schermata) } : {}),
    });
    try {
      await driver.avvia();
      cliente(driver.casa);
      if (passo.prepara) preparaCartella(driver, lingua);
      await driver.apri_sessione(['--automation', '--registrazione']);
      await driver.attendi_caricamento();
      await driver.quando('return window.VRK && window.VRK.stato.schermata !== null && !!window.VRK.stato.amb');
      await attendi(1500);
      const grezzo = join(uscita, nome + '.mkv');
      const filma = ffmpeg(['-f', 'x11grab', '-framerate', '10', '-video_size', '1120x760', '-draw_mouse', '0',
        '-i', process.env.DISPLAY, '-t', String(passo.secondi), '-c:v', 'libx264rgb', '-crf', '0', '-preset', 'ultrafast', grezzo]);
      await attendi(700);
      await passo.fai(driver, lingua, scenario);
      await filma;
      // Baseline H.264 in yuv420p plays with the GStreamer decoders the application relies on.
      await ffmpeg(['-i', grezzo, '-an', '-c:v', 'libx264', '-profile:v', 'baseline', '-level', '3.1', '-pix_fmt', 'yuv420p',
        '-crf', '30', '-preset', 'veryslow', '-movflags', '+faststart', join(uscita, nome + '.mp4')]);
      await ffmpeg(['-ss', String(Math.max(0, passo.secondi - 1)), '-i', grezzo, '-frames:v', '1', '-q:v', '4', join(uscita, nome + '.jpg')]);
      rmSync(grezzo, { force: true });
      indice[nome] = { secondi: passo.secondi };
      console.log(nome, statSync(join(uscita, nome + '.mp4')).size, 'bytes');
    } finally {
      await driver.chiudi();
      rmSync(prova, { recursive: true, force: true });
    }
  }
}
// The lengths for assets/video/indice.js.
console.log(JSON.stringify(indice));
