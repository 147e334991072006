// Pictures of the main screens in both languages at the window's start size and at its minimum,
// for a person to look at: the Claude screen, the folder form and its finished installation,
// the update banner.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { ambiente, apriPagina, avviaBrowser, avviaServer, calma, cartellaSchermate, ricontrolla } from './supporto.mjs';

let server;
let browser;
before(async () => {
  server = await avviaServer();
  browser = await avviaBrowser();
});
after(async () => {
  await browser?.close();
  await server?.chiudi();
});

const MISURE = [[1120, 760], [980, 680]];
const AGGIORNAMENTO = {
  attuale: '0.5.13',
  esito: 'disponibile',
  rilascio: { versione: '0.6.0', note_it: ['Chat più veloce', 'Aggiornamenti con un clic'], note_en: ['Faster chat', 'One-click updates'] },
  fase: { fase: 'ferma' },
};

async function scatta(p, nome) {
  await p.pagina.evaluate(() => {
    document.getElementById('scena').scrollTop = 0;
    document.activeElement.blur();
    return document.fonts.ready;
  });
  await calma(p);
  const file = join(cartellaSchermate(), nome + '.png');
  await p.pagina.screenshot({ path: file });
  return file;
}

for (const lingua of ['it', 'en']) {
  for (const [larghezza, altezza] of MISURE) {
    const misura = larghezza + 'x' + altezza;
    test(`screens in ${lingua} at ${misura}`, async () => {
      const p = await apriPagina(browser, server.url, {
        larghezza,
        altezza,
        gestori: {
          app_leggi: () => ({ lingua }),
          ambiente: () => ambiente({ login: false, prova_claude: null, piano_claude: '' }),
          aggiornamento_stato: () => AGGIORNAMENTO,
          prepara_cartella: () => ['Cartella creata: /home/prova/Velandrino', 'Mappa del lavoro scritta.'],
          collegamento_scrivania: () => ({ riga: 'Collegamento creato sulla Scrivania.' }),
          motore_kit: () => 'pronto',
          questo_mac: () => 'Questo computer: Debian 12, 16 GB',
          esegui_kit: () => ({ codice: 0, testo: 'Moduli a posto.' }),
        },
      });
      try {
        await p.aspetta(() => window.VRK && window.VRK.stato.schermata === 'claude');
        await calma(p);
        const file = [await scatta(p, `claude-${lingua}-${misura}`)];
        await p.avanza(2500);
        await p.aspetta(() => document.getElementById('aggiorna').dataset.vista === 'disponibile');
        file.push(await scatta(p, `aggiorna-${lingua}-${misura}`));
        await p.pagina.click('#btn-aggiorna-dopo');

        p.gestori.ambiente = () => ambiente();
        await ricontrolla(p);
        await p.aspetta(() => !document.getElementById('btn-avanti').disabled);
        file.push(await scatta(p, `claude-pronto-${lingua}-${misura}`));
        await p.pagina.click('#btn-avanti');
        await p.pagina.fill('#nome', 'Maria Rossi');
        file.push(await scatta(p, `cartella-${lingua}-${misura}`));
        await p.pagina.click('#btn-avanti');
        await p.aspetta(() => window.VRK.stato.installato === true);
        await p.pagina.evaluate(() => { document.getElementById('registro').closest('details').open = true; });
        file.push(await scatta(p, `cartella-pronta-${lingua}-${misura}`));
        assert.equal(file.length, 5);
        assert.deepEqual(p.errori, []);
      } finally {
        await p.chiudi();
      }
    });
  }
}
