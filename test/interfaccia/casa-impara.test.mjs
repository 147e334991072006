// The rules from corrections and the evening and morning card: proposals approved through the
// native box or discarded (all of them in two presses, at most ten), the map box only on an
// explicit false, the hour lists, and what "Ferma tutto" takes away.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { avviaBrowser, avviaServer, calma } from './supporto.mjs';
import { apriCasa, bottoni, CARTELLA, rientraCasa, testiDi } from './pannello-dati.mjs';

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

const proposta = (n) => ({ id: 'r' + n, regola: 'Regola ' + n, cosa_e_successo: 'Successo ' + n, verifica: 'Verifica ' + n });

// The module answering each action from the test's records.
function impara(mondo) {
  return (a) => {
    mondo.chiamate.push([a.azione, ...a.argomenti]);
    if (a.azione === 'stato') return mondo.stato;
    if (a.azione === 'proposte') return { proposte: mondo.proposte };
    if (a.azione === 'scarta') return { ok: true };
    return { ok: true };
  };
}

function casa(mondo, altri = {}) {
  return apriCasa(browser, server.url, { impara: impara(mondo), ...altri });
}

const esito = (p) => p.pagina.evaluate(() => [document.getElementById('casa-esito').textContent, document.getElementById('casa-esito').className]);

test('proposals: approve through the native box, discard one, discard all in two presses', async () => {
  const mondo = { chiamate: [], stato: { regole_attive: 2, sera: {}, mattino: {} }, proposte: Array.from({ length: 12 }, (_, i) => proposta(i + 1)) };
  let conferma = () => ({ annullato: true });
  const p = await casa(mondo, { impara_conferma: (a) => conferma(a) });
  try {
    // Telegram taps are applied before anything is read.
    assert.deepEqual(mondo.chiamate.slice(0, 3), [['applica'], ['stato'], ['proposte']]);
    assert.deepEqual(await testiDi(p, '#casa-regole .testa-scheda .etichetta'), ['12 da guardare']);
    assert.deepEqual(await testiDi(p, '#casa-regole .piede-regole button'), ['Le tue regole (2 attive)', 'Scarta tutte (12)']);
    // No map box unless the module says false.
    assert.equal(await p.pagina.locator('#btn-impara-collega').count(), 0);

    await p.pagina.locator('#casa-regole .proposta-regola').first().locator('button', { hasText: 'Approva' }).click();
    await calma(p, 5);
    assert.deepEqual(p.ultima('impara_conferma').argomenti, { cartella: CARTELLA, azione: 'approva', argomenti: ['r1'], ora: null });
    assert.deepEqual(await esito(p), ['Va bene: la regola resta in attesa.', 'aiuto']);
    conferma = () => ({ ok: true });
    await p.pagina.locator('#casa-regole .proposta-regola').first().locator('button', { hasText: 'Approva' }).click();
    await calma(p, 5);
    assert.deepEqual(await esito(p), ['Regola attiva.', 'aiuto ok']);

    // The first press only asks again; the second discards the first ten.
    mondo.chiamate.length = 0;
    await p.pagina.click('#btn-scarta-tutte');
    await calma(p);
    assert.equal(await p.testo('#btn-scarta-tutte'), 'Sicuro? Premi di nuovo per scartarle tutte');
    assert.deepEqual(mondo.chiamate, []);
    await p.pagina.click('#btn-scarta-tutte');
    await calma(p, 5);
    assert.deepEqual(mondo.chiamate[0], ['scarta', 'r1', 'r2', 'r3', 'r4', 'r5', 'r6', 'r7', 'r8', 'r9', 'r10']);
    assert.deepEqual(await esito(p), ['Scartate: non te le ripropongo.', 'aiuto ok']);

    // With a single proposal there is no "discard all"; the map box on an explicit false.
    mondo.proposte = [proposta(1)];
    mondo.stato = { ...mondo.stato, mappa_collegata: false };
    await rientraCasa(p);
    assert.deepEqual(await testiDi(p, '#casa-regole .piede-regole button'), ['Le tue regole (2 attive)']);
    assert.equal(await p.pagina.locator('#btn-impara-collega').count(), 1);

    // A missing module: the card says so and the evening card goes away.
    mondo.stato = { modulo: 'assente' };
    await rientraCasa(p);
    assert.deepEqual(await testiDi(p, '#casa-regole p'), ['Arriva con un aggiornamento del Kit: il resto del sistema funziona lo stesso.']);
    assert.equal(await p.pagina.evaluate(() => document.getElementById('casa-impara').hidden), true);
    assert.deepEqual(p.errori, []);
  } finally {
    await p.chiudi();
  }
});

