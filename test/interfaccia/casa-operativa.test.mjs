// The operational home: the autonomy switch and the model with their fallbacks, the ask box, the
// first examples by profile, the technical report with its manual box, the recent-errors notice,
// the folders card and the one road to start again.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { avviaBrowser, avviaServer, calma, Rifiuto } from './supporto.mjs';
import { apri, apriCasa, benvenuto, CARTELLA, clicca, costruzione, datiBenvenuto, quieta, testiDi } from './pannello-dati.mjs';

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

const FINITA = () => costruzione({ stato: 'completata' }, { finita: true });

const ACCESO = 'Attivo: nella cartella del tuo sistema Claude fa da solo le cose sicure.';
const SPENTO = 'Spento: Claude ti chiede conferma a ogni comando fuori dalla lista.';
const SOLA_LETTURA = 'Sui tuoi account resta tutto in sola lettura: niente parte senza il tuo ok.';
const CONFERMATI = 'Sui tuoi account agisce solo dentro i livelli e i tetti che hai confermato, con il registro di ogni azione.';

test('autonomy and model: a failed read shows the switch on and "Equilibrato"; each change is sent', async () => {
  let impostazioni = () => { throw new Rifiuto('Impostazioni illeggibili.'); };
  const dati = { dati: datiBenvenuto() };
  const p = await apriCasa(browser, server.url, { impostazioni_app: (a) => impostazioni(a) }, dati);
  try {
    const stato = () => p.pagina.evaluate(() => [
      document.getElementById('auto-interruttore').getAttribute('aria-checked'),
      document.getElementById('auto-stato').textContent,
      document.querySelector('input[name="modello"]:checked').value,
    ]);
    // One state, one line: the card says nothing else about what Claude may do.
    const righeDiStato = () => p.pagina.evaluate(() => [...document.querySelectorAll('#casa-autonomia p')]
      .filter((e) => e.offsetParent !== null && /^(Attivo|Spento|Sola lettura|Livelli e tetti)/.test(e.textContent)).length);
    assert.deepEqual(await stato(), ['true', ACCESO + ' ' + SOLA_LETTURA, 'sonnet']);
    assert.equal(await righeDiStato(), 1);
    assert.equal(await p.testo('#casa-autonomia h3'), 'Autonomia');

    // The switch follows the answer; a failure puts it back and says why.
    impostazioni = (a) => ({ auto: a.auto, modello: 'sonnet' });
    await p.pagina.click('#auto-interruttore');
    await calma(p);
    assert.deepEqual(p.ultima('impostazioni_app').argomenti, { auto: false });
    assert.deepEqual((await stato()).slice(0, 2), ['false', SPENTO + ' ' + SOLA_LETTURA]);
    impostazioni = () => { throw new Rifiuto('Non salvato.'); };
    await p.pagina.click('#auto-interruttore');
    await calma(p);
    assert.deepEqual((await stato()).slice(0, 2), ['false', 'Non salvato.']);

    impostazioni = (a) => ({ auto: true, modello: a.modello });
    await p.pagina.check('input[name="modello"][value="opus"]');
    await calma(p);
    assert.deepEqual(p.ultima('impostazioni_app').argomenti, { modello: 'opus' });
    assert.equal(await p.testo('#modello-esito'), 'Fatto: da adesso Claude usa «Potente».');
    impostazioni = () => { throw new Rifiuto('Modello non salvato.'); };
    await p.pagina.click('input[name="modello"][value="haiku"]');
    await calma(p);
    assert.equal(await p.testo('#modello-esito'), 'Modello non salvato.');
    assert.equal((await stato())[2], 'opus');

    // A saved model is preselected at the next drawing; caps confirmed change the same line.
    impostazioni = () => ({ auto: false, modello: 'haiku' });
    dati.dati = datiBenvenuto({ tetti: { confermati: true, sopra_l0: true, freni: true } });
    await p.pagina.evaluate(() => window.VRK.vai('casa'));
    await quieta(p);
    assert.deepEqual(await stato(), ['false', SPENTO + ' ' + CONFERMATI, 'haiku']);
    assert.equal(await righeDiStato(), 1);
    assert.equal(await p.pagina.locator('.autonomia-operativa').count(), 2);
    assert.deepEqual(p.errori, []);
  } finally {
    await p.chiudi();
  }
});

