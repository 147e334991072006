// Markup and script text in every field of every chat event, and in every answer and refusal of
// the chat's commands, stays text: no element is made from it and no script of it runs.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { ambiente, apriPagina, avviaBrowser, avviaServer, calma, MALE, osservatoreMarkup, Rifiuto } from './supporto.mjs';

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

// The same text as Claude's answer might carry it, with the marks the page itself interprets.
const MALE_MD = '## ' + MALE + '\n- **' + MALE + '**\n1) `' + MALE + '`\n[[collega:gmail]]' + MALE;

const rifiuta = () => { throw new Rifiuto(MALE); };

test('no element and no script comes out of any chat event or answer', async () => {
  const domande = { trovate: true, titolo: MALE, domande: [{ id: MALE, testo: MALE, aiuto: MALE, accesso: true }], risposte: { [MALE]: MALE } };
  const p = await apriPagina(browser, server.url, {
    gestori: {
      app_leggi: () => ({ cartella: '/home/prova/Velandrino', fase: 'casa', cartella_stato: 'ok' }),
      ambiente: () => ambiente({ account: MALE, piano_claude: MALE, claude_terminale: 'serve' }),
      chat_stato: () => ({ comandi: [MALE, 'sera'], sempre: [MALE, 'Bash(' + MALE + ')'], stop: MALE, motivo: 'assente', sessione: true, errore: MALE }),
      chat_invia: () => ({ ok: true, stop: MALE }),
      chat_rispondi: rifiuta,
      chat_revoca: rifiuta,
      chat_nuova: rifiuta,
      chat_apri_registro: rifiuta,
      chat_conferma_mac: () => ({ confermato: true, messaggio: MALE }),
      chat_allega: () => ({ ok: true, allegati: [{ nome: MALE, percorso: MALE, tipo: MALE, byte: 1 }], rifiutati: [MALE] }),
      impostazioni_app: rifiuta,
      node_terminale: () => ({ serve: true, collegato: false }),
      node_terminale_collega: rifiuta,
      claude_terminale_collega: () => ({ stato: MALE }),
      claude_termini_apri: rifiuta,
      accesso_cambia: () => null,
      accesso_stato: () => ({ fase: MALE, messaggio: MALE }),
      domande_leggi: () => domande,
      domande_salva: () => ({ date: MALE, totale: MALE }),
      apri_link: rifiuta,
    },
  });
  await p.contesto.addInitScript(osservatoreMarkup);
  await p.pagina.reload();
  const evento = async (payload) => {
    await p.emetti('chat-evento', payload);
    // Streamed text is drawn at the next frame.
    await p.pagina.evaluate(() => window.CHAT_LOGICA.disegnaOra());
    await calma(p, 1);
  };
  try {
    await p.aspetta(() => window.VRK && window.VRK.stato.schermata === 'casa');
    await calma(p);
    await p.pagina.evaluate((male) => {
      window.CASA052 = { collegato: () => false, collega: (id, riga, seguito) => { riga.textContent = male; seguito(); } };
    }, MALE);
    await p.pagina.click('#btn-chiedi-testa');
    await calma(p);

    await p.pagina.click('#btn-allega-chat');
    await calma(p);
    await p.pagina.fill('#chat-testo', MALE_MD + ' collega la mail');
    await p.pagina.press('#chat-testo', 'Enter');
    await calma(p);
    for (const delta of [MALE_MD, MALE, '\n' + MALE_MD]) await evento({ tipo: 'testo', delta });
    await evento({ tipo: 'strumento', nome: MALE, testo: MALE });
    await evento({ tipo: 'permesso', id: MALE, titolo: MALE, spiegazione: MALE, comando: MALE, sempre: true, regola: MALE });
    await p.pagina.locator('.chat-permesso[data-id] button').first().click();
    await calma(p);
    await evento({ tipo: 'permesso', id: 'p2', titolo: MALE, spiegazione: MALE, comando: MALE, sempre: MALE });
    await evento({ tipo: 'permesso-chiuso', id: 'p2', scelta: MALE });
    await evento({ tipo: 'conferma-mac', scheda: true, testo: MALE, cosa: MALE });
    await evento({ tipo: 'conferma-mac', scheda: false, testo: MALE, cosa: MALE });
    await p.pagina.locator('.chat-conferma button').click();
    await calma(p);
    await evento({ tipo: 'bloccato', testo: MALE });
    await evento({ tipo: 'avviso', testo: MALE });
    await evento({ tipo: MALE, testo: MALE });
    for (const motivo of [MALE, 'termini', 'piano']) {
      await evento({ tipo: 'fine', ok: false, motivo, messaggio: MALE });
    }
    await p.pagina.locator('.msg-claude.errore button').first().click();
    await p.pagina.locator('.msg-claude.errore button').last().click();
    await p.pagina.locator('.chat-collega button').first().click();
    await p.avanza(500);
    await calma(p);

    // The frame: permissions, log, notices, account, terminal boxes, new conversation.
    await p.pagina.click('#btn-chat-permessi');
    await p.pagina.locator('#chat-permessi li button').first().click();
    await calma(p);
    await p.pagina.click('#btn-chat-registro');
    await p.pagina.locator('.chat-box-terminale button').first().click();
    await p.pagina.locator('#chat .chat-box-node button').first().click();
    await calma(p);
    await p.pagina.locator('#chat .chat-come button').click({ force: true });
    await p.pagina.click('#chat-account button');
    await p.pagina.locator('#chat-account button', { hasText: 'Cambia account' }).click();
    await p.avanza(1500);
    await calma(p);

    // The question sheet and its statuses.
    await p.pagina.evaluate(() => window.CHAT_VRK.apri('/domande sito'));
    await calma(p);
    await p.pagina.fill('.chat-foglio textarea', MALE);
    await p.avanza(1200);
    await calma(p);
    await p.pagina.click('#btn-chat-nuova');
    await calma(p);

    const esito = await p.pagina.evaluate((male) => ({
      sospetti: window.__sospetti,
      preso: window.__preso,
      iniettati: document.querySelectorAll('.iniettato, script:not([src]), img:not(#guida-copertina), [onerror]').length,
      scritto: {
        conversazione: document.getElementById('chat-messaggi').textContent.includes(male),
        account: document.getElementById('chat-account').textContent.includes(male),
        permessi: document.getElementById('chat-permessi').textContent.includes(male),
        foglio: document.querySelector('.chat-foglio label').textContent.includes(male),
      },
    }), MALE);
    assert.deepEqual(esito.sospetti, []);
    assert.equal(esito.preso, undefined);
    assert.equal(esito.iniettati, 0);
    assert.deepEqual(esito.scritto, { conversazione: true, account: true, permessi: true, foglio: true });
    assert.ok(p.quante('chat_rispondi') === 1 && p.quante('chat_conferma_mac') === 1 && p.quante('domande_salva') === 1);
    assert.deepEqual(p.errori, []);
  } finally {
    await p.chiudi();
  }
});
