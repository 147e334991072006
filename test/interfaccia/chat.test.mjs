// The chat overlay: the streamed answer and its link marks, permission and confirmation cards,
// stop and a new conversation, failed turns, attachments, the question sheet of a build step,
// the frame around the conversation, and a language switch while the overlay is open.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { ambiente, apriPagina, avviaBrowser, avviaServer, calma, Rifiuto, testiSotto } from './supporto.mjs';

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

const CARTELLA = '/home/prova/Velandrino';

function statoChat(altro = {}) {
  return { in_corso: false, sessione: false, sempre: [], stop: '', comandi: [], registro: false, ...altro };
}

// The page restored at home with a folder, the chat overlay open.
async function avvia(gestori = {}, opzioni = {}) {
  const p = await apriPagina(browser, server.url, {
    gestori: {
      app_leggi: () => ({ cartella: CARTELLA, fase: 'casa', cartella_stato: 'ok', lingua: opzioni.lingua || 'it' }),
      ambiente: () => ambiente(opzioni.amb),
      chat_stato: () => statoChat(),
      chat_invia: () => ({ ok: true, ripresa: false, avviato: true, stop: '' }),
      ...gestori,
    },
  });
  await p.aspetta(() => window.VRK && window.VRK.stato.schermata === 'casa');
  await calma(p);
  await p.pagina.click('#btn-chiedi-testa');
  await calma(p);
  return p;
}

// Streamed text is drawn at the next frame: draw it now before looking.
const fotogramma = (p) => p.pagina.evaluate(() => window.CHAT_LOGICA.disegnaOra());

const evento = async (p, payload) => {
  await p.emetti('chat-evento', payload);
  await fotogramma(p);
  await calma(p, 1);
};

async function manda(p, testo) {
  await p.pagina.fill('#chat-testo', testo);
  await p.pagina.press('#chat-testo', 'Enter');
  await calma(p);
}

// The conversation's items in order across its blocks, the typing indicator included.
const VOCI = '#chat-messaggi > .chat-blocco > *, #chat-messaggi > :not(.chat-blocco)';

// The conversation as [class, text] pairs.
function conversazione(p) {
  return p.pagina.evaluate((s) => [...document.querySelectorAll(s)]
    .map((e) => [e.className, e.textContent]), VOCI);
}

function tasti(p, selettore) {
  return p.pagina.evaluate((s) => [...document.querySelectorAll(s + ' button')]
    .map((b) => b.textContent + (b.disabled ? ' (spento)' : '')), selettore);
}

describe('the answer', () => {
  test('a stream is rebuilt as elements, its link marks hidden, one card per service and turn', async () => {
    const p = await avvia();
    try {
      await manda(p, 'Ciao');
      assert.deepEqual((await conversazione(p)).at(-1), ['msg-claude attesa chat-indicatore', 'Claude sta scrivendo...']);

      // Without the home's link functions no card shows at all, and the mark still never shows.
      await p.pagina.evaluate(() => { delete window.CASA052; delete window.CASA059; });
      await evento(p, { tipo: 'testo', delta: 'Ecco [[collega:gmail]]il piano.' });
      assert.deepEqual(await conversazione(p), [['msg-tu', 'Ciao'], ['msg-claude', 'Ecco il piano.']]);
      await evento(p, { tipo: 'fine', ok: true });

      await p.pagina.evaluate(() => {
        window.__casa = [];
        window.CASA052 = {
          collegato: (id) => id === 'telegram',
          collega: (id, riga, seguito) => {
            window.__casa.push('collega:' + id);
            window.CASA052.collegato = () => true;
            seguito();
          },
        };
        window.CASA059 = { collegato: () => false, apri: (quale) => window.__casa.push('apri:' + quale) };
      });
      await manda(p, 'Fammi un piano');
      for (const delta of ['## Il **tuo** piano\n- uno\n\n', '- due\n', '1) tre\n', '**non\ngrassetto** e `codice`']) {
        await evento(p, { tipo: 'testo', delta });
      }
      const bolla = () => p.pagina.evaluate(() => [...document.querySelectorAll('#chat-messaggi .msg-claude')].at(-1).innerHTML);
      assert.equal(await bolla(),
        '<strong class="chat-titolo">Il tuo piano</strong><ul class="chat-lista"><li>uno</li><li>due</li></ul>' +
        '<ol class="chat-lista"><li>tre</li></ol>**non\ngrassetto** e <code>codice</code>');

      // A mark split over two deltas stays hidden while it arrives, then becomes one card.
      await evento(p, { tipo: 'testo', delta: '\n\n\n\nPer la posta [[colle' });
      assert.match(await bolla(), /<code>codice<\/code>\n\nPer la posta $/);
      await evento(p, { tipo: 'testo', delta: 'ga:gmail]] premi qui.' });
      await evento(p, { tipo: 'testo', delta: 'Di nuovo [[collega:gmail]] e [[collega:telegram]].' });
      const dopo = await conversazione(p);
      assert.deepEqual(dopo.slice(-3).map(([c]) => c), ['msg-claude', 'chat-permesso chat-collega', 'msg-claude']);
      assert.match(dopo.at(-3)[1], /Per la posta  premi qui\.$/);
      assert.equal(dopo.at(-1)[1], 'Di nuovo  e .');
      assert.equal(dopo.filter(([c]) => c.includes('chat-collega')).length, 1);
      assert.equal(dopo.at(-2)[1], 'Collega GmailLo fai qui nell\'app: premi il pulsante, nel browser scegli il tuo account Google e premi «Consenti», poi torni qui da solo.Collega Gmail');

      // The card runs the link step; a success adds the note.
      await p.pagina.click('.chat-collega button');
      await evento(p, { tipo: 'fine', ok: true });

      // The customer's own words: Outlook's mail is Outlook's card, never Gmail's; mail alone is no request.
      await manda(p, 'Non funziona la mail di Outlook, me la colleghi?');
      await evento(p, { tipo: 'fine', ok: true });
      await manda(p, 'Leggi la mail di ieri');
      await evento(p, { tipo: 'fine', ok: true });
      const schede = (await conversazione(p)).filter(([c]) => c.includes('chat-collega')).map(([, t]) => t.slice(0, 15));
      assert.deepEqual(schede, ['Collega GmailLo', 'Collega Outlook']);
      await p.pagina.locator('.chat-collega button').last().click();
      assert.deepEqual(await p.pagina.evaluate(() => window.__casa), ['collega:gmail', 'apri:outlook']);
      assert.ok((await conversazione(p)).some(([, t]) => t === 'Collegamento fatto: puoi chiedermi di usarlo.'));
      assert.deepEqual(p.errori, []);
    } finally {
      await p.chiudi();
    }
  });

  test('link words and the question sheet command', async () => {
    const p = await avvia();
    try {
      const r = await p.pagina.evaluate(() => {
        const { chiestiDalCliente, segniDi, COMANDO_DOMANDE } = window.CHAT_LOGICA;
        return {
          parole: [
            'collega gmail e il calendario', 'la posta non va', 'connect my e-mail', 'attiva telegram',
            'collegare Fatture in Cloud', 'whats app non funziona', 'link vercel e supabase', 'hotmail doesn’t work',
            'usa la mail', 'agenda di domani', 'collegami a Higgsfield',
          ].map(chiestiDalCliente),
          segni: segniDi('[[collega:vercel]] [[collega:boh]] [[collega:vercel]] [[collega:higgsfield]] [[Collega:gmail]]'),
          domande: ['/domande sito-web', '/domande  a1 ', '/domande Sito', '/domande ' + 'a'.repeat(40), '/domande ' + 'a'.repeat(41), ' /domande x', '/domande 1x']
            .map((t) => COMANDO_DOMANDE.test(t)),
        };
      });
      assert.deepEqual(r.parole, [
        ['gmail', 'calendario'], ['gmail'], ['gmail'], ['telegram'],
        ['fatture'], ['whatsapp'], ['vercel', 'supabase'], ['outlook'],
        [], [], [],
      ]);
      assert.deepEqual(r.segni, ['vercel', 'higgsfield']);
      assert.deepEqual(r.domande, [true, true, false, true, false, false, false]);
    } finally {
      await p.chiudi();
    }
  });
});