test('the ask box sends on Enter and goes to a new line with Shift; the first examples by profile', async () => {
  const stato = { dati: datiBenvenuto({ profilo: 'Student ' }) };
  let costr = costruzione();
  const p = await apriCasa(browser, server.url, { costruzione: () => costr, chat_invia: () => ({ ok: true }) }, stato);
  try {
    assert.equal(await p.pagina.evaluate(() => document.getElementById('casa-comincia').hidden), true);
    await p.pagina.fill('#casa-chiedi-testo', 'Prima riga');
    await p.pagina.press('#casa-chiedi-testo', 'Shift+Enter');
    assert.equal(await p.pagina.inputValue('#casa-chiedi-testo'), 'Prima riga\n');
    const inviati = await p.pagina.evaluate(() => {
      window.__inviati = [];
      window.CHAT_VRK.invia = (t) => window.__inviati.push(t);
      return window.__inviati;
    });
    assert.deepEqual(inviati, []);
    await p.pagina.press('#casa-chiedi-testo', 'Enter');
    await calma(p);
    assert.equal(await p.pagina.inputValue('#casa-chiedi-testo'), '');
    assert.equal(await p.visibile('#chat'), true);
    assert.deepEqual(await p.pagina.evaluate(() => window.__inviati), ['Prima riga']);
    await p.pagina.evaluate(() => window.CHAT_VRK.chiudi());

    // Finished: "Da dove comincio" with the study set for a "Student " profile.
    costr = FINITA();
    await p.pagina.evaluate(() => window.VRK.vai('casa'));
    await quieta(p);
    assert.deepEqual(await testiDi(p, '#casa-comincia button strong'),
      ['Riassumi questa dispensa', 'Interrogami su un argomento', 'Cosa devo studiare questa settimana?']);
    assert.equal(await p.pagina.evaluate(() => window.RICOMINCIA.profilo()), 'studio');
    // An example writes into the chat and sends nothing.
    await p.pagina.click('#btn-comincia-2');
    await calma(p);
    assert.equal(await p.pagina.inputValue('#chat-testo'), 'Interrogami su questo argomento, una domanda alla volta: aspetta la mia risposta e poi correggimi. L\'argomento è: ');
    assert.deepEqual(await p.pagina.evaluate(() => window.__inviati), ['Prima riga']);
    await p.pagina.evaluate(() => window.CHAT_VRK.chiudi());

    stato.dati = datiBenvenuto({ profilo: 'commercialista' });
    await p.pagina.evaluate(() => window.VRK.vai('casa'));
    await quieta(p);
    assert.deepEqual(await testiDi(p, '#casa-comincia button strong'),
      ['Riassumi questo PDF', 'Prepara la risposta a questa mail', 'Cosa devo fare questa settimana?']);
    assert.equal(await p.testo('#sotto-casa'), 'Scrivi a Claude qui sotto: lavora nella cartella del tuo sistema. Più in basso trovi i collegamenti, le regole e le tue scelte.');
    assert.deepEqual(p.errori, []);
  } finally {
    await p.chiudi();
  }
});

