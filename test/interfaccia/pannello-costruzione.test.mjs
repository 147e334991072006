// The build start and the live build: the plan in minutes, the missing engine, the Apple tools box,
// the start and its answers; then the live screen in each state, the cards of what needs the
// customer with every kind of action, pause, continue, later, redo, the STOP and the module
// installation.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { avviaBrowser, avviaServer, calma, registrata, Rifiuto } from './supporto.mjs';
import { apri, benvenuto, bottoni, CARTELLA, clicca, costruzione, datiBenvenuto, funzione, testiDi, SOLO_PANNELLO } from './pannello-dati.mjs';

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

const passo = (id, altro) => ({ id, titolo: 'Passo ' + id, chi: 'tu', stato: 'da-fare', minuti_claude: 0, minuti_tuoi: 0, funzione: 'a', ...altro });

const PIANO = [
  passo('p1', { chi: 'claude', stato: 'fatto', minuti_claude: 30 }),
  passo('p2', { chi: 'claude', minuti_claude: 20 }),
  passo('p3', { titolo: 'Scegli il logo', minuti_tuoi: 5, funzione: 'c' }),
  passo('p4', { titolo: 'Collega la posta', minuti_tuoi: 1, funzione: 'posta' }),
  passo('p5', { stato: 'saltato', minuti_tuoi: 9 }),
];

function avvio(p) {
  return p.pagina.evaluate(() => ({
    claude: document.getElementById('avvio-claude').textContent,
    te: document.getElementById('avvio-te').textContent,
    passi: [...document.querySelectorAll('#avvio-passi li, #avvio-passi p')].map((e) => e.textContent),
    motore: document.getElementById('avvio-motore').textContent,
    strumenti: document.querySelectorAll('[data-schermata="avvio"] .strumenti-apple').length,
    bottone: document.getElementById('btn-costruisci').textContent + (document.getElementById('btn-costruisci').disabled ? ' (spento)' : ''),
    esito: [document.getElementById('avvio-esito').textContent, document.getElementById('avvio-esito').className],
  }));
}

