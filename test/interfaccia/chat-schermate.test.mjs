// Pictures of the chat overlay in both languages, for a person to look at: a conversation with a
// formatted answer, a tool line, a pending permission card, a notice and waiting attachments. At
// the minimum window size, with the permissions panel and a notice open, the input stays in view.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { ambiente, apriPagina, avviaBrowser, avviaServer, calma, cartellaSchermate } from './supporto.mjs';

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

const RISPOSTA = {
  it: '## Il tuo recap di oggi\n- **3 email** a cui rispondere, una urgente\n- Un preventivo da mandare a `Rossi srl`\n\n- La fattura allegata è già registrata\n\nTi propongo questo ordine:\n1) Rispondi a Bianchi, che aspetta da ieri\n2) Poi mandiamo il preventivo',
  en: '## Your recap for today\n- **3 emails** to answer, one urgent\n- A quote to send to `Rossi srl`\n\n- The attached invoice is already recorded\n\nI suggest this order:\n1) Answer Bianchi, who has been waiting since yesterday\n2) Then we send the quote',
};
const DOMANDA = {
  it: 'Mi prepari il recap di oggi? Ti ho allegato l\'ultima fattura.',
  en: 'Can you prepare today’s recap? I attached the latest invoice.',
};

async function avvia(lingua, larghezza, altezza) {
  const p = await apriPagina(browser, server.url, {
    larghezza,
    altezza,
    gestori: {
      app_leggi: () => ({ cartella: '/home/prova/Velandrino', fase: 'casa', cartella_stato: 'ok', lingua }),
      ambiente: () => ambiente(),
      chat_stato: () => ({ comandi: ['impara', 'recap', 'prossimo-passo'], sempre: ['Bash(ls -la)'], stop: 'azioni', sessione: false }),
      chat_invia: () => ({ ok: true, stop: 'azioni' }),
      chat_allega: () => ({ ok: true, allegati: [{ nome: 'fattura-marzo.pdf', percorso: 'allegati/2025-03-03/fattura-marzo.pdf', tipo: 'pdf', byte: 1 }], rifiutati: [] }),
    },
  });
  await p.aspetta(() => window.VRK && window.VRK.stato.schermata === 'casa');
  await calma(p);
  await p.pagina.click('#btn-chiedi-testa');
  await calma(p);
  return p;
}

async function conversa(p, lingua) {
  await p.pagina.click('#btn-allega-chat');
  await calma(p);
  await p.pagina.fill('#chat-testo', DOMANDA[lingua]);
  await p.pagina.press('#chat-testo', 'Enter');
  await calma(p);
  await p.emetti('chat-evento', { tipo: 'strumento', nome: 'Read', testo: lingua === 'en' ? 'Reading allegati/2025-03-03/fattura-marzo.pdf' : 'Leggo allegati/2025-03-03/fattura-marzo.pdf' });
  await p.emetti('chat-evento', { tipo: 'testo', delta: RISPOSTA[lingua] });
  await p.emetti('chat-evento', {
    tipo: 'permesso', id: 'p1', sempre: true, regola: 'ls -la allegati',
    titolo: lingua === 'en' ? 'Claude wants to run a command' : 'Claude vuole eseguire un comando',
    spiegazione: lingua === 'en' ? 'to list the attachments of today' : 'per vedere gli allegati di oggi',
    comando: 'ls -la allegati/2025-03-03',
  });
  await calma(p);
}

async function scatta(p, nome) {
  await p.pagina.evaluate(() => {
    document.activeElement.blur();
    return document.fonts.ready;
  });
  await calma(p);
  const file = join(cartellaSchermate(), nome + '.png');
  await p.pagina.screenshot({ path: file });
  return file;
}

for (const lingua of ['it', 'en']) {
  test(`the chat overlay in ${lingua} at 1120x760`, async () => {
    const p = await avvia(lingua, 1120, 760);
    try {
      await conversa(p, lingua);
      await p.pagina.fill('#chat-testo', '');
      await scatta(p, `chat-${lingua}-1120x760`);
      // The start of the same conversation: the customer's message with its attachment, the tool line.
      await p.pagina.evaluate(() => { document.getElementById('chat-messaggi').scrollTop = 0; });
      await scatta(p, `chat-inizio-${lingua}-1120x760`);
      assert.deepEqual(p.errori, []);
    } finally {
      await p.chiudi();
    }
  });

  test(`at 980x680 in ${lingua} the input stays in view with the permissions panel and a notice open`, async () => {
    const p = await avvia(lingua, 980, 680);
    try {
      await conversa(p, lingua);
      await p.pagina.click('#btn-chat-permessi');
      const r = await p.pagina.evaluate(() => {
        const dentro = (id) => {
          const b = document.getElementById(id).getBoundingClientRect();
          return b.height > 0 && b.top >= 0 && b.bottom <= window.innerHeight;
        };
        const finestra = document.querySelector('.chat-finestra').getBoundingClientRect();
        return {
          campo: dentro('chat-testo'),
          invia: dentro('btn-allega-chat'),
          pannello: !document.getElementById('chat-permessi').hidden,
          avviso: !!document.querySelector('#chat-avvisi .chat-avviso'),
          messaggi: document.getElementById('chat-messaggi').getBoundingClientRect().height >= 96,
          margine: window.innerHeight - finestra.height >= 48,
          larghezza: finestra.width <= 760,
        };
      });
      assert.deepEqual(r, { campo: true, invia: true, pannello: true, avviso: true, messaggi: true, margine: true, larghezza: true });
      await scatta(p, `chat-permessi-${lingua}-980x680`);
      assert.deepEqual(p.errori, []);
    } finally {
      await p.chiudi();
    }
  });
}
