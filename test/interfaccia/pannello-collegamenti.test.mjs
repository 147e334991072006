// The connections screen: the list, its states and bodies, add mode, the way back, the link
// state of the other half of the links; the Telegram guide (key, pairing code, test message) and
// the Stripe guide, whose key leaves its field before the command sees it.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { avviaBrowser, avviaServer, calma } from './supporto.mjs';
import { apri, benvenuto, CARTELLA, clicca, costruzione, datiBenvenuto, funzione, testiDi } from './pannello-dati.mjs';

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

const link = (id, altro) => ({ id, nome: 'Nome ' + id, per: [], stato: 'da-fare', ...altro });

// Each card as [name, label, label colour, first line of its body].
function elenco(p) {
  return p.pagina.evaluate(() => [...document.querySelectorAll('#elenco-collegamenti > .scheda')].map((c) => {
    const e = c.querySelector('.testa-scheda .etichetta');
    const corpo = [...c.children].filter((x) => !x.classList.contains('testa-scheda'));
    return [c.id, c.querySelector('h3').textContent, e ? e.textContent : '', e ? e.className : '', corpo.map((x) => x.textContent).join(' / ')];
  }));
}

function rinviato() {
  let risolvi;
  const promessa = new Promise((r) => { risolvi = r; });
  return { promessa, risolvi };
}

test('the list: states, bodies by guide and by build, the way on, add mode', async () => {
  const stato = {
    dati: datiBenvenuto({
      funzioni: [funzione('a', { nome: 'Avvisi' }), funzione('b', { nome: 'Documenti' })],
      collegamenti: [
        link('drive', { nome: 'Google Drive', per: ['Documenti', 'Archivio'], stato: 'con-claude' }),
        link('sito', { nome: 'Sito', stato: 'fatto' }),
        link('meta', { nome: 'Social', guida: 'social', per: ['Avvisi'] }),
        link('stripe', { nome: 'Stripe', stato: 'fatto', guida: 'stripe', per: ['Documenti'] }),
      ],
    }),
  };
  let costr = costruzione();
  const p = await apri(browser, server.url, 'casa', { benvenuto: benvenuto(stato), costruzione: () => costr });
  try {
    await p.pagina.evaluate(() => window.VRK.vai('collegamenti'));
    await calma(p);
    assert.equal(await p.testo('#stato-chip-testo'), 'Collegamenti');
    assert.equal(await p.testo('#sotto-collegamenti'),
      'Per le funzioni che hai scelto servono questi collegamenti. Li facciamo insieme, un passo alla volta. Puoi farli anche dopo, dalla casa.');
    assert.deepEqual(await elenco(p), [
      ['coll-drive', 'Google Drive', 'Durante la costruzione', 'etichetta', 'Serve per: Documenti, Archivio / Lo facciamo durante la costruzione: Claude ti chiede qui nel pannello quello che serve, un passo alla volta.'],
      ['coll-sito', 'Sito', 'Collegato', 'etichetta verde', 'Fatto durante la costruzione.'],
      ['coll-meta', 'Social', 'Da fare', 'etichetta arancio', 'Serve per: Avvisi / Lo facciamo durante la costruzione: Claude ti chiede qui nel pannello quello che serve, un passo alla volta.'],
      ['coll-stripe', 'Stripe', 'Collegato', 'etichetta verde', 'Serve per: Documenti / Stripe è collegato in sola lettura. La chiave resta in un file solo tuo sul PC.'],
    ]);
    // A link still to do makes the way on a secondary button.
    assert.equal(await p.pagina.getAttribute('#btn-dopo-collegamenti', 'class'), 'secondario');

    // Once the build has finished, what is left is done with Claude in the chat.
    costr = costruzione({ stato: 'completata' }, { finita: true });
    await p.pagina.evaluate(() => window.VRK.vai('collegamenti'));
    await calma(p);
    const finita = await elenco(p);
    assert.deepEqual(finita[0].slice(2), ['Con Claude, in chat', 'etichetta',
      'Serve per: Documenti, Archivio / Si fa con Claude, in chat: premi il pulsante e Claude ti guida un passo alla volta. / Chiedilo a Claude']);
    assert.equal(finita[1][4], 'Fatto.');
    await clicca(p, '#coll-drive', 'Chiedilo a Claude');
    assert.equal(await p.pagina.inputValue('#chat-testo'), 'Aiutami a collegare: Google Drive');
    await p.pagina.click('#btn-chiudi-chat');

    // Without a return screen the way on is the build start, saved as the phase.
    await p.pagina.click('#btn-dopo-collegamenti');
    await p.aspetta(() => window.VRK.stato.schermata === 'avvio');
    assert.ok(p.chiamate.some((c) => c.nome === 'app_salva' && c.argomenti.fase === 'avvio'));
    // With one, it goes back there and forgets it.
    await p.pagina.evaluate(() => window.PANNELLO.apriCollegamenti('casa', 'stripe'));
    await calma(p);
    await p.avanza(300);
    assert.ok(await p.pagina.evaluate(() => document.getElementById('scena').scrollTop > 0));
    await p.pagina.click('#btn-dopo-collegamenti');
    await p.aspetta(() => window.VRK.stato.schermata === 'casa' && window.PANNELLO.ritornaA === null);

    // Add mode: only the links that the new features need; none gives the empty card.
    for (const [nuove, attese] of [[['a'], ['coll-meta']], [['b'], ['coll-drive', 'coll-stripe']], [['zzz'], ['']]]) {
      await p.pagina.evaluate((n) => { window.PANNELLO.modoAggiungi = true; window.PANNELLO.nuove = n; window.VRK.vai('collegamenti'); }, nuove);
      await calma(p);
      assert.deepEqual((await elenco(p)).map((c) => c[0]), attese);
    }
    assert.deepEqual(await testiDi(p, '#sotto-collegamenti, #elenco-collegamenti h3, #elenco-collegamenti p'), [
      'Per le funzioni che hai scelto non serve collegare niente adesso.', 'Niente da collegare', 'Le basi del tuo sistema lavorano nella sua cartella, sul tuo PC.']);
    assert.deepEqual(p.errori, []);
  } finally {
    await p.chiudi();
  }
});