test('the build start: plan, missing engine, Apple tools, each answer of the start', async () => {
  const stato = { dati: datiBenvenuto({ scelte: ['a', 'telegram'], piano: { passi: PIANO } }) };
  let strumenti = () => false;
  let motore = {};
  let avviata = () => ({ annullato: true });
  const p = await apri(browser, server.url, 'avvio', {
    benvenuto: benvenuto(stato),
    costruzione: () => costruzione({}, motore),
    strumenti_apple: () => strumenti(),
    costruzione_avvia: (a) => avviata(a),
  });
  try {
    await calma(p);
    assert.equal(await p.testo('#stato-chip-testo'), 'Pronti');
    assert.deepEqual(await avvio(p), {
      claude: 'Lavoro di Claude20 minuti',
      te: 'Tempo tuo6 minutiin 2 passi, quando te lo chiede',
      passi: ['Scegli il logo (circa 5 minuti)', 'Collega la posta (circa 1 minuto)'],
      motore: '',
      strumenti: 1,
      bottone: 'Costruisci il mio sistema',
      esito: ['', 'aiuto'],
    });

    // Each answer of the start as the native side gives it, the confirm box being native.
    const casi = [
      [() => registrata('costruzione_avvia', 'annullato'), ['Va bene: quando vuoi, premi di nuovo.', 'aiuto']],
      [() => { throw new Rifiuto('Azione non permessa.'); }, ['Non è partita: Azione non permessa.', 'aiuto errore']],
      [() => { throw new Rifiuto('invalid args `minutiClaude` for command `costruzione_avvia`: invalid value: 1.5, expected u32'); },
        ['Non è partita: riprova tra poco.', 'aiuto errore']],
      [() => registrata('costruzione_avvia', 'motore'), ['', 'aiuto']],
    ];
    for (const [risposta, atteso] of casi) {
      avviata = risposta;
      await p.pagina.click('#btn-costruisci');
      await calma(p);
      assert.deepEqual((await avvio(p)).esito, atteso);
    }
    assert.deepEqual(p.ultima('costruzione_avvia').argomenti,
      { cartella: CARTELLA, azione: 'costruisci', minutiClaude: 20, minutiTuoi: 6, funzioni: [] });

    // Without the engine the screen says so at its top and its main button is the way on: no
    // button offers a build that cannot start, and the chip, title and guide agree.
    const senza = await p.pagina.evaluate(() => {
      const schermo = document.querySelector('[data-schermata="avvio"]');
      const visibili = [...schermo.querySelectorAll('button')].filter((b) => b.offsetParent !== null && !b.closest('.strumenti-apple'));
      return {
        titolo: document.getElementById('titolo-avvio').textContent,
        chip: document.getElementById('stato-chip-testo').textContent,
        guida: document.getElementById('guida-riga').textContent,
        primo: schermo.querySelector('h1').nextElementSibling.id,
        bottoni: visibili.map((b) => [b.textContent, b.className]),
        inVista: (() => {
          const b = document.getElementById('btn-avvio-vai-casa').getBoundingClientRect();
          return b.bottom <= document.getElementById('scena').getBoundingClientRect().bottom;
        })(),
      };
    });
    assert.deepEqual(senza, {
      titolo: 'Le tue scelte sono salvate.',
      chip: 'Scelte salvate',
      guida: 'Le tue scelte sono salvate: la costruzione arriva con il prossimo aggiornamento del Kit. Intanto premi «Vai alla casa».',
      primo: 'avvio-motore',
      bottoni: [['Vai alla casa', 'primario']],
      inVista: true,
    });
    assert.match((await avvio(p)).motore, /^La costruzione automatica arriva con il prossimo aggiornamento del Kit/);

    // The engine is back, the tools are there; a failed check counts as present too.
    motore = {};
    strumenti = () => { throw new Rifiuto('no'); };
    await p.pagina.evaluate(() => window.VRK.vai('avvio'));
    await calma(p);
    assert.deepEqual([(await avvio(p)).strumenti, (await avvio(p)).bottone], [0, 'Costruisci il mio sistema']);
    assert.deepEqual([await p.testo('#titolo-avvio'), await p.testo('#stato-chip-testo'), await p.testo('#guida-riga')],
      ['Ora Claude costruisce il tuo sistema.', 'Pronti', 'Premi «Costruisci il mio sistema»: Claude lavora da solo.']);

    // Started: the native side answers the action it started, and the live build opens.
    avviata = () => registrata('costruzione_avvia', 'avviato');
    await p.pagina.click('#btn-costruisci');
    await p.aspetta(() => window.VRK.stato.schermata === 'costruzione');
    // A build already running answers so, and the press leads to it as well.
    avviata = () => registrata('costruzione_avvia', 'in_corso');
    await p.pagina.evaluate(() => window.VRK.vai('avvio'));
    await calma(p);
    await p.pagina.click('#btn-costruisci');
    await p.aspetta(() => window.VRK.stato.schermata === 'costruzione');
    await p.pagina.evaluate(() => window.VRK.vai('avvio'));
    await calma(p);

    // Add mode: only the new features' steps, the add action, and add mode ends with the start.
    await p.pagina.evaluate(() => {
      window.PANNELLO.modoAggiungi = true;
      window.PANNELLO.nuove = ['c'];
      window.VRK.vai('avvio');
    });
    await calma(p);
    const aggiunta = await avvio(p);
    assert.deepEqual([aggiunta.claude, aggiunta.te, aggiunta.passi, aggiunta.bottone], [
      'Lavoro di Claude0 minuti', 'Tempo tuo5 minutiin 1 passo, quando te lo chiede', ['Scegli il logo (circa 5 minuti)'], 'Aggiungi le funzioni nuove']);
    avviata = () => registrata('costruzione_avvia', 'avviato');
    await p.pagina.click('#btn-costruisci');
    await p.aspetta(() => window.VRK.stato.schermata === 'costruzione');
    assert.deepEqual(p.ultima('costruzione_avvia').argomenti,
      { cartella: CARTELLA, azione: 'aggiungi', minutiClaude: 0, minutiTuoi: 5, funzioni: ['c'] });
    assert.equal(await p.pagina.evaluate(() => window.PANNELLO.modoAggiungi), false);
    assert.ok(p.chiamate.some((c) => c.nome === 'app_salva' && c.argomenti.fase === 'costruzione'));

    // Nothing for the customer, and "Lo faccio più tardi".
    stato.dati = datiBenvenuto({ piano: { passi: [passo('z', { chi: 'claude', minuti_claude: 3 })] } });
    await p.pagina.evaluate(() => window.VRK.vai('avvio'));
    await calma(p);
    assert.deepEqual((await avvio(p)).passi, ['Niente: Claude fa tutto da solo e ti mostra il risultato.']);
    assert.equal((await avvio(p)).te, 'Tempo tuo0 minutiniente, per ora');
    await p.pagina.evaluate(() => { window.PANNELLO.modoAggiungi = true; });
    await p.pagina.click('#btn-avvio-casa');
    await p.aspetta(() => window.VRK.stato.schermata === 'casa' && window.PANNELLO.modoAggiungi === false);
    assert.deepEqual(p.errori, []);
  } finally {
    await p.chiudi();
  }
});

