// The Google guided link: module messages cleaned for the customer, the step to open, every kind
// of step (choice, key file, authorisation, account choice, pasted secrets, check), the linked
// view with the Ads changes and their caps, the proposals, unlinking, the missing module, the
// guardrails first, and the proposals line on the home.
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

const DOCUMENTO = {
  passi: [
    { id: 'progetto', titolo: 'Crea il progetto', testo: ['Apri la console di Google Cloud.', 'Premi «Nuovo progetto».'], minuti: 3,
      link: { url: 'https://console.cloud.google.com/projectcreate', etichetta: 'Apri la console' },
      link_multipli: [{ url: 'https://console.cloud.google.com/apis/library', etichetta: 'Le API' }] },
    { id: 'servizi', titolo: 'Accendi i servizi', testo: ['Scegli cosa usi.'], minuti: 1,
      azione: { tipo: 'scegli', campo: 'servizi', scelte: [{ valore: 'tutti', testo: 'Tutti e tre' }, { valore: 'ads', testo: 'Solo Ads' }], pulsante: 'Avanti così' } },
    { id: 'chiave', titolo: 'Scarica la chiave', testo: [], azione: { tipo: 'scegli-file' } },
    { id: 'lettura', titolo: 'Autorizza la lettura', testo: [], azione: { tipo: 'autorizza' } },
    { id: 'token_sviluppatore', titolo: 'Il token di Ads', testo: [], facoltativo: true,
      azione: { tipo: 'incolla', campi: [{ id: 'id', etichetta: 'Il numero del cliente', visibile: true }, { id: 'token', etichetta: 'Il token di Ads', visibile: false }] } },
    { id: 'account', titolo: 'Scegli gli account', testo: [], azione: { tipo: 'scegli-account', campi_testo: [{ id: 'beneficiario', etichetta: 'Chi paga la pubblicità', massimo: 40 }] } },
    { id: 'verifica', titolo: 'Controllo finale', testo: [], azione: { tipo: 'verifica' } },
  ],
  passo_successivo_verso_passo: { client: 'chiave', lettura: 'lettura', token: 'token_sviluppatore', account: 'account', verifica: 'verifica' },
  modifiche: {
    titolo: 'Modifiche (facoltative)',
    spiegazione: ['Claude può cambiare i budget delle campagne.'],
    campi: [{ id: 'livello', etichetta: 'Cosa può fare Claude', scelte: [{ valore: 'proporre', testo: 'Solo proporre' }, { valore: 'budget', testo: 'Cambiare i budget' }] }],
    limite_di_spesa: { titolo: 'Il limite di spesa di Google', testo: ['Mettilo anche su Google Ads.'], link: { url: 'https://ads.google.com/aw/billing', etichetta: 'Apri Google Ads' } },
    accendi: { poi: { testo: 'Ultimo passo: autorizza le modifiche dal browser.' }, conferma_nativa: { si: 'Accendi le modifiche' } },
    spegni: { testo: 'Spegnere si può sempre, anche da qui.' },
  },
  proposte: { titolo: 'Proposte di Claude', vuoto: 'Niente da approvare.', approva: { conferma_nativa: { si: 'Approva e applica' } } },
};

const LINK = { id: 'google', nome: 'Google Ads, Analytics e Search Console', per: ['Pubblicità'], stato: 'da-fare', guida: 'google' };

function rinviato() {
  let risolvi;
  const promessa = new Promise((r) => { risolvi = r; });
  return { promessa, risolvi };
}

// The page at the connections screen with one Google link; `modulo` answers the link module's
// actions by name (a function of the values) and the other link commands by command name.
async function apriGoogle(modulo, opzioni = {}) {
  const stato = { dati: datiBenvenuto({ collegamenti: [{ ...LINK, ...(opzioni.link || {}) }] }) };
  const risposta = (nome, a) => {
    const r = modulo[nome];
    return typeof r === 'function' ? r(a) : r === undefined ? { ok: false } : r;
  };
  const p = await apri(browser, server.url, 'casa', {
    benvenuto: benvenuto(stato),
    collegamento: (a) => risposta(a.azione, a.valori),
    collegamento_file: (a) => risposta('collegamento_file', a),
    collegamento_autorizza: (a) => risposta('collegamento_autorizza', a),
    collegamento_segreto: (a) => risposta('collegamento_segreto', a),
    collegamento_conferma: (a) => risposta('conferma:' + a.azione, a),
    installa_modulo: (a) => risposta('installa_modulo', a),
  }, opzioni);
  p.stato = stato;
  if (opzioni.memoria) await p.pagina.evaluate((m) => { for (const [k, v] of Object.entries(m)) localStorage.setItem(k, v); }, opzioni.memoria);
  await p.pagina.evaluate(() => window.PANNELLO.apriCollegamenti('casa', 'google'));
  await calma(p, 5);
  return p;
}