test('the evening and the morning: hour lists, switching on and off, and "Ferma tutto"', async () => {
  const mondo = { chiamate: [], stato: { sera: { accesa: false, ora: '18:45' }, mattino: { accesa: false } }, proposte: [] };
  const p = await casa(mondo, { impara_conferma: () => ({ ok: true, messaggio: 'Sera accesa alle 18:45.' }) });
  try {
    const ore = (quale) => p.pagina.evaluate((q) => {
      const s = document.getElementById('ora-' + q);
      return [s.options.length, s.options[0].value, s.options[s.options.length - 1].value, s.value];
    }, quale);
    // A saved hour outside the list goes last and is chosen.
    assert.deepEqual(await ore('sera'), [11, '19:00', '18:45', '18:45']);
    assert.deepEqual(await ore('mattino'), [10, '05:30', '10:00', '07:30']);
    await p.pagina.click('#btn-accendi-sera');
    await calma(p, 5);
    assert.deepEqual(p.ultima('impara_conferma').argomenti, { cartella: CARTELLA, azione: 'accendi', argomenti: ['sera'], ora: '18:45' });
    assert.deepEqual(await esito(p), ['Sera accesa alle 18:45.', 'aiuto ok']);

    // On: only "Spegni", which asks nothing natively.
    mondo.stato = { sera: { accesa: true, ora: '22:00' }, mattino: { accesa: false }, telegram: { collegato: true, modo: 'no', pulsanti: true } };
    await rientraCasa(p);
    assert.deepEqual(await testiDi(p, '#riga-sera .etichetta'), ['Acceso alle 22:00']);
    assert.deepEqual(await bottoni(p, '#riga-sera'), ['Spegni']);
    assert.equal(await p.pagina.isChecked('#impara-telegram'), false);
    await p.pagina.click('#btn-spegni-sera');
    await calma(p, 5);
    assert.deepEqual(mondo.chiamate.find((c) => c[0] === 'spegni'), ['spegni', 'sera']);
    await p.pagina.check('#impara-telegram');
    await calma(p, 5);
    assert.deepEqual(mondo.chiamate.find((c) => c[0] === 'imposta'), ['imposta', '--telegram', 'auto']);

    // "Ferma tutto": no brief to prepare, no review now, nothing to switch on.
    mondo.stato = { fermo: 'tutto', stop: true, sera: {}, mattino: {} };
    await rientraCasa(p);
    assert.deepEqual(await testiDi(p, '#casa-impara > p:first-of-type'), ['Tutto fermo La sera e il mattino sono fermi finché non lo spegni.']);
    assert.deepEqual(await bottoni(p, '#casa-impara'), ['Accendi (spento)', 'Accendi (spento)']);
    assert.equal(await p.pagina.evaluate(() => document.getElementById('ora-sera').disabled), true);
    // A pause keeps the review and the brief but not the switches.
    mondo.stato = { stop: true, sera: {}, mattino: {} };
    await rientraCasa(p);
    assert.deepEqual(await bottoni(p, '#casa-impara'),
      ['Accendi (spento)', 'Accendi (spento)', 'Prepara il brief adesso', 'Guarda adesso le correzioni di oggi']);
    assert.deepEqual(p.errori, []);
  } finally {
    await p.chiudi();
  }
});
