// The link state shared by the home, the build and the connections screen: the labels of the mail,
// calendar and Telegram rows, the link of Gmail from the app with its polling and "Ricontrolla",
// one full probe for many callers, the list completed from the home, and the social networks card.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { avviaBrowser, avviaServer, calma } from './supporto.mjs';
import { apriCasa, bottoni, CARTELLA, costruzione, datiBenvenuto, quieta, testiDi } from './pannello-dati.mjs';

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

const etichetta = (p, id) => p.pagina.evaluate((i) => {
  const e = document.querySelector('#' + i + ' .nome .etichetta');
  return e ? [e.textContent, e.className] : null;
}, id);

test('the rows of mail, calendar and Telegram on the home follow the link state and the services', async () => {
  const p = await apriCasa(browser, server.url, {});
  try {
    const casi = [
      [{ telegram: { collegato: true } }, 'spento', ['Spento', 'etichetta arancio']],
      [{ telegram: { collegato: true, attivo: true } }, 'fermo', ['Fermo', 'etichetta giallo']],
      [{ telegram: { collegato: true, attivo: true } }, 'a-meta', ['Da attivare', 'etichetta giallo']],
      [{ telegram: { collegato: true, attivo: true, vocali: 'pronti' } }, 'acceso', ['In ascolto', 'etichetta verde']],
      [{ telegram: { collegato: true } }, 'acceso', ['Da attivare', 'etichetta giallo']],
      [{ telegram: { chiave: true } }, 'da-collegare', ['Da collegare', 'etichetta arancio']],
    ];
    for (const [stato, servizi, atteso] of casi) {
      await p.pagina.evaluate(([s, v]) => {
        window.CASA052.stato = s;
        window.CASA054.stato = { stato: v };
        window.CASA052.ridisegnaCollegamenti();
      }, [stato, servizi]);
      assert.deepEqual(await etichetta(p, 'riga-coll-telegram'), atteso, JSON.stringify(stato) + ' ' + servizi);
    }
    const posta = [
      [{ stato: 'collegato', account: 'm@esempio.it' }, ['Collegato', 'etichetta verde'], ['Claude legge la posta e prepara bozze. L\'invio lo fai tu.', 'Account collegato: m@esempio.it'], []],
      [{ stato: 'collegato', lettura: 'ok' }, ['Collegato', 'etichetta verde'], ['Claude legge la posta e prepara bozze. L\'invio lo fai tu.', 'Letto davvero: l\'indirizzo dell\'account non si vede da qui.'], []],
      [{ stato: 'in-verifica' }, ['Controllo...', 'etichetta'], [], ['Collega Gmail']],
      [{}, ['Controllo...', 'etichetta'], [], ['Collega Gmail']],
      [{ stato: 'errore', lettura: 'errore' }, ['Da ricollegare', 'etichetta giallo'], ['Collegato, ma Claude non riesce a leggerlo: ricollegalo.'], ['Ricollega']],
      [{ stato: 'scollegato' }, ['Da collegare', 'etichetta arancio'], [], ['Collega Gmail']],
    ];
    for (const [gmail, atteso, note, tasti] of posta) {
      await p.pagina.evaluate((g) => {
        window.CASA052.stato = { gmail: g, telegram: { collegato: true, attivo: true, vocali: 'errore' } };
        window.CASA054.stato = { stato: 'acceso' };
        window.CASA052.ridisegnaCollegamenti();
      }, gmail);
      assert.deepEqual(await etichetta(p, 'riga-coll-gmail'), atteso, JSON.stringify(gmail));
      assert.deepEqual(await testiDi(p, '#riga-coll-gmail .dettaglio'), note, JSON.stringify(gmail));
      assert.deepEqual(await bottoni(p, '#riga-coll-gmail'), tasti, JSON.stringify(gmail));
    }
    // Listening with voices that failed: the note and a way to try again.
    assert.deepEqual(await testiDi(p, '#riga-coll-telegram .dettaglio'),
      ['Ti risponde anche ad app chiusa. La trascrizione dei vocali non è pronta: premi «Attiva Telegram» per riprovare.']);
    assert.deepEqual(await bottoni(p, '#riga-coll-telegram'), ['Attiva Telegram']);
    assert.deepEqual(p.errori, []);
  } finally {
    await p.chiudi();
  }
});

