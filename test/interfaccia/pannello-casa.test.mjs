// The home's base cards: the title, "Il tuo sistema" in each build state, "Serve da te", the two
// STOPs switched on and off (with the wait for a confirmation typed in a terminal), the autonomy
// level, "Dopo, quando vuoi", the phone card and the hand-over to the operational home.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { avviaBrowser, avviaServer, calma, Rifiuto } from './supporto.mjs';
import { apri, benvenuto, CARTELLA, clicca, costruzione, datiBenvenuto, funzione, testiDi, SOLO_PANNELLO } from './pannello-dati.mjs';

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

const pezzo = (id, stato) => ({ id, titolo: 'Pezzo ' + id, stato });

function schedaStato(p) {
  return p.pagina.evaluate(() => {
    const s = document.getElementById('casa-stato');
    return [
      s.querySelector('.percento').textContent,
      ...[...s.querySelectorAll('.voce')].map((v) => v.textContent),
      [...s.querySelectorAll('button')].map((b) => b.textContent).join(' | '),
    ];
  });
}

test('"Il tuo sistema" in every build state, the title and "Serve da te"', async () => {
  const stato = {
    dati: datiBenvenuto({
      nome: 'Maria Rossi',
      scelte: ['a', 'b', 'c'],
      piano: { passi: [], riepilogo: { passi: 7, fatti: 3, da_te: [
        { chi: 'tu', titolo: 'Uno' }, { chi: 'claude', titolo: 'Non mio' }, { chi: 'tu', titolo: 'Due' },
        { chi: 'tu', titolo: 'Tre' }, { chi: 'tu', titolo: 'Quattro' }, { chi: 'tu', titolo: 'Cinque' }] } },
    }),
  };
  let costr = costruzione();
  let livello = 'nessuno';
  const p = await apri(browser, server.url, 'casa', {
    benvenuto: benvenuto(stato),
    costruzione: (a) => (a.azione === 'stato' ? costr : {}),
    stop_stato: () => ({ livello }),
  });
  try {
    assert.equal(await p.testo('#titolo-casa'), 'Ciao Maria, ecco il tuo sistema.');
    assert.equal(p.quante('app_salva'), 0, 'the restored phase is saved already');
    assert.equal(await p.testo('#stato-chip-testo'), 'La tua casa');
    const casi = [
      ['never started, 3 of 7 steps done', costruzione(), 'nessuno',
        ['43%', 'Funzioni scelte 3', 'Costruzione non ancora partita', 'Passi del piano fatti 3 di 7', 'Costruisci il mio sistema']],
      ['never started with a STOP on', costruzione(), 'azioni',
        ['43%', 'Funzioni scelte 3', 'Costruzione non ancora partita', 'Passi del piano fatti 3 di 7', 'Vedi la costruzione']],
      ['running: the pieces decide', costruzione({ in_esecuzione: true, stato: 'in-corso', pezzi: [pezzo('a', 'fatto'), pezzo('b', 'in-corso')] }), 'nessuno',
        ['50%', 'Funzioni scelte 3', 'Costruzione in corso, 50%', 'Passi del piano fatti 3 di 7', 'Vedi la costruzione | Pausa della costruzione']],
      ['stopped for the network', costruzione({ stato: 'fermata', motivo: 'rete' }), 'nessuno',
        ['43%', 'Funzioni scelte 3', 'Costruzione ferma (manca la connessione a internet)', 'Passi del piano fatti 3 di 7', 'Vedi la costruzione | Continua la costruzione']],
      ['stopped by its owner while a STOP is on', costruzione({ stato: 'fermata', motivo: 'ferma' }), 'azioni',
        ['43%', 'Funzioni scelte 3', 'Costruzione ferma (costruzione in pausa)', 'Passi del piano fatti 3 di 7', 'Vedi la costruzione']],
      ['stopped for the limits', costruzione({ stato: 'fermata', motivo: 'limiti' }), 'nessuno',
        ['43%', 'Funzioni scelte 3', 'Costruzione ferma (il tuo piano claude ha finito i messaggi per ora)', 'Passi del piano fatti 3 di 7', 'Vedi la costruzione']],
      ['stopped without a reason', costruzione({ stato: 'fermata' }), 'nessuno',
        ['43%', 'Funzioni scelte 3', 'Costruzione ferma (in pausa)', 'Passi del piano fatti 3 di 7', 'Vedi la costruzione | Continua la costruzione']],
      ['waiting for the customer', costruzione({ stato: 'in-attesa', pezzi: [pezzo('a', 'fatto'), pezzo('b', 'fatto'), pezzo('c', 'serve-da-te'), pezzo('d', 'in-attesa')] }), 'nessuno',
        ['50%', 'Funzioni scelte 3', 'Costruzione 50%, aspetta te', 'Passi del piano fatti 3 di 7', 'Vedi la costruzione']],
      ['finished', costruzione({ stato: 'completata' }, { finita: true }), 'nessuno',
        ['43%', 'Funzioni scelte 3', 'Costruzione completata', 'Passi del piano fatti 3 di 7', 'Vedi la costruzione']],
      ['no build module', costruzione({}, { motore: 'assente' }), 'nessuno',
        ['43%', 'Funzioni scelte 3', 'Costruzione arriva con l\'aggiornamento del Kit', 'Passi del piano fatti 3 di 7', '']],
    ];
    for (const [nome, c, l, atteso] of casi) {
      costr = c;
      livello = l;
      await p.pagina.evaluate(() => window.PANNELLO.ridisegnaCasa());
      await calma(p);
      assert.deepEqual(await schedaStato(p), atteso, nome);
    }

    // "Serve da te": the pieces that need the customer, else the plan's first four of theirs.
    costr = costruzione({ stato: 'in-attesa', pezzi: [pezzo('c', 'serve-da-te')] });
    await p.pagina.evaluate(() => window.PANNELLO.ridisegnaCasa());
    await calma(p);
    assert.deepEqual(await testiDi(p, '#casa-serve li, #casa-serve button'), ['Pezzo c', 'Vai ai passi']);
    costr = costruzione();
    await p.pagina.evaluate(() => window.PANNELLO.ridisegnaCasa());
    await calma(p);
    assert.deepEqual(await testiDi(p, '#casa-serve li, #casa-serve button'), ['Uno', 'Due', 'Tre', 'Quattro']);

    // The home's build buttons.
    costr = costruzione({ in_esecuzione: true, stato: 'in-corso', pezzi: [pezzo('a', 'in-corso')] });
    await p.pagina.evaluate(() => window.PANNELLO.ridisegnaCasa());
    await calma(p);
    await clicca(p, '#casa-stato', 'Pausa della costruzione');
    await calma(p);
    assert.equal(p.ultima('costruzione').argomenti.azione, 'stato');
    assert.ok(p.chiamate.some((c) => c.nome === 'costruzione' && c.argomenti.azione === 'ferma'));

    // English lowers only the first letter of the stop title; no name, no greeting.
    stato.dati = datiBenvenuto({ piano: { passi: [], riepilogo: null } });
    costr = costruzione({ stato: 'fermata', motivo: 'limiti' });
    await p.pagina.click('#btn-lingua-en');
    await calma(p);
    assert.deepEqual(await schedaStato(p), ['0%', 'Features chosen 0', 'Build stopped (you’ve hit your Claude usage limit for now)', 'See the build']);
    assert.equal(await p.testo('#titolo-casa'), 'Here’s your system.');
    assert.deepEqual(await testiDi(p, '#casa-serve p'), ['Nothing, for now.']);
    assert.deepEqual(p.errori, []);
  } finally {
    await p.chiudi();
  }
});


