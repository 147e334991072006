// The home's service cards of the secretary services, invoicing and WhatsApp: each state's label
// and buttons, the voice wait, a token refused before saving, the download bar and the polling of
// the states that move by themselves.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { avviaBrowser, avviaServer, calma } from './supporto.mjs';
import { apriCasa, bottoni, CARTELLA, clicca, rientraCasa, testiDi, testoEClasse } from './pannello-dati.mjs';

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

test('"Il tuo Velandrino": each state, the order of its buttons, switching on with the voice wait', async () => {
  let servizi = { stato: 'da-collegare' };
  const p = await apriCasa(browser, server.url, {
    velandrino_stato: () => servizi,
    velandrino_accendi: () => ({ ok: true, vocali: 'in-preparazione' }),
  });
  try {
    assert.deepEqual(await bottoni(p, '#casa-telefono'), ['Collega Telegram']);
    const installato = { installato: true, acceso: false };
    const casi = [
      [{ stato: 'acceso', ponte: { acceso: true, installato: true }, ascolto: { acceso: true, installato: true }, vocali: 'pronti' },
        ['Acceso', 'etichetta verde'], ['Riavvia', 'Spegni'], ['In funzione', 'In funzione', 'Pronti']],
      [{ stato: 'acceso', ponte: { acceso: true, installato: true }, ascolto: { acceso: true, installato: true }, vocali: 'no', ponte_da_aggiornare: true },
        ['Acceso', 'etichetta verde'], ['Aggiorna il Velandrino', 'Riavvia', 'Spegni'], ['In funzione', 'In funzione', 'Da preparare']],
      [{ stato: 'acceso', ponte: { acceso: true, installato: true }, ascolto: { acceso: true, installato: true }, vocali: 'errore' },
        ['Acceso', 'etichetta verde'], ['Prepara i vocali', 'Riavvia', 'Spegni'], ['In funzione', 'In funzione', 'Da riprovare']],
      [{ stato: 'a-meta', ponte: { acceso: true, installato: true }, ascolto: {}, vocali: 'pronti' },
        ['Acceso a metà', 'etichetta giallo'], ['Accendi il Velandrino', 'Riavvia', 'Spegni'], ['In funzione', 'Da accendere', 'Pronti']],
      // Stopped with the bridge installed: restarting comes first and is the main button.
      [{ stato: 'fermo', ponte: installato, ascolto: installato, vocali: 'pronti' },
        ['Fermo', 'etichetta giallo'], ['Riavvia', 'Accendi il Velandrino', 'Spegni'], ['Fermo', 'Fermo', 'Pronti']],
      [{ stato: 'spento', ponte: { installato: true, spento: true }, ascolto: { installato: true, spento: true } },
        ['Spento', 'etichetta arancio'], ['Accendi il Velandrino'], ['Spento', 'Spento', 'Da preparare']],
      [{ stato: 'da-accendere' }, ['Da accendere', 'etichetta giallo'], ['Accendi il Velandrino'], ['Da accendere', 'Da accendere', 'Da preparare']],
      [{ stato: 'parola-nuova' }, ['Fermo', 'etichetta giallo'], ['Accendi il Velandrino'], ['Da accendere', 'Da accendere', 'Da preparare']],
    ];
    for (const [s, atteso, tasti, righe] of casi) {
      servizi = s;
      await rientraCasa(p);
      assert.deepEqual(await testoEClasse(p, 'seg-etichetta'), atteso, s.stato);
      assert.deepEqual(await bottoni(p, '#casa-telefono'), tasti, s.stato);
      assert.deepEqual(await testiDi(p, '#casa-telefono .voce .etichetta'), righe, s.stato);
    }
    servizi = { stato: 'fermo', ponte: installato, ascolto: installato };
    await rientraCasa(p);
    assert.equal(await p.pagina.evaluate(() => document.querySelector('#casa-telefono .azioni button').className), 'primario piccolo');

    // Switched on while the voices are being prepared: the state is read every 5 seconds
    // until they are ready.
    servizi = { stato: 'acceso', ponte: { acceso: true, installato: true }, ascolto: { acceso: true, installato: true }, vocali: 'in-preparazione' };
    await clicca(p, '#casa-telefono', 'Accendi il Velandrino');
    await calma(p, 5);
    assert.deepEqual(await testoEClasse(p, 'seg-esito'), ['Fatto: il Velandrino è acceso. Scrivi al tuo bot, Claude ti risponde anche ad app chiusa. Sto preparando la trascrizione dei vocali: qualche minuto.', 'aiuto ok']);
    const letture = p.quante('velandrino_stato');
    for (let i = 0; i < 3; i++) {
      await p.avanza(5000);
      await calma(p);
    }
    assert.equal(p.quante('velandrino_stato'), letture + 3);
    // The card is redrawn with its line kept.
    assert.match((await testoEClasse(p, 'seg-esito'))[0], /^Fatto: il Velandrino è acceso/);
    servizi = { ...servizi, vocali: 'pronti' };
    await p.avanza(5000);
    await calma(p);
    await p.avanza(20000);
    await calma(p);
    assert.equal(p.quante('velandrino_stato'), letture + 4);
    assert.deepEqual(p.errori, []);
  } finally {
    await p.chiudi();
  }
});