function passo(p) {
  return p.pagina.evaluate(() => {
    const c = document.querySelector('#coll-google .guidato');
    return {
      occhiello: c.querySelector('.occhiello')?.textContent ?? null,
      fila: [...c.querySelectorAll('.fila-passi button')].map((b) => b.className + ':' + b.textContent + ':' + b.title).join(' '),
      titolo: c.querySelector('h3')?.textContent ?? null,
      tasti: [...c.querySelectorAll('button')].filter((b) => !b.hidden && !b.closest('.fila-passi')).map((b) => b.textContent.trim()),
    };
  });
}

const esito = (p) => p.pagina.evaluate(() => [document.getElementById('esito-google').textContent, document.getElementById('esito-google').className]);

test('module messages cleaned for the customer', async () => {
  const p = await apriGoogle({ passi: { modulo: 'assente' } });
  try {
    const casi = [
      ['FATTO: collegato in sola lettura (python3 ~/dorvanta/moduli/google/collega_google.py --stato).', 'Collegato in sola lettura.'],
      ['PROVA OK(simulata): budget da 30 a 40 euro.', 'Solo una prova (simulata): budget da 30 a 40 euro.'],
      ['RIFIUTATO dai freni: il tetto è 0. Lancia: python3 moduli/google/collega_google.py --tetti', 'Il tetto è 0.'],
      ['ok: mancano le spunte di Analytics: lancia python3 ~/x/collega_google.py --login per rifarle.', 'Mancano le spunte di Analytics.'],
      ['Salvato in ~/dorvanta/google/token.json.', ''],
      ['Token ok .. controlla  i permessi , poi torna.', 'Token ok. controlla i permessi, poi torna.'],
      ['Uso chmod 600 sul file. Fatto bene!', 'Fatto bene!'],
      ['Riprova (dopo 5 minuti) se serve.', 'Riprova (dopo 5 minuti) se serve.'],
      ['Il file è in /Users/maria/Download: spostalo.', ''],
      ['Apri: ~/dorvanta per vedere.', ''],
    ];
    const fuori = await p.pagina.evaluate((c) => c.map(([m]) => window.COLLEGAMENTI.perCliente(m)), casi);
    assert.deepEqual(fuori, casi.map(([, atteso]) => atteso));
    // A module missing from the folder.
    assert.equal(await p.testo('#coll-google .guidato'), 'Questo collegamento arriva con un aggiornamento del Kit: il resto del sistema funziona lo stesso.');
  } finally {
    await p.chiudi();
  }
});

test('which step opens: the missing one, the remembered one, the beginning', async () => {
  const casi = [
    // The module names the key file, the first step it checks: a first visit starts at the beginning.
    [{ passo_successivo: 'client' }, null, 'Crea il progetto', 'Passo 1 di 6, circa 3 minuti'],
    // A missing step after that one opens directly.
    [{ passo_successivo: 'account' }, null, 'Scegli gli account', 'Passo 5 di 6'],
    // A remembered earlier step wins; a remembered later one does not.
    [{ passo_successivo: 'account' }, 'servizi', 'Accendi i servizi', 'Passo 2 di 6, circa 1 minuto'],
    [{ passo_successivo: 'lettura' }, 'verifica', 'Autorizza la lettura', 'Passo 4 di 6'],
    // An optional step shows only when it is the missing one.
    [{ passo_successivo: 'token' }, null, 'Il token di Ads', 'Passo 5 di 7'],
    // Nothing missing: the remembered step, else the first.
    [{}, 'verifica', 'Controllo finale', 'Passo 6 di 6'],
  ];
  for (const [st, memoria, titolo, occhiello] of casi) {
    const p = await apriGoogle({ passi: { passi: DOCUMENTO }, stato: { ok: false, ...st }, 'account-elenco': { ok: false } },
      { memoria: memoria ? { 'coll-google-passo': memoria } : {} });
    try {
      const s = await passo(p);
      assert.deepEqual([s.titolo, s.occhiello], [titolo, occhiello], JSON.stringify(st) + ' ' + memoria);
    } finally {
      await p.chiudi();
    }
  }
});