test('the build start sends whole minutes and words a refusal of the dispatcher for the customer', async () => {
  const stato = { dati: null };
  let avviata = () => ({ annullato: true });
  const p = await apri(browser, server.url, 'avvio', {
    benvenuto: benvenuto(stato),
    costruzione_avvia: (a) => avviata(a),
  });
  try {
    // The native side takes unsigned 32-bit integers: sums are rounded and held in that range.
    const casi = [
      [[2.4, 2.4], [0.2, 0.2], 5, 0],
      [[0.5], [1.49], 1, 1],
      [[-7], [3], 0, 3],
      [[1e12], [4294967295, 1], 4294967295, 4294967295],
    ];
    for (const [claude, tuoi, attesoClaude, attesoTuoi] of casi) {
      const passi = [...claude.map((m, i) => passo('c' + i, { chi: 'claude', minuti_claude: m })),
        ...tuoi.map((m, i) => passo('t' + i, { minuti_tuoi: m }))];
      stato.dati = datiBenvenuto({ piano: { passi } });
      await p.pagina.evaluate(() => window.VRK.vai('avvio'));
      await calma(p);
      await p.pagina.click('#btn-costruisci');
      await calma(p);
      const { minutiClaude, minutiTuoi } = p.ultima('costruzione_avvia').argomenti;
      assert.deepEqual([minutiClaude, minutiTuoi], [attesoClaude, attesoTuoi], JSON.stringify([claude, tuoi]));
      assert.equal((await avvio(p)).claude, 'Lavoro di Claude' + attesoClaude + ' minuti');
    }

    // The dispatcher's own refusal is not shown as it stands; a module's message is.
    for (const [rifiuto, atteso] of [
      ['invalid args `minutiClaude` for command `costruzione_avvia`: invalid value: 4.5, expected u32', 'Non è partita: riprova tra poco.'],
      ['command costruzione_avvia missing required key funzioni', 'Non è partita: riprova tra poco.'],
      ['La cartella non si trova.', 'Non è partita: La cartella non si trova.'],
    ]) {
      avviata = () => { throw new Rifiuto(rifiuto); };
      await p.pagina.click('#btn-costruisci');
      await calma(p);
      assert.deepEqual((await avvio(p)).esito, [atteso, 'aiuto errore']);
    }
    assert.deepEqual(p.errori, []);
  } finally {
    await p.chiudi();
  }
});

test('the build start reads the plan again once Gmail is linked', async () => {
  const stato = { dati: datiBenvenuto({ piano: { passi: PIANO } }) };
  const p = await apri(browser, server.url, 'casa', { benvenuto: benvenuto(stato) });
  try {
    await p.pagina.evaluate(() => {
      window.__letture = [];
      window.CASA052 = {
        collegato: (id) => window.__sondato && id === 'gmail',
        vecchio: (s) => { window.__letture.push('vecchio ' + s); return true; },
        leggiStato: async (veloce) => { window.__letture.push('leggi ' + veloce); window.__sondato = true; return {}; },
      };
    });
    stato.dati = datiBenvenuto({ piano: { passi: PIANO.filter((x) => x.id !== 'p4') } });
    await p.pagina.evaluate(() => window.VRK.vai('avvio'));
    await calma(p, 5);
    assert.deepEqual(await p.pagina.evaluate(() => window.__letture), ['vecchio 60', 'leggi false']);
    assert.deepEqual((await avvio(p)).passi, ['Scegli il logo (circa 5 minuti)']);
  } finally {
    await p.chiudi();
  }
});

const pezzo = (id, stato, altro) => ({ id, titolo: 'Pezzo ' + id, funzione: 'a', stato, ...altro });

function schermo(p) {
  return p.pagina.evaluate(() => {
    const visibili = (s) => [...document.querySelectorAll(s)].filter((b) => !b.hidden).map((b) => b.textContent + (b.id === 'btn-continua' && b.className === 'secondario' ? ' (secondario)' : ''));
    return {
      percento: document.getElementById('percento').textContent,
      barra: document.querySelector('#barra span').style.width,
      adesso: document.getElementById('adesso').textContent.trim(),
      gira: !!document.querySelector('#adesso .gira'),
      occhiello: document.getElementById('occhiello-costruzione').textContent,
      chip: [document.getElementById('stato-chip-testo').textContent, document.getElementById('stato-chip').className],
      avviso: [document.querySelector('#costr-avviso .riquadro')?.className ?? '', ...[...document.querySelectorAll('#costr-avviso h3, #costr-avviso p, #costr-avviso button')].map((e) => e.textContent)],
      sinistra: [...document.querySelectorAll('#serve-te > .scheda > h3, #serve-te > .nota')].map((e) => e.textContent),
      pezzi: [...document.querySelectorAll('#pezzi > li')].map((li) => [li.firstElementChild.className, li.children[1].textContent, li.lastElementChild.textContent]),
      tasti: visibili('[data-schermata="costruzione"] > .scheda .azioni button'),
    };
  });
}

