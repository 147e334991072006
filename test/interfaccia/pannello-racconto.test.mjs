// The first message and the extra questions: the length check, the reading card and its phases,
// the module's refusals, what was understood with its notes, and the question sheets (the counter
// that only grows, single and multiple choice, "Salta" with and without preselected options).
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { avviaBrowser, avviaServer, calma, Rifiuto } from './supporto.mjs';
import { apri, benvenuto, CARTELLA, clicca, datiBenvenuto, testiDi } from './pannello-dati.mjs';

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

function rinviato() {
  let risolvi;
  const promessa = new Promise((r) => { risolvi = r; });
  return { promessa, risolvi };
}

const chipDi = (p) => p.pagina.evaluate(() => [document.getElementById('stato-chip-testo').textContent, document.getElementById('stato-chip').className]);
const esitoDi = (p, id) => p.pagina.evaluate((i) => [document.getElementById(i).textContent, document.getElementById(i).className], id);

test('the first message: length, reading phases, refusals, then the questions', async () => {
  const stato = { dati: datiBenvenuto() };
  let risposta = null;
  const p = await apri(browser, server.url, 'racconto', {
    benvenuto: benvenuto(stato, { 'primo-messaggio': () => risposta.promessa }),
  });
  try {
    assert.deepEqual(await chipDi(p), ['Il tuo lavoro', 'stato-chip']);
    assert.equal(p.quante('app_salva'), 0, 'the restored phase is saved already');
    await p.avanza(100);
    assert.equal(await p.pagina.evaluate(() => document.activeElement.id), 'testo-racconto');

    // 19 characters after trimming: refused without a command.
    await p.pagina.fill('#testo-racconto', '   Faccio i preventivi  \n');
    await p.pagina.click('#btn-invia-racconto');
    await calma(p);
    assert.deepEqual(await esitoDi(p, 'racconto-esito'), ['Scrivi ancora qualche parola: cosa fai e cosa ti porta via tempo.', 'aiuto attesa']);
    assert.equal(p.quante('benvenuto'), 0);

    // 20 characters are sent, with the name of the folder step.
    await p.pagina.evaluate(() => { window.VRK.stato.nome = 'Maria Rossi'; });
    await p.pagina.fill('#testo-racconto', '  Faccio i preventivi.  ');
    risposta = rinviato();
    await p.pagina.click('#btn-invia-racconto');
    await calma(p);
    assert.deepEqual(p.ultima('benvenuto').argomenti,
      { cartella: CARTELLA, argomenti: ['primo-messaggio', '--nome', 'Maria Rossi'], testo: 'Faccio i preventivi.' });
    const lettura = () => p.pagina.evaluate(() => [
      document.getElementById('racconto-modulo').hidden,
      document.getElementById('racconto-lettura').hidden,
      document.getElementById('fase-lettura').textContent]);
    assert.deepEqual(await lettura(), [true, false, 'Claude sta leggendo il tuo messaggio']);
    assert.deepEqual(await chipDi(p), ['Claude legge', 'stato-chip lavoro']);
    await p.avanza(6000);
    assert.equal((await lettura())[2], 'Capisco il tuo lavoro');
    await p.avanza(30000);
    assert.equal((await lettura())[2], 'Preparo un paio di domande');
    // While Claude reads, Back does nothing and the language stays.
    await p.pagina.click('#btn-indietro');
    await p.pagina.click('#btn-lingua-en');
    assert.equal(await p.pagina.evaluate(() => window.VRK.stato.schermata + ' ' + window.LINGUA.attiva), 'racconto it');

    risposta.risolvi({ ok: false, errore: 'NON CAPITO: Il testo parla solo di meteo.' });
    await calma(p);
    assert.deepEqual((await lettura()).slice(0, 2), [false, true]);
    assert.deepEqual(await esitoDi(p, 'racconto-esito'), ['Il testo parla solo di meteo. Riprova.', 'aiuto errore']);
    assert.deepEqual(await chipDi(p), ['Da riprovare', 'stato-chip attesa']);
    // The phases stopped with the answer.
    await p.pagina.evaluate(() => { document.getElementById('fase-lettura').textContent = 'ferma'; });
    await p.avanza(7000);
    assert.equal((await lettura())[2], 'ferma');

    for (const [dato, atteso] of [
      [{ ok: false }, 'Non sono riuscito a leggere il messaggio. Riprova.'],
      [new Rifiuto('La cartella non esiste ancora.'), 'La cartella non esiste ancora. Riprova.'],
      // A message without its full stop gets one before the next sentence.
      [new Rifiuto('modulo benvenuto non trovato nell\'app'), 'modulo benvenuto non trovato nell\'app. Riprova.'],
      [{ ok: false, errore: 'NON CAPITO: Dimmi di più sul lavoro?' }, 'Dimmi di più sul lavoro? Riprova.'],
    ]) {
      risposta = rinviato();
      await p.pagina.click('#btn-invia-racconto');
      risposta.risolvi(dato instanceof Error ? Promise.reject(dato) : dato);
      await calma(p);
      assert.deepEqual(await esitoDi(p, 'racconto-esito'), [atteso, 'aiuto errore']);
    }

    risposta = rinviato();
    await p.pagina.click('#btn-invia-racconto');
    risposta.risolvi({
      ok: true,
      saluto: 'Ciao Maria!',
      capito: [{ etichetta: 'Lavoro', valore: 'Preventivi' }],
      domande: [{ id: 'q1', testo: 'Come lavori?', multi: false, opzioni: [{ id: 'a', etichetta: 'da sola' }], preselezionate: [] }],
      origine: 'claude',
      dati: datiBenvenuto({ nome: 'Maria' }),
    });
    await p.aspetta(() => window.VRK.stato.schermata === 'domande');
    assert.equal(p.ultima('app_salva').argomenti.fase, 'domande');
    assert.equal(await p.pagina.evaluate(() => window.PANNELLO.dati.nome), 'Maria');
    assert.deepEqual(await testiDi(p, '#domanda .occhiello, #domanda h2, #domanda .opzione'), ['Domanda 1 di 1', 'Come lavori?', 'Da sola']);
    assert.equal(await p.testo('#titolo-domande'), 'Ancora una cosa.');
    assert.deepEqual(p.errori, []);
  } finally {
    await p.chiudi();
  }
});

