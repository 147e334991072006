// The features dashboard: groups and cards, ticking with prerequisites added and dependants
// taken away, the summary and its confirm button, add mode, a language switch that keeps the
// ticks, and the confirmation.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { avviaBrowser, avviaServer, calma, Rifiuto } from './supporto.mjs';
import { apri, benvenuto, clicca, costruzione, datiBenvenuto, funzione, testiDi } from './pannello-dati.mjs';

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

function dati(altro = {}) {
  return datiBenvenuto({
    funzioni: [
      funzione('a', { nome: 'Agenda', prerequisiti: ['b'], serve_da_te: ['Il tuo calendario'], minuti_tuoi: 1 }),
      funzione('b', { nome: 'Base', ordine: 2, serve_da_te: ['Il tuo calendario', 'La tua email'] }),
      funzione('c', { nome: 'Conti', ordine: 1, prerequisiti: ['d'] }),
      funzione('d', { nome: 'Dogana', ordine: 3, disponibile: { ok: false, tipo: 'in-arrivo' } }),
      funzione('e', { nome: 'Eventi', categoria: 'casa', manca_strumento: true, se_manca: 'Serve Python.', uso_piano: 'alto' }),
      funzione('f', { nome: 'Fatture', categoria: 'casa', ordine: 2, prerequisiti: ['g'] }),
      funzione('g', { nome: 'Gestione', categoria: 'casa', ordine: 3, prerequisiti: ['h'] }),
      funzione('h', { nome: 'Hub', categoria: 'casa', ordine: 4 }),
      funzione('x', { nome: 'Extra', categoria: 'altro', disponibile: { ok: false, tipo: 'altro' } }),
    ],
    consigliate: ['a', 'zzz'],
    categorie: [
      { id: 'lavoro', nome: 'Il lavoro', una_riga: 'Per i giorni pieni' },
      { id: 'vuota', nome: 'Vuota', una_riga: 'Niente qui' },
      { id: 'casa', nome: 'Casa', una_riga: 'Per casa' },
      { id: 'altro', nome: 'Altro', una_riga: '' },
    ],
    scelte: ['a', 'b'],
    ...altro,
  });
}

// Each card as "name [ticked] [off]", grouped under its heading.
function cruscotto(p) {
  return p.pagina.evaluate(() => [...document.getElementById('elenco-funzioni').children].map((e) => {
    if (e.classList.contains('gruppo-funzioni')) return '# ' + e.querySelector('h2').textContent;
    return e.querySelector('h3').textContent + (e.classList.contains('scelta') ? ' ✓' : '') + (e.classList.contains('spenta') ? ' (spenta)' : '');
  }));
}

function riepilogo(p) {
  return p.pagina.evaluate(() => {
    const r = document.getElementById('riepilogo');
    const b = document.getElementById('btn-conferma-scelte');
    return {
      testi: [...r.querySelectorAll('.occhiello, .conto, .cifra, li, .avviso')].map((e) => e.textContent),
      nota: r.querySelector('.nota-piccola:last-child').textContent,
      bottone: b.textContent + (b.disabled ? ' (spento)' : ''),
    };
  });
}