test('the live build in each state', async () => {
  let risposta = costruzione();
  const p = await apri(browser, server.url, 'costruzione', { costruzione: () => risposta });
  try {
    const casi = [
      {
        nome: 'running, no percentage: the share of the pieces not skipped',
        risposta: costruzione({
          stato: 'in-corso', in_esecuzione: true, adesso: 'Scrivo la mappa',
          pezzi: [pezzo('a', 'fatto'), pezzo('b', 'fatto'), pezzo('c', 'saltato'), pezzo('d', 'in-corso', { messaggio: '' })],
          avvisi: [{ tipo: 'file-protetti', testo: 'Primo avviso' }, { tipo: 'altro', testo: 'Non mostrato' }, { tipo: 'file-cambiati', testo: 'Ho lasciato stare due file tuoi.' }],
        }),
        atteso: {
          percento: '67%', barra: '67%', adesso: 'Scrivo la mappa', gira: true, occhiello: 'La costruzione',
          chip: ['Claude lavora', 'stato-chip lavoro'], avviso: [''],
          sinistra: ['Mentre Claude lavora', 'Ho lasciato stare due file tuoi.'],
          pezzi: [['pz-fatto', 'Pezzo a', 'Fatto'], ['pz-fatto', 'Pezzo b', 'Fatto'], ['pz-saltato', 'Pezzo c', 'Saltato'], ['pz-corso', 'Pezzo dClaude ci sta lavorando', 'In corso']],
          tasti: ['Pausa della costruzione', 'Vai alla casa', 'Pausa azioni'],
        },
      },
      {
        nome: 'stopped for the plan limits',
        risposta: costruzione({ stato: 'fermata', motivo: 'limiti', avanzamento: { percentuale: 12.4 }, pezzi: [pezzo('a', 'errore', { errore: '' }), pezzo('posta-1', 'in-attesa', { in_arrivo: { versione: '0.6.0' } }), pezzo('x', 'strano', { messaggio: 'Dopo la posta' })] }),
        atteso: {
          percento: '12%', barra: '12%', adesso: 'Il tuo piano Claude ha finito i messaggi per ora.', gira: false, occhiello: 'La costruzione',
          chip: ['In pausa', 'stato-chip attesa'],
          avviso: ['riquadro giallo', 'Il tuo piano Claude ha finito i messaggi per ora', 'Succede: di solito si liberano in qualche ora. Il lavoro fatto resta tutto. Riprendiamo quando vuoi.', 'Continua più tardi', 'Riprova adesso'],
          sinistra: ['Mentre Claude lavora'],
          pezzi: [['pz-errore', 'Pezzo aNon riuscito.', 'Rifai'], ['pz-attesa', 'Pezzo posta-1Si collega dalla casa, alla voce Collegamenti.', 'In attesa'], ['pz-attesa', 'Pezzo xDopo la posta', 'In attesa']],
          tasti: ['Vai alla casa', 'Pausa azioni'],
        },
      },
      {
        nome: 'stopped by a STOP',
        risposta: costruzione({ stato: 'fermata', motivo: 'stop' }),
        atteso: {
          percento: '0%', barra: '0%', adesso: 'Azioni in pausa.', gira: false, occhiello: 'La costruzione',
          chip: ['In pausa', 'stato-chip attesa'],
          avviso: ['riquadro rosso', 'Azioni in pausa', 'Uno STOP è acceso («Pausa azioni» o «Ferma tutto»): la costruzione è ferma. Lo spegni dalla casa, con una conferma del PC.', 'Vai alla casa'],
          sinistra: ['Mentre Claude lavora'],
          pezzi: [['pz-corso', 'Preparo l\'elenco dei pezzi', '']],
          tasti: ['Vai alla casa', 'Pausa azioni'],
        },
      },
      {
        nome: 'stopped for a reason the page does not know',
        risposta: costruzione({ stato: 'fermata', motivo: 'cometa', messaggio: 'Una cometa sul tetto.' }),
        atteso: {
          percento: '0%', barra: '0%', adesso: 'Costruzione ferma.', gira: false, occhiello: 'La costruzione',
          chip: ['In pausa', 'stato-chip attesa'],
          avviso: ['riquadro giallo', 'Costruzione ferma', 'Una cometa sul tetto.', 'Continua'],
          sinistra: ['Mentre Claude lavora'],
          pezzi: [['pz-corso', 'Preparo l\'elenco dei pezzi', '']],
          tasti: ['Continua', 'Vai alla casa', 'Pausa azioni'],
        },
      },
      {
        nome: 'finished',
        risposta: costruzione({ stato: 'completata', pezzi: [pezzo('a', 'fatto')] }, { finita: true }),
        atteso: {
          percento: '100%', barra: '100%', adesso: 'Il tuo sistema è pronto.', gira: false, occhiello: 'Fatto',
          chip: ['Sistema pronto', 'stato-chip'],
          avviso: ['riquadro verde', 'Il tuo sistema è pronto.', 'Da adesso lo trovi nella casa: stato, cose da fare e funzioni da aggiungere.', 'Vai alla casa'],
          sinistra: ['Cosa c\'è adesso nel tuo sistema'],
          pezzi: [['pz-fatto', 'Pezzo a', 'Fatto']],
          tasti: ['Vai alla casa'],
        },
      },
      {
        nome: 'a failed read is an empty build',
        risposta: null,
        atteso: {
          percento: '0%', barra: '0%', adesso: 'Preparo il lavoro', gira: false, occhiello: 'La costruzione',
          chip: ['In pausa', 'stato-chip attesa'], avviso: [''],
          sinistra: ['Mentre Claude lavora'],
          pezzi: [['pz-corso', 'Preparo l\'elenco dei pezzi', '']],
          tasti: ['Continua', 'Vai alla casa', 'Pausa azioni'],
        },
      },
    ];
    for (const caso of casi) {
      p.gestori.costruzione = caso.risposta ? () => caso.risposta : () => { throw new Rifiuto('Azione della costruzione non permessa.'); };
      await p.avanza(1500);
      await calma(p);
      assert.deepEqual(await schermo(p), caso.atteso, caso.nome);
    }

    // The polling ends by itself once the page has left the screen.
    await p.pagina.click('#btn-costr-casa');
    await p.aspetta(() => window.VRK.stato.schermata === 'casa');
    await calma(p);
    assert.deepEqual(p.chiamate.filter((c) => c.nome === 'app_salva').map((c) => c.argomenti.fase), ['casa']);
    const prima = p.quante('costruzione');
    await p.avanza(6000);
    assert.equal(p.quante('costruzione'), prima);
    assert.equal(await p.pagina.evaluate(() => window.PANNELLO.timerCostr), null);
    risposta = null;
    assert.deepEqual(p.errori, []);
  } finally {
    await p.chiudi();
  }
});