const domanda = (id, altro = {}) => ({
  id,
  testo: 'Domanda ' + id + '?',
  multi: false,
  opzioni: [{ id: id + '-a', etichetta: 'prima di ' + id }, { id: id + '-b', etichetta: 'seconda di ' + id }],
  preselezionate: [],
  ...altro,
});

test('the questions: a counter that only grows, multiple choice, Salta, failures', async () => {
  const q = {
    q1: domanda('q1', { aiuto: 'Una risposta basta.' }),
    q2: domanda('q2'),
    q3: domanda('q3', { multi: true, preselezionate: ['q3-a'] }),
    q4: domanda('q4', { multi: true, preselezionate: ['q4-a', 'q4-b'] }),
    q5: domanda('q5'),
  };
  // What each answer opens next, and the answers that fail once.
  const dopo = { q1: ['q2'], q2: ['q3'], q3: ['q4'], q4: ['q5'], q5: [] };
  const fallite = new Set(['q3', 'q5']);
  const stato = { dati: datiBenvenuto() };
  const fuori = (id) => {
    if (fallite.delete(id)) return { ok: false };
    return { ok: true, domande: dopo[id].map((x) => q[x]), dati: datiBenvenuto({ capito: [{ etichetta: 'Dopo ' + id, valore: 'sì' }] }) };
  };
  const p = await apri(browser, server.url, 'racconto', {
    benvenuto: benvenuto(stato, {
      'primo-messaggio': () => ({
        ok: true,
        saluto: 'Ciao!',
        capito: [{ etichetta: 'Lavoro', valore: 'Studio legale' }, { etichetta: 'Tempo perso', valore: 'Email' }],
        domande: [q.q1, q.q2],
        origine: 'regole',
        errore_claude: 'piano',
        tolti: ['email', 'telefono'],
      }),
      risposta: ([id]) => fuori(id),
      salta: ([id]) => fuori(id),
    }),
  });
  try {
    await p.pagina.fill('#testo-racconto', 'Ho uno studio legale e rispondo a troppe email.');
    await p.pagina.click('#btn-invia-racconto');
    await p.aspetta(() => window.VRK.stato.schermata === 'domande');
    await calma(p);
    const schermo = () => p.pagina.evaluate(() => ({
      titolo: document.getElementById('titolo-domande').textContent,
      contatore: document.querySelector('#domanda .occhiello')?.textContent ?? null,
      capito: [...document.querySelectorAll('#capito dt, #capito dd')].map((e) => e.textContent),
      scelte: [...document.querySelectorAll('#domanda .opzione')].map((b) => b.textContent + (b.classList.contains('scelta') ? ' ✓' : '')),
    }));
    assert.equal(await p.testo('#saluto'), 'Ciao!');
    assert.equal(await p.testo('#nota-origine'),
      'Il tuo account Claude non ha un abbonamento Pro o Max attivo, quindi Claude non ha risposto: ho letto il messaggio con le regole del Kit. Controlla bene le funzioni. ' +
      'Ho tolto dal messaggio email, telefono: nei file non scrivo dati così.');
    assert.deepEqual(await schermo(), {
      titolo: 'Ancora un paio di cose.',
      contatore: 'Domanda 1 di 2',
      capito: ['Lavoro', 'Studio legale', 'Tempo perso', 'Email'],
      scelte: ['Prima di q1', 'Seconda di q1'],
    });
    assert.equal(await p.testo('#domanda .nota'), 'Una risposta basta.');

    // A single choice answers at once; the understood items follow the answer's data.
    await clicca(p, '#domanda', 'Seconda di q1');
    await calma(p);
    assert.deepEqual(p.ultima('benvenuto').argomenti.argomenti, ['risposta', 'q1', 'q1-b']);
    assert.deepEqual(await schermo(), { titolo: 'Ancora un paio di cose.', contatore: 'Domanda 2 di 2', capito: ['Dopo q1', 'sì'], scelte: ['Prima di q2', 'Seconda di q2'] });

    // The second answer opens a new question: the count goes on, never back to 1.
    await clicca(p, '#domanda', 'Prima di q2');
    await calma(p);
    assert.equal((await schermo()).contatore, 'Domanda 3 di 3');

    // Multiple choice: untick the preselected option, "Fatto" with nothing ticked says `nessuno`;
    // the first try fails and gives the buttons back.
    await clicca(p, '#domanda', 'Prima di q3');
    assert.deepEqual((await schermo()).scelte, ['Prima di q3', 'Seconda di q3']);
    await clicca(p, '#domanda', 'Fatto');
    await calma(p);
    assert.deepEqual(await chipDi(p), ['Risposta non salvata', 'stato-chip errore']);
    assert.equal(await p.pagina.evaluate(() => [...document.querySelectorAll('#domanda button')].every((b) => !b.disabled)), true);
    assert.equal((await schermo()).contatore, 'Domanda 3 di 3');
    await clicca(p, '#domanda', 'Fatto');
    await calma(p);
    assert.deepEqual(p.ultima('benvenuto').argomenti.argomenti, ['risposta', 'q3', 'nessuno']);
    assert.deepEqual(await schermo(), { titolo: 'Ancora un paio di cose.', contatore: 'Domanda 4 di 4', capito: ['Dopo q3', 'sì'], scelte: ['Prima di q4 ✓', 'Seconda di q4 ✓'] });

    // "Salta" on a question with preselected options answers with them, whatever is ticked now.
    await clicca(p, '#domanda', 'Seconda di q4');
    await clicca(p, '#domanda', 'Salta');
    await calma(p);
    assert.deepEqual(p.ultima('benvenuto').argomenti.argomenti, ['risposta', 'q4', 'q4-a,q4-b']);

    // Without preselection it skips; a failed skip says so in the chip.
    await clicca(p, '#domanda', 'Salta');
    await calma(p);
    assert.deepEqual(await chipDi(p), ['Non riuscito', 'stato-chip errore']);
    await clicca(p, '#domanda', 'Salta');
    await calma(p);
    assert.deepEqual(p.ultima('benvenuto').argomenti.argomenti, ['salta', 'q5']);
    assert.equal((await schermo()).titolo, 'Ho capito il tuo lavoro.');
    assert.deepEqual(await testiDi(p, '#domanda h2, #domanda p'),
      ['Ecco le funzioni per te', 'Ho scelto quelle che ti servono: nella prossima pagina le vedi tutte e le cambi come vuoi.']);

    await p.pagina.click('#btn-vedi-funzioni');
    await p.aspetta(() => window.VRK.stato.schermata === 'scelte');
    assert.deepEqual(p.chiamate.filter((c) => c.nome === 'benvenuto').slice(-2).map((c) => c.argomenti.argomenti[0]), ['chiudi-intervista', 'dati']);
    assert.deepEqual(p.errori, []);
  } finally {
    await p.chiudi();
  }
});