test('the other half of the links: completed list, connector cards, one probe, a redraw on change', async () => {
  const stato = { dati: datiBenvenuto({ collegamenti: [link('stripe', { guida: 'stripe' })] }) };
  const p = await apri(browser, server.url, 'casa', { benvenuto: benvenuto(stato) });
  try {
    await p.pagina.evaluate(() => {
      window.__chiamate = [];
      let firma = 'prima';
      window.CASA052 = {
        stato: null,
        firma: () => firma,
        leggiStato: async (veloce) => {
          window.__chiamate.push('leggi ' + veloce);
          if (!veloce) firma = 'dopo';
          return { piano_allineato: !veloce };
        },
        completaElenco: (l, tutti) => {
          window.__chiamate.push('completa ' + tutti);
          return [{ id: 'posta', nome: 'La tua posta', per: [], stato: 'da-fare', connettore: 'gmail' }, ...l];
        },
        schedaConnettore: (id) => {
          const e = document.createElement('p');
          e.textContent = 'connettore ' + id + ' ' + firma;
          return e;
        },
      };
      window.PANNELLO.apriCollegamenti('casa', null);
    });
    await calma(p, 5);
    assert.deepEqual(await p.pagina.evaluate(() => window.__chiamate), ['leggi true', 'completa true', 'leggi false', 'completa true']);
    const dopo = await elenco(p);
    assert.deepEqual(dopo.map((c) => c[0]), ['coll-posta', 'coll-stripe']);
    assert.equal(dopo[0][4], 'connettore gmail dopo');
    // The plan was aligned: the data were read again before the redraw.
    const letture = p.chiamate.filter((c) => c.nome === 'benvenuto').map((c) => c.argomenti.argomenti[0]);
    assert.deepEqual(letture.slice(-2), ['dati', 'dati']);

    // Coming from the build, mail, calendar and Telegram are not all added.
    await p.pagina.evaluate(() => { window.__chiamate = []; window.PANNELLO.costrFinita = false; window.PANNELLO.apriCollegamenti('costruzione', null); });
    await calma(p, 5);
    assert.equal((await p.pagina.evaluate(() => window.__chiamate))[1], 'completa false');
    assert.deepEqual(p.errori, []);
  } finally {
    await p.chiudi();
  }
});

function guida(p, id) {
  return p.pagina.evaluate((i) => [...document.querySelectorAll(`#coll-${i} ol.guida > li`)].map((li) => (li.classList.contains('fatto') ? '✓ ' : '') + li.querySelector('p').textContent), id);
}