test('the build actions: pause, continue, redo, later, re-sign in', async () => {
  let risposta = costruzione({ stato: 'in-corso', in_esecuzione: true, pezzi: [pezzo('a', 'errore', { errore: 'Il file è bloccato.' })] });
  const azioni = [];
  let fallisce = null;
  const p = await apri(browser, server.url, 'costruzione', {
    costruzione: (a) => {
      if (a.azione !== 'stato') {
        azioni.push([a.azione, a.argomenti]);
        if (fallisce === a.azione) throw new Rifiuto('Quale pezzo?');
      }
      return risposta;
    },
  });
  try {
    assert.deepEqual((await schermo(p)).pezzi, [['pz-errore', 'Pezzo aIl file è bloccato.', 'Rifai']]);
    await p.pagina.click('#btn-pausa');
    await clicca(p, '#pezzi', 'Rifai');
    await calma(p);
    assert.deepEqual(azioni, [['ferma', []], ['rifai-pezzo', ['a']]]);
    const statiLetti = p.quante('costruzione');
    await p.avanza(400);
    assert.ok(p.quante('costruzione') > statiLetti);

    risposta = costruzione({ stato: 'fermata', motivo: 'ferma' });
    await p.avanza(1500);
    await calma(p);
    fallisce = 'continua';
    await p.pagina.click('#btn-continua');
    await calma(p);
    assert.deepEqual([await p.testo('#costr-esito'), await p.pagina.getAttribute('#costr-esito', 'class')], ['Non riparte: Quale pezzo?', 'aiuto errore']);
    fallisce = null;
    await clicca(p, '#costr-avviso', 'Continua');
    await calma(p);
    assert.equal(await p.testo('#costr-esito'), '');
    assert.deepEqual(azioni.at(-1), ['continua', []]);

    risposta = costruzione({ stato: 'fermata', motivo: 'login' });
    await p.avanza(1500);
    await calma(p);
    await clicca(p, '#costr-avviso', 'Ricollega Claude');
    await p.aspetta(() => window.VRK.stato.schermata === 'claude' && window.VRK.stato.ritornaA === 'costruzione');
    assert.deepEqual(p.errori, []);
  } finally {
    await p.chiudi();
  }
});

const serve = (id, azione, altro = {}) => pezzo(id, 'serve-da-te', {
  serve_da_te: { minuti: 0, dove: [], cosa: 'Cosa ' + id, perche: 'Perché ' + id, passi: [], azione, rimandabile: false, ...altro },
});