test('Gmail from the app: a check every 5 seconds and on focus, 60 checks, then "Ricontrolla" without the focus', async () => {
  let controlla = () => ({ stato: 'in-verifica' });
  const p = await apriCasa(browser, server.url, {
    connessioni_stato: () => ({ gmail: { stato: 'scollegato' }, calendario: { stato: 'collegato' }, telegram: {} }),
    connessione_avvia: () => ({ stato: 'in-attesa', modo: 'pagina' }),
    connessione_controlla: () => controlla(),
  });
  try {
    const riga = () => p.pagina.evaluate(() => document.getElementById('riga-coll-gmail-esito').textContent);
    await p.pagina.locator('#riga-coll-gmail button', { hasText: 'Collega Gmail' }).click();
    await calma(p, 5);
    assert.deepEqual(p.ultima('connessione_avvia').argomenti, { cartella: CARTELLA, quale: 'gmail' });
    assert.equal(await riga(), 'Si è aperta la pagina dei collegamenti di Claude nel browser: premi «Connetti» accanto a Gmail, scegli il tuo account Google e premi «Consenti». Poi torna qui: me ne accorgo da solo.');
    await p.pagina.evaluate(() => window.dispatchEvent(new Event('focus')));
    await calma(p);
    assert.equal(p.quante('connessione_controlla'), 1);
    // A failed check counts and is otherwise ignored.
    controlla = () => { throw new Error('rete'); };
    for (let i = 0; i < 65; i++) {
      await p.avanza(5000);
      await calma(p, 1);
    }
    assert.equal(p.quante('connessione_controlla'), 60);
    assert.equal(await riga(), 'Non lo vedo ancora collegato. Se nel browser hai finito, premi «Ricontrolla». Ricontrolla');

    // "Ricontrolla" checks once at once and polls again, without the focus.
    controlla = () => ({ stato: 'in-verifica' });
    await p.pagina.locator('#riga-coll-gmail-esito button', { hasText: 'Ricontrolla' }).click();
    await calma(p);
    assert.equal(p.quante('connessione_controlla'), 61);
    await p.pagina.evaluate(() => window.dispatchEvent(new Event('focus')));
    await calma(p);
    assert.equal(p.quante('connessione_controlla'), 61);
    await p.avanza(5000);
    await calma(p);
    assert.equal(p.quante('connessione_controlla'), 62);
    controlla = () => ({ stato: 'collegato', account: 'm@esempio.it' });
    await p.avanza(5000);
    await calma(p, 5);
    assert.equal(await riga(), 'Fatto: Gmail è collegato con m@esempio.it e Claude lo legge già.');
    await p.avanza(30000);
    await calma(p);
    assert.equal(p.quante('connessione_controlla'), 63);
    assert.deepEqual(p.errori, []);
  } finally {
    await p.chiudi();
  }
});

test('one full probe for callers at the same moment; a recent probe spares the home a new one', async () => {
  let rispondi;
  const p = await apriCasa(browser, server.url, {
    connessioni_stato: (a) => (a.veloce ? { gmail: { stato: 'collegato' } } : new Promise((r) => { rispondi = r; })),
  });
  try {
    const piene = () => p.chiamate.filter((c) => c.nome === 'connessioni_stato' && c.argomenti.veloce === false).length;
    // The home's own probe is still waiting: a card asking now shares it.
    assert.equal(piene(), 1);
    const dopo = p.pagina.evaluate(() => Promise.all([window.CASA052.leggiStato(false), window.CASA052.leggiStato(false)]));
    await calma(p);
    assert.equal(piene(), 1);
    rispondi({ gmail: { stato: 'collegato', account: 'a@b.it' }, telegram: {} });
    const [uno, due] = await dopo;
    assert.deepEqual(uno, due);
    assert.equal(await p.pagina.evaluate(() => window.CASA052.vecchio(20)), false);

    // Ten seconds later the home needs no new probe; after twenty it makes one.
    await p.avanza(10000);
    await p.pagina.evaluate(() => window.VRK.vai('casa'));
    await quieta(p);
    assert.equal(piene(), 1);
    await p.avanza(11000);
    await p.pagina.evaluate(() => window.VRK.vai('casa'));
    await quieta(p);
    assert.equal(piene(), 2);
    rispondi({ gmail: { stato: 'collegato' } });
  } finally {
    await p.chiudi();
  }
});