test('the Telegram guide: the key leaves its field, the pairing code, the test message', async () => {
  const stato = { dati: datiBenvenuto({ collegamenti: [link('telegram', { nome: 'Telegram', guida: 'telegram' })] }) };
  let chiave = null;
  let chat = null;
  const p = await apri(browser, server.url, 'casa', {
    benvenuto: benvenuto(stato),
    collega: (a) => {
      if (a.azione === 'telegram-chiave') return chiave.promessa;
      if (a.azione === 'telegram-codice') return { codice: 'QX 77 PL', minuti: 10 };
      return chat();
    },
  });
  try {
    await p.contesto.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: server.url });
    await p.pagina.evaluate(() => window.PANNELLO.apriCollegamenti('casa', 'telegram'));
    await calma(p);
    assert.deepEqual(await guida(p, 'telegram'), [
      'Sul telefono apri Telegram e cerca BotFather: è il bot ufficiale, con la spunta blu.',
      'Scrivigli /newbot. Scegli un nome (per esempio «Il mio assistente») e poi un nome utente che finisce con «bot».',
      'BotFather ti risponde con una chiave: una riga lunga con numeri, i due punti e lettere. Copiala e incollala qui.',
      'Apri il tuo bot su Telegram, premi «Avvia» e mandagli il codice qui sotto. Poi premi «Ho mandato il codice».',
    ]);
    assert.deepEqual(await p.pagina.evaluate(() => {
      const c = document.getElementById('tg-chiave');
      return [c.type, c.getAttribute('autocomplete'), c.getAttribute('spellcheck'), c.placeholder,
        document.getElementById('btn-tg-chat').disabled, document.getElementById('tg-codice').hidden];
    }), ['password', 'off', 'false', 'Incolla la chiave del bot', true, true]);
    assert.equal(p.chiamate.filter((c) => c.nome === 'collega').length, 0);

    // Nothing typed: said, and nothing sent.
    await clicca(p, '#coll-telegram', 'Verifica');
    assert.deepEqual([await p.testo('#tg-chiave-esito'), await p.pagina.getAttribute('#tg-chiave-esito', 'class')], ['Prima incolla la chiave del bot.', 'aiuto attesa']);

    // Enter presses "Verifica"; the field is empty before the command answers.
    chiave = rinviato();
    await p.pagina.fill('#tg-chiave', '  7100:AAE-chiave  ');
    await p.pagina.press('#tg-chiave', 'Enter');
    await calma(p);
    assert.deepEqual(p.ultima('collega').argomenti, { azione: 'telegram-chiave', segreto: '7100:AAE-chiave' });
    assert.deepEqual([await p.pagina.inputValue('#tg-chiave'), await p.testo('#tg-chiave-esito')], ['', 'Controllo...']);
    chiave.risolvi({ ok: false, errore: 'La chiave contiene caratteri strani: copiala di nuovo.' });
    await calma(p);
    assert.deepEqual([await p.testo('#tg-chiave-esito'), await p.pagina.getAttribute('#tg-chiave-esito', 'class')],
      ['La chiave contiene caratteri strani: copiala di nuovo.', 'aiuto errore']);

    chiave = rinviato();
    await p.pagina.fill('#tg-chiave', '7100:AAE-giusta');
    await clicca(p, '#coll-telegram', 'Verifica');
    stato.dati.collegamenti[0].stato = 'a-meta';
    chiave.risolvi({ ok: true, bot: '@studio_bot', codice: 'QX 77 PL', minuti: 10 });
    await calma(p, 5);
    // The card is drawn again with the key saved, the message kept and the code asked for at once.
    assert.deepEqual(await guida(p, 'telegram'), [
      '✓ Sul telefono apri Telegram e cerca BotFather: è il bot ufficiale, con la spunta blu.',
      '✓ Scrivigli /newbot. Scegli un nome (per esempio «Il mio assistente») e poi un nome utente che finisce con «bot».',
      '✓ Chiave del bot salvata sul tuo PC.',
      'Apri il tuo bot su Telegram, premi «Avvia» e mandagli il codice qui sotto. Poi premi «Ho mandato il codice».',
    ]);
    assert.equal(await p.testo('#tg-chiave-esito'), 'Fatto: collegato al tuo bot @studio_bot. Il codice da mandargli è qui sotto, al passo 4.');
    assert.ok(p.chiamate.some((c) => c.nome === 'collega' && c.argomenti.azione === 'telegram-codice' && c.argomenti.segreto === null));
    assert.deepEqual(await testiDi(p, '#tg-codice p'), ['Il tuo codice per Telegram', 'QX 77 PL',
      'Vale 10 minuti, una volta sola. Se scade, premi «Ho mandato il codice» e te ne do uno nuovo.']);
    await clicca(p, '#tg-codice', 'Copia il codice');
    await calma(p);
    assert.equal(await p.pagina.evaluate(() => navigator.clipboard.readText()), 'QX77PL');
    assert.equal(await p.testo('#tg-codice button'), 'Codice copiato');

    // The test message: a new code is waiting, no code is an error, then it works.
    for (const [r, atteso] of [
      [{ ok: false, errore: 'Codice scaduto: mandagli questo.', codice: 'NEW 1' }, ['Codice scaduto: mandagli questo.', 'aiuto attesa', 'NEW 1', 'Vale 30 minuti, una volta sola. Se scade, premi «Ho mandato il codice» e te ne do uno nuovo.']],
      [{ ok: false, errore: 'Non vedo ancora il tuo messaggio.' }, ['Non vedo ancora il tuo messaggio.', 'aiuto errore', 'NEW 1', 'Vale 30 minuti, una volta sola. Se scade, premi «Ho mandato il codice» e te ne do uno nuovo.']],
    ]) {
      chat = () => r;
      await p.pagina.click('#btn-tg-chat');
      await calma(p);
      assert.deepEqual(await p.pagina.evaluate(() => [document.getElementById('tg-chat-esito').textContent, document.getElementById('tg-chat-esito').className,
        document.querySelector('#tg-codice .codice').textContent, document.querySelector('#tg-codice .nota').textContent]), atteso);
    }
    chat = () => ({ ok: true });
    stato.dati.collegamenti[0].stato = 'fatto';
    await p.pagina.click('#btn-tg-chat');
    await calma(p, 5);
    assert.deepEqual((await elenco(p))[0].slice(2), ['Collegato', 'etichetta verde',
      'Il tuo sistema ti può scrivere sul telefono, e tu a lui. La chiave del bot resta in un file solo tuo sul PC.']);
    assert.deepEqual(p.errori, []);
  } finally {
    await p.chiudi();
  }
});