test('after a restart the questions come from the welcome data; add mode keeps the saved phase', async () => {
  const stato = {
    dati: datiBenvenuto({
      primo_messaggio: { saluto: 'Bentornata!' },
      capito: [{ etichetta: 'Lavoro', valore: 'Fioraia' }],
      domande_extra: [domanda('q9')],
    }),
  };
  const p = await apri(browser, server.url, 'domande', { benvenuto: benvenuto(stato) });
  try {
    await calma(p);
    assert.deepEqual(p.chiamate.filter((c) => c.nome === 'benvenuto').map((c) => c.argomenti.argomenti), [['dati']]);
    assert.equal(await p.testo('#saluto'), 'Bentornata!');
    assert.deepEqual(await testiDi(p, '#capito dt, #capito dd, #domanda .occhiello'), ['Lavoro', 'Fioraia', 'Domanda 1 di 1']);
    assert.equal(await p.visibile('#nota-origine'), false);
    assert.equal(p.quante('app_salva'), 0);

    // From the home in add mode ("Il tuo lavoro") the saved phase stays the home's.
    await p.pagina.evaluate(() => window.VRK.vai('casa'));
    await calma(p);
    await p.pagina.evaluate(() => { window.PANNELLO.modoAggiungi = true; window.VRK.vai('domande'); });
    await calma(p);
    assert.deepEqual(p.chiamate.filter((c) => c.nome === 'app_salva').map((c) => c.argomenti.fase), ['casa']);
    // Back from there opens the first message, and the next start still opens on the home.
    await p.pagina.click('#btn-indietro');
    await p.aspetta(() => window.VRK.stato.schermata === 'racconto');
    await calma(p);
    assert.deepEqual(p.chiamate.filter((c) => c.nome === 'app_salva').map((c) => c.argomenti.fase), ['casa']);
    assert.deepEqual(p.errori, []);
  } finally {
    await p.chiudi();
  }
});
