// The look's states as the browser computes them: status messages, disabled buttons, the focus
// ring, unselectable page text, the compact rules of a low window and reduced motion.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { RADICE, ambiente, apriPagina, avviaBrowser, avviaServer, calma, rifiutoDelDispatcher } from './supporto.mjs';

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

async function avvia(opzioni = {}) {
  const p = await apriPagina(browser, server.url, {
    gestori: { app_leggi: () => ({}), ambiente: () => ambiente({ login: false, prova_claude: null }) },
    ...opzioni,
  });
  await p.aspetta(() => window.VRK && window.VRK.stato.schermata === 'claude');
  await calma(p);
  return p;
}

test('status messages, disabled buttons, focus and selection', async () => {
  const p = await avvia();
  try {
    const r = await p.pagina.evaluate(() => {
      const cs = (e) => getComputedStyle(e);
      const riga = document.getElementById('cartella-esito');
      document.querySelector('[data-schermata="cartella"]').classList.add('attiva');
      window.VRK.esito('cartella-esito', '');
      const vuota = { altezza: riga.getBoundingClientRect().height, bordo: cs(riga).borderTopStyle };
      window.VRK.esito('cartella-esito', 'Scegli una cartella.', 'errore');
      const errore = { fondo: cs(riga).backgroundColor, segno: getComputedStyle(riga, '::before').content, prima: getComputedStyle(riga, '::before').backgroundColor };
      const avanti = document.getElementById('btn-avanti');
      avanti.disabled = true;
      const spento = { fondo: cs(avanti).backgroundColor, opacita: cs(avanti).opacity };
      const altro = document.getElementById('btn-scegli');
      altro.disabled = true;
      const secondario = cs(altro).opacity;
      return {
        vuota, errore: { fondo: errore.fondo, segno: errore.segno, prima: errore.prima }, spento, secondario,
        selezione: cs(document.body).userSelect, campo: cs(document.getElementById('nome')).userSelect,
      };
    });
    assert.deepEqual(r.vuota, { altezza: 22, bordo: 'none' });
    assert.deepEqual(r.errore, { fondo: 'rgba(204, 47, 47, 0.07)', segno: '"!"', prima: 'rgb(177, 38, 38)' });
    assert.deepEqual(r.spento, { fondo: 'rgb(229, 226, 218)', opacita: '1' });
    assert.equal(r.secondario, '0.45');
    assert.deepEqual([r.selezione, r.campo], ['none', 'text']);

    await p.pagina.evaluate(() => window.VRK.vai('claude'));
    await calma(p);
    await p.pagina.keyboard.press('Tab');
    await p.pagina.keyboard.press('Tab');
    const anello = await p.pagina.evaluate(() => {
      const e = document.activeElement;
      return { tag: e.tagName, stile: getComputedStyle(e).outlineStyle, larghezza: getComputedStyle(e).outlineWidth };
    });
    assert.deepEqual(anello, { tag: 'BUTTON', stile: 'solid', larghezza: '3px' });
  } finally {
    await p.chiudi();
  }
});

test('a low window takes the compact rules and reduced motion stops every animation', async () => {
  const p = await avvia({ larghezza: 980, altezza: 680 });
  try {
    const r = await p.pagina.evaluate(() => {
      window.VRK.chip('Lavoro', 'lavoro');
      const punto = document.querySelector('#stato-chip .punto');
      const gira = document.querySelector('#riga-login .spia');
      gira.className = 'spia attesa';
      const h1 = document.querySelector('.schermata.attiva h1');
      const piede = document.querySelector('.piede').getBoundingClientRect();
      return {
        h1: getComputedStyle(h1).fontSize,
        chip: getComputedStyle(punto).animationName,
        spia: getComputedStyle(gira).animationName,
        schermata: getComputedStyle(document.querySelector('.schermata.attiva')).animationName,
        piedeInVista: piede.bottom <= window.innerHeight && piede.top > 0,
        corpo: document.scrollingElement.scrollHeight <= window.innerHeight,
      };
    });
    assert.deepEqual(r, { h1: '30px', chip: 'none', spia: 'none', schermata: 'none', piedeInVista: true, corpo: true });
  } finally {
    await p.chiudi();
  }
});

test('the fake bridge rejects calls the way the dispatcher does', () => {
  // The dispatcher's own unit test reads the same cases: [command, body, rejection or null].
  const casi = JSON.parse(readFileSync(join(RADICE, 'test/unita/comandi/rifiuti_argomenti.json'), 'utf8'));
  casi.push(['non_esiste', {}, 'Command non_esiste not found'], ['impostazioni_app', null, null]);
  for (const [nome, argomenti, atteso] of casi) assert.equal(rifiutoDelDispatcher(nome, argomenti), atteso, nome + ' ' + JSON.stringify(argomenti));
});

test('home cards keep their own height beside a taller card of their row', async () => {
  for (const [larghezza, altezza] of [[1120, 760], [980, 680]]) {
    const p = await avvia({ larghezza, altezza });
    try {
      const r = await p.pagina.evaluate(() => {
        const griglia = document.createElement('div');
        griglia.className = 'casa-griglia';
        const carta = (righe) => {
          const s = document.createElement('div');
          s.className = 'scheda';
          for (let i = 0; i < righe; i++) s.appendChild(document.createElement('p')).textContent = 'Riga ' + i;
          return griglia.appendChild(s);
        };
        const alta = carta(12);
        const bassa = carta(1);
        document.body.appendChild(griglia);
        const h = (e) => e.getBoundingClientRect().height;
        const contenuto = (e) => [...e.children].reduce((t, c) => t + c.getBoundingClientRect().height, 0);
        const stessaRiga = alta.getBoundingClientRect().top === bassa.getBoundingClientRect().top;
        return { stessaRiga, piuBassa: h(bassa) < h(alta) / 2, propria: h(bassa) - contenuto(bassa) < 80 };
      });
      assert.deepEqual(r, { stessaRiga: true, piuBassa: true, propria: true }, larghezza + '×' + altezza);
    } finally {
      await p.chiudi();
    }
  }
});