describe('cards', () => {
  test('permission cards answered yes, always and no, then closed by permesso-chiuso', async () => {
    let sempre = [];
    const p = await avvia({
      chat_stato: () => statoChat({ sempre }),
      chat_rispondi: ({ id, scelta }) => {
        if (id === 'p9') throw new Rifiuto('Questa richiesta non vale più: Claude ha già finito o è stato fermato.');
        if (scelta === 'sempre') sempre = ['Bash(ls -la)'];
        return null;
      },
    });
    try {
      await manda(p, 'Guarda i file');
      for (const [id, conSempre] of [['p1', true], ['p2', true], ['p3', false], ['p4', true], ['p9', false]]) {
        await evento(p, { tipo: 'permesso', id, titolo: 'Claude vuole usare il terminale', spiegazione: 'per elencare i file', comando: 'ls -la', sempre: conSempre, regola: conSempre ? 'ls -la' : null });
      }
      const carta = (id) => p.pagina.evaluate((i) => {
        const c = [...document.querySelectorAll('.chat-permesso')].find((x) => x.dataset.id === i);
        return {
          decisa: c.classList.contains('decisa'),
          tasti: [...c.querySelectorAll('button')].map((b) => b.textContent + (b.disabled ? ' (spento)' : '')),
          esito: c.querySelector('.chat-esito').textContent,
          nota: c.querySelector('p.nota') ? c.querySelector('p.nota').textContent : null,
          titoloSempre: c.querySelector('button:nth-child(2)').title,
        };
      }, id);
      assert.deepEqual(await carta('p1'), {
        decisa: false,
        tasti: ['Sì, questa volta', 'Sì, sempre per questo', 'No'],
        esito: '',
        nota: null,
        titoloSempre: 'Solo questo comando, esatto. Lo togli quando vuoi da «Permessi».',
      });
      assert.deepEqual((await carta('p3')).tasti, ['Sì, questa volta', 'No']);
      assert.equal((await carta('p3')).nota, 'Per questo tipo di comando te lo chiedo ogni volta.');
      assert.deepEqual(await p.pagina.evaluate(() => [document.querySelector('.chat-permesso p').textContent, document.querySelector('.chat-permesso pre').textContent]),
        ['Perché: per elencare i file', 'ls -la']);
      // A card takes the indicator away: Claude waits for the customer.
      assert.equal(await p.pagina.evaluate(() => document.querySelector('.chat-indicatore')), null);

      const premi = async (id, etichetta) => {
        await p.pagina.locator(`.chat-permesso[data-id="${id}"] button`, { hasText: etichetta }).first().click();
        await calma(p);
      };
      await premi('p1', 'Sì, questa volta');
      assert.deepEqual((await conversazione(p)).at(-1), ['msg-claude attesa chat-indicatore', 'Claude sta lavorando...']);
      await premi('p2', 'Sì, sempre');
      // Only the answer given keeps the chosen look.
      assert.deepEqual(await p.pagina.evaluate(() => [...document.querySelectorAll('.chat-permesso[data-id="p2"] button')]
        .map((b) => [b.textContent, b.className.split(' ')[0], b.getAttribute('aria-pressed')])), [
        ['Sì, questa volta', 'secondario', 'false'], ['Sì, sempre per questo', 'primario', 'true'], ['No', 'secondario', 'false']]);
      await premi('p3', 'No');
      await premi('p9', 'No');
      const risposte = p.chiamate.filter((c) => c.nome === 'chat_rispondi').map((c) => c.argomenti);
      assert.deepEqual(risposte, [{ id: 'p1', scelta: 'si' }, { id: 'p2', scelta: 'sempre' }, { id: 'p3', scelta: 'no' }, { id: 'p9', scelta: 'no' }]);
      // After "always" the state is read again and the count grows.
      assert.equal(p.quante('chat_stato'), 2);
      assert.equal(await p.testo('#btn-chat-permessi'), 'Permessi (1)');

      // The native side closes every question; only the one left open changes.
      for (const id of ['p1', 'p2', 'p3', 'p4', 'p9']) await evento(p, { tipo: 'permesso-chiuso', id, scelta: 'scaduto' });
      const esiti = {};
      for (const id of ['p1', 'p2', 'p3', 'p4', 'p9']) {
        const c = await carta(id);
        esiti[id] = [c.esito, c.decisa, c.tasti.every((t) => t.endsWith('(spento)'))];
      }
      assert.deepEqual(esiti, {
        p1: ['Hai detto sì, questa volta.', true, true],
        p2: ['Hai detto sì, sempre per questo comando. Lo togli da «Permessi».', true, true],
        p3: ['Hai detto no: Claude non lo fa.', true, true],
        p4: ['Non serve più: Claude ha finito o è stato fermato.', true, true],
        p9: ['Questa richiesta non vale più: Claude ha già finito o è stato fermato.', true, true],
      });
      // A pressed card whose close arrives before the answer keeps the customer's answer.
      await evento(p, { tipo: 'permesso', id: 'p10', titolo: '', spiegazione: '', comando: '', sempre: false, regola: null });
      p.gestori.chat_rispondi = async () => {
        await p.emetti('chat-evento', { tipo: 'permesso-chiuso', id: 'p10', scelta: 'si' });
        return null;
      };
      await premi('p10', 'Sì, questa volta');
      assert.deepEqual([(await carta('p10')).esito, await p.testo('.chat-permesso[data-id="p10"] h3')],
        ['Hai detto sì, questa volta.', 'Claude chiede un permesso']);
      assert.deepEqual(p.errori, []);
    } finally {
      await p.chiudi();
    }
  });

  test('a confirmation card asks natively, and a confirmed action waits for the running turn', async () => {
    const risposte = [() => { throw new Rifiuto('Finestra non aperta.'); }, () => ({ confermato: false, messaggio: '' }),
      () => ({ confermato: true, messaggio: 'Confermo dal PC: puoi fare questa azione, una volta: Pubblica il post' })];
    const p = await avvia({ chat_conferma_mac: () => risposte.shift()() });
    try {
      await manda(p, 'Pubblica');
      await evento(p, { tipo: 'conferma-mac', scheda: true, testo: 'Mi fermo qui: questa azione va confermata sul PC.' });
      await evento(p, { tipo: 'conferma-mac', scheda: false, testo: 'Mi fermo qui: questa azione va confermata sul PC.', cosa: 'Pubblica il post' });
      assert.deepEqual((await conversazione(p)).slice(-2), [
        ['chat-bloccato', 'Mi fermo qui: questa azione va confermata sul PC.'],
        ['chat-permesso chat-conferma', 'Mi fermo qui: questa azione va confermata sul PC.Pubblica il postConferma'],
      ]);
      const conferma = p.pagina.locator('.chat-conferma button');
      await conferma.click();
      await calma(p);
      assert.deepEqual([await p.testo('.chat-conferma .chat-esito'), await conferma.isDisabled()], ['Finestra non aperta.', false]);
      await conferma.click();
      await calma(p);
      assert.deepEqual([await p.testo('.chat-conferma .chat-esito'), await conferma.isDisabled()], ['Va bene: Claude non lo fa.', true]);

      // Without an action, the default title (PC wording here) and a null action.
      await evento(p, { tipo: 'conferma-mac', scheda: false });
      await p.pagina.locator('.chat-conferma button').last().click();
      await calma(p);
      assert.equal(await p.pagina.locator('.chat-conferma h3').last().innerText(), 'Mi fermo qui: questa azione va confermata sul PC.');
      assert.equal(await p.pagina.locator('.chat-conferma .chat-esito').last().innerText(), 'Confermato sul PC.');
      assert.deepEqual(p.chiamate.filter((c) => c.nome === 'chat_conferma_mac').map((c) => c.argomenti.cosa), ['Pubblica il post', 'Pubblica il post', null]);
      await p.avanza(2000);
      await calma(p);
      assert.equal(p.quante('chat_invia'), 1);
      await evento(p, { tipo: 'fine', ok: true });
      await p.avanza(500);
      await calma(p);
      assert.equal(p.ultima('chat_invia').argomenti.messaggio, 'Confermo dal PC: puoi fare questa azione, una volta: Pubblica il post');
      assert.deepEqual(p.errori, []);
    } finally {
      await p.chiudi();
    }
  });
});