test('the connections screen from the home lists mail, calendar and Telegram; a finished build', async () => {
  const stato = {
    dati: datiBenvenuto({ collegamenti: [{ id: 'drive', nome: 'Drive', per: ['Archivio'], stato: 'con-claude' }] }),
  };
  const p = await apriCasa(browser, server.url, {
    connessioni_stato: () => ({ gmail: { stato: 'collegato' }, calendario: { stato: 'scollegato' }, telegram: { chiave: true } }),
    costruzione: () => costruzione({ stato: 'completata' }, { finita: true }),
  }, stato);
  try {
    await p.pagina.click('#btn-dopo-collegamenti-casa');
    await p.aspetta(() => window.VRK.stato.schermata === 'collegamenti');
    await quieta(p);
    const elenco = await p.pagina.evaluate(() => [...document.querySelectorAll('#elenco-collegamenti > .scheda')]
      .map((c) => [c.id, c.querySelector('h3').textContent, c.querySelector('.testa-scheda .etichetta')?.textContent]));
    assert.deepEqual(elenco, [
      ['coll-posta', 'La tua posta', 'Collegato'],
      ['coll-calendario', 'Il tuo calendario', 'Da fare'],
      ['coll-drive', 'Drive', 'Con Claude, in chat'],
      ['coll-telegram', 'Telegram sul telefono', 'Quasi fatto'],
    ]);
    // The key saved: the guide asks at once for the pairing code.
    assert.ok(p.chiamate.some((c) => c.nome === 'collega' && c.argomenti.azione === 'telegram-codice'));
    assert.deepEqual(p.errori, []);
  } finally {
    await p.chiudi();
  }
});

test('the social networks card: the module, each network, one next step with its command lines', async () => {
  let social = { modulo: 'assente' };
  const stato = { dati: datiBenvenuto({ collegamenti: [{ id: 'social', nome: 'I tuoi social', per: [], stato: 'da-fare', guida: 'social' }] }) };
  const p = await apriCasa(browser, server.url, { social_collegati_stato: () => social }, stato);
  try {
    await p.pagina.click('#btn-dopo-collegamenti-casa');
    await p.aspetta(() => window.VRK.stato.schermata === 'collegamenti');
    await calma(p, 5);
    const scheda = () => testiDi(p, '#scheda-social p, #scheda-social h3, #scheda-social code');
    assert.deepEqual(await scheda(), ['Il modulo dei social non è ancora nella tua cartella: arriva con il prossimo aggiornamento del Kit. Chiedi a Claude «aggiorna il Kit».']);
    const ricontrolla = async () => {
      await p.pagina.click('#btn-social-ricontrolla');
      await calma(p, 5);
    };
    const comandi = { vai: 'cd ~/kit', avvertenza: 'kit social avvertenza', librerie_controlla: '', librerie: 'kit social librerie', account: 'kit social account <social>', login: 'kit social login <social>', avvia: '' };
    const reti = {
      instagram: { acceso: true, login: true, account: '@maria', passo: 'fatto', chi_parla: { pubblicazioni: 'ok-titolare', risposte: 'autonomia', crescita: 'spenta' } },
      linkedin: { login: true, passo: 'fatto' },
      tiktok: {},
      youtube: { chi_parla: { pubblicazioni: 'nuova' } },
    };
    social = { ok: true, piattaforme: reti, passo_comune: 'installazione', comandi };
    await ricontrolla();
    assert.deepEqual(await testiDi(p, '#scheda-social .riga-social .etichetta'), ['Acceso', 'Collegato, spento', 'Da collegare', 'Da collegare']);
    assert.ok((await testiDi(p, '#social-instagram p')).some((t) => t.includes('post: con il tuo ok · risposte: in autonomia · crescita: spento')));
    assert.ok((await testiDi(p, '#social-youtube p')).some((t) => t.includes('post: nuova')));
    // An empty command line after the first is left out.
    assert.deepEqual(await testiDi(p, '#scheda-social .passo-social h3, #scheda-social code'),
      ['Secondo passo: le librerie del browser', 'cd ~/kit', 'kit social librerie']);
    social = { ok: true, piattaforme: reti, passo_comune: 'freni', comandi };
    await ricontrolla();
    assert.deepEqual(await testiDi(p, '#scheda-social .passo-social h3, #scheda-social code'), ['Prima servono i freni']);
    social = { ok: true, piattaforme: reti, comandi };
    await ricontrolla();
    assert.deepEqual(await testiDi(p, '#scheda-social .passo-social h3, #scheda-social code'),
      ['Adesso collega i social che usi', 'cd ~/kit', 'kit social account <social>', 'kit social login <social>']);
    const fatte = Object.fromEntries(Object.keys(reti).map((k) => [k, { passo: 'fatto' }]));
    social = { ok: true, piattaforme: fatte, comandi };
    await ricontrolla();
    assert.deepEqual(await testiDi(p, '#scheda-social .aiuto.ok'), ['Tutti i social che hai collegato sono accesi.']);
    p.gestori.social_collegati_stato = () => { throw new Error('rotto'); };
    await ricontrolla();
    assert.deepEqual(await scheda(), ['Non riesco a leggere lo stato dei social. Riprova tra poco.']);
    assert.deepEqual(p.errori, []);
  } finally {
    await p.chiudi();
  }
});