function stop(p) {
  return p.pagina.evaluate(() => {
    const banda = document.getElementById('casa-banda');
    return {
      banda: banda.hidden ? null : [banda.firstElementChild.className, banda.textContent],
      scheda: [...document.querySelectorAll('#casa-ferma .etichetta, #casa-ferma p')].map((e) => e.textContent),
      tasti: [...document.querySelectorAll('#casa-ferma button')].map((b) => b.textContent),
      esito: [document.getElementById('casa-esito').textContent, document.getElementById('casa-esito').className],
    };
  });
}

test('the two STOPs: switched on, resumed, and the wait for a terminal confirmation', async () => {
  let livello = 'nessuno';
  let accendi = () => ({ ok: true });
  let spegni = () => ({ annullato: true });
  const p = await apri(browser, server.url, 'casa', {
    benvenuto: benvenuto({ dati: datiBenvenuto() }),
    stop_stato: () => ({ livello }),
    stop_accendi: (a) => { const r = accendi(); if (r.ok) livello = a.livello; return r; },
    stop_spegni: (a) => spegni(a),
  });
  try {
    assert.deepEqual(await stop(p), {
      banda: null,
      scheda: ['Pausa azioni: niente modifiche, post, invii né costruzione. Letture e report continuano.',
        'Ferma tutto: si fermano anche letture, report, brief e giro della sera.',
        'Il PC ti chiede conferma per accenderli e per spegnerli.'],
      tasti: ['Pausa azioni', 'Ferma tutto'],
      esito: ['', 'aiuto'],
    });
    // The message of the switch survives the home's redrawing.
    await clicca(p, '#casa-ferma', 'Pausa azioni');
    await calma(p, 5);
    const NOTA = 'Le campagne già accese su Google continuano a spendere: per fermarle subito, mettile in pausa da lì.';
    assert.deepEqual(await stop(p), {
      banda: ['banda-stop arancio', 'Azioni in pausaNiente modifiche, post, invii né costruzione. Letture e report continuano.Riprendi le azioni'],
      scheda: ['Azioni in pausa', 'Niente modifiche, post, invii né costruzione. Letture e report continuano.', NOTA],
      tasti: ['Riprendi le azioni', 'Ferma tutto'],
      esito: ['Azioni in pausa. Le riprendi dalla casa, con una conferma del PC.', 'aiuto ok'],
    });
    assert.deepEqual(p.ultima('stop_accendi').argomenti, { cartella: CARTELLA, livello: 'azioni' });
    await clicca(p, '#casa-ferma', 'Ferma tutto');
    await calma(p, 5);
    assert.deepEqual(await stop(p), {
      banda: ['banda-stop rosso', 'Tutto fermoNiente azioni, niente letture né report, nessun collegamento ai tuoi account.Riprendi tutto'],
      scheda: ['Tutto fermo', 'Niente azioni, niente letture né report, nessun collegamento ai tuoi account.', NOTA],
      tasti: ['Riprendi tutto', 'Riprendi solo letture e report'],
      esito: ['Tutto fermo. Lo riprendi dalla casa, con una conferma del PC.', 'aiuto ok'],
    });
    // An entry of the home from elsewhere clears the line.
    await p.pagina.evaluate(() => window.VRK.vai('casa'));
    await calma(p);
    assert.deepEqual((await stop(p)).esito, ['', 'aiuto']);

    // Resuming, each answer; the home is drawn again 300 ms later with the message kept.
    const casi = [
      [() => ({ annullato: true }), ['Va bene: resta tutto come prima.', 'aiuto']],
      [() => ({ ok: false }), ['Non riuscito: riprova.', 'aiuto errore']],
      [() => { throw new Rifiuto('«tutto» oppure «letture».'); }, ['«tutto» oppure «letture».', 'aiuto errore']],
    ];
    for (const [r, atteso] of casi) {
      spegni = r;
      await clicca(p, '#casa-banda', 'Riprendi tutto');
      await calma(p);
      await p.avanza(300);
      await calma(p);
      assert.deepEqual((await stop(p)).esito, atteso);
    }
    spegni = (a) => { livello = a.quale === 'letture' ? 'azioni' : 'nessuno'; return { ok: true }; };
    await clicca(p, '#casa-ferma', 'Riprendi solo letture e report');
    await calma(p);
    await p.avanza(300);
    await calma(p);
    assert.deepEqual(p.ultima('stop_spegni').argomenti, { quale: 'letture' });
    assert.deepEqual((await stop(p)).esito, ['Letture e report ripartono. Le azioni restano in pausa.', 'aiuto ok']);
    assert.equal((await stop(p)).banda[0], 'banda-stop arancio');

    // On Windows the confirmation is typed in a terminal: the level says when it is done.
    livello = 'tutto';
    await p.pagina.evaluate(() => window.VRK.vai('casa'));
    await calma(p);
    spegni = () => ({ terminale: true, messaggio: 'Scrivi SI nella finestra che si è aperta.' });
    await clicca(p, '#casa-ferma', 'Riprendi solo letture e report');
    await calma(p);
    assert.deepEqual((await stop(p)).esito, ['Scrivi SI nella finestra che si è aperta.', 'aiuto attesa']);
    await p.avanza(6000);
    await calma(p);
    assert.deepEqual((await stop(p)).esito, ['Scrivi SI nella finestra che si è aperta.', 'aiuto attesa']);
    livello = 'azioni';
    await p.avanza(3000);
    await calma(p, 5);
    assert.deepEqual((await stop(p)).esito, ['Letture e report ripartono. Le azioni restano in pausa.', 'aiuto ok']);
    assert.equal((await stop(p)).banda[0], 'banda-stop arancio');
    const letture = p.quante('stop_stato');
    await p.avanza(9000);
    assert.equal(p.quante('stop_stato'), letture);

    // A wait that never ends stops polling after 180 seconds.
    await clicca(p, '#casa-ferma', 'Riprendi le azioni');
    await calma(p);
    await p.avanza(181000);
    await calma(p);
    const dopo = p.quante('stop_stato');
    await p.avanza(9000);
    assert.equal(p.quante('stop_stato'), dopo);
    assert.deepEqual((await stop(p)).esito, ['Scrivi SI nella finestra che si è aperta.', 'aiuto attesa']);
    assert.deepEqual(p.errori, []);
  } finally {
    await p.chiudi();
  }
});

