// Markup and script text fed through every data field that the panel's screens show stays text:
// the welcome data, the questions, the build state and its cards, the links and their guides, the
// Google card's module texts, the home, and every answer and rejection of their commands.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { avviaBrowser, avviaServer, calma, MALE, osservatoreMarkup, Rifiuto } from './supporto.mjs';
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

const rifiuta = () => { throw new Rifiuto(MALE); };
const M = (id) => MALE + ' ' + id;

function dati() {
  return datiBenvenuto({
    nome: MALE,
    funzioni: [
      funzione('a', { nome: M('a'), una_riga: MALE, motivo: MALE, serve_da_te: [MALE], prerequisiti: ['b'] }),
      funzione('b', { nome: M('b'), una_riga: MALE, manca_strumento: true, se_manca: MALE, categoria: 'c' }),
    ],
    consigliate: ['a'],
    categorie: [{ id: 'c', nome: MALE, una_riga: MALE }],
    scelte: ['telegram'],
    primo_messaggio: { saluto: MALE },
    capito: [{ etichetta: MALE, valore: MALE }],
    domande_extra: [],
    collegamenti: [
      { id: 'telegram', nome: MALE, per: [MALE], stato: 'a-meta', guida: 'telegram' },
      { id: 'stripe', nome: MALE, per: [MALE], stato: 'da-fare', guida: 'stripe' },
      { id: 'google', nome: MALE, per: [MALE], stato: 'fatto', guida: 'google' },
      { id: 'altro', nome: MALE, per: [MALE], stato: 'con-claude' },
    ],
    piano: { passi: [{ id: 'p', titolo: MALE, chi: 'tu', stato: 'da-fare', minuti_tuoi: 2 }], riepilogo: { passi: 2, fatti: 1, da_te: [{ chi: 'tu', titolo: MALE }] } },
    tetti: { confermati: false, sopra_l0: true, freni: true },
  });
}

const serve = (id, azione) => ({
  id, titolo: MALE, stato: 'serve-da-te', messaggio: MALE,
  serve_da_te: { minuti: 3, dove: ['pannello', MALE], cosa: MALE, perche: MALE, passi: [MALE], azione, rimandabile: true },
});

const COSTRUZIONE = costruzione({
  stato: 'fermata', motivo: MALE, messaggio: MALE, adesso: MALE,
  pezzi: [
    { id: 'e', titolo: MALE, stato: 'errore', errore: MALE },
    { id: 'c', titolo: MALE, stato: 'in-corso', messaggio: MALE },
    { id: 'w', titolo: MALE, stato: 'in-attesa', messaggio: 'Dopo ' + MALE },
    serve('s1', { tipo: 'chat', comando: MALE }),
    serve('s2', { tipo: 'installa-modulo', modulo: 'autonomia' }),
    serve('s3', { tipo: 'conferma-tetti' }),
    serve('s4', { tipo: 'guarda', cartella: MALE }),
    serve('s5', { tipo: 'collega', fornitore: MALE }),
  ],
  avvisi: [{ tipo: 'file-cambiati', testo: MALE }],
}, { note: MALE });

const DOCUMENTO = {
  passi: [
    { id: 'uno', titolo: MALE, testo: [MALE], link: { url: 'https://console.cloud.google.com/', etichetta: MALE },
      azione: { tipo: 'scegli', campo: 'x', scelte: [{ valore: MALE, testo: MALE }], pulsante: MALE } },
    { id: 'due', titolo: MALE, testo: [MALE], azione: { tipo: 'scegli-account', campi_testo: [{ id: 'beneficiario', etichetta: MALE }] } },
    { id: 'tre', titolo: MALE, testo: [MALE], azione: { tipo: 'incolla', campi: [{ id: 'k', etichetta: MALE, visibile: false }] } },
    { id: 'quattro', titolo: MALE, testo: [MALE], azione: { tipo: 'verifica' } },
  ],
  passo_successivo_verso_passo: {},
  modifiche: {
    titolo: MALE, spiegazione: [MALE],
    campi: [{ id: 'livello', etichetta: MALE, scelte: [{ valore: 'x', testo: MALE }] }],
    limite_di_spesa: { titolo: MALE, testo: [MALE], link: { url: 'https://ads.google.com/', etichetta: MALE } },
    accendi: { poi: { testo: MALE }, conferma_nativa: { si: MALE } }, spegni: { testo: MALE },
  },
  proposte: { titolo: MALE, vuoto: MALE, approva: { conferma_nativa: { si: MALE } } },
};

