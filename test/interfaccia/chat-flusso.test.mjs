// A streamed answer drawn frame by frame ends exactly as the whole answer drawn at once, for
// pieces of every size, and the conversation follows the end only while the customer is there.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { ambiente, apriPagina, avviaBrowser, avviaServer, calma } from './supporto.mjs';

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

async function avvia() {
  const p = await apriPagina(browser, server.url, {
    gestori: {
      app_leggi: () => ({ cartella: '/home/prova/Velandrino', fase: 'casa', cartella_stato: 'ok', lingua: 'it' }),
      ambiente: () => ambiente(),
      chat_stato: () => ({ in_corso: false, sessione: false, sempre: [], stop: '', comandi: [], registro: false }),
      chat_invia: () => ({ ok: true, ripresa: false, avviato: true, stop: '' }),
    },
  });
  await p.aspetta(() => window.VRK && window.VRK.stato.schermata === 'casa');
  await calma(p);
  await p.pagina.click('#btn-chiedi-testa');
  await calma(p);
  return p;
}

// Replies that touch every rule of the formatting: lists broken and not broken by blank lines,
// a list ending in a heading or in text, numbered lists starting late, blank runs, carriage
// returns, bold and code, unknown marks and a mark still arriving at the end.
const RISPOSTE = [
  '## Il **tuo** piano\n- uno\n\n- due\n1) tre\n**non\ngrassetto** e `codice`',
  '\n\nInizio con righe vuote\n\n\n\n\nE poi\n  \n- a\n   \n\nDopo la lista\n### Titolo\n\n\n7. sette\n8) otto\n\n# \n- x\n* y\n• z\n12. dodici',
  'Riga\r\nseconda\rterza\r\n\r\n\r\n\r\n- punto\r\n\r\n## fine\r\n',
  'Testo [[collega:boh]] con un segno ignoto [[collega:nessunservizio]]e `a`**b**\n- [[ ]] [[c\n\n\n',
  '- solo\n- lista\n\n\n',
  'x\n\n\n\n\n',
  '1. uno\n\n2. due\n\n\ntesto\n- p\n## t\n\n- q\n\nfine [[colleg',
  '**a**`b`**c** **d\n**e** - f\n-g\n - h\n10. dieci\n123. no\n    # no\n #### sì',
  'Testo\n\n- ultimo',
  '- a\n\nTesto\n\n## Titolo in fondo',
];

test('an answer streamed in pieces of every size ends as the whole answer drawn at once', async () => {
  const p = await avvia();
  try {
    const scarti = await p.pagina.evaluate(async (risposte) => {
      const { formatta, pulisci } = window.CHAT_LOGICA;
      const fotogramma = () => window.CHAT_LOGICA.disegnaOra();
      const attesa = document.createElement('div');
      const scarti = [];
      for (const risposta of risposte) {
        attesa.replaceChildren(...formatta(pulisci(risposta)));
        for (const misura of [1, 2, 3, 5, 7, 13, 64, risposta.length]) {
          window.__emetti('chat-evento', { tipo: 'fine', ok: true });
          // Some pieces within one frame, some across frames.
          for (let da = 0, n = 0; da < risposta.length; da += misura, n++) {
            window.__emetti('chat-evento', { tipo: 'testo', delta: risposta.slice(da, da + misura) });
            if (n % 3 === 0) await fotogramma();
          }
          await fotogramma();
          const bolla = [...document.querySelectorAll('#chat-messaggi .msg-claude')].at(-1);
          if (bolla.innerHTML !== attesa.innerHTML) scarti.push({ risposta, misura, visto: bolla.innerHTML, atteso: attesa.innerHTML });
        }
      }
      return scarti;
    }, RISPOSTE);
    assert.deepEqual(scarti, []);
    assert.deepEqual(p.errori, []);
  } finally {
    await p.chiudi();
  }
});

test('a turn ending within the frame of its last piece keeps the whole text', async () => {
  const p = await avvia();
  try {
    const visto = await p.pagina.evaluate(() => {
      for (const delta of ['- uno\n', '- due', '\nfine']) window.__emetti('chat-evento', { tipo: 'testo', delta });
      window.__emetti('chat-evento', { tipo: 'strumento', nome: 'Read', testo: 'Leggo' });
      window.__emetti('chat-evento', { tipo: 'testo', delta: 'dopo' });
      window.__emetti('chat-evento', { tipo: 'fine', ok: true });
      return [...document.querySelectorAll('#chat-messaggi .msg-claude')].map((b) => b.innerHTML);
    });
    assert.deepEqual(visto, ['<ul class="chat-lista"><li>uno</li><li>due</li></ul>fine', 'dopo']);
  } finally {
    await p.chiudi();
  }
});

test('the view follows the answer only while the customer is at the end', async () => {
  const p = await avvia();
  try {
    const riga = () => p.pagina.evaluate(() => {
      window.__emetti('chat-evento', { tipo: 'testo', delta: 'Una riga lunga di risposta\n'.repeat(20) });
      window.CHAT_LOGICA.disegnaOra();
      const m = document.getElementById('chat-messaggi');
      return { fondo: m.scrollHeight - m.scrollTop - m.clientHeight < 24, alto: m.scrollTop };
    });
    for (let i = 0; i < 3; i++) assert.equal((await riga()).fondo, true);
    // The customer scrolls up; the page hears of it through the scroll event.
    await p.pagina.evaluate(() => new Promise((r) => {
      const m = document.getElementById('chat-messaggi');
      m.addEventListener('scroll', () => r(), { once: true });
      m.scrollTop = 0;
    }));
    for (let i = 0; i < 2; i++) assert.deepEqual(await riga(), { fondo: false, alto: 0 });
  } finally {
    await p.chiudi();
  }
});