test('the cards of what needs the customer and every kind of action', async () => {
  const PEZZI = [
    serve('domande', { tipo: 'chat', comando: '/domande sito' },
      { minuti: 5, dove: ['pannello', 'luna', 'browser'], passi: ['Apri il sito', 'Copia il nome'], rimandabile: true }),
    serve('chiedi', { tipo: 'chat', comando: '/domandesito' }, { minuti: 1, dove: ['telefono'] }),
    serve('posta', { tipo: 'collega', fornitore: 'posta' }),
    serve('tg', { tipo: 'collega', fornitore: 'telegram' }),
    serve('fax', { tipo: 'collega', fornitore: 'fax' }),
    serve('sera', { tipo: 'impara-sera', ripiego: '/impara sera' }),
    serve('regole', { tipo: 'regole-proposte' }),
    serve('tetti', { tipo: 'conferma-tetti' }),
    serve('bozze', { tipo: 'guarda', cartella: '/bozze/oggi' }),
    serve('fuori', { tipo: 'guarda', cartella: 'bozze/../../segreti' }),
    serve('freni', { tipo: 'installa-modulo', modulo: 'autonomia' }),
    serve('ignoto', { tipo: 'installa-modulo', modulo: 'razzo' }),
    serve('niente', { tipo: 'nessuna' }),
  ];
  let risposta = costruzione({ stato: 'fermata', motivo: 'ferma', pezzi: PEZZI });
  const azioni = [];
  let autonomia = () => ({ annullato: true });
  let modulo = () => ({ motivo: 'strumenti-apple' });
  let strumenti = false;
  const p = await apri(browser, server.url, 'costruzione', {
    costruzione: (a) => {
      if (a.azione !== 'stato') azioni.push([a.azione, ...a.argomenti]);
      return risposta;
    },
    autonomia_alza: () => autonomia(),
    installa_modulo: (a) => { azioni.push(['installa', a.modulo]); return modulo(); },
    strumenti_apple: () => strumenti,
    impara: () => ({ modulo: 'assente' }),
    domande_leggi: () => ({ trovate: false }),
    chat_stato: () => ({ in_corso: false, sessione: false, sempre: [], stop: '', comandi: [], registro: false }),
  }, SOLO_PANNELLO);
  try {
    const s = await schermo(p);
    assert.equal(s.adesso, 'Ora servi tu: 13 cose, le trovi qui sotto.');
    assert.deepEqual(s.chip, ['Serve da te', 'stato-chip attesa']);
    assert.deepEqual(s.tasti, ['Continua (secondario)', 'Vai alla casa', 'Pausa azioni']);
    const schede = await p.pagina.evaluate(() => Object.fromEntries([...document.querySelectorAll('#serve-te .serve-te')].map((c) => [c.dataset.pezzo, [
      c.querySelector('.occhiello').textContent,
      ...[...c.querySelectorAll('ol li')].map((li) => li.textContent),
      [...c.querySelectorAll('.azioni > *')].map((b) => b.textContent + (b.id ? ' #' + b.id : '')).join(' | '),
    ]])));
    assert.deepEqual(schede, {
      domande: ['Serve da te, circa 5 minuti, qui nel pannello e nel browser', 'Apri il sito', 'Copia il nome', 'Rispondi alle domande | Fatto, continua | La faccio dopo #btn-dopo-domande'],
      chiedi: ['Serve da te, circa 1 minuto, sul telefono', 'Chiedilo a Claude | Fatto, continua'],
      posta: ['Serve da te', 'Collegamento guidato in arrivo | Fatto, continua'],
      tg: ['Serve da te', 'Apri il collegamento guidato | Fatto, continua'],
      fax: ['Serve da te', 'Collegamento guidato in arrivo | Fatto, continua'],
      sera: ['Serve da te', 'Vai alla sera e al mattino | Fatto, continua'],
      regole: ['Serve da te', 'Vedi le regole proposte | Fatto, continua'],
      tetti: ['Serve da te', 'Vedi e conferma i tetti | Fatto, continua'],
      bozze: ['Serve da te', 'Apri le bozze | Fatto, continua'],
      fuori: ['Serve da te', 'Fatto, continua'],
      freni: ['Serve da te', 'Installa i freni | Fatto, continua'],
      ignoto: ['Serve da te', 'Arriva nell\'app con un aggiornamento | Fatto, continua'],
      niente: ['Serve da te', 'Fatto, continua'],
    });
    const scheda = (id) => `#serve-te .serve-te[data-pezzo="${id}"]`;

    await clicca(p, scheda('domande'), 'Fatto, continua');
    await p.pagina.click('#btn-dopo-domande');
    await calma(p);
    assert.deepEqual(azioni.splice(0), [['continua', 'domande'], ['rimanda', 'domande']]);
    assert.equal(await p.testo('#costr-esito'), 'Va bene: la trovi quando vuoi, scrivendo /impara a Claude. Intanto il tuo sistema va avanti.');

    // The folder of the drafts, inside the work folder only.
    await clicca(p, scheda('bozze'), 'Apri le bozze');
    await calma(p);
    assert.deepEqual(p.ultima('apri_cartella').argomenti, { cartella: CARTELLA + '/bozze/oggi' });

    // The caps: cancelled, then confirmed (the build goes on with this piece).
    await clicca(p, scheda('tetti'), 'Vedi e conferma i tetti');
    await calma(p);
    assert.equal(await p.testo('#costr-esito'), 'Va bene: resta tutto in sola lettura.');
    autonomia = () => ({ ok: false, messaggio: 'Prima servono i freni: arrivano con la costruzione del sistema.' });
    await clicca(p, scheda('tetti'), 'Vedi e conferma i tetti');
    await calma(p);
    assert.equal(await p.testo('#costr-esito'), 'Prima servono i freni: arrivano con la costruzione del sistema.');
    autonomia = () => ({ ok: true });
    await clicca(p, scheda('tetti'), 'Vedi e conferma i tetti');
    await calma(p);
    assert.deepEqual(azioni.splice(0), [['continua', 'tetti']]);

    // A module: Apple's tools first; once they are there the same module installs, then the piece goes on.
    await clicca(p, scheda('freni'), 'Installa i freni');
    await calma(p);
    assert.equal(await p.pagina.evaluate(() => document.getElementById('costr-esito').nextElementSibling.classList.contains('strumenti-apple')), true);
    await clicca(p, '.strumenti-apple', 'Ricontrolla');
    await calma(p);
    assert.equal(await p.testo('.strumenti-apple .aiuto'), 'Non ancora: aspetta che il Mac finisca l\'installazione, poi premi di nuovo «Ricontrolla».');
    strumenti = true;
    modulo = () => ({ ok: true, messaggio: 'Freni installati.' });
    await clicca(p, '.strumenti-apple', 'Ricontrolla');
    await calma(p);
    assert.equal(await p.pagina.locator('.strumenti-apple').count(), 0);
    assert.deepEqual(azioni.splice(0), [['installa', 'autonomia'], ['installa', 'autonomia']]);
    assert.deepEqual([await p.testo('#costr-esito'), await p.pagina.getAttribute('#costr-esito', 'class')], ['Freni installati.', 'aiuto ok']);
    await clicca(p, scheda('freni'), 'Installa i freni');
    await calma(p);
    assert.deepEqual(azioni.splice(0), [['installa', 'autonomia'], ['continua', 'freni']]);
    for (const [r, atteso] of [
      [{ annullato: true }, ['Va bene: quando vuoi, premi di nuovo.', 'aiuto']],
      [{ ok: false }, ['Non installato.', 'aiuto errore']],
    ]) {
      modulo = () => r;
      await clicca(p, scheda('freni'), 'Installa i freni');
      await calma(p);
      assert.deepEqual([await p.testo('#costr-esito'), await p.pagina.getAttribute('#costr-esito', 'class')], atteso);
    }
    assert.equal(azioni.splice(0).length, 2);

    // The chat opens with the command written in: the question sheet, or the plain command.
    await clicca(p, scheda('chiedi'), 'Chiedilo a Claude');
    assert.equal(await p.pagina.inputValue('#chat-testo'), '/domandesito');
    await p.pagina.click('#btn-chiudi-chat');
    await clicca(p, scheda('domande'), 'Rispondi alle domande');
    await calma(p);
    assert.deepEqual(p.ultima('domande_leggi').argomenti, { cartella: CARTELLA, pezzo: 'sito' });
    await p.pagina.click('#btn-chiudi-chat');
    // The evening: without its module, its fallback chat command.
    await p.pagina.evaluate(() => { document.getElementById('chat-testo').value = ''; });
    await clicca(p, scheda('sera'), 'Vai alla sera e al mattino');
    await calma(p);
    assert.equal(await p.pagina.inputValue('#chat-testo'), '/impara sera');
    await p.pagina.click('#btn-chiudi-chat');

    // Guided links open the connections screen, coming back here.
    await clicca(p, scheda('tg'), 'Apri il collegamento guidato');
    await p.aspetta(() => window.VRK.stato.schermata === 'collegamenti');
    assert.equal(await p.pagina.evaluate(() => window.PANNELLO.ritornaA), 'costruzione');
    await p.pagina.click('#btn-dopo-collegamenti');
    await p.aspetta(() => window.VRK.stato.schermata === 'costruzione');

    // With the link state present, mail links right here and the build goes on once linked.
    await p.pagina.evaluate(() => {
      window.CASA052 = {
        collegato: () => window.__collegata === true,
        collega: (id, riga, seguito) => {
          riga.textContent = 'collego ' + id;
          riga.className = 'aiuto ok';
          window.__collegata = true;
          seguito();
        },
      };
    });
    await p.avanza(1500);
    await calma(p);
    await clicca(p, scheda('posta'), 'Collega Gmail');
    await calma(p);
    assert.equal(await p.testo('#costr-esito'), 'collego gmail');
    assert.deepEqual(azioni.splice(0), [['continua', 'posta']]);

    await clicca(p, scheda('regole'), 'Vedi le regole proposte');
    await p.aspetta(() => window.VRK.stato.schermata === 'casa');
    assert.deepEqual(p.errori, []);
  } finally {
    await p.chiudi();
  }
});

