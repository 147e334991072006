// An English walk through the panel's screens in each of their states: no text of theirs is left
// without its English.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { avviaBrowser, avviaServer, calma, Rifiuto } from './supporto.mjs';
import { apri, clicca, costruzione, datiBenvenuto, funzione } from './pannello-dati.mjs';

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

const serve = (id, azione, altro = {}) => ({ id, titolo: id, stato: 'serve-da-te', serve_da_te: { minuti: 2, dove: ['pannello', 'browser', 'telefono'], cosa: 'x', passi: ['y'], azione, rimandabile: true, ...altro } });

const PEZZI = [
  { id: 'e', titolo: 'e', stato: 'errore' }, { id: 'c', titolo: 'c', stato: 'in-corso' }, { id: 'posta', titolo: 'p', stato: 'in-attesa', in_arrivo: { versione: '0.6.0' } },
  { id: 'f', titolo: 'f', stato: 'fatto' }, { id: 's', titolo: 's', stato: 'saltato' },
  serve('a1', { tipo: 'collega', fornitore: 'posta' }), serve('a2', { tipo: 'collega', fornitore: 'calendario' }),
  serve('a3', { tipo: 'collega', fornitore: 'telegram' }), serve('a4', { tipo: 'collega', fornitore: 'fax' }),
  serve('a5', { tipo: 'impara-sera' }), serve('a6', { tipo: 'regole-proposte' }), serve('a7', { tipo: 'conferma-tetti' }),
  serve('a8', { tipo: 'guarda', cartella: 'bozze' }), serve('a9', { tipo: 'installa-modulo', modulo: 'autonomia' }),
  serve('b1', { tipo: 'installa-modulo', modulo: 'telegram' }), serve('b2', { tipo: 'installa-modulo', modulo: 'monitor' }),
  serve('b3', { tipo: 'installa-modulo', modulo: 'decisioni' }), serve('b4', { tipo: 'installa-modulo', modulo: 'x' }),
  serve('b5', { tipo: 'chat', comando: '/domande x' }), serve('b6', { tipo: 'chat', comando: '/impara' }),
];

const DOCUMENTO = {
  passi: [
    { id: 'a', titolo: 'A', testo: [], minuti: 1 },
    { id: 'b', titolo: 'B', testo: [], azione: { tipo: 'scegli', campo: 'b', scelte: [{ valore: 'x', testo: 'X' }] } },
    { id: 'c', titolo: 'C', testo: [], azione: { tipo: 'scegli-file' } },
    { id: 'd', titolo: 'D', testo: [], azione: { tipo: 'autorizza' } },
    { id: 'token', titolo: 'E', testo: [], azione: { tipo: 'incolla' } },
    { id: 'f', titolo: 'F', testo: [], azione: { tipo: 'scegli-account' } },
    { id: 'g', titolo: 'G', testo: [], azione: { tipo: 'verifica' } },
    { id: 'h', titolo: 'H', testo: [], azione: { tipo: 'altro' } },
  ],
  modifiche: { campi: [{ id: 'livello', scelte: [{ valore: 'x', testo: 'X' }] }] },
  proposte: {},
};