test('the steps walk: links, choice, key file, authorisation, accounts, pasted token, check', async () => {
  let file = () => ({ annullato: true });
  let autorizzazione = null;
  let segreto = null;
  let verifiche = 0;
  let collegato = false;
  const p = await apriGoogle({
    passi: { passi: DOCUMENTO },
    stato: () => (collegato ? { ok: true, voci: {} } : { ok: false, passo_successivo: 'client' }),
    collegamento_file: () => file(),
    collegamento_autorizza: () => autorizzazione.promessa,
    'account-elenco': {
      ok: true,
      elenco: {
        ads: [
          { id: '1234567890', nome: 'Studio' },
          { id: '9998887777', nome: 'Capo', manager: true },
          { id: '5554443333', nome: 'Vecchio', attivo: false },
          { id: '1112223333', nome: 'Prova', prova: true },
        ],
        analytics: [{ proprieta: 'properties/1', nome: 'Sito', account: 'Studio' }],
        ricerca: [{ sito: 'sc-domain:studio.it' }],
        problemi: { ads: 'FATTO: manca un permesso per un account (python3 collega_google.py --account).' },
      },
      note: ['Controlla bene le voci.'],
    },
    'account-scegli': { ok: true },
    collegamento_segreto: () => segreto(),
    verifica: () => {
      verifiche += 1;
      if (verifiche === 1) {
        return {
          ok: false,
          passo_successivo: 'token',
          voci: {
            freni: { stato: 'ok' },
            lettura: { stato: 'manca', messaggio: 'FATTO: manca (python3 x.py).' },
            ignota: { stato: 'ok' },
            ads: { stato: 'non_controllata' },
            rete: { stato: 'lenta' },
          },
        };
      }
      collegato = true;
      return { ok: true, voci: { freni: { stato: 'ok' } } };
    },
  });
  try {
    const s = await passo(p);
    assert.deepEqual(s, {
      occhiello: 'Passo 1 di 6, circa 3 minuti',
      fila: 'attivo:1:Crea il progetto :2:Accendi i servizi :3:Scarica la chiave :4:Autorizza la lettura :5:Scegli gli account :6:Controllo finale',
      titolo: 'Crea il progetto',
      tasti: ['Apri la console', 'Le API', 'Fatto, avanti'],
    });
    assert.deepEqual(await testiDi(p, '#coll-google .guidato > p:not(.occhiello):not(.aiuto)'), ['Apri la console di Google Cloud.', 'Premi «Nuovo progetto».']);
    await clicca(p, '#coll-google', 'Le API');
    await calma(p);
    assert.deepEqual(p.ultima('apri_link').argomenti, { url: 'https://console.cloud.google.com/apis/library' });

    // A choice: nothing ticked is refused; the value and the step are remembered.
    await clicca(p, '#coll-google', 'Fatto, avanti');
    await calma(p);
    assert.equal((await passo(p)).titolo, 'Accendi i servizi');
    assert.match((await passo(p)).fila, /^fatto:1:Crea il progetto attivo:2:/);
    await clicca(p, '#coll-google', 'Avanti così');
    assert.deepEqual(await esito(p), ['Scegli una delle voci.', 'aiuto attesa']);
    await p.pagina.locator('#coll-google label', { hasText: 'Solo Ads' }).click();
    await clicca(p, '#coll-google', 'Avanti così');
    await calma(p);
    assert.deepEqual(await p.pagina.evaluate(() => [localStorage.getItem('coll-google-servizi'), localStorage.getItem('coll-google-passo')]), ['ads', 'chiave']);

    // The key file, picked in the native box.
    const casiFile = [
      [() => ({ annullato: true }), ['Va bene: quando vuoi, scegli il file.', 'aiuto']],
      [() => ({ ok: false, messaggio: 'RIFIUTATO: non è un file di chiave (manca client_id in chiave.json).' }), ['Non è un file di chiave.', 'aiuto errore']],
      [() => ({ ok: false }), ['Il file non va bene: serve quello scaricato da Google Cloud.', 'aiuto errore']],
    ];
    for (const [r, atteso] of casiFile) {
      file = r;
      await clicca(p, '#coll-google', 'Scegli il file');
      await calma(p);
      assert.deepEqual(await esito(p), atteso);
    }
    file = () => ({ ok: true, originale_tolto: true });
    await clicca(p, '#coll-google', 'Scegli il file');
    await calma(p);
    assert.deepEqual(await esito(p), ['Chiave del progetto salvata sul tuo PC, e tolta da Download.', 'aiuto ok']);
    await p.avanza(900);
    await calma(p);

    // The authorisation: busy, with "Annulla" that stops it; then each answer.
    assert.equal((await passo(p)).titolo, 'Autorizza la lettura');
    autorizzazione = rinviato();
    await clicca(p, '#coll-google', 'Autorizza');
    await calma(p);
    assert.deepEqual((await passo(p)).tasti, ['Si apre il browser...', 'Annulla', 'Passo precedente']);
    assert.equal((await esito(p))[0], 'Nel browser: scegli il tuo account, poi Avanzate e Vai a dorvanta, lascia le spunte e premi Continua. Poi torna qui: me ne accorgo da solo.');
    await clicca(p, '#coll-google', 'Annulla');
    autorizzazione.risolvi({ annullato: true });
    await calma(p);
    assert.equal(p.quante('collegamento_annulla'), 1);
    assert.deepEqual(p.ultima('collegamento_autorizza').argomenti, { cartella: CARTELLA, accesso: 'lettura' });
    assert.deepEqual(await esito(p), ['Autorizzazione annullata: niente è stato salvato.', 'aiuto']);
    assert.deepEqual((await passo(p)).tasti, ['Autorizza', 'Passo precedente']);
    for (const [r, atteso] of [
      [{ ok: false, mancanti: ['Analytics', 'Search Console'] }, ['Mancano le spunte per: Analytics, Search Console. Premi di nuovo e lasciale tutte.', 'aiuto attesa']],
      [{ ok: false }, ['Non è andata: premi di nuovo.', 'aiuto errore']],
      [{ ok: true }, ['Autorizzato in sola lettura.', 'aiuto ok']],
    ]) {
      autorizzazione = rinviato();
      await clicca(p, '#coll-google', 'Autorizza');
      autorizzazione.risolvi(r);
      await calma(p);
      assert.deepEqual(await esito(p), atteso);
    }
    await p.avanza(900);
    await calma(p, 5);

    // The accounts: three groups, each ending with "Nessuno"; single entries preselected.
    assert.equal((await passo(p)).titolo, 'Scegli gli account');
    const gruppi = await p.pagina.evaluate(() => [...document.querySelectorAll('#coll-google fieldset')].map((f) => [
      f.querySelector('legend').textContent,
      ...[...f.querySelectorAll('label')].map((l) => l.textContent + (l.querySelector('input').checked ? ' ✓' : '') + (l.querySelector('input').disabled ? ' (spento)' : '')),
    ]));
    assert.deepEqual(gruppi, [
      ['Google Ads', 'Studio (123-456-7890)', 'Capo (999-888-7777), account manager (spento)', 'Vecchio (555-444-3333), non attivo (spento)', 'Prova (111-222-3333), account di prova', 'Nessuno'],
      ['Analytics', 'Sito (Studio) ✓', 'Nessuno'],
      ['Search Console', 'studio.it ✓', 'Nessuno'],
    ]);
    assert.deepEqual(await testiDi(p, '.scelta-account > .nota'), ['Controlla bene le voci.', 'Manca un permesso per un account.']);
    assert.equal(await p.pagina.getAttribute('#coll-google-testo-beneficiario', 'maxlength'), '40');
    await clicca(p, '#coll-google', 'Salva');
    assert.deepEqual(await esito(p), ['Scegli una voce in ogni gruppo (anche Nessuno).', 'aiuto attesa']);
    for (const gruppo of ['ads', 'analytics', 'sito']) await p.pagina.check(`input[name="coll-google-acc-${gruppo}"][value="nessuno"]`);
    await clicca(p, '#coll-google', 'Salva');
    assert.deepEqual(await esito(p), ['Scegli almeno un account.', 'aiuto attesa']);
    await p.pagina.check('input[name="coll-google-acc-ads"][value="1234567890"]');
    await p.pagina.fill('#coll-google-testo-beneficiario', ' Studio Rossi ');
    await clicca(p, '#coll-google', 'Salva');
    await calma(p);
    assert.deepEqual(p.ultima('collegamento').argomenti, {
      cartella: CARTELLA, fornitore: 'google', azione: 'account-scegli',
      valori: { ads: '1234567890', analytics: 'nessuno', sito: 'nessuno', beneficiario: 'Studio Rossi' },
    });
    assert.deepEqual(await esito(p), ['Account salvati.', 'aiuto ok']);
    await p.avanza(800);
    await calma(p);

    // The check: items in the answer's order, a missing step the card takes the customer to.
    assert.equal((await passo(p)).titolo, 'Controllo finale');
    await clicca(p, '#coll-google', 'Verifica');
    await calma(p);
    assert.deepEqual(await p.pagina.evaluate(() => [...document.querySelectorAll('#coll-google .voci-controllo li')].map((li) => li.querySelector('.spia').className + ' ' + li.textContent)), [
      'spia ok Freni a posto', 'spia male Autorizzazione di lettura Manca.', 'spia  Google Ads dopo gli altri passi', 'spia  Collegamento con Google lenta']);
    assert.deepEqual(await esito(p), ['Manca ancora un passo: ti porto lì.', 'aiuto attesa']);
    await p.avanza(1600);
    await calma(p);
    assert.deepEqual([(await passo(p)).titolo, (await passo(p)).occhiello], ['Il token di Ads', 'Passo 5 di 7']);

    // Pasted secrets: every field is needed; the masked one is empty before the command answers.
    assert.deepEqual(await p.pagina.evaluate(() => [...document.querySelectorAll('#coll-google .campo input')].map((i) => i.type + ' ' + (i.getAttribute('inputmode') || '-'))),
      ['text numeric', 'password -']);
    await clicca(p, '#coll-google', 'Salva');
    assert.deepEqual(await esito(p), ['Manca: Il numero del cliente.', 'aiuto attesa']);
    await p.pagina.fill('#coll-google-campo-id', '123-456-7890');
    await p.pagina.fill('#coll-google-campo-token', 'tok-segreto');
    const attesa = rinviato();
    segreto = () => attesa.promessa;
    await clicca(p, '#coll-google', 'Salva');
    await calma(p);
    assert.deepEqual([await p.pagina.inputValue('#coll-google-campo-token'), await p.pagina.inputValue('#coll-google-campo-id')], ['', '123-456-7890']);
    assert.deepEqual(p.ultima('collegamento_segreto').argomenti, {
      cartella: CARTELLA, fornitore: 'google', azione: 'token-sviluppatore', valori: { id: '123-456-7890' }, segreti: ['tok-segreto'],
    });
    attesa.risolvi({ ok: false, mancanti: ['il permesso di base'] });
    await calma(p);
    assert.deepEqual(await esito(p), ['Non salvato: controlla e riprova. Mancano: il permesso di base.', 'aiuto errore']);
    segreto = () => ({ ok: true });
    await p.pagina.fill('#coll-google-campo-token', 'tok-2');
    await clicca(p, '#coll-google', 'Salva');
    await calma(p);
    assert.deepEqual(await esito(p), ['Salvato sul tuo PC.', 'aiuto ok']);
    await p.avanza(1100);
    await calma(p);
    assert.equal((await passo(p)).titolo, 'Scegli gli account');

    // The dots jump; a successful check ends the steps and forgets the remembered one.
    await p.pagina.click('#coll-google .fila-passi button:last-child');
    await calma(p);
    await clicca(p, '#coll-google', 'Verifica');
    await calma(p);
    assert.deepEqual(await esito(p), ['Tutto pronto: collegato in sola lettura.', 'aiuto ok']);
    assert.equal(await p.pagina.evaluate(() => localStorage.getItem('coll-google-passo')), null);
    await p.avanza(1400);
    await calma(p, 5);
    assert.equal(await p.testo('#coll-google .riquadro.verde h3'), 'Google è collegato in sola lettura');
    assert.deepEqual(p.errori, []);
  } finally {
    await p.chiudi();
  }
});