test('the voice wait ends after 120 reads, or as soon as the page leaves the home', async () => {
  const p = await apriCasa(browser, server.url, {
    velandrino_stato: () => ({ stato: 'acceso', ponte: { acceso: true }, ascolto: { acceso: true }, vocali: 'in-preparazione' }),
  });
  try {
    const prima = p.quante('velandrino_stato');
    for (let i = 0; i < 130; i++) {
      await p.avanza(5000);
      await calma(p, 1);
    }
    assert.equal(p.quante('velandrino_stato') - prima, 120);

    // A new wait starts at the next drawing of the home and stops when the page goes elsewhere.
    await rientraCasa(p);
    const dopo = p.quante('velandrino_stato');
    await p.pagina.evaluate(() => window.VRK.vai('scelte'));
    await calma(p);
    await p.avanza(30000);
    await calma(p);
    assert.equal(p.quante('velandrino_stato'), dopo);
  } finally {
    await p.chiudi();
  }
});

test('"Fatture in Cloud": a token refused before saving, a link, a company to choose, unlinking', async () => {
  let fatture = { stato: 'da-riprovare', motivo: 'token', token: true };
  let collega = () => ({ salvato: false, motivo: 'corto' });
  const p = await apriCasa(browser, server.url, {
    fatture_stato: () => fatture,
    fatture_collega: () => collega(),
    fatture_verifica: () => ({ stato: 'collegato', azienda: 'Rossi srl' }),
    fatture_scollega: () => ({ ok: true }),
  });
  try {
    const scheda = () => p.pagina.evaluate(() => {
      const s = document.getElementById('casa-fatture');
      return [...s.querySelectorAll('p, summary, button, li')].filter((e) => !e.closest('#fic-esito')).map((e) => e.textContent);
    });
    assert.deepEqual(await testoEClasse(p, 'fic-etichetta'), ['Da riprovare', 'etichetta giallo']);
    const primaDelToken = await scheda();
    assert.ok(primaDelToken.includes('Rifai il token'));

    // Too short: only the line says so; the card stays as it was and the field is empty.
    await p.pagina.fill('#fic-token', 'abc123');
    await p.pagina.press('#fic-token', 'Enter');
    await calma(p, 5);
    assert.deepEqual(p.ultima('fatture_collega').argomenti, { cartella: CARTELLA, token: 'abc123' });
    assert.equal(await p.pagina.inputValue('#fic-token'), '');
    assert.deepEqual(await testoEClasse(p, 'fic-esito'), ['Troppo corto per essere il token: forse è il Client ID o il Client Secret. Il token si copia alla fine del passo 2. Niente è stato salvato.', 'aiuto errore']);
    assert.deepEqual(await scheda(), primaDelToken);
    // An empty field sends nothing.
    await clicca(p, '#casa-fatture', 'Collega');
    await calma(p);
    assert.equal(p.quante('fatture_collega'), 1);
    assert.deepEqual(await testoEClasse(p, 'fic-esito'), ['Incolla il token: il campo è vuoto.', 'aiuto attesa']);

    // A token that sees several companies: the answer's list wins over the fresh state.
    collega = () => ({ stato: 'scegli-azienda', aziende: [{ numero: 11, nome: 'Uno srl' }, { numero: 22, nome: 'Due spa' }] });
    fatture = { stato: 'da-riprovare', motivo: 'verifica', token: true };
    await p.pagina.fill('#fic-token', 'a'.repeat(60));
    await clicca(p, '#casa-fatture', 'Collega');
    await calma(p, 5);
    assert.deepEqual(await testoEClasse(p, 'fic-etichetta'), ['Scegli l\'azienda', 'etichetta giallo']);
    await p.pagina.check('#casa-fatture input[type="radio"][value="22"]');
    fatture = { stato: 'collegato', azienda: 'Due spa', token: true, ultimo: { quando: '2025-03-03T08:15:00' } };
    await clicca(p, '#casa-fatture', 'Collega questa');
    await calma(p, 5);
    assert.deepEqual(p.ultima('fatture_verifica').argomenti, { cartella: CARTELLA, azienda: 22 });
    assert.deepEqual(await testoEClasse(p, 'fic-esito'), ['Fatto: collegato a Rossi srl. Chiedi a Claude «chi mi deve ancora pagare?».', 'aiuto ok']);
    assert.deepEqual(await bottoni(p, '#casa-fatture'), ['Chiedi il report a Claude', 'Verifica', 'Scollega']);
    assert.ok((await scheda()).includes('Ultimo controllo: 3/3 alle 08:15.'));

    fatture = { stato: 'da-collegare' };
    await clicca(p, '#casa-fatture', 'Scollega');
    await calma(p, 5);
    assert.match((await testoEClasse(p, 'fic-esito'))[0], /^Scollegato: il token e l'azienda non sono più sul PC\./);
    assert.deepEqual(await testoEClasse(p, 'fic-etichetta'), ['Da collegare', 'etichetta arancio']);
    assert.deepEqual(p.errori, []);
  } finally {
    await p.chiudi();
  }
});

test('WhatsApp: the download bar stays between 2 and 99, the moving states are polled until they change', async () => {
  let wa = { stato: 'librerie-in-corso', percento: 0, mb: 0, atteso_mb: 280 };
  const p = await apriCasa(browser, server.url, { whatsapp_stato: () => wa });
  try {
    const barra = () => p.pagina.evaluate(() => document.getElementById('wa-barra')?.getAttribute('aria-valuenow'));
    assert.equal(await barra(), '2');
    assert.deepEqual(await testiDi(p, '#casa-whatsapp p:not(#wa-esito)'), ['Scarico le librerie di WhatsApp: 0 MB di circa 280 MB.',
      'Puoi continuare a usare l\'app: me ne accorgo da solo quando ha finito.']);
    assert.deepEqual(await testoEClasse(p, 'wa-etichetta'), ['In installazione', 'etichetta giallo']);

    // An unchanged state reads again; a changed one redraws.
    let letture = p.quante('whatsapp_stato');
    await p.avanza(2000);
    await calma(p);
    assert.equal(p.quante('whatsapp_stato'), letture + 1);
    wa = { stato: 'librerie-in-corso', percento: 100, mb: 279 };
    await p.avanza(2000);
    await calma(p);
    assert.equal(await barra(), '99');

    // Linked: nothing moves any more.
    wa = { stato: 'collegato', oggi: 4 };
    await p.avanza(2000);
    await calma(p);
    assert.deepEqual(await testoEClasse(p, 'wa-etichetta'), ['Collegato', 'etichetta verde']);
    assert.equal(await p.testo('#wa-oggi'), '4');
    letture = p.quante('whatsapp_stato');
    await p.avanza(10000);
    await calma(p);
    assert.equal(p.quante('whatsapp_stato'), letture);
    assert.deepEqual(p.errori, []);
  } finally {
    await p.chiudi();
  }
});
