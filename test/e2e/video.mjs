// The step guide in the real window: every step shows its cover picture in both languages, and a
// step's video, served from the embedded files, plays far enough to reach `canplay` at its length
// and starts by itself. The recording mode of the videos hides the dry-run mark, which an ordinary
// dry-run start shows.
//   node video.mjs <application> <WebKitWebDriver> <output folder>
import assert from 'node:assert/strict';
import { cammina, Driver } from './supporto.mjs';

const [programma, webdriver, uscita] = process.argv.slice(2);

// One screen of each step of the path, with the step's number.
const SCHERMATE = [['claude', 1], ['cartella', 2], ['avvio', 3]];

// The dry-run mark of a start in recording mode, as the page shows it.
async function segnoASecco(argomenti) {
  const d = new Driver(webdriver, programma, uscita);
  try {
    await d.avvia();
    await d.apri_sessione(argomenti);
    await d.attendi_caricamento();
    await d.quando('return window.VRK && !!window.VRK.stato.amb');
    return await d.esegui('return document.getElementById("secco").hidden;');
  } finally {
    await d.chiudi();
  }
}

const driver = new Driver(webdriver, programma, uscita);
await cammina(driver, async () => {
  assert.equal(await segnoASecco(['--automation', '--registrazione']), true, 'the recording hides the dry-run mark');
  await driver.avvia();
  await driver.apri_sessione();
  await driver.attendi_caricamento();
  await driver.quando('return window.VRK && window.VRK.stato.schermata !== null');
  assert.equal(await driver.esegui('return document.getElementById("secco").hidden;'), false, 'an ordinary dry run shows it');
  for (const lingua of ['it', 'en']) {
    await driver.esegui(`document.getElementById('btn-lingua-${lingua}').click(); return null;`);
    for (const [schermata, n] of SCHERMATE) {
      const nome = `passo-${n}-${lingua}`;
      await driver.esegui('window.VRK.vai(arguments[0]); return null;', [schermata]);
      // The cover is the step's own picture, loaded at the window's size.
      const copertina = await driver.quando(`const g = document.getElementById('guida-passo');
        const c = document.getElementById('guida-copertina');
        return !g.hidden && g.dataset.passo === arguments[0] && c.complete && c.naturalWidth > 0
          && [c.getAttribute('src'), c.naturalWidth, c.naturalHeight, document.getElementById('guida-guarda').textContent];`,
      15000, [String(n)]);
      const secondi = await driver.esegui('return window.VIDEO_PASSI[arguments[0]].secondi;', [nome]);
      assert.deepEqual(copertina.slice(0, 3), [`assets/video/${nome}.jpg`, 1120, 760], nome);
      assert.match(copertina[3], new RegExp(`\\(${secondi} `), nome);
    }
  }
  // The video of the step on screen opens over the page, becomes playable and starts by itself.
  await driver.esegui(`document.getElementById('guida-video').click(); return null;`);
  const video = await driver.esegui_async(`const fatto = arguments[0];
    const attesa = () => {
      const v = document.querySelector('#video-passo video');
      if (!v) return setTimeout(attesa, 50);
      const pronto = () => fatto([v.dataset.video, /^blob:/.test(v.src), v.readyState >= 3, v.videoWidth, v.videoHeight,
        Math.round(v.duration)]);
      if (v.readyState >= 3) return pronto();
      v.addEventListener('canplay', pronto, { once: true });
      v.addEventListener('error', () => fatto(['errore', v.error && v.error.code]), { once: true });
    };
    attesa();`);
  const secondi = await driver.esegui('return window.VIDEO_PASSI["passo-3-en"].secondi;');
  assert.deepEqual(video, ['assets/video/passo-3-en.mp4', true, true, 1120, 760, secondi]);
  await driver.quando('const v = document.querySelector("#video-passo video"); return v && v.currentTime > 0 && !v.paused;', 10000);
  console.log(`e2e: schermata salvata in ${await driver.foto('video-passo.png')}`);
  // Only the steps shown have a recording.
  assert.deepEqual(await driver.esegui('return Object.keys(window.VIDEO_PASSI).sort();'),
    ['passo-1-en', 'passo-1-it', 'passo-2-en', 'passo-2-it', 'passo-3-en', 'passo-3-it']);
});