test('the Stripe guide: the restricted key, missing permissions, then the card done', async () => {
  const stato = { dati: datiBenvenuto({ collegamenti: [link('stripe', { nome: 'Stripe', guida: 'stripe' }), link('telegram', { guida: 'telegram' })] }) };
  let chiave = null;
  const p = await apri(browser, server.url, 'casa', {
    benvenuto: benvenuto(stato),
    collega: () => chiave.promessa,
  });
  try {
    await p.pagina.evaluate(() => window.PANNELLO.apriCollegamenti('casa', 'stripe'));
    await calma(p);
    assert.deepEqual(await guida(p, 'stripe'), [
      'Apri la Dashboard di Stripe, nel menu Sviluppatori, alla voce Chiavi API.',
      'Premi «Crea chiave limitata». Nome: «dorvanta lettura». Dai «Lettura» solo a Saldo, Addebiti, Rimborsi e Abbonamenti. Non usare mai la chiave segreta, quella che inizia con «sk_».',
      'Copia la chiave limitata: inizia con «rk_». Incollala qui.',
    ]);
    await clicca(p, '#coll-stripe', 'Apri Stripe');
    await calma(p);
    assert.deepEqual(p.ultima('apri_link').argomenti, { url: 'https://dashboard.stripe.com/apikeys' });

    // A key typed in one card stays in its field when the list is drawn again.
    await p.pagina.fill('#tg-chiave', 'a metà');
    await p.pagina.evaluate(() => window.PANNELLO.disegnaCollegamenti());
    assert.equal(await p.pagina.inputValue('#tg-chiave'), 'a metà');

    chiave = rinviato();
    await p.pagina.fill('#st-chiave', 'rk_live_abc');
    await p.pagina.press('#st-chiave', 'Enter');
    await calma(p);
    assert.deepEqual([p.ultima('collega').argomenti, await p.pagina.inputValue('#st-chiave')], [{ azione: 'stripe-chiave', segreto: 'rk_live_abc' }, '']);
    chiave.risolvi({ ok: true, modalita: 'live', mancano: ['Rimborsi', 'Abbonamenti'] });
    await calma(p);
    const atteso = 'Collegata in sola lettura (modalità live). Mancano i permessi per: Rimborsi, Abbonamenti. Li aggiungi su Stripe quando vuoi.';
    assert.deepEqual([await p.testo('#st-chiave-esito'), await p.pagina.getAttribute('#st-chiave-esito', 'class')], [atteso, 'aiuto ok']);
    stato.dati.collegamenti[0].stato = 'fatto';
    const letture = p.quante('benvenuto');
    await p.avanza(2400);
    assert.equal(p.quante('benvenuto'), letture);
    await p.avanza(100);
    await calma(p);
    assert.equal(p.quante('benvenuto'), letture + 1);
    assert.deepEqual((await elenco(p))[0].slice(2), ['Collegato', 'etichetta verde', 'Stripe è collegato in sola lettura. La chiave resta in un file solo tuo sul PC.']);
    assert.deepEqual(p.errori, []);
  } finally {
    await p.chiudi();
  }
});