test('the report: its preview, the consent, and a mail program that could not attach the zip', async () => {
  let prepara = () => ({ mail: true, bozza: true, allegato: true, destinatario: 'aiuto@vrk.example' });
  const p = await apriCasa(browser, server.url, {
    rapporto_anteprima: () => ({ voci: [{ titolo: 'Ambiente', righe: ['Linux', 'Node 20'] }, { titolo: 'Errori', righe: [] }] }),
    rapporto_prepara: () => prepara(),
    errori_recenti: () => ({ quanti: 3, voci: [{ dove: 'chat' }, { dove: 'telegram' }, { dove: 'telegram' }] }),
  });
  try {
    // One error in the chat and two in Telegram name each place once, in order.
    assert.equal(await p.testo('#casa-errori-recenti'), 'Negli ultimi giorni qualcosa non è andato (la chat, Telegram). Se vuoi, mandaci il rapporto: ci aiuta a sistemarlo. Vedi prima tutto quello che parte.');
    assert.equal(await p.pagina.evaluate(() => document.getElementById('casa-errori-recenti').nextElementSibling.id), 'casa-rapporto');

    await p.pagina.click('#btn-rapporto');
    await calma(p);
    assert.deepEqual(await testiDi(p, '#rapporto-voci summary'), ['Ambiente 2 righe', 'Errori 0 righe']);
    assert.deepEqual(await testiDi(p, '#rapporto-voci pre'), ['Linux\nNode 20', '(vuoto)']);
    assert.equal(await p.pagina.isDisabled('#btn-rapporto-prepara'), true);
    await p.pagina.check('#rapporto-consenso');
    assert.equal(await p.pagina.isDisabled('#btn-rapporto-prepara'), false);

    await p.pagina.click('#btn-rapporto-prepara');
    await calma(p);
    assert.deepEqual(p.ultima('rapporto_prepara').argomenti, { cartella: CARTELLA, consenso: true });
    assert.match(await p.testo('#rapporto-esito'), /^Fatto: in Mail c'è il messaggio per aiuto@vrk\.example con il rapporto allegato/);
    assert.equal(await p.pagina.evaluate(() => document.getElementById('rapporto-a-mano').hidden), true);

    // No attachment possible: the manual box with the zip's short path.
    prepara = () => ({ motivo: 'windows', destinatario: 'aiuto@vrk.example', zip: '/home/prova/Velandrino/rapporti/r.zip', zip_breve: '~/Velandrino/rapporti/r.zip' });
    await p.pagina.click('#btn-rapporto-prepara');
    await calma(p);
    assert.match(await p.testo('#rapporto-esito'), /^Ho aperto un messaggio nuovo per aiuto@vrk\.example/);
    assert.equal(await p.visibile('#rapporto-a-mano'), true);
    assert.deepEqual(await testiDi(p, '#rapporto-a-mano code'), ['~/Velandrino/rapporti/r.zip', 'aiuto@vrk.example']);
    await clicca(p, '#rapporto-a-mano', 'Apri la cartella dei rapporti');
    await calma(p);
    assert.deepEqual(p.ultima('apri_cartella').argomenti, { cartella: CARTELLA + '/rapporti' });

    prepara = () => ({ mail: false, motivo: 'tempo', destinatario: 'aiuto@vrk.example' });
    await p.pagina.click('#btn-rapporto-prepara');
    await calma(p);
    assert.deepEqual(await p.pagina.evaluate(() => [document.getElementById('rapporto-esito').textContent, document.getElementById('rapporto-esito').className]),
      ['Mail non ha risposto in tempo. Mandalo tu: scrivi a aiuto@vrk.example dalla posta che usi e allega lo zip qui sotto.', 'aiuto errore']);
    assert.equal(await p.pagina.isDisabled('#btn-rapporto-prepara'), false);
    await p.pagina.click('#btn-chiudi-rapporto');
    assert.equal(await p.pagina.evaluate(() => document.getElementById('rapporto').hidden), true);
    assert.deepEqual(p.errori, []);
  } finally {
    await p.chiudi();
  }
});

test('the folders card and starting again: cancelled, then done with two folders moved', async () => {
  let ricomincia = () => ({ annullato: true });
  let salvato = { cartella: CARTELLA, fase: 'casa', cartella_stato: 'ok', lingua: 'it' };
  const p = await apriCasa(browser, server.url, {
    app_leggi: () => salvato,
    cartelle_stato: () => ({
      da_azzerare: true,
      sistema: { percorso: CARTELLA },
      dorvanta: '/home/prova/dorvanta',
      scrivania: true,
      vecchie: ['/home/prova/Velandrino-vecchia'],
      dischi: ['Velandrino 0.5'],
      app_dal_disco: 'Velandrino 0.5',
    }),
    ricomincia_da_capo: () => ricomincia(),
  });
  try {
    assert.deepEqual(await testiDi(p, '#casa-aiuto code'), [CARTELLA, '/home/prova/dorvanta', '/home/prova/Velandrino-vecchia']);
    assert.equal((await testiDi(p, '#casa-aiuto li')).at(-1),
      'Il disco «Velandrino 0.5»: è quello dell\'installazione (il DMG) e stai usando l\'app da lì. Trascina il Velandrino in Applicazioni, aprilo da lì e poi espelli il disco.');
    // From the home the footer offers no start again.
    assert.equal(await p.visibile('#btn-ricomincia-piede'), false);

    await p.pagina.click('#btn-ricomincia-casa');
    await calma(p);
    assert.equal(await p.testo('#casa-aiuto-esito'), 'Va bene: resta tutto come prima.');
    assert.equal(await p.pagina.evaluate(() => window.VRK.stato.schermata), 'casa');

    // Done: the moved folders survive the reload and the first screen lists them.
    ricomincia = () => ({ ok: true, spostate: [{ a: '/home/prova/Velandrino-1' }, { a: '/home/prova/dorvanta-1' }], servizi: 2 });
    await p.pagina.evaluate(() => {
      localStorage.setItem('vrk-racconto', 'Sono Anna, 333 1234567');
      localStorage.setItem('coll-google-passo', 'codice');
    });
    await p.pagina.click('#btn-ricomincia-casa');
    await calma(p);
    assert.equal(await p.testo('#casa-aiuto-esito'), 'Fatto. Riparto dal passo 1...');
    salvato = { lingua: 'it' };
    const ricarica = p.pagina.waitForEvent('load');
    await p.avanza(700);
    await ricarica;
    await p.aspetta(() => window.VRK && window.VRK.stato.schermata === 'claude');
    await calma(p, 5);
    assert.deepEqual(await testiDi(p, '#codice-avviso h3, #codice-avviso code'),
      ['Fatto: si riparte da capo.', '/home/prova/Velandrino-1', '/home/prova/dorvanta-1']);
    // Right after a start again the first screen does not offer another.
    assert.equal(await p.pagina.evaluate(() => document.getElementById('ricomincia-codice').hidden), true);
    assert.equal(await p.pagina.evaluate(() => sessionStorage.getItem('vrk-ricominciato')), null);
    // The first message and the link cards' steps are forgotten with the rest.
    assert.equal(await p.pagina.evaluate(() => localStorage.length), 0);
    assert.deepEqual(p.errori, []);
  } finally {
    await p.chiudi();
  }
});

test('the footer\'s start again: on the first-run screens, never on the build or the home, nor once the home was opened', async () => {
  const p = await apri(browser, server.url, 'avvio', { benvenuto: benvenuto({ dati: datiBenvenuto() }) });
  try {
    const piede = async (schermata) => {
      await p.pagina.evaluate((s) => window.VRK.vai(s), schermata);
      await calma(p, 5);
      return p.pagina.evaluate(() => !document.getElementById('btn-ricomincia-piede').hidden);
    };
    assert.equal(await p.pagina.evaluate(() => !document.getElementById('btn-ricomincia-piede').hidden), true);
    assert.equal(await piede('costruzione'), false);
    assert.equal(await piede('avvio'), true);
    assert.equal(await piede('scelte'), true);
    assert.equal(await piede('casa'), false);
    assert.equal(await piede('scelte'), false);
    assert.equal(await piede('avvio'), false);
  } finally {
    await p.chiudi();
  }
});

test('a start again whose list cannot be kept still greets the first screen with its success box', async () => {
  let salvato = { cartella: CARTELLA, fase: 'casa', cartella_stato: 'ok', lingua: 'it' };
  const p = await apriCasa(browser, server.url, {
    app_leggi: () => salvato,
    cartelle_stato: () => ({ da_azzerare: true }),
    ricomincia_da_capo: () => ({ ok: true, spostate: [{ a: '/home/prova/Velandrino-1' }], servizi: 0 }),
  });
  try {
    await p.pagina.evaluate(() => { Storage.prototype.setItem = () => { throw new Error('pieno'); }; });
    await p.pagina.click('#btn-ricomincia-casa');
    await calma(p);
    salvato = { lingua: 'it' };
    const ricarica = p.pagina.waitForEvent('load');
    await p.avanza(700);
    await ricarica;
    await p.aspetta(() => window.VRK && window.VRK.stato.schermata === 'claude');
    await calma(p, 5);
    assert.deepEqual(await testiDi(p, '#codice-avviso h3, #codice-avviso p, #codice-avviso code'), ['Fatto: si riparte da capo.']);
    assert.equal(await p.pagina.evaluate(() => document.getElementById('ricomincia-codice').hidden), true);
    assert.equal(await p.pagina.evaluate(() => window.location.hash), '');
    assert.deepEqual(p.errori, []);
  } finally {
    await p.chiudi();
  }
});

test('the application menu\'s start again speaks in the line of the screen it finds', async () => {
  let ricomincia = () => ({ annullato: true });
  const p = await apriCasa(browser, server.url, {
    cartelle_stato: () => ({ da_azzerare: true }),
    ricomincia_da_capo: () => ricomincia(),
  });
  try {
    // From the home: the folders card's line.
    await p.emetti('menu-ricomincia', null);
    await calma(p);
    assert.equal(p.quante('ricomincia_da_capo'), 1);
    assert.equal(await p.testo('#casa-aiuto-esito'), 'Va bene: resta tutto come prima.');

    // Elsewhere the chip tells, here a refusal of the native side.
    await p.pagina.evaluate(() => window.VRK.vai('scelte'));
    await calma(p);
    ricomincia = () => ({ ok: false, motivo: 'chat', messaggio: 'Claude sta rispondendo in chat: aspetta che finisca, oppure premi «Ferma», poi riprova.' });
    await p.emetti('menu-ricomincia', null);
    await calma(p);
    assert.equal(p.quante('ricomincia_da_capo'), 2);
    assert.equal(await p.testo('#stato-chip-testo'), 'Claude sta rispondendo in chat: aspetta che finisca, oppure premi «Ferma», poi riprova.');
    assert.deepEqual(p.errori, []);
  } finally {
    await p.chiudi();
  }
});