describe('turns', () => {
  test('stop, a second message refused while Claude answers, and a new conversation', async () => {
    const campoAllInvio = [];
    const p = await avvia({
      chat_invia: async () => {
        campoAllInvio.push(await p.pagina.evaluate(() => document.getElementById('chat-testo').value));
        return { ok: true, stop: '' };
      },
      chat_stato: () => statoChat({ comandi: ['recap'] }),
    });
    try {
      await manda(p, 'Prepara il recap');
      const inCorso = { ferma: await p.visibile('#btn-ferma-chat'), invia: await tasti(p, '.chat-scrivi'), rapidi: await tasti(p, '#chat-rapidi') };
      assert.deepEqual(inCorso, {
        ferma: true,
        invia: ['Allega (spento)', 'Ferma', 'Invia (spento)'],
        rapidi: ['Recap di oggi (spento)'],
      });
      // The message leaves the field before the command sees it.
      assert.deepEqual(campoAllInvio, ['']);
      await manda(p, 'E anche questo');
      assert.equal(p.quante('chat_invia'), 1);
      assert.equal(await p.pagina.inputValue('#chat-testo'), 'E anche questo');

      await p.pagina.click('#btn-ferma-chat');
      await calma(p);
      assert.equal(p.quante('chat_ferma'), 1);
      await evento(p, { tipo: 'testo', delta: 'Sto preparando' });
      await evento(p, { tipo: 'fine', ok: true, fermato: true });
      assert.deepEqual((await conversazione(p)).slice(-2), [['msg-claude', 'Sto preparando'], ['chat-nota', 'Fermato. Puoi scrivere di nuovo quando vuoi.']]);
      assert.deepEqual(await tasti(p, '.chat-scrivi'), ['Allega', 'Ferma', 'Invia']);
      assert.equal(await p.visibile('#btn-ferma-chat'), false);

      // A quick command goes as its slash command; a new conversation stops the turn first.
      await p.pagina.click('#chat-rapidi button');
      await calma(p);
      assert.equal(p.ultima('chat_invia').argomenti.messaggio, '/recap');
      await p.pagina.click('#btn-chat-nuova');
      await calma(p);
      assert.deepEqual(p.nomi().slice(-2), ['chat_ferma', 'chat_nuova']);
      assert.deepEqual(p.ultima('chat_nuova').argomenti, { cartella: CARTELLA });
      assert.deepEqual(await conversazione(p), [['chat-nota', 'Conversazione nuova: Claude non ricorda quella di prima. Le regole della tua mappa valgono sempre.']]);
      assert.deepEqual(await tasti(p, '.chat-scrivi'), ['Allega', 'Ferma', 'Invia']);

      p.gestori.chat_nuova = () => { throw new Rifiuto('La cartella del sistema non c\'è più.'); };
      await p.pagina.click('#btn-chat-nuova');
      await calma(p);
      assert.deepEqual((await conversazione(p)).at(-1), ['chat-bloccato', 'La cartella del sistema non c\'è più.']);
      assert.deepEqual(p.errori, []);
    } finally {
      await p.chiudi();
    }
  });

  test('failed turns: the message, the default and the way out for each reason', async () => {
    const p = await avvia({ claude_termini_apri: () => 'ok' });
    try {
      const casi = [
        [{ motivo: 'rete', messaggio: 'Claude non si raggiunge: controlla la connessione.' }, 'Claude non si raggiunge: controlla la connessione.', null],
        [{ motivo: 'errore' }, 'Claude non è riuscito a rispondere: riprova tra poco.', null],
        [{ motivo: 'limiti', messaggio: '   ' }, 'Claude non è riuscito a rispondere: riprova tra poco.', null],
        [{ motivo: 'accesso', messaggio: 'Accesso scaduto.' }, 'Accesso scaduto.', 'Ricollega Claude'],
        [{ motivo: 'assente', messaggio: 'Claude non c\'è.' }, 'Claude non c\'è.', 'Vai al passo «Claude»'],
        [{ motivo: 'piano', messaggio: 'Serve Pro o Max.' }, 'Serve Pro o Max.', 'Attiva Pro o Max'],
        [{ motivo: 'termini', messaggio: 'Termini.' }, 'Anthropic ha aggiornato i Termini di Claude e ti chiede di accettarli una volta. Si fa dal Terminale in un minuto: premi il pulsante, nella finestra che si apre rispondi a Claude (Invio per accettare), poi chiudi la finestra e scrivi di nuovo il tuo messaggio.', 'Apri Claude nel Terminale'],
      ];
      for (const [fine, messaggio, tasto] of casi) {
        await manda(p, 'Domanda ' + fine.motivo);
        await evento(p, { tipo: 'fine', ok: false, ...fine });
        const bolla = await p.pagina.evaluate((s) => {
          const b = [...document.querySelectorAll(s)].at(-1);
          const t = b.querySelector('button');
          return [b.className, b.firstChild.textContent, t ? t.textContent : null];
        }, VOCI);
        assert.deepEqual(bolla, ['msg-claude errore', messaggio, tasto], fine.motivo);
      }
      // A stopped turn is never an error, whatever else it says.
      await manda(p, 'Ancora');
      await evento(p, { tipo: 'fine', ok: false, fermato: true, motivo: 'errore', messaggio: 'x' });
      assert.deepEqual((await conversazione(p)).at(-1), ['chat-nota', 'Fermato. Puoi scrivere di nuovo quando vuoi.']);

      await p.pagina.click('.msg-claude.errore button >> text=Apri Claude nel Terminale');
      await calma(p);
      assert.equal((await conversazione(p)).at(-1)[1], 'Si è aperta una finestra del Terminale con Claude. Quando hai accettato, chiudi la finestra e scrivi di nuovo il tuo messaggio.');
      await p.pagina.click('.msg-claude.errore button >> text=Attiva Pro o Max');
      await calma(p);
      assert.deepEqual(p.ultima('apri_link').argomenti, { url: 'https://claude.ai/upgrade' });

      // A refused send is a failed bubble and ends the turn.
      p.gestori.chat_invia = () => { throw new Rifiuto('Scrivi un messaggio (al massimo 8000 caratteri).'); };
      await manda(p, 'x'.repeat(20));
      assert.deepEqual((await conversazione(p)).at(-1), ['msg-claude errore', 'Scrivi un messaggio (al massimo 8000 caratteri).']);
      assert.deepEqual(await tasti(p, '.chat-scrivi'), ['Allega', 'Ferma', 'Invia']);

      // "Ricollega Claude" closes the chat and goes to the Claude screen; Next comes back home.
      await p.pagina.click('.msg-claude.errore button >> text=Ricollega Claude');
      await calma(p);
      assert.deepEqual(await p.pagina.evaluate(() => [document.getElementById('chat').hidden, window.VRK.stato.schermata, window.VRK.stato.ritornaA]),
        [true, 'claude', 'casa']);
      assert.deepEqual(p.errori, []);
    } finally {
      await p.chiudi();
    }
  });

  test('a long conversation keeps its order, its open cards and its typing indicator last; a new one starts empty', async () => {
    const p = await avvia();
    try {
      await evento(p, { tipo: 'permesso', id: 'p1', titolo: 'Claude vuole eseguire un comando', spiegazione: 'serve', comando: 'ls', sempre: true });
      await p.pagina.evaluate(() => {
        for (let i = 0; i < 120; i++) {
          window.__emetti('chat-evento', { tipo: 'testo', delta: 'Risposta ' + i });
          window.__emetti('chat-evento', { tipo: 'fine', ok: true });
        }
      });
      await fotogramma(p);
      await manda(p, 'Ancora');
      const voci = await conversazione(p);
      assert.equal(voci.length, 123);
      assert.equal(voci[0][0], 'chat-permesso');
      assert.deepEqual(voci.slice(1, -2).map(([, t]) => t), Array.from({ length: 120 }, (_, i) => 'Risposta ' + i));
      assert.deepEqual(voci.slice(-2), [['msg-tu', 'Ancora'], ['msg-claude attesa chat-indicatore', 'Claude sta scrivendo...']]);
      assert.equal(await p.pagina.evaluate(() => document.querySelector('#chat-messaggi > :last-child').className), 'msg-claude attesa chat-indicatore');
      // Past blocks leave layout while out of view; the open one, with the newest items, does not.
      assert.deepEqual(await p.pagina.evaluate(() => [...document.querySelectorAll('#chat-messaggi > .chat-blocco')]
        .map((b) => getComputedStyle(b).contentVisibility)), ['auto', 'auto', 'visible']);
      // Items leave painting one by one only in the open block: in a full one the block does it
      // for them, and the real window's engine checks every such item at every frame, so items of
      // full blocks would make each turn cost more than the one before.
      assert.deepEqual(await p.pagina.evaluate(() => [...document.querySelectorAll('#chat-messaggi > .chat-blocco')]
        .map((b) => [...new Set([...b.children].map((x) => getComputedStyle(x).contentVisibility))])),
      [['visible'], ['visible'], ['auto']]);

      // A card in a past block is still found and closed.
      await evento(p, { tipo: 'permesso-chiuso', id: 'p1', scelta: 'scaduto' });
      assert.deepEqual(await p.pagina.evaluate(() => {
        const c = document.querySelector('.chat-permesso[data-id="p1"]');
        return [c.dataset.stato, c.querySelector('.chat-esito').textContent];
      }), ['decisa', 'Non serve più: Claude ha finito o è stato fermato.']);

      await p.pagina.click('#btn-chat-nuova');
      await calma(p);
      await evento(p, { tipo: 'testo', delta: 'Di nuovo' });
      assert.deepEqual(await conversazione(p), [
        ['chat-nota', 'Conversazione nuova: Claude non ricorda quella di prima. Le regole della tua mappa valgono sempre.'],
        ['msg-claude', 'Di nuovo'],
      ]);
      assert.deepEqual(p.errori, []);
    } finally {
      await p.chiudi();
    }
  });
});