test('linked: check, redo, the Ads changes and their caps, the proposals, unlinking, English', async () => {
  let modifiche = { modifiche: 'spente' };
  let conferma = () => ({ annullato: true });
  let proposte = [{ id: 'p1', testo: 'Alza il budget di Studio a 40 euro.', scade: '2025-03-12' }, { id: 'p2', testo: 'Metti in pausa la campagna vecchia.' }];
  let collegato = true;
  const p = await apriGoogle({
    passi: { passi: DOCUMENTO },
    stato: () => (collegato ? { ok: true, voci: { account: { stato: 'ok', messaggio: 'FATTO: account Studio (python3 x.py).' } } } : { ok: false }),
    verifica: { ok: false, voci: { ads: { stato: 'bloccati', messaggio: 'Ads in pausa.' } } },
    'modifiche-stato': () => modifiche,
    spegni: () => { modifiche = { modifiche: 'spente' }; return { ok: true }; },
    proposte: () => ({ ok: true, proposte }),
    rifiuta: { ok: true },
    'conferma:accendi': (a) => conferma(a),
    'conferma:approva': (a) => conferma(a),
    'conferma:scollega': (a) => conferma(a),
    collegamento_autorizza: { ok: true },
  }, { link: { stato: 'fatto' } });
  try {
    assert.deepEqual(await testiDi(p, '#coll-google .riquadro.verde h3, #coll-google .riquadro.verde p, #coll-google summary'), [
      'Google è collegato in sola lettura',
      'Account Studio. Claude legge pubblicità, sito e ricerche. Le modifiche partono solo se le accendi tu, qui sotto.',
      'Modifiche (facoltative)', 'Proposte di Claude']);
    await clicca(p, '#coll-google .riquadro.verde', 'Verifica');
    await calma(p);
    assert.deepEqual(await esito(p), ['Da sistemare: guarda le voci.', 'aiuto attesa']);
    assert.equal(await p.pagina.getAttribute('#coll-google .voci-controllo .spia', 'class'), 'spia male');

    // Redoing a step, and back to the summary.
    await clicca(p, '#coll-google', 'Rifai un passo');
    await calma(p);
    assert.equal((await passo(p)).titolo, 'Crea il progetto');
    await clicca(p, '#coll-google', 'Torna al riepilogo');
    await calma(p);
    assert.ok(await p.visibile('#coll-google .riquadro.verde'));

    // Changes off: the module's texts, two empty fields, no level chosen.
    const corpo = () => testiDi(p, '#coll-google details:first-of-type .sezione-corpo p, #coll-google details:first-of-type .sezione-corpo label, #coll-google details:first-of-type .sezione-corpo legend, #coll-google details:first-of-type .sezione-corpo h3, #coll-google details:first-of-type .sezione-corpo button');
    assert.deepEqual(await corpo(), [
      'Claude può cambiare i budget delle campagne.', 'Il limite di spesa di Google', 'Mettilo anche su Google Ads.', 'Apri Google Ads',
      'Il tuo tetto al giorno, in euro (somma dei budget delle campagne attive)', 'Il tuo tetto al mese, in euro (facoltativo)',
      'Cosa può fare Claude', 'Solo proporre', 'Cambiare i budget', 'Accendi le modifiche',
      'Nessun numero è già scritto: il tetto lo decidi tu. Il PC ti chiede conferma.',
    ]);
    assert.deepEqual(await p.pagina.evaluate(() => [document.getElementById('coll-google-giorno').value, document.getElementById('coll-google-mese').value,
      document.querySelectorAll('input[name="coll-google-livello"]:checked').length]), ['', '', 0]);
    await clicca(p, '#coll-google', 'Accendi le modifiche');
    assert.deepEqual(await esito(p), ['Scrivi il tuo tetto al giorno: lo decidi tu.', 'aiuto attesa']);
    await p.pagina.fill('#coll-google-giorno', ' 30,5 ');
    await clicca(p, '#coll-google', 'Accendi le modifiche');
    assert.deepEqual(await esito(p), ['Scegli cosa può fare Claude.', 'aiuto attesa']);
    await p.pagina.check('input[name="coll-google-livello"][value="budget"]');
    await clicca(p, '#coll-google', 'Accendi le modifiche');
    await calma(p);
    assert.deepEqual(p.ultima('collegamento_conferma').argomenti, {
      cartella: CARTELLA, fornitore: 'google', azione: 'accendi', valori: { giorno: '30,5', mese: '', livello: 'budget' },
    });
    assert.deepEqual(await esito(p), ['Va bene: restano spente.', 'aiuto']);
    conferma = () => ({ ok: true });
    modifiche = { modifiche: 'accese', livello: 'budget', tetto_giorno: 30.5, tetto_mese: 900, in_prova: true, prove_fino_al: '2025-03-10T18:05:00', autorizzazione: false };
    await clicca(p, '#coll-google', 'Accendi le modifiche');
    await calma(p);
    assert.deepEqual(await esito(p), ['Accese. Ultimo passo qui sotto.', 'aiuto ok']);
    await p.avanza(900);
    await calma(p, 5);
    assert.deepEqual(await esito(p), ['Accese. Ultimo passo qui sotto.', 'aiuto ok']);
    assert.deepEqual(await corpo(), [
      'Accese, livello budget Tetto al giorno: 30,5 euro, al mese: 900 euro.',
      'Fino al 10/3 alle 18:05 ogni modifica è solo una prova: Google la controlla, ma non cambia niente.',
      'Ultimo passo: autorizza le modifiche dal browser.',
      'Autorizza le modifiche', 'Annulla', 'Spegni le modifiche',
      'Spegnere si può sempre, anche da qui.',
    ]);
    await clicca(p, '#coll-google', 'Autorizza le modifiche');
    await calma(p);
    assert.deepEqual(p.ultima('collegamento_autorizza').argomenti, { cartella: CARTELLA, accesso: 'scrittura' });
    await p.avanza(900);
    await calma(p, 5);
    await clicca(p, '#coll-google', 'Spegni le modifiche');
    await calma(p);
    assert.deepEqual(await esito(p), ['Spente: solo lettura.', 'aiuto ok']);
    await p.avanza(1200);
    await calma(p, 5);
    assert.ok((await corpo()).includes('Accendi le modifiche'));

    // The proposals: approve (asked natively), reject (never asked).
    const elenco = () => testiDi(p, '#coll-google .proposte li');
    assert.deepEqual(await elenco(), [
      'Alza il budget di Studio a 40 euro.Scade il 12/3.Approva e applicaRifiuta',
      'Metti in pausa la campagna vecchia.Approva e applicaRifiuta']);
    conferma = () => ({ annullato: true });
    await clicca(p, '[data-proposta="p1"]', 'Approva e applica');
    await calma(p);
    assert.deepEqual(await esito(p), ['Va bene: resta in attesa.', 'aiuto']);
    conferma = () => ({ ok: true, messaggio: 'FATTO: budget alzato a 40 euro (python3 x.py --applica p1).' });
    await clicca(p, '[data-proposta="p1"]', 'Approva e applica');
    await calma(p);
    assert.deepEqual(p.ultima('collegamento_conferma').argomenti, { cartella: CARTELLA, fornitore: 'google', azione: 'approva', valori: { id: 'p1' } });
    assert.deepEqual(await esito(p), ['Budget alzato a 40 euro.', 'aiuto ok']);
    await clicca(p, '[data-proposta="p2"]', 'Rifiuta');
    await calma(p);
    assert.deepEqual(p.ultima('collegamento').argomenti, { cartella: CARTELLA, fornitore: 'google', azione: 'rifiuta', valori: { id: 'p2' } });
    assert.deepEqual(await esito(p), ['Rifiutata: niente è cambiato.', 'aiuto ok']);
    proposte = [];
    await p.avanza(2500);
    await calma(p, 5);
    assert.deepEqual(await testiDi(p, '#coll-google details:last-of-type .sezione-corpo p'), ['Niente da approvare.']);

    // English: the page's own titles and buttons, the module's texts as they are, amounts with a point.
    modifiche = { modifiche: 'accese', livello: 'budget', tetto_giorno: 30.5, autorizzazione: true };
    await p.pagina.click('#btn-lingua-en');
    await calma(p, 5);
    assert.deepEqual(await testiDi(p, '#coll-google summary'), ['Changes (optional)', 'Claude’s proposals']);
    assert.deepEqual(await corpo(), ['On, level budget Daily cap: 30.5 euros.', 'Switch the changes off', 'Switching off is always possible, with no confirmation. Only you can switch back on.']);
    assert.deepEqual(await testiDi(p, '#coll-google details:last-of-type .sezione-corpo p'), ['No proposals waiting.']);
    await p.pagina.click('#btn-lingua-it');
    await calma(p, 5);

    // Unlinking: cancelled, then done; the steps are read again afterwards.
    conferma = () => ({ annullato: true });
    await clicca(p, '#coll-google', 'Scollega Google');
    await calma(p);
    assert.deepEqual(await esito(p), ['Va bene: resta collegato.', 'aiuto']);
    conferma = () => ({ ok: true });
    collegato = false;
    p.stato.dati.collegamenti[0].stato = 'da-fare';
    await clicca(p, '#coll-google', 'Scollega Google');
    await calma(p);
    assert.deepEqual(p.ultima('collegamento_conferma').argomenti, { cartella: CARTELLA, fornitore: 'google', azione: 'scollega', valori: {} });
    assert.deepEqual(await esito(p), ['Google scollegato da questo PC. Le tue scelte e i report su misura restano.', 'aiuto ok']);
    const passi = p.chiamate.filter((c) => c.nome === 'collegamento' && c.argomenti.azione === 'passi').length;
    await p.avanza(1500);
    await calma(p, 5);
    assert.equal(p.chiamate.filter((c) => c.nome === 'collegamento' && c.argomenti.azione === 'passi').length, passi + 1);
    assert.equal((await passo(p)).titolo, 'Crea il progetto');
    assert.deepEqual(p.errori, []);
  } finally {
    await p.chiudi();
  }
});