test('the dashboard: groups, cards, prerequisites both ways, summary, language switch, confirmation', async () => {
  const stato = { dati: dati() };
  let conferme = 0;
  const p = await apri(browser, server.url, 'scelte', {
    benvenuto: benvenuto(stato, {
      'conferma-pannello': () => (++conferme === 1 ? { ok: false, errore: 'no' } : { ok: true, nuove: ['a', 'c'] }),
    }),
  });
  try {
    assert.equal(await p.testo('#stato-chip-testo'), 'Le tue funzioni');
    assert.deepEqual(await testiDi(p, '#occhiello-scelte, #titolo-scelte, #sotto-scelte'),
      ['Le tue funzioni', 'Il tuo sistema su misura.', 'Ho già scelto quelle che ti servono. Togli o aggiungi quello che vuoi: decidi tu.']);
    assert.deepEqual(await cruscotto(p), [
      '# Consigliate per te', 'Agenda ✓',
      '# Il lavoro', 'Conti', 'Base ✓', 'Dogana (spenta)',
      '# Casa', 'Eventi', 'Fatture', 'Gestione', 'Hub',
      '# Altro', 'Extra (spenta)',
    ]);
    const scheda = (nome) => p.pagina.evaluate((n) => {
      const s = [...document.querySelectorAll('#elenco-funzioni .funzione')].find((e) => e.querySelector('h3').textContent === n);
      return [...s.querySelectorAll('p, .etichetta')].map((e) => e.textContent);
    }, nome);
    assert.deepEqual(await scheda('Agenda'), ['Cosa fa a', 'Perché a', 'Claude 10 minuti · Tu 1 minuto', 'Da preparare: Il tuo calendario']);
    assert.deepEqual(await scheda('Base'), ['Cosa fa b', 'Claude 10 minuti · Tu 2 minuti', 'Da preparare: Il tuo calendario, La tua email']);
    assert.deepEqual(await scheda('Dogana'), ['Cosa fa d', 'Claude 10 minuti · Tu 2 minuti', 'Arriva con un aggiornamento del Kit: la potrai scegliere da qui.', 'In arrivo']);
    assert.deepEqual(await scheda('Extra'), ['Cosa fa x', 'Claude 10 minuti · Tu 2 minuti', 'Arriva con un aggiornamento del Kit.', 'Non ancora disponibile']);
    assert.deepEqual(await scheda('Eventi'), ['Cosa fa e', 'Claude 10 minuti · Tu 2 minuti', 'Serve Python.', 'Ti serve uno strumento in più', 'Usa molto il tuo piano']);
    assert.deepEqual(await riepilogo(p), {
      testi: ['Il tuo sistema', '2 funzioni', '20 min', '3 min', 'Il tuo calendario', 'La tua email'],
      nota: 'Il lavoro di Claude usa il tuo abbonamento Claude, non costa niente in più.',
      bottone: 'Avanti: costruisci',
    });

    const premi = (nome) => p.pagina.locator('#elenco-funzioni .funzione', { hasText: nome }).click();
    // A prerequisite that cannot be chosen is not added, and nothing is announced.
    await premi('Conti');
    assert.ok((await cruscotto(p)).includes('Conti ✓'));
    assert.ok((await cruscotto(p)).includes('Dogana (spenta)'));
    assert.equal((await riepilogo(p)).testi.at(-1), 'La tua email');
    // A chain of prerequisites comes in whole, and the notice names them.
    await premi('Fatture');
    assert.deepEqual((await cruscotto(p)).slice(7, 11), ['Eventi', 'Fatture ✓', 'Gestione ✓', 'Hub ✓']);
    assert.equal((await riepilogo(p)).testi.at(-1), 'Ho aggiunto anche Gestione, Hub: serve a «Fatture».');
    // Unticking the last link takes every feature above it away.
    await premi('Hub');
    assert.deepEqual((await cruscotto(p)).slice(7, 11), ['Eventi', 'Fatture', 'Gestione', 'Hub']);
    await premi('Base');
    assert.deepEqual((await cruscotto(p)).slice(0, 6), ['# Consigliate per te', 'Agenda', '# Il lavoro', 'Conti ✓', 'Base', 'Dogana (spenta)']);

    // Keyboard: Space and Enter on a card; a switched-off card takes no focus.
    await p.pagina.locator('#elenco-funzioni .funzione', { hasText: 'Agenda' }).focus();
    await p.pagina.keyboard.press('Space');
    assert.deepEqual((await cruscotto(p)).slice(1, 5), ['Agenda ✓', '# Il lavoro', 'Conti ✓', 'Base ✓']);
    assert.equal(await p.pagina.evaluate(() => document.activeElement.querySelector('h3').textContent), 'Agenda');
    await p.pagina.locator('#elenco-funzioni .funzione', { hasText: 'Eventi' }).focus();
    await p.pagina.keyboard.press('Enter');
    assert.equal(await p.pagina.evaluate(() => document.querySelector('.funzione.spenta').hasAttribute('tabindex')), false);
    assert.deepEqual(await riepilogo(p), {
      testi: ['Il tuo sistema', '4 funzioni', '40 min', '7 min', 'Il tuo calendario', 'La tua email'],
      nota: 'Il lavoro di Claude usa il tuo abbonamento. Le funzioni che usano molto il piano consumano di più: con Pro arrivi prima al limite, con Max hai più margine.',
      bottone: 'Avanti: costruisci',
    });

    // English: the same ticks, nothing read again.
    const letture = p.quante('benvenuto');
    await p.pagina.click('#btn-lingua-en');
    await calma(p);
    assert.equal(p.quante('benvenuto'), letture);
    assert.deepEqual((await cruscotto(p)).slice(0, 6), ['# Recommended for you', 'Agenda ✓', '# Il lavoro', 'Conti ✓', 'Base ✓', 'Dogana (spenta)']);
    assert.equal((await riepilogo(p)).bottone, 'Next: build');
    assert.equal(await p.testo('#stato-chip-testo'), 'Your features');
    await p.pagina.click('#btn-lingua-it');
    await calma(p);

    await p.pagina.click('#btn-conferma-scelte');
    await calma(p);
    assert.equal(await p.testo('#stato-chip-testo'), 'Scelte non salvate');
    assert.equal((await riepilogo(p)).bottone, 'Avanti: costruisci');
    await p.pagina.click('#btn-conferma-scelte');
    await p.aspetta(() => window.VRK.stato.schermata === 'avvio');
    const conferma = p.chiamate.filter((c) => c.nome === 'benvenuto' && c.argomenti.argomenti[0] === 'conferma-pannello').at(-1);
    assert.deepEqual(conferma.argomenti.argomenti, ['conferma-pannello', 'a,b,c,e']);
    assert.deepEqual(await p.pagina.evaluate(() => window.PANNELLO.nuove), ['a', 'c']);
    assert.ok(p.chiamate.some((c) => c.nome === 'app_salva' && c.argomenti.fase === 'avvio'));
    assert.deepEqual(p.errori, []);
  } finally {
    await p.chiudi();
  }
});