describe('attachments and the question sheet', () => {
  test('at most five attachments wait, refusals are noted, and they leave with the next typed message', async () => {
    const giri = [
      {
        ok: true,
        allegati: [
          { nome: 'foto.jpg', percorso: 'allegati/2025-03-03/foto.jpg', tipo: 'immagine', byte: 10 },
          { nome: 'vocale.m4a', percorso: 'allegati/2025-03-03/vocale.m4a', tipo: 'audio', byte: 10 },
          { nome: 'fattura.pdf', percorso: 'allegati/2025-03-03/fattura.pdf', tipo: 'pdf', byte: 10 },
        ],
        rifiutati: ['«.env»: sembra una chiave o un file riservato, non lo allego.'],
      },
      {
        ok: true,
        allegati: ['a.txt', 'b.txt', 'c.mov'].map((nome) => ({ nome, percorso: 'allegati/2025-03-03/' + nome, tipo: nome.endsWith('mov') ? 'video' : 'documento', byte: 1 })),
        rifiutati: [],
      },
      { ok: false, annullato: true },
    ];
    const p = await avvia({ chat_allega: () => giri.shift() });
    try {
      for (let i = 0; i < 3; i++) {
        await p.pagina.click('#btn-allega-chat');
        await calma(p);
      }
      const chip = () => p.pagina.evaluate(() => [...document.querySelectorAll('#chat-allegati .chat-allegato > span')].map((s) => s.textContent));
      assert.deepEqual(await chip(), ['foto.jpg', 'vocale.m4a', 'fattura.pdf', 'a.txt', 'b.txt']);
      assert.deepEqual(await conversazione(p), [
        ['chat-bloccato', '«.env»: sembra una chiave o un file riservato, non lo allego.'],
        ['chat-nota', 'Audio e video arrivano a Claude come file: da qui non li ascolta e non li guarda. I vocali si trascrivono mandandoli al tuo bot su Telegram.'],
      ]);
      assert.deepEqual(p.chiamate.filter((c) => c.nome === 'chat_allega').map((c) => c.argomenti), [{ cartella: CARTELLA }, { cartella: CARTELLA }, { cartella: CARTELLA }]);
      await p.pagina.click('#chat-allegati .chat-allegato:nth-child(5) button');
      assert.deepEqual(await chip(), ['foto.jpg', 'vocale.m4a', 'fattura.pdf', 'a.txt']);
      assert.equal(await p.pagina.getAttribute('#chat-allegati button', 'title'), 'Togli');

      // A message from another screen leaves the attachments waiting.
      await p.pagina.evaluate(() => window.CHAT_VRK.invia('/impara'));
      await calma(p);
      assert.equal(p.ultima('chat_invia').argomenti.messaggio, '/impara');
      assert.equal((await chip()).length, 4);
      await evento(p, { tipo: 'fine', ok: true });

      // Attachments alone.
      await p.pagina.click('#btn-invia-chat');
      await calma(p);
      assert.equal(p.ultima('chat_invia').argomenti.messaggio,
        'Guarda quello che ti ho allegato.\n\n[Allegati del cliente, copiati nella cartella del sistema: ' +
        'allegati/2025-03-03/foto.jpg (immagine); allegati/2025-03-03/vocale.m4a (audio, non puoi ascoltarlo da qui: dillo); ' +
        'allegati/2025-03-03/fattura.pdf (PDF); allegati/2025-03-03/a.txt (documento). Leggili con Read prima di rispondere.]');
      assert.deepEqual(await p.pagina.evaluate(() => {
        const b = [...document.querySelectorAll('.msg-tu')].at(-1);
        return [b.firstChild.textContent, [...b.querySelectorAll('.msg-allegati span')].map((s) => s.textContent)];
      }), ['Guarda quello che ti ho allegato.', ['foto.jpg', 'vocale.m4a', 'fattura.pdf', 'a.txt']]);
      assert.deepEqual(await chip(), []);

      // While Claude answers nothing can be attached; a failure is a note.
      await p.pagina.evaluate(() => document.getElementById('btn-allega-chat').click());
      assert.equal(p.quante('chat_allega'), 3);
      await evento(p, { tipo: 'fine', ok: true });
      p.gestori.chat_allega = () => { throw new Rifiuto('La cartella non esiste ancora.'); };
      await p.pagina.click('#btn-allega-chat');
      await calma(p);
      assert.deepEqual((await conversazione(p)).at(-1), ['chat-bloccato', 'La cartella non esiste ancora.']);
      assert.deepEqual(p.errori, []);
    } finally {
      await p.chiudi();
    }
  });

  test('the question sheet reads, saves while typing and when done; a missing sheet asks Claude', async () => {
    const salvataggi = [];
    const p = await avvia({
      domande_leggi: ({ pezzo }) => (pezzo !== 'sito-web' ? { trovate: false } : {
        trovate: true,
        titolo: 'Prepariamo il sito',
        domande: [
          { id: 'd1', testo: 'Che dominio hai?', aiuto: 'Per esempio rossi.it' },
          { id: 'd2', testo: 'Come entri nel pannello del dominio?', accesso: true },
        ],
        risposte: { d1: 'rossi.it' },
      }),
      domande_salva: ({ risposte }) => {
        salvataggi.push(risposte);
        if (salvataggi.length === 2) throw new Rifiuto('disco pieno');
        return { date: risposte.filter((r) => r.testo).length, totale: 2 };
      },
    });
    try {
      await p.pagina.evaluate(() => window.CHAT_VRK.apri('/domande sito-web'));
      await calma(p);
      assert.deepEqual(p.ultima('domande_leggi').argomenti, { cartella: CARTELLA, pezzo: 'sito-web' });
      const foglio = await p.pagina.evaluate(() => {
        const f = document.querySelector('.chat-foglio');
        return {
          testi: [...f.querySelectorAll('h3, p, label')].map((e) => e.textContent),
          campi: [...f.querySelectorAll('textarea')].map((a) => [a.value, a.placeholder, a.maxLength, a.rows]),
        };
      });
      assert.deepEqual(foglio, {
        testi: [
          'Prepariamo il sito',
          'Rispondi qui, con parole tue. Non scrivere mai password o codici.',
          '1. Che dominio hai?', 'Per esempio rossi.it',
          '2. Come entri nel pannello del dominio?', 'Mai la password: solo come entri.',
          'Le risposte si salvano da sole mentre scrivi.',
        ],
        campi: [['rossi.it', 'Scrivi qui', 2000, 2], ['', 'Per esempio: con email e password, con SPID', 2000, 2]],
      });
      await p.avanza(80);
      assert.equal(await p.pagina.evaluate(() => document.activeElement === document.querySelector('.chat-foglio textarea')), true);

      const stato = () => p.testo('.chat-foglio .chat-esito');
      await p.pagina.fill('.chat-foglio .chat-domanda:nth-of-type(2) textarea', 'con SP');
      await p.pagina.type('.chat-foglio .chat-domanda:nth-of-type(2) textarea', 'ID');
      assert.equal(await stato(), 'Salvo...');
      await p.avanza(1100);
      assert.equal(salvataggi.length, 0);
      await p.avanza(100);
      await calma(p);
      assert.deepEqual(salvataggi, [[{ id: 'd1', testo: 'rossi.it' }, { id: 'd2', testo: 'con SPID' }]]);
      assert.equal(await stato(), 'Salvate alle 09:00 (2 su 2).');
      await p.pagina.click('.chat-foglio button');
      await calma(p);
      assert.equal(await stato(), 'Non salvate: disco pieno');
      await p.pagina.click('.chat-foglio button');
      await calma(p);
      assert.equal((await conversazione(p)).at(-1)[1], 'Fatto: le risposte sono salvate. Torna alla costruzione e premi «Continua»: Claude prepara il passo con le tue risposte.');

      // No sheet yet: Claude is asked for the questions.
      await p.pagina.evaluate(() => window.CHAT_VRK.apri('/domande vetrina'));
      await calma(p);
      assert.equal((await conversazione(p)).at(-1)[0], 'chat-nota');
      await p.pagina.click('.chat-nota:last-child button');
      await calma(p);
      assert.equal(p.ultima('chat_invia').argomenti.messaggio,
        'Fammi le domande del passo «vetrina», una alla volta, e salva le risposte in preparati/vetrina/risposte.md. Non chiedermi mai password o codici: solo come entro.');

      // A name that is no step name goes into the field as it is.
      await p.pagina.evaluate(() => window.CHAT_VRK.apri('/domande Vetrina'));
      await calma(p);
      assert.equal(await p.pagina.inputValue('#chat-testo'), '/domande Vetrina');
      assert.equal(p.quante('domande_leggi'), 2);
      assert.deepEqual(p.errori, []);
    } finally {
      await p.chiudi();
    }
  });
});

