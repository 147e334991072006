// Records the step videos and their covers from the real application: each step's screen is
// opened in dry-run mode with a temporary home, driven through WebKitWebDriver as a person would
// use it, and filmed off the virtual display with ffmpeg. Run it under a display of the window's
// size, once, when the screens change (it needs Debian's ffmpeg, which the build does not); the
// files it writes are committed:
//
//   xvfb-run -a -s "-screen 0 1120x760x24" node strumenti/video/registra.mjs \
//       build/ci/velandrino "$(command -v WebKitWebDriver)" interfaccia/assets/video
import { spawn } from 'node:child_process';
import { statSync } from 'node:fs';
import { join } from 'node:path';
import { Driver } from '../../test/e2e/supporto.mjs';

const [programma, webdriver, uscita] = process.argv.slice(2);
const attendi = (ms) => new Promise((r) => setTimeout(r, ms));

// Step number, the screen it starts on (its place in the page's order, from 1), how long it is
// filmed, and what the person does meanwhile. The fourth recording is the folder screen, which
// the guide of the second step also covers.
const PASSI = [
  { n: 1, schermata: 1, secondi: 6, fai: async () => {} },
  {
    n: 2, schermata: 3, secondi: 14,
    fai: async (d, l) => scrivi(d, '#testo-racconto', l === 'en'
      ? 'I run a small bakery: orders come by e-mail and phone, and I keep the invoices by hand.'
      : 'Ho una piccola panetteria: gli ordini arrivano per mail e al telefono, e le fatture le tengo a mano.'),
  },
  { n: 3, schermata: 7, secondi: 8, fai: async () => {} },
  { n: 4, schermata: 2, secondi: 9, fai: async (d) => scrivi(d, '#nome', 'Anna Rossi') },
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

const indice = {};
for (const lingua of ['it', 'en']) {
  for (const passo of PASSI) {
    const nome = `passo-${passo.n}-${lingua}`;
    const driver = new Driver(webdriver, programma, uscita, { VRK_PASSO: String(passo.schermata), VRK_LINGUA: lingua });
    try {
      await driver.avvia();
      await driver.apri_sessione();
      await driver.attendi_caricamento();
      await driver.quando('return window.VRK && window.VRK.stato.schermata !== null');
      await attendi(1500);
      const grezzo = join(uscita, nome + '.mkv');
      const filma = ffmpeg(['-f', 'x11grab', '-framerate', '10', '-video_size', '1120x760', '-draw_mouse', '0',
        '-i', process.env.DISPLAY, '-t', String(passo.secondi), '-c:v', 'libx264rgb', '-crf', '0', '-preset', 'ultrafast', grezzo]);
      await attendi(700);
      await passo.fai(driver, lingua);
      await filma;
      // Baseline H.264 in yuv420p plays with the GStreamer decoders the application relies on.
      await ffmpeg(['-i', grezzo, '-an', '-c:v', 'libx264', '-profile:v', 'baseline', '-level', '3.1', '-pix_fmt', 'yuv420p',
        '-crf', '30', '-preset', 'veryslow', '-movflags', '+faststart', join(uscita, nome + '.mp4')]);
      await ffmpeg(['-ss', String(Math.max(0, passo.secondi - 1)), '-i', grezzo, '-frames:v', '1', '-q:v', '4', join(uscita, nome + '.jpg')]);
      spawn('rm', ['-f', grezzo]);
      indice[nome] = { secondi: passo.secondi };
      console.log(nome, statSync(join(uscita, nome + '.mp4')).size, 'bytes');
    } finally {
      await driver.chiudi();
    }
  }
}
// The lengths for assets/video/indice.js.
console.log(JSON.stringify(indice));