test('add mode: confirmed features are switched off, only new ones count, the phase stays', async () => {
  const casi = [
    { costr: costruzione({ stato: 'mai-partita' }), gruppo: 'Già scelte e consigliate', segno: 'Già scelta' },
    { costr: costruzione({ stato: 'completata' }, { finita: true }), gruppo: 'Nel tuo sistema e consigliate', segno: 'Già nel tuo sistema' },
  ];
  for (const caso of casi) {
    const stato = { dati: dati({ confermate: true, scelte: ['a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'].filter((x) => x !== 'd') }) };
    const p = await apri(browser, server.url, 'casa', { benvenuto: benvenuto(stato), costruzione: () => caso.costr });
    try {
      await p.pagina.evaluate(() => { window.PANNELLO.costrFinita = null; window.PANNELLO.modoAggiungi = true; window.VRK.vai('scelte'); });
      await calma(p);
      assert.equal(await p.testo('#stato-chip-testo'), 'Aggiungi funzioni');
      assert.deepEqual(await testiDi(p, '#titolo-scelte, #sotto-scelte'),
        ['Cosa aggiungiamo?', 'Quelle che hai già restano. Spunta quelle nuove: Claude costruisce solo quelle.']);
      const c = await cruscotto(p);
      assert.equal(c[0], '# ' + caso.gruppo);
      assert.equal(c[1], 'Agenda ✓ (spenta)');
      assert.equal(await p.pagina.locator('.funzione', { hasText: 'Agenda' }).locator('.etichetta').first().innerText(), caso.segno);
      assert.deepEqual(await riepilogo(p), {
        testi: ['Funzioni nuove', '0 funzioni', '0 min', '0 min'],
        nota: 'Il lavoro di Claude usa il tuo abbonamento Claude, non costa niente in più.',
        bottone: 'Scegli cosa aggiungere (spento)',
      });
      // Unavailable in the data, chosen in no earlier run: it stays off.
      await p.pagina.locator('.funzione', { hasText: 'Extra' }).click({ force: true });
      assert.equal((await riepilogo(p)).bottone, 'Scegli cosa aggiungere (spento)');
      assert.ok(!p.chiamate.some((c) => c.nome === 'app_salva' && c.argomenti.fase === 'scelte'));
      assert.equal(p.quante('costruzione'), 2);
      assert.deepEqual(p.errori, []);
    } finally {
      await p.chiudi();
    }
  }

  // One new feature, then two.
  const stato = { dati: dati({ confermate: true, scelte: ['a', 'b'] }) };
  const p = await apri(browser, server.url, 'casa', { benvenuto: benvenuto(stato) });
  try {
    await p.pagina.evaluate(() => { window.PANNELLO.modoAggiungi = true; window.VRK.vai('scelte'); });
    await calma(p);
    await p.pagina.locator('.funzione', { hasText: 'Conti' }).click();
    assert.equal((await riepilogo(p)).bottone, 'Aggiungi 1 funzione');
    await p.pagina.locator('.funzione', { hasText: 'Hub' }).click();
    assert.equal((await riepilogo(p)).bottone, 'Aggiungi 2 funzioni');
    // Back goes home in add mode.
    await p.pagina.click('#btn-indietro');
    await p.aspetta(() => window.VRK.stato.schermata === 'casa');
  } finally {
    await p.chiudi();
  }
});

test('unread data leave the screen as it was', async () => {
  const p = await apri(browser, server.url, 'scelte', { benvenuto: () => { throw new Rifiuto('Node.js non trovato, né sul Mac né dentro l\'app.'); } });
  try {
    assert.deepEqual(await p.pagina.evaluate(() => [document.getElementById('stato-chip-testo').textContent,
      document.getElementById('stato-chip').className, document.getElementById('elenco-funzioni').children.length]),
    ['Dati non letti', 'stato-chip errore', 0]);
  } finally {
    await p.chiudi();
  }
});
