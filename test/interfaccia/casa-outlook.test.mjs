// The Outlook and easy replies cards: the reasons that ask to sign in again, the sign-in and its
// answer, and the easy replies' own checks before any confirm box, own cases up to ten, switching
// off without a box, and the draft's language.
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

test('Outlook: the reasons that show the sign-in steps again, the sign-in and the linked card', async () => {
  let outlook = { stato: 'da-riprovare', motivo: 'consenso', accesso: true };
  const p = await apriCasa(browser, server.url, {
    outlook_stato: () => outlook,
    outlook_accedi: () => ({ ok: true, stato: 'collegato', non_lette: 7 }),
    risposte_facili_stato: () => ({ stato: 'da-installare' }),
  });
  try {
    const casi = [
      ['consenso', true, 'Serve il consenso dell\'amministratore del tuo Microsoft 365: chiedi a chi gestisce gli account dell\'azienda di approvare l\'app «VRK77 Kit», poi accedi di nuovo.'],
      ['tempo', true, 'Nessuna risposta dal browser in tempo: niente è stato salvato. Premi di nuovo «Accedi con Microsoft».'],
      ['rete', false, 'Outlook non risponde adesso. Premi «Verifica» tra poco.'],
      ['verifica', false, 'L\'accesso c\'è, ma non l\'ho ancora controllato: premi «Verifica».'],
    ];
    for (const [motivo, passi, frase] of casi) {
      outlook = { stato: 'da-riprovare', motivo, accesso: true };
      await rientraCasa(p);
      const testi = await testiDi(p, '#casa-outlook p');
      assert.ok(testi.includes(frase), motivo);
      assert.deepEqual(await bottoni(p, '#casa-outlook'), passi ? ['Accedi con Microsoft', 'Scollega'] : ['Verifica', 'Scollega'], motivo);
    }
    // The easy replies card stays hidden without the module.
    assert.equal(await p.pagina.evaluate(() => document.getElementById('casa-risposte').hidden), true);

    outlook = { stato: 'da-collegare' };
    await rientraCasa(p);
    outlook = { stato: 'collegato', account: { nome: 'Maria', indirizzo: 'm***@esempio.it' }, accesso: true, azioni: { accese: false } };
    await clicca(p, '#casa-outlook', 'Accedi con Microsoft');
    await calma(p, 8);
    assert.deepEqual(p.ultima('outlook_accedi').argomenti, { cartella: CARTELLA });
    assert.deepEqual(await testoEClasse(p, 'outlook-esito'), ['Fatto: Outlook è collegato. Non lette nella Posta in arrivo: 7. Chiedi a Claude «cosa mi è arrivato oggi?».', 'aiuto ok']);
    assert.ok((await testiDi(p, '#casa-outlook p')).includes('Collegato a Maria (m***@esempio.it).'));
    assert.deepEqual(await bottoni(p, '#casa-outlook'), ['Cosa mi è arrivato?', 'Verifica', 'Scollega', 'Accendi le azioni']);
    assert.deepEqual(p.errori, []);
  } finally {
    await p.chiudi();
  }
});

function risposte(altro = {}) {
  return {
    stato: 'pronte',
    accese: false,
    casi: {},
    documenti: [],
    documenti_disponibili: [],
    disponibili: { outlook: true, whatsapp: false },
    oggi: { risposte: 0, lasciati: 0 },
    esclusi: 0,
    ...altro,
  };
}