test('Pausa azioni: each answer of the STOP', async () => {
  let risposta = () => ({ annullato: true });
  const p = await apri(browser, server.url, 'costruzione', {
    costruzione: () => costruzione({ stato: 'in-corso', in_esecuzione: true }),
    stop_accendi: () => risposta(),
  });
  try {
    const casi = [
      [() => ({ annullato: true }), ['Va bene: niente è cambiato.', 'aiuto']],
      [() => ({ ok: true, freni: 'assenti' }), ['Ho fermato la costruzione. I freni arrivano con la costruzione del sistema: da lì in poi questo pulsante ferma anche le azioni.', 'aiuto attesa']],
      [() => ({ ok: true }), ['Azioni in pausa. Le riprendi dalla casa, con una conferma del PC.', 'aiuto ok']],
      // The Kit's brakes missing and no Node for the build: the STOP is set all the same, and what failed is told beside it.
      [() => ({ ok: true, freni: 'assenti', messaggio: "I freni del Kit non ci sono ancora: lo STOP l'ho segnato io. Node.js non trovato." }),
        ["Azioni in pausa. Le riprendi dalla casa, con una conferma del PC. I freni del Kit non ci sono ancora: lo STOP l'ho segnato io. Node.js non trovato.", 'aiuto attesa']],
      [() => ({ ok: false, messaggio: 'STOP sconosciuto: «azioni» oppure «tutto».' }), ['STOP sconosciuto: «azioni» oppure «tutto».', 'aiuto errore']],
      [() => { throw new Rifiuto('La cartella non esiste ancora.'); }, ['La cartella non esiste ancora.', 'aiuto errore']],
      [() => ({}), ['Non riuscito: riprova.', 'aiuto errore']],
    ];
    for (const [r, atteso] of casi) {
      risposta = r;
      await p.pagina.click('#btn-stop');
      await calma(p);
      assert.deepEqual([await p.testo('#costr-esito'), await p.pagina.getAttribute('#costr-esito', 'class')], atteso);
    }
    assert.deepEqual(p.ultima('stop_accendi').argomenti, { cartella: CARTELLA, livello: 'azioni' });
    assert.deepEqual(p.errori, []);
  } finally {
    await p.chiudi();
  }
});