test('the autonomy level', async () => {
  const stato = { dati: datiBenvenuto({ tetti: { confermati: false, sopra_l0: true, freni: true } }) };
  let alza = () => ({ annullato: true });
  let strumenti = false;
  const p = await apri(browser, server.url, 'casa', {
    benvenuto: benvenuto(stato),
    autonomia_alza: () => alza(),
    strumenti_apple: () => strumenti,
  }, SOLO_PANNELLO);
  try {
    const scheda = () => testiDi(p, '#casa-autonomia p, #casa-autonomia button');
    assert.deepEqual(await scheda(), [
      'Sola lettura: Claude prepara, decidi tu ogni volta. Niente parte senza il tuo ok.',
      'Quando ti fidi puoi alzare il livello proposto dalle tue risposte. Te lo chiedo in una finestra del PC, mai da questa pagina.',
      'Alza il livello', 'Registro delle approvazioni']);
    const esito = () => p.pagina.evaluate(() => [document.getElementById('casa-esito').textContent, document.getElementById('casa-esito').className]);
    for (const [r, atteso] of [
      [() => ({ annullato: true }), ['Va bene: resta tutto come prima.', 'aiuto']],
      [() => ({ ok: false, messaggio: 'Nessuna proposta di livelli e tetti.' }), ['Nessuna proposta di livelli e tetti.', 'aiuto attesa']],
      [() => ({ ok: false }), ['Non salvato.', 'aiuto attesa']],
      [() => { throw new Rifiuto('Prima servono i freni: arrivano con la costruzione del sistema.'); }, ['Prima servono i freni: arrivano con la costruzione del sistema.', 'aiuto errore']],
    ]) {
      alza = r;
      await clicca(p, '#casa-autonomia', 'Alza il livello');
      await calma(p);
      await p.avanza(800);
      await calma(p);
      assert.deepEqual(await esito(), atteso);
    }
    // Apple's tools first: the box after the line, whose re-check asks again.
    alza = () => ({ motivo: 'strumenti-apple' });
    await clicca(p, '#casa-autonomia', 'Alza il livello');
    await calma(p);
    assert.equal(await p.pagina.evaluate(() => document.getElementById('casa-esito').nextElementSibling.classList.contains('strumenti-apple')), true);
    strumenti = true;
    alza = () => ({ ok: true });
    stato.dati = datiBenvenuto({ tetti: { confermati: true, sopra_l0: true, freni: true } });
    await clicca(p, '.strumenti-apple', 'Ricontrolla');
    await calma(p);
    await p.avanza(800);
    await calma(p);
    assert.deepEqual(await esito(), ['Fatto: livelli e tetti confermati da te.', 'aiuto ok']);
    assert.equal(p.quante('autonomia_alza'), 6);
    assert.deepEqual(await scheda(), [
      'Livelli e tetti confermati da te: Claude agisce da solo solo dentro quei limiti, con il registro di ogni azione.',
      'Quando ti fidi puoi alzare il livello proposto dalle tue risposte. Te lo chiedo in una finestra del PC, mai da questa pagina.',
      'Registro delle approvazioni']);
    await p.pagina.click('#btn-registro-approvazioni');
    await calma(p);
    assert.deepEqual(p.ultima('chat_apri_registro').argomenti, { cartella: CARTELLA });

    stato.dati = datiBenvenuto({ tetti: { confermati: false, sopra_l0: false, freni: true } });
    await p.pagina.evaluate(() => window.PANNELLO.ridisegnaCasa());
    await calma(p);
    assert.deepEqual((await scheda()).slice(1), [
      'Dalle tue risposte non c\'è niente da alzare: resta tutto in sola lettura. Puoi cambiarlo rifacendo l\'intervista in chat.',
      'Registro delle approvazioni']);
    assert.deepEqual(p.errori, []);
  } finally {
    await p.chiudi();
  }
});