test('no element and no script comes out of any data field of the panel', async () => {
  const stato = { dati: dati() };
  let collegato = false;
  let modifiche = { modifiche: 'spente' };
  const google = {
    passi: () => ({ passi: DOCUMENTO }),
    stato: () => ({ ok: collegato, passo_successivo: collegato ? '' : MALE, voci: { account: { stato: 'ok', messaggio: MALE } } }),
    'account-elenco': () => ({ ok: true, elenco: { ads: [{ id: MALE, nome: MALE }], analytics: [{ proprieta: 'p', nome: MALE, account: MALE }], ricerca: [{ sito: MALE }], problemi: { x: MALE } }, note: [MALE] }),
    'account-scegli': () => ({ ok: false, messaggio: MALE }),
    verifica: () => ({ ok: false, messaggio: MALE, passo_successivo: MALE, voci: { freni: { stato: MALE, messaggio: MALE }, ads: { stato: MALE } } }),
    'modifiche-stato': () => modifiche,
    proposte: () => ({ ok: true, proposte: [{ id: 'p1', testo: MALE, scade: MALE }] }),
    rifiuta: () => ({ ok: false, messaggio: MALE }),
    spegni: rifiuta,
  };
  const p = await apri(browser, server.url, 'racconto', {
    benvenuto: (a) => {
      const verbo = a.argomenti[0];
      if (verbo === 'primo-messaggio' && a.testo.startsWith('rifiuta')) throw new Rifiuto('NON CAPITO: ' + MALE);
      if (verbo === 'primo-messaggio') {
        return { ok: true, saluto: MALE, capito: [{ etichetta: MALE, valore: MALE }], origine: 'regole', errore_claude: MALE, tolti: [MALE],
          domande: [{ id: 'q', testo: MALE, aiuto: MALE, multi: false, opzioni: [{ id: 'o', etichetta: MALE }], preselezionate: [] }], dati: stato.dati };
      }
      if (verbo === 'risposta') return { ok: true, domande: [], dati: stato.dati };
      if (verbo === 'conferma-pannello') return { ok: false, errore: MALE };
      return { ok: true, dati: stato.dati };
    },
    costruzione: (a) => (a.azione === 'stato' ? COSTRUZIONE : rifiuta()),
    costruzione_avvia: () => { throw new Rifiuto(MALE); },
    stop_stato: () => ({ livello: 'tutto' }),
    stop_accendi: () => ({ ok: false, messaggio: MALE }),
    stop_spegni: () => ({ terminale: true, messaggio: MALE }),
    autonomia_alza: () => ({ ok: false, messaggio: MALE }),
    installa_modulo: () => ({ ok: false, messaggio: MALE }),
    installa_strumenti_apple: () => MALE,
    strumenti_apple: () => false,
    apri_cartella: rifiuta,
    impara: rifiuta,
    collega: (a) => (a.azione === 'telegram-codice' ? { codice: MALE, minuti: 30 }
      : a.azione === 'stripe-chiave' ? { ok: true, modalita: MALE, mancano: [MALE] }
        : { ok: false, errore: MALE, codice: MALE }),
    collegamento: (a) => google[a.azione](a.valori),
    collegamento_file: rifiuta,
    collegamento_autorizza: () => ({ ok: false, messaggio: MALE, mancanti: [MALE] }),
    collegamento_segreto: () => ({ ok: false, messaggio: MALE, mancanti: [MALE] }),
    collegamento_conferma: () => ({ ok: false, messaggio: MALE }),
    node_terminale: () => ({ serve: false }),
    chat_stato: () => ({ in_corso: false, sessione: false, sempre: [], stop: '', comandi: [], registro: false }),
  });
  await p.contesto.addInitScript(osservatoreMarkup);
  await p.pagina.reload();
  await p.aspetta(() => window.VRK && window.VRK.stato.schermata === 'racconto');
  try {
    // First message and the questions.
    await p.pagina.fill('#testo-racconto', 'rifiuta questo racconto per favore');
    await p.pagina.click('#btn-invia-racconto');
    await calma(p);
    await p.pagina.fill('#testo-racconto', 'Faccio preventivi e fatture per i clienti.');
    await p.pagina.click('#btn-invia-racconto');
    await p.aspetta(() => window.VRK.stato.schermata === 'domande');
    await calma(p);
    await p.pagina.click('#domanda .opzione');
    await calma(p);

    // Features: a prerequisite notice with the names, a refused confirmation.
    await p.pagina.click('#btn-vedi-funzioni');
    await p.aspetta(() => window.VRK.stato.schermata === 'scelte');
    await calma(p);
    await p.pagina.locator('.funzione').nth(1).click();
    await p.pagina.locator('.funzione').first().click();
    await p.pagina.click('#btn-conferma-scelte');
    await calma(p);

    // Build start and live build with every card.
    await p.pagina.evaluate(() => window.VRK.vai('avvio'));
    await calma(p);
    await p.pagina.click('#btn-costruisci');
    await calma(p);
    await clicca(p, '.strumenti-apple', 'Installa gli strumenti di Apple');
    await calma(p);
    await p.pagina.evaluate(() => window.VRK.vai('costruzione'));
    await calma(p);
    for (const [pezzo, tasto] of [['s2', 'Installa i freni'], ['s3', 'Vedi e conferma i tetti'], ['s4', 'Apri le bozze'], ['s1', 'Fatto, continua']]) {
      await clicca(p, `.serve-te[data-pezzo="${pezzo}"]`, tasto);
      await calma(p);
    }
    await p.pagina.click('#btn-dopo-s1');
    await clicca(p, '#pezzi', 'Rifai');
    await p.pagina.click('#btn-stop');
    await calma(p);
    await clicca(p, '.serve-te[data-pezzo="s1"]', 'Chiedilo a Claude');
    await calma(p);
    await p.pagina.click('#btn-chiudi-chat');

    // Connections: Telegram and Stripe guides, the Google steps.
    await p.pagina.evaluate(() => window.PANNELLO.apriCollegamenti('casa', null));
    await calma(p, 5);
    await p.pagina.click('#btn-tg-chat');
    await calma(p);
    await p.pagina.fill('#st-chiave', 'rk_prova');
    await clicca(p, '#coll-stripe', 'Verifica');
    await calma(p);
    await p.pagina.check('#coll-google input[type="radio"]');
    await p.pagina.locator('#coll-google .azioni.stretti button').last().click();
    await calma(p, 5);
    await p.pagina.check('#coll-google input[name="coll-google-acc-ads"]:not([value="nessuno"])');
    await clicca(p, '#coll-google', 'Salva');
    await calma(p);
    await p.pagina.click('#coll-google .fila-passi button:nth-child(3)');
    await calma(p);
    await p.pagina.fill('#coll-google-campo-k', 'segreto');
    await clicca(p, '#coll-google', 'Salva');
    await calma(p);
    await p.pagina.click('#coll-google .fila-passi button:nth-child(4)');
    await calma(p);
    await clicca(p, '#coll-google', 'Verifica');
    await calma(p);

    // The Google card linked: changes off and on, proposals.
    collegato = true;
    await p.pagina.evaluate(() => { window.COLLEGAMENTI.fornitori.google.passo = null; window.PANNELLO.disegnaCollegamenti(); });
    await calma(p, 5);
    await p.pagina.fill('#coll-google-giorno', '10');
    await p.pagina.check('input[name="coll-google-livello"]');
    await p.pagina.locator('#coll-google details').first().locator('button').last().click();
    await calma(p);
    await clicca(p, '[data-proposta="p1"]', 'Rifiuta');
    await calma(p);
    modifiche = { modifiche: 'accese', livello: MALE, tetto_giorno: MALE, tetto_mese: MALE, in_prova: true, prove_fino_al: MALE, problema: MALE, autorizzazione: false };
    await p.pagina.evaluate(() => window.PANNELLO.disegnaCollegamenti());
    await calma(p, 5);
    await clicca(p, '#coll-google', 'Autorizza le modifiche');
    await calma(p);

    // The home with the STOPs, the autonomy and the proposals line.
    await p.pagina.evaluate(() => window.VRK.vai('casa'));
    await calma(p, 5);
    await clicca(p, '#casa-ferma', 'Riprendi tutto');
    await calma(p);
    await clicca(p, '#casa-autonomia', 'Alza il livello');
    await calma(p);

    const esito = await p.pagina.evaluate((male) => ({
      sospetti: window.__sospetti,
      preso: window.__preso,
      iniettati: document.querySelectorAll('.iniettato, script:not([src]), [onerror]').length,
      scritto: {
        funzioni: document.getElementById('elenco-funzioni').textContent.includes(male),
        pezzi: document.getElementById('pezzi').textContent.includes(male),
        collegamenti: document.getElementById('elenco-collegamenti').textContent.includes(male),
        casa: document.getElementById('titolo-casa').textContent.includes('<img'),
        chat: document.getElementById('chat-testo').value === male,
      },
    }), MALE);
    assert.deepEqual(esito.sospetti, []);
    assert.equal(esito.preso, undefined);
    assert.equal(esito.iniettati, 0);
    assert.deepEqual(esito.scritto, { funzioni: true, pezzi: true, collegamenti: true, casa: true, chat: true });
    assert.ok(p.quante('collegamento_segreto') === 1 && p.quante('stop_spegni') === 1 && p.quante('autonomia_alza') === 2);
    assert.deepEqual(p.errori, []);
  } finally {
    await p.chiudi();
  }
});