test('back home from the features ends add mode: the build that follows is the first one, with every link', async () => {
  const stato = {
    dati: datiBenvenuto({
      funzioni: [funzione('posta', { nome: 'Posta e calendario' })],
      scelte: ['posta'],
      confermate: true,
      collegamenti: ['posta', 'calendario', 'telegram', 'stripe'].map((id) => ({ id, nome: id, per: ['Posta e calendario'], stato: 'da-fare' })),
      piano: { passi: PIANO },
    }),
  };
  const p = await apri(browser, server.url, 'casa', {
    benvenuto: benvenuto(stato),
    costruzione: () => costruzione(),
    costruzione_avvia: () => registrata('costruzione_avvia', 'annullato'),
  });
  try {
    await p.aspetta(() => document.getElementById('btn-rivedi-funzioni') !== null);
    await p.pagina.click('#btn-rivedi-funzioni');
    await p.aspetta(() => window.VRK.stato.schermata === 'scelte' && window.PANNELLO.modoAggiungi === true);
    await calma(p);
    await p.pagina.click('#btn-indietro');
    await p.aspetta(() => window.VRK.stato.schermata === 'casa');
    assert.equal(await p.pagina.evaluate(() => window.PANNELLO.modoAggiungi), false);
    await clicca(p, '#casa-stato', 'Costruisci il mio sistema');
    await p.aspetta(() => window.VRK.stato.schermata === 'avvio');
    await calma(p);
    assert.equal(await p.testo('#btn-costruisci'), 'Costruisci il mio sistema');
    await p.pagina.click('#btn-costruisci');
    await calma(p);
    assert.deepEqual(p.ultima('costruzione_avvia').argomenti, { cartella: CARTELLA, azione: 'costruisci', minutiClaude: 20, minutiTuoi: 6, funzioni: [] });
    // Back to the connections screen: the links of the chosen features, not "nothing to connect".
    await p.pagina.click('#btn-indietro');
    await p.aspetta(() => window.VRK.stato.schermata === 'scelte');
    await p.pagina.evaluate(() => window.VRK.vai('collegamenti'));
    await calma(p, 5);
    assert.equal(await p.pagina.locator('#elenco-collegamenti .collegamento').count(), 4);
    assert.deepEqual(p.errori, []);
  } finally {
    await p.chiudi();
  }
});