test('guardrails first, Apple tools, and the key step that replaces a saved key', async () => {
  const documento = { ...DOCUMENTO, passi: [{ id: 'chiave', titolo: 'La chiave', testo: [], azione: { tipo: 'incolla' } }] };
  let st = { ok: false, passo_successivo: 'freni' };
  let strumenti = false;
  const p = await apriGoogle({
    passi: { passi: documento },
    stato: () => st,
    installa_modulo: { ok: true, messaggio: 'Freni installati.' },
    collegamento_segreto: { ok: true },
  }, { amb: {} });
  try {
    p.gestori.strumenti_apple = () => strumenti;
    assert.deepEqual(await testiDi(p, '#coll-google .riquadro h3, #coll-google .riquadro p, #coll-google .riquadro button'), [
      'Prima servono i freni',
      'I freni tengono tutto in sola lettura finché non decidi tu, e danno i due STOP: «Pausa azioni» e «Ferma tutto». Senza, Google non si collega.',
      'Installa i freni']);
    st = { ok: false, motivo: 'strumenti-apple' };
    await clicca(p, '#coll-google', 'Installa i freni');
    await calma(p);
    assert.deepEqual(p.ultima('installa_modulo').argomenti, { cartella: CARTELLA, modulo: 'autonomia' });
    await p.avanza(800);
    await calma(p, 5);
    assert.equal(await p.pagina.locator('#coll-google .strumenti-apple').count(), 1);
    strumenti = true;
    st = { ok: false, voci: { app: { stato: 'ok' } } };
    await clicca(p, '#coll-google .strumenti-apple', 'Ricontrolla');
    await calma(p, 5);
    assert.equal((await passo(p)).titolo, 'La chiave');
    assert.equal(await p.testo('#coll-google .campo label'), 'Incolla qui');
    await p.pagina.fill('#coll-google-campo-segreto', 'json-della-chiave');
    await clicca(p, '#coll-google', 'Salva');
    await calma(p);
    assert.deepEqual(p.ultima('collegamento_segreto').argomenti, {
      cartella: CARTELLA, fornitore: 'google', azione: 'app', valori: { sostituisci: 'si' }, segreti: ['json-della-chiave'],
    });
    assert.deepEqual(p.errori, []);
  } finally {
    await p.chiudi();
  }
});