test('later cards, the phone card, the links summary and the operational home', async () => {
  const stato = {
    dati: datiBenvenuto({
      collegamenti: [
        { id: 'telegram', nome: 'Telegram', per: [], stato: 'fatto', guida: 'telegram' },
        { id: 'stripe', nome: 'Stripe', per: [], stato: 'a-meta', guida: 'stripe' },
      ],
    }),
  };
  let modulo = () => ({ ok: true, messaggio: 'Ponte attivo.' });
  const p = await apri(browser, server.url, 'casa', {
    benvenuto: benvenuto(stato),
    installa_modulo: () => modulo(),
    node_terminale: () => ({ serve: false }),
  }, SOLO_PANNELLO);
  try {
    // The link state says the bridge is there.
    await p.pagina.evaluate(() => {
      window.CASA052 = { stato: { telegram: { collegato: true, ponte: true } } };
      return window.PANNELLO.ridisegnaCasa();
    });
    await calma(p);
    // Nothing more can be added and the evening card is not there: the card offers neither.
    assert.deepEqual(await testiDi(p, '#casa-dopo button:not([hidden])'), ['I collegamenti']);
    assert.deepEqual(await testiDi(p, '#casa-collegamenti li'), ['Telegram Collegato', 'Stripe Quasi fatto']);
    assert.deepEqual(await testiDi(p, '#casa-telefono p'), ['Scrivi al tuo bot su Telegram: il messaggio arriva al tuo sistema, anche ad app chiusa.']);
    assert.ok(p.chiamate.some((c) => c.nome === 'node_terminale'));

    // Scripts of later cards add their buttons; the operational home gets the build and the data.
    await p.pagina.evaluate(() => {
      window.__aperte = [];
      window.CASA057 = { apri: () => window.__aperte.push('higgsfield') };
      window.CASA058 = { apri: (q) => window.__aperte.push(q) };
      window.CASA059 = { apri: (q) => window.__aperte.push(q) };
      window.CASA052 = { casa: (costr, dati) => window.__aperte.push('casa ' + costr.stato + ' ' + dati.collegamenti.length) };
    });
    await p.pagina.evaluate(() => window.PANNELLO.ridisegnaCasa());
    await calma(p);
    assert.deepEqual(await testiDi(p, '#casa-dopo div.azioni button'), ['I collegamenti', 'Higgsfield e social', 'Siti e database', 'Posta Outlook']);
    for (const id of ['btn-dopo-higgsfield', 'btn-dopo-siti', 'btn-dopo-posta']) await p.pagina.click('#' + id);
    assert.deepEqual(await p.pagina.evaluate(() => window.__aperte), ['casa mai-partita 2', 'higgsfield', 'vercel', 'outlook']);

    // The bridge: installed from the home, the home drawn again later with the message kept.
    assert.deepEqual(await testiDi(p, '#casa-telefono p, #casa-telefono button'),
      ['Il bot è collegato. Attiva il ponte sul PC: così il tuo sistema ti scrive e ti risponde anche ad app chiusa.', 'Attiva il ponte']);
    await clicca(p, '#casa-telefono', 'Attiva il ponte');
    await calma(p);
    assert.deepEqual(p.ultima('installa_modulo').argomenti, { cartella: CARTELLA, modulo: 'telegram' });
    await p.avanza(1500);
    await calma(p);
    assert.equal(await p.testo('#casa-esito'), 'Ponte attivo.');
    // A module that needs a link first opens the connections screen and comes back home.
    modulo = () => ({ ok: false, motivo: 'collega-prima', messaggio: 'Prima collega il tuo bot.' });
    await clicca(p, '#casa-telefono', 'Attiva il ponte');
    await p.aspetta(() => window.VRK.stato.schermata === 'collegamenti');
    assert.equal(await p.testo('#casa-esito'), 'Prima collega il tuo bot.');
    await p.pagina.click('#btn-dopo-collegamenti');
    await p.aspetta(() => window.VRK.stato.schermata === 'casa');

    // Not linked: the guide, opened at its card; no Telegram link at all: add it.
    stato.dati.collegamenti[0].stato = 'da-fare';
    await p.pagina.evaluate(() => window.PANNELLO.ridisegnaCasa());
    await calma(p);
    await clicca(p, '#casa-telefono', 'Collega Telegram');
    await p.aspetta(() => window.VRK.stato.schermata === 'collegamenti' && window.PANNELLO.ritornaA === 'casa');
    await p.pagina.click('#btn-indietro');
    await p.aspetta(() => window.VRK.stato.schermata === 'casa');
    stato.dati.collegamenti = [];
    await p.pagina.evaluate(() => window.PANNELLO.ridisegnaCasa());
    await calma(p);
    assert.deepEqual(await testiDi(p, '#casa-collegamenti p'), ['Nessun collegamento per le funzioni scelte.']);
    await clicca(p, '#casa-telefono', 'Aggiungi Telegram');
    await p.aspetta(() => window.VRK.stato.schermata === 'scelte' && window.PANNELLO.modoAggiungi === true);
    await p.pagina.click('#btn-indietro');
    await p.aspetta(() => window.VRK.stato.schermata === 'casa' && window.PANNELLO.modoAggiungi === false);
    // A feature that can be added: the card and the link offer it.
    stato.dati.funzioni = [funzione('telegram', { nome: 'Segretario su Telegram' })];
    await p.pagina.evaluate(() => window.PANNELLO.ridisegnaCasa());
    await calma(p);
    assert.deepEqual(await testiDi(p, '#casa-aggiungi button'), ['Aggiungi']);
    await clicca(p, '#casa-dopo', 'Aggiungi funzioni');
    await p.aspetta(() => window.VRK.stato.schermata === 'scelte' && window.PANNELLO.modoAggiungi === true);
    assert.deepEqual(p.errori, []);
  } finally {
    await p.chiudi();
  }
});