describe('the frame', () => {
  test('state, quick commands, notices, standing permissions and the approvals log', async () => {
    let sempre = ['Bash(ls -la)', 'Bash(git status)', 42];
    const p = await avvia({
      chat_stato: () => statoChat({ comandi: ['sera', 'sconosciuto', 'impara', 'sera'], sempre, stop: 'tutto', motivo: 'assente', sessione: true }),
      chat_revoca: ({ regola }) => { sempre = sempre.filter((r) => r !== regola); return null; },
      chat_apri_registro: () => { throw new Rifiuto('Il registro è ancora vuoto: si riempie quando Claude chiede un permesso.'); },
      impostazioni_app: () => ({ auto: false }),
    });
    try {
      const cornice = await p.pagina.evaluate(() => ({
        rapidi: [...document.querySelectorAll('#chat-rapidi button')].map((b) => b.textContent),
        permessi: document.getElementById('btn-chat-permessi').textContent,
        avvisi: [...document.querySelectorAll('#chat-avvisi .chat-avviso')].map((a) => [a.className, a.textContent]),
        nota: document.querySelector('.chat-nota-titolo').textContent,
        account: document.getElementById('chat-account').textContent,
        messaggi: document.getElementById('chat-messaggi').textContent,
      }));
      assert.deepEqual(cornice, {
        rapidi: ['Regole della sera', 'Impara a usare Claude'],
        permessi: 'Permessi (2)',
        avvisi: [
          ['chat-avviso stop', '«Ferma tutto» è acceso: Claude legge e risponde, ma non scrive, non manda e non spende niente. Lo riprendi dalla casa.'],
          ['chat-avviso', 'Claude non è installato su questo PC. Vai al passo «Claude»'],
        ],
        nota: 'Claude lavora nella cartella del tuo sistema, con il tuo abbonamento. Prima di eseguire un comando ti chiede il permesso qui.',
        account: 'Claude collegato: m***o@esempio.it (Claude Pro). Non sei tu? Cambia account',
        messaggi: 'Continuo la conversazione di prima: Claude se la ricorda. Per ripartire da zero premi «Nuova conversazione».',
      });
      assert.deepEqual([p.ultima('chat_stato').argomenti, p.ultima('impostazioni_app').argomenti], [{ cartella: CARTELLA }, {}]);

      await p.pagina.click('#btn-chat-permessi');
      const regole = () => p.pagina.evaluate(() => [...document.querySelectorAll('#chat-permessi code')].map((c) => c.textContent));
      assert.deepEqual(await regole(), ['ls -la', 'git status']);
      await p.pagina.click('#chat-permessi li:first-child button');
      await calma(p);
      assert.deepEqual(p.ultima('chat_revoca').argomenti, { cartella: CARTELLA, regola: 'Bash(ls -la)' });
      assert.deepEqual(await regole(), ['git status']);
      assert.equal(await p.testo('#btn-chat-permessi'), 'Permessi (1)');
      await p.pagina.click('#chat-permessi button >> text=Apri il registro delle approvazioni');
      await calma(p);
      assert.deepEqual((await conversazione(p)).at(-1), ['chat-nota', 'Il registro è ancora vuoto: si riempie quando Claude chiede un permesso.']);
      sempre = [];
      await p.pagina.click('#chat-permessi li button');
      await calma(p);
      assert.equal(await p.testo('#chat-permessi p.nota'), 'Nessuno: Claude ti chiede ogni volta.');
      assert.equal(await p.testo('#btn-chat-permessi'), 'Permessi');
      await p.pagina.click('#chat-permessi button >> text=Chiudi');
      assert.equal(await p.visibile('#chat-permessi'), false);

      // "Vai al passo «Claude»" of the notice; Escape closes; a closed overlay keeps the conversation.
      await p.pagina.click('#chat-avvisi button >> text=Vai al passo «Claude»');
      assert.deepEqual(await p.pagina.evaluate(() => [document.getElementById('chat').hidden, window.VRK.stato.schermata]), [true, 'claude']);
      await p.pagina.evaluate(() => window.CHAT_VRK.apri('Un testo già scritto'));
      await calma(p);
      assert.equal(await p.pagina.inputValue('#chat-testo'), 'Un testo già scritto');
      await p.emetti('chat-evento', { tipo: 'avviso', testo: 'Non ho ritrovato la conversazione di prima: ne comincio una nuova.' });
      await p.pagina.press('#chat-testo', 'Escape');
      assert.equal(await p.visibile('#chat'), false);
      await p.emetti('chat-evento', { tipo: 'bloccato', testo: 'scrivere fuori dalla cartella' });
      await p.emetti('chat-evento', { tipo: 'strumento', nome: 'Read', testo: '' });
      await p.emetti('chat-evento', 'non un record');
      await p.emetti('chat-evento', { tipo: 'testo', delta: '' });
      await p.emetti('chat-evento', { tipo: 'testo', delta: 7 });
      await p.emetti('chat-evento', { tipo: 'avviso', testo: ' ' });
      await p.emetti('chat-evento', { tipo: 'sconosciuto', testo: 'x' });
      assert.deepEqual((await conversazione(p)).slice(-4), [
        ['chat-nota', 'Non ho ritrovato la conversazione di prima: ne comincio una nuova.'],
        ['chat-bloccato', 'Non fatto: scrivere fuori dalla cartella'],
        ['chat-strumento', 'Claude usa uno strumento'],
        ['msg-claude attesa chat-indicatore', 'Claude sta lavorando...'],
      ]);
      // The earlier conversation's note comes once per page, on the first state only.
      assert.equal((await conversazione(p)).filter(([, t]) => t.startsWith('Continuo la conversazione')).length, 1);
      assert.deepEqual(p.errori, []);
    } finally {
      await p.chiudi();
    }
  });

  test('the account line and its switch, the terminal box and the Node.js box', async () => {
    const fasi = [{ fase: 'attesa' }, { fase: 'fatto', account: 'n***a@esempio.it' }];
    const p = await avvia({
      chat_stato: () => statoChat(),
      node_terminale: () => ({ serve: true, collegato: false }),
      node_terminale_collega: () => ({ collegato: true, annullato: false }),
      claude_terminale_collega: () => ({ stato: 'annullato' }),
      accesso_cambia: () => null,
      accesso_stato: () => fasi.shift() || { fase: 'errore', messaggio: 'tempo scaduto' },
    }, { amb: { claude_terminale: 'serve', piano_claude: 'team' } });
    try {
      const account = () => p.pagina.evaluate(() => document.getElementById('chat-account').textContent.trim());
      // The line is redrawn after a chain of bridge answers: wait for the line asserted, whatever
      // the machine's load.
      // The polling starts only once the switch's call has come back: time moves on in small steps
      // until the poll numbered n has been asked, never one more.
      const sondaNumero = async (n) => {
        for (let i = 0; i < 120 && p.quante('accesso_stato') < n; i++) {
          await p.avanza(250);
          await calma(p, 1);
        }
        assert.equal(p.quante('accesso_stato'), n);
      };
      const accountDiventa = async (atteso) => {
        await p.aspetta((a) => document.getElementById('chat-account').textContent.trim() === a, atteso).catch(() => {});
        assert.equal(await account(), atteso);
      };
      const avvisi = () => p.pagina.evaluate(() => [...document.querySelectorAll('#chat-avvisi .chat-avviso')].map((a) => a.className + ': ' + a.firstChild.textContent));
      assert.deepEqual(await avvisi(), ['chat-avviso: Claude nel Terminale.', 'chat-avviso: Node.js per Claude nel Terminale.']);
      assert.equal(await account(), 'Claude collegato: m***o@esempio.it (Claude Team). Non sei tu? Cambia account');

      // The terminal box: a cancelled confirmation leaves it, "Non adesso" hides it for the session.
      await p.pagina.click('.chat-box-terminale button >> text=Rendi disponibile');
      await calma(p);
      assert.equal(await p.testo('.chat-box-terminale .chat-esito'), 'Va bene: lo fai quando vuoi.');
      await p.pagina.click('.chat-box-terminale button >> text=Non adesso');
      assert.equal(await p.pagina.evaluate(() => [sessionStorage.getItem('claude-terminale-dopo'), document.querySelector('.chat-box-terminale').childElementCount].join()), '1,0');

      // The Node.js box: the page named by its address in the active language, then the link.
      assert.equal(await p.pagina.evaluate(() => document.querySelector('#chat .chat-come ol li').textContent), 'Apri la pagina nodejs.org/it/download nel browser.');
      await p.pagina.click('#chat .chat-come summary');
      await p.pagina.click('#chat .chat-come button');
      await calma(p);
      assert.deepEqual(p.ultima('apri_link').argomenti, { url: 'https://nodejs.org/it/download' });
      await p.pagina.click('#chat .chat-box-node button >> text=Rendi disponibile Node.js');
      await calma(p);
      assert.deepEqual(p.ultima('node_terminale_collega').argomenti, { cartella: CARTELLA });
      assert.deepEqual(await avvisi(), ['chat-avviso ok: Fatto: quando usi Claude nel Terminale, i comandi del Kit trovano Node.js. Se Claude era aperto nel Terminale, chiudilo e riaprilo.']);

      // The account switch stops a running turn, polls until the sign-in ends, and says who it is now.
      await manda(p, 'Ciao');
      await p.pagina.click('#chat-account button');
      assert.match(await account(), /^L'app esce dall'account di adesso/);
      await p.pagina.click('#chat-account button >> text=Cambia account');
      await calma(p);
      assert.deepEqual(p.nomi().slice(-2), ['chat_ferma', 'accesso_cambia']);
      assert.equal(await account(), 'Si apre il browser: entra con il tuo account, poi torna qui.');
      p.gestori.ambiente = () => ambiente({ account: 'n***a@esempio.it', piano_claude: 'max' });
      await sondaNumero(1);
      await sondaNumero(2);
      await accountDiventa('Claude collegato: n***a@esempio.it (Claude Max). Non sei tu? Cambia account');
      assert.equal((await conversazione(p)).at(-2)[1], 'Fatto: ora Claude usa l\'account n***a@esempio.it.');
      await p.avanza(3000);
      assert.equal(p.quante('accesso_stato'), 2);

      // A failed sign-in says so; closing the overlay stops a polling under way.
      await p.pagina.click('#chat-account button');
      await p.pagina.click('#chat-account button >> text=Cambia account');
      await sondaNumero(3);
      await accountDiventa('L\'accesso non si è completato: tempo scaduto Vai al passo «Claude»');
      fasi.push({ fase: 'attesa' });
      await p.pagina.evaluate(() => { window.CHAT_VRK.chiudi(); window.CHAT_VRK.apri(); });
      await calma(p);
      await p.pagina.click('#chat-account button');
      await p.pagina.click('#chat-account button >> text=Cambia account');
      await calma(p);
      await p.pagina.click('#btn-chiudi-chat');
      const prima = p.quante('accesso_stato');
      await p.avanza(4500);
      assert.equal(p.quante('accesso_stato'), prima);
      assert.deepEqual(p.errori, []);
    } finally {
      await p.chiudi();
    }
  });
});