test('every text of the panel has its English', async () => {
  const stato = {
    dati: datiBenvenuto({
      funzioni: [
        funzione('a', { consigliata: true, serve_da_te: ['x'], prerequisiti: ['b'], uso_piano: 'alto', minuti_tuoi: 1 }),
        funzione('b', { manca_strumento: true, se_manca: 'x' }),
        funzione('c', { disponibile: { ok: false, tipo: 'in-arrivo' } }),
        funzione('d', { disponibile: { ok: false } }),
      ],
      consigliate: ['a'],
      scelte: ['a', 'telegram'],
      collegamenti: [
        { id: 'telegram', nome: 'T', per: ['x'], stato: 'da-fare', guida: 'telegram' },
        { id: 'tg2', nome: 'T2', per: [], stato: 'a-meta', guida: 'telegram' },
        { id: 'tg3', nome: 'T3', per: [], stato: 'fatto', guida: 'telegram' },
        { id: 'stripe', nome: 'S', per: [], stato: 'da-fare', guida: 'stripe' },
        { id: 'st2', nome: 'S2', per: [], stato: 'fatto', guida: 'stripe' },
        { id: 'google', nome: 'G', per: [], stato: 'fatto', guida: 'google' },
        { id: 'x', nome: 'X', per: [], stato: 'con-claude' },
        { id: 'y', nome: 'Y', per: [], stato: 'fatto' },
      ],
      piano: { passi: [{ id: 'p', titolo: 'p', chi: 'tu', minuti_tuoi: 1 }, { id: 'q', titolo: 'q', chi: 'tu', minuti_tuoi: 3 }], riepilogo: { passi: 4, fatti: 1, da_te: [{ chi: 'tu', titolo: 'x' }] } },
      tetti: { confermati: false, sopra_l0: true, freni: true },
      nome: 'Anna',
    }),
  };
  let costr = costruzione({ stato: 'in-corso', in_esecuzione: true, pezzi: PEZZI, avvisi: [{ tipo: 'file-protetti', testo: 'x' }] });
  let livello = 'nessuno';
  let google = { ok: false, passo_successivo: 'freni' };
  let modifiche = { modifiche: 'spente' };
  const p = await apri(browser, server.url, 'racconto', {
    benvenuto: (a) => {
      const verbo = a.argomenti[0];
      if (verbo === 'primo-messaggio') {
        return a.testo.startsWith('x') ? { ok: false } : {
          ok: true, saluto: 'Hi', capito: [], origine: 'regole', errore_claude: 'piano', tolti: ['email'],
          domande: [{ id: 'q1', testo: 'q', multi: true, opzioni: [{ id: 'o', etichetta: 'o' }], preselezionate: [] },
            { id: 'q2', testo: 'q', multi: false, opzioni: [{ id: 'o', etichetta: 'o' }], preselezionate: [] }],
        };
      }
      if (verbo === 'risposta') return a.argomenti[1] === 'q1' ? { ok: false } : { ok: true, domande: [] };
      if (verbo === 'salta') return { ok: true, domande: [{ id: 'q2', testo: 'q', multi: false, opzioni: [{ id: 'o', etichetta: 'o' }], preselezionate: [] }] };
      if (verbo === 'conferma-pannello') return { ok: false };
      return { ok: true, dati: stato.dati };
    },
    costruzione: (a) => (a.azione === 'stato' ? costr : {}),
    costruzione_avvia: () => { throw new Rifiuto('invalid args `minutiClaude` for command `costruzione_avvia`: invalid value: 1.5, expected u32'); },
    stop_stato: () => ({ livello }),
    stop_accendi: () => ({ ok: true, freni: 'assenti' }),
    stop_spegni: () => ({ ok: true }),
    autonomia_alza: () => ({ annullato: true }),
    strumenti_apple: () => false,
    installa_modulo: () => ({ ok: false }),
    collega: () => ({ ok: false }),
    collegamento: (a) => ({
      passi: { passi: DOCUMENTO },
      stato: google,
      verifica: { ok: false, voci: { freni: { stato: 'ok' }, client: { stato: 'manca' }, lettura: {}, account: {}, spunte: {}, ads: {}, analytics: {}, ricerca: {}, rete: {}, modifiche: { stato: 'non_controllata' } } },
      'account-elenco': { ok: true, elenco: { ads: [{ id: '1234567', nome: 'a', manager: true }, { id: '7654321', nome: 'b', attivo: false }, { id: '1', nome: 'c', prova: true }] } },
      'modifiche-stato': modifiche,
      proposte: { ok: true, proposte: [{ id: '1', testo: 't', scade: '2025-03-04T10:00' }] },
    }[a.azione] || { ok: false }),
    collegamento_file: () => ({ ok: false }),
    collegamento_autorizza: () => ({ ok: false, mancanti: ['x'] }),
    collegamento_segreto: () => ({ ok: false, mancanti: ['x'] }),
    collegamento_conferma: () => ({ annullato: true }),
    node_terminale: () => ({ serve: false }),
  }, { lingua: 'en' });
  try {
    const giro = async (fn, arg) => {
      await p.pagina.evaluate(fn, arg);
      await calma(p, 4);
    };
    // First message and the questions.
    await p.pagina.click('#btn-invia-racconto');
    await p.pagina.fill('#testo-racconto', 'x'.repeat(30));
    await p.pagina.click('#btn-invia-racconto');
    await calma(p);
    await p.pagina.fill('#testo-racconto', 'y'.repeat(30));
    await p.pagina.click('#btn-invia-racconto');
    await p.aspetta(() => window.VRK.stato.schermata === 'domande');
    await calma(p);
    await clicca(p, '#domanda', 'Done');
    await calma(p);
    await clicca(p, '#domanda', 'Skip');
    await calma(p);
    await clicca(p, '#domanda', 'O');
    await calma(p);

    // Features, in both modes.
    await giro(() => window.VRK.vai('scelte'));
    await p.pagina.locator('.funzione').first().click();
    await p.pagina.locator('.funzione').first().click();
    await p.pagina.click('#btn-conferma-scelte');
    await giro(() => { window.PANNELLO.modoAggiungi = true; window.PANNELLO.costrFinita = null; window.VRK.vai('scelte'); });
    await giro(() => { window.PANNELLO.costrFinita = true; window.PANNELLO.ridisegna('scelte'); });

    // Build start, missing engine, Apple tools.
    await giro(() => { window.PANNELLO.modoAggiungi = false; window.VRK.vai('avvio'); });
    await p.pagina.click('#btn-costruisci');
    await calma(p);
    costr = costruzione({}, { motore: 'assente' });
    await giro(() => window.VRK.vai('avvio'));
    await clicca(p, '.strumenti-apple', 'Check again');
    await calma(p);

    // The live build in each state.
    for (const c of [
      costruzione({ stato: 'in-corso', in_esecuzione: true, pezzi: PEZZI, avvisi: [{ tipo: 'file-protetti', testo: 'x' }] }),
      costruzione({ stato: 'fermata', pezzi: PEZZI.slice(0, 5) }),
      ...['limiti', 'login', 'rete', 'versione', 'manca-claude', 'ferma', 'stop', 'interrotta', 'altro'].map((motivo) => costruzione({ stato: 'fermata', motivo })),
      costruzione({ stato: 'completata', pezzi: [PEZZI[3]] }, { finita: true }),
      costruzione({ stato: 'in-attesa', pezzi: [PEZZI[5]] }),
    ]) {
      costr = c;
      await giro(() => window.VRK.vai('costruzione'));
    }
    costr = costruzione({ stato: 'fermata', pezzi: PEZZI });
    await giro(() => window.VRK.vai('costruzione'));
    await p.pagina.click('#btn-dopo-a1');
    await clicca(p, '.serve-te[data-pezzo="a7"]', 'See and confirm the caps');
    await clicca(p, '.serve-te[data-pezzo="a9"]', 'Install guardrails');
    await p.pagina.click('#btn-stop');
    await calma(p);

    // The connections, their guides and the Google card in each state.
    await giro(() => window.PANNELLO.apriCollegamenti('casa', null));
    await clicca(p, '#coll-telegram', 'Check');
    await p.pagina.fill('#tg-chiave', 'k');
    await clicca(p, '#coll-telegram', 'Check');
    await p.pagina.click('#coll-tg2 #btn-tg-chat');
    await calma(p);
    google = { ok: false, motivo: 'strumenti-apple' };
    await giro(() => window.PANNELLO.disegnaCollegamenti());
    google = { ok: false };
    await giro(() => window.PANNELLO.disegnaCollegamenti());
    for (let i = 0; i < DOCUMENTO.passi.length; i++) {
      await giro((n) => document.querySelectorAll('#coll-google .fila-passi button')[n].click(), i);
      // The step's own button, whatever its action.
      await p.pagina.evaluate(() => {
        const azioni = [...document.querySelectorAll('#coll-google .guidato .azioni.stretti')].filter((a) => !a.closest('.fila-passi'));
        const tasto = azioni.flatMap((a) => [...a.querySelectorAll('button')]).find((b) => !b.hidden && !b.dataset.link);
        if (tasto) tasto.click();
      });
      await calma(p, 4);
    }
    for (const m of [
      { modifiche: 'spente' },
      { modifiche: 'accese', livello: '2', tetto_giorno: 5, tetto_mese: 50, in_prova: true, prove_fino_al: '2025-03-10', autorizzazione: false },
      { scritture: 'bloccate', problema: 'x' },
    ]) {
      modifiche = m;
      google = { ok: true, voci: {} };
      await giro(() => { window.COLLEGAMENTI.fornitori.google.passo = null; window.PANNELLO.disegnaCollegamenti(); });
    }
    await clicca(p, '#coll-google', 'Check');
    await clicca(p, '#coll-google', 'Disconnect Google');
    await calma(p);
    await giro(() => { window.PANNELLO.modoAggiungi = true; window.PANNELLO.nuove = []; window.VRK.vai('collegamenti'); });
    await giro(() => { window.PANNELLO.modoAggiungi = false; window.PANNELLO.costrFinita = true; window.PANNELLO.disegnaCollegamenti(); });

    // The home: each STOP level, each autonomy and phone state, the later cards.
    for (const l of ['nessuno', 'azioni', 'tutto']) {
      livello = l;
      await giro(() => window.VRK.vai('casa'));
    }
    await clicca(p, '#casa-ferma', 'Resume only reading and reports');
    await calma(p);
    await clicca(p, '#casa-autonomia', 'Raise the level');
    await calma(p);
    stato.dati.collegamenti = [{ id: 'telegram', stato: 'fatto' }];
    stato.dati.tetti = { confermati: true, sopra_l0: false };
    stato.dati.nome = '';
    await giro(() => window.PANNELLO.ridisegnaCasa());
    stato.dati.collegamenti = [];
    await giro(() => {
      window.CASA057 = { apri() {} };
      window.CASA058 = { apri() {} };
      window.CASA059 = { apri() {} };
      window.PANNELLO.ridisegnaCasa();
    });

    const mancanti = await p.pagina.evaluate(() => [...window.LINGUA.mancanti]);
    assert.deepEqual(mancanti, []);
    assert.ok(await p.pagina.evaluate(() => window.LINGUA.visti.size > 300));
    assert.deepEqual(p.errori, []);
  } finally {
    await p.chiudi();
  }
});