test('easy replies: the checks before the confirm box, own cases up to ten, switching off with a STOP', async () => {
  let rf = risposte();
  let imposta = () => ({ annullato: true });
  const p = await apriCasa(browser, server.url, {
    outlook_stato: () => ({ stato: 'collegato', account: { indirizzo: 'm@esempio.it' } }),
    risposte_facili_stato: () => rf,
    risposte_facili_imposta: (a) => imposta(a),
    risposte_facili_spegni: () => ({ ok: true }),
  });
  try {
    assert.deepEqual(await testoEClasse(p, 'rf-etichetta'), ['Spente', 'etichetta arancio']);
    assert.equal(await p.pagina.isDisabled('#rf-canale-whatsapp'), true);
    const salva = async () => {
      await p.pagina.click('#btn-rf-salva');
      await calma(p, 5);
      return (await testoEClasse(p, 'rf-esito'))[0];
    };
    // Each check in its order; none reaches the native side.
    await p.pagina.check('#rf-generale');
    assert.equal(await p.testo('#btn-rf-salva'), 'Salva e accendi');
    await p.pagina.fill('#rf-al-giorno', '0');
    assert.equal(await salva(), 'Al massimo al giorno: un numero da 1 a 50.');
    await p.pagina.fill('#rf-al-giorno', '20');
    await p.pagina.fill('#rf-notte-da', '24');
    assert.equal(await salva(), 'La notte: due ore da 0 a 23.');
    await p.pagina.fill('#rf-notte-da', '22');
    await p.pagina.fill('#rf-notte-a', '7');
    await p.pagina.check('#rf-caso-grazie');
    assert.equal(await salva(), 'Un caso acceso non ha la risposta: scrivila o spegni il caso.');
    await p.pagina.fill('#rf-testo-grazie', 'Grazie a te!');
    assert.equal(await salva(), 'Per accenderle scegli almeno un canale.');
    assert.equal(p.quante('risposte_facili_imposta'), 0);

    // A night of 22 to 7 passes; the draft carries what was typed.
    await p.pagina.check('#rf-canale-outlook');
    assert.equal(await salva(), 'Va bene: niente è cambiato.');
    const inviate = p.ultima('risposte_facili_imposta').argomenti.impostazioni;
    assert.deepEqual([inviate.generale, inviate.canali, inviate.notte, inviate.al_giorno, inviate.lingua, inviate.casi.grazie],
      [true, { outlook: true, whatsapp: false }, [22, 7], 20, 'it', { attivo: true, testo: 'Grazie a te!' }]);

    // An own case added here goes into the draft under the first free number.
    await p.pagina.click('#btn-rf-mio');
    await calma(p);
    assert.equal(await p.pagina.locator('#rf-nome-mio-1').count(), 1);

    // On, with a STOP: switching off asks nothing natively.
    rf = risposte({ accese: true, fermo: 'azioni', casi: { grazie: { attivo: true, testo: 'Grazie!' } } });
    await rientraCasa(p);
    await p.pagina.click('#btn-rf-spegni');
    await calma(p, 5);
    assert.deepEqual(p.ultima('risposte_facili_spegni').argomenti, { cartella: CARTELLA });
    assert.deepEqual(await testoEClasse(p, 'rf-esito'), ['Fatto: risposte facili spente. Si riaccendono solo da qui.', 'aiuto ok']);
    assert.deepEqual(p.errori, []);
  } finally {
    await p.chiudi();
  }
});

test('easy replies: own cases take the lowest free number, in numeric order, and stop at ten', async () => {
  const nove = {};
  for (const n of [10, 1, 2, 3, 5, 6, 7, 8, 9]) nove['mio-' + n] = { attivo: false, testo: '', titolo: 'Caso ' + n, domanda: '' };
  const p = await apriCasa(browser, server.url, {
    outlook_stato: () => ({ stato: 'collegato', account: { indirizzo: 'm@esempio.it' } }),
    risposte_facili_stato: () => risposte({ casi: nove }),
  });
  try {
    const ordine = () => p.pagina.evaluate(() => [...document.querySelectorAll('[id^="rf-nome-mio-"]')].map((e) => e.id.slice(8)));
    assert.deepEqual(await ordine(), ['mio-1', 'mio-2', 'mio-3', 'mio-5', 'mio-6', 'mio-7', 'mio-8', 'mio-9', 'mio-10']);
    await p.pagina.click('#btn-rf-mio');
    await calma(p);
    assert.deepEqual(await ordine(), ['mio-1', 'mio-2', 'mio-3', 'mio-4', 'mio-5', 'mio-6', 'mio-7', 'mio-8', 'mio-9', 'mio-10']);
    await p.pagina.click('#btn-rf-mio');
    await calma(p);
    assert.equal((await ordine()).length, 10);
    assert.deepEqual(p.errori, []);
  } finally {
    await p.chiudi();
  }
});

test('easy replies in English: the draft speaks English whatever the saved language', async () => {
  const p = await apriCasa(browser, server.url, {
    outlook_stato: () => ({ stato: 'collegato', account: { indirizzo: 'm@esempio.it' } }),
    risposte_facili_stato: () => risposte({ lingua: 'it', generale_scelto: false }),
    risposte_facili_imposta: () => ({ annullato: true }),
  }, undefined, { lingua: 'en' });
  try {
    await p.pagina.click('#btn-rf-salva');
    await calma(p, 5);
    assert.equal(p.ultima('risposte_facili_imposta').argomenti.impostazioni.lingua, 'en');
    assert.equal((await testoEClasse(p, 'rf-esito'))[0], 'All right: nothing has changed.');
  } finally {
    await p.chiudi();
  }
});