const testiChat = (p) => testiSotto(p, '#chat');

describe('language', () => {
  test('switching while the chat is open rewrites its own texts, never the data, and back again', async () => {
    const p = await avvia({
      chat_stato: () => statoChat({ sempre: ['Bash(ls)'], stop: 'azioni', comandi: ['prossimo-passo'] }),
      node_terminale: () => ({ serve: true, collegato: false }),
    });
    try {
      await manda(p, 'Avanti');
      await evento(p, { tipo: 'permesso', id: 'p1', titolo: 'Claude vuole eseguire un comando', spiegazione: 'serve per il sito', comando: 'ls', sempre: true });
      await evento(p, { tipo: 'bloccato', testo: 'Chiudi' });
      await evento(p, { tipo: 'testo', delta: 'Ok' });
      await evento(p, { tipo: 'strumento', testo: '' });
      await p.pagina.click('#btn-chat-permessi');
      const italiano = await testiChat(p);

      await p.pagina.evaluate(() => document.getElementById('btn-lingua-en').click());
      await calma(p);
      const inglese = await p.pagina.evaluate((voci) => ({
        testa: [...document.querySelectorAll('.chat-testa > *')].map((e) => e.textContent),
        nota: document.querySelector('.chat-nota-titolo').textContent,
        campo: document.getElementById('chat-testo').placeholder,
        tasti: [...document.querySelectorAll('.chat-scrivi button')].map((b) => b.textContent),
        avviso: document.querySelector('.chat-avviso.stop').textContent,
        rapidi: document.querySelector('#chat-rapidi button').textContent,
        account: document.getElementById('chat-account').textContent,
        conversazione: [...document.querySelectorAll(voci)].map((e) => e.textContent),
        permessi: document.querySelector('#chat-permessi p').textContent.slice(0, 40),
        titoloSempre: document.querySelector('.chat-permesso button:nth-child(2)').title,
      }), VOCI);
      assert.deepEqual(inglese, {
        testa: ['Ask Claude', '', 'New conversation', 'Permissions (1)', 'Log', 'Close'],
        nota: 'Claude works in your system’s folder, with your subscription. It does the safe things on its own and stops to ask you before the risky ones.',
        campo: 'Write here. Return sends, Shift-Return starts a new line.',
        tasti: ['Attach', 'Stop', 'Send'],
        avviso: '“Pause actions” is on: Claude reads and answers, but doesn’t write, send or spend anything. You switch it off from your home.',
        rapidi: 'Next step',
        account: 'Claude connected: m***o@esempio.it (Claude Pro). Not you? Switch account',
        conversazione: [
          'Avanti',
          'Claude vuole eseguire un comandoWhy: serve per il sitolsYes, just this onceYes, always for thisNo',
          'Not done: Chiudi',
          'Ok',
          'Claude is using a tool',
          'Claude is working...',
        ],
        permessi: 'Commands Claude runs without asking you.',
        titoloSempre: 'Only this exact command. Remove it whenever you like in “Permissions”.',
      });
      await p.pagina.evaluate(() => document.getElementById('btn-lingua-it').click());
      await calma(p);
      assert.deepEqual(await testiChat(p), italiano);
      assert.deepEqual(p.errori, []);
    } finally {
      await p.chiudi();
    }
  });

  test('in English every text the chat shows has its English', async () => {
    const p = await avvia({
      chat_stato: () => statoChat({ sempre: ['Bash(ls)'], stop: 'tutto', motivo: 'assente', sessione: true, comandi: ['impara', 'sera', 'recap', 'prossimo-passo'] }),
      node_terminale: () => ({ serve: true, collegato: false }),
      node_terminale_collega: () => ({ collegato: false, annullato: false }),
      claude_terminale_collega: () => ({ stato: 'fatto' }),
      chat_allega: () => ({ ok: true, allegati: [{ nome: 'a.mp3', percorso: 'allegati/oggi/a.mp3', tipo: 'audio' }], rifiutati: [] }),
      chat_conferma_mac: () => ({ confermato: false }),
      accesso_stato: () => ({ fase: 'errore' }),
      domande_leggi: ({ pezzo }) => (pezzo === 'x' ? { trovate: false } : { trovate: true, domande: [{ id: 'a', testo: 'Q', accesso: true }, { id: 'b', testo: 'R' }], risposte: {} }),
      domande_salva: () => ({ date: 1, totale: 2 }),
      impostazioni_app: () => ({ auto: false }),
    }, { lingua: 'en', amb: { claude_terminale: 'serve' } });
    try {
      await p.pagina.evaluate(() => {
        const no = () => false;
        window.CASA052 = { collegato: no, collega: (id, riga, seguito) => seguito() };
        for (const n of ['CASA055', 'CASA056', 'CASA057', 'CASA058', 'CASA059']) window[n] = { collegato: no, apri: () => {} };
      });
      await p.pagina.evaluate(() => window.CHAT_VRK.chiudi());
      await p.pagina.evaluate(() => window.CHAT_VRK.apri());
      await calma(p);
      await p.pagina.click('#btn-allega-chat');
      await calma(p);
      await manda(p, 'collega la mail, il calendario, telegram, fatture in cloud, whatsapp, vercel e supabase');
      await evento(p, { tipo: 'testo', delta: '[[collega:higgsfield]] [[collega:outlook]]' });
      await evento(p, { tipo: 'permesso', id: 'p1', sempre: false });
      await evento(p, { tipo: 'permesso', id: 'p2', sempre: true, spiegazione: 'x' });
      await p.pagina.click('.chat-permesso[data-id="p1"] button');
      await evento(p, { tipo: 'permesso-chiuso', id: 'p2' });
      await evento(p, { tipo: 'conferma-mac', scheda: true });
      await evento(p, { tipo: 'conferma-mac', scheda: false });
      await p.pagina.click('.chat-conferma button');
      await evento(p, { tipo: 'strumento' });
      await evento(p, { tipo: 'bloccato', testo: 'x' });
      await evento(p, { tipo: 'fine', ok: true, fermato: true });
      for (const motivo of ['accesso', 'assente', 'piano', 'termini', 'errore']) {
        await manda(p, 'x');
        await evento(p, { tipo: 'fine', ok: false, motivo });
      }
      await p.pagina.click('.msg-claude.errore button >> text=Open Claude in Terminal');
      await p.pagina.click('.chat-collega button >> text=Connect Gmail');
      await p.pagina.click('#btn-chat-permessi');
      await p.pagina.click('.chat-box-terminale button >> text=Make it available');
      await p.pagina.click('#chat .chat-box-node button >> text=Make Node.js available');
      await calma(p);
      await p.pagina.click('#chat-account button');
      await p.pagina.click('#chat-account button >> text=Switch account');
      await p.avanza(1500);
      await calma(p);
      await p.pagina.evaluate(() => window.CHAT_VRK.apri('/domande x'));
      await p.pagina.evaluate(() => window.CHAT_VRK.apri('/domande y'));
      await calma(p);
      await p.pagina.fill('.chat-foglio textarea', 'z');
      await p.avanza(1200);
      await calma(p);
      await p.pagina.click('.chat-foglio button');
      await p.pagina.click('#btn-chat-nuova');
      await calma(p);
      const r = await p.pagina.evaluate(() => ({
        mancanti: [...window.LINGUA.mancanti],
        italiano: document.getElementById('chat').textContent.match(/\b(Collega|Lo fai|Permessi|Salvate|Claude sta)\b/g),
      }));
      assert.deepEqual(r, { mancanti: [], italiano: null });
      assert.deepEqual(p.errori, []);
    } finally {
      await p.chiudi();
    }
  });
});