test('the home lists the proposals waiting and leads to the card', async () => {
  for (const [proposte, riga] of [
    [[{ id: 'p1' }], 'Google: una proposta da approvare o rifiutare'],
    [[{ id: 'p1' }, { id: 'p2' }, { id: 'p3' }], 'Google: 3 proposte da approvare o rifiutare'],
  ]) {
    const p = await apriGoogle({ passi: { passi: DOCUMENTO }, stato: { ok: true }, proposte: { ok: true, proposte } }, { link: { stato: 'fatto' } });
    try {
      await p.pagina.evaluate(() => window.VRK.vai('casa'));
      await calma(p, 5);
      assert.deepEqual(await testiDi(p, '#casa-serve li, #casa-serve p, #casa-serve button'), [riga, 'Vai ai collegamenti']);
      await clicca(p, '#casa-serve', 'Vai ai collegamenti');
      await p.aspetta(() => window.VRK.stato.schermata === 'collegamenti' && window.PANNELLO.ritornaA === 'casa');
      await calma(p, 5);
      await p.avanza(300);
      assert.ok(await p.pagina.evaluate(() => document.getElementById('coll-google') !== null));
      assert.deepEqual(p.errori, []);
    } finally {
      await p.chiudi();
    }
  }
  // No Google link done: the card stays as the home drew it.
  const p = await apriGoogle({ passi: { passi: DOCUMENTO }, stato: { ok: false }, proposte: { ok: true, proposte: [{ id: 'x' }] } });
  try {
    await p.pagina.evaluate(() => window.VRK.vai('casa'));
    await calma(p, 5);
    assert.deepEqual(await testiDi(p, '#casa-serve p'), ['Niente, per ora.']);
    assert.equal(p.chiamate.filter((c) => c.nome === 'collegamento' && c.argomenti.azione === 'proposte').length, 0);
  } finally {
    await p.chiudi();
  }
});
