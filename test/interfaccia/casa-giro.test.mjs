// A walk through the home's cards in their states, twice: once with markup and script text in
// every data field (it must stay text), once in English (no text may be left without its English).
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { avviaBrowser, avviaServer, calma, MALE, osservatoreMarkup } from './supporto.mjs';
import { apri, benvenuto, costruzione, datiBenvenuto, quieta } from './pannello-dati.mjs';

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

// The answers of every state command, one list of variants each; scene n takes variant n.
function varianti(M) {
  const conto = { crediti: 12.345, piano: M, spesi_mese: 3, completo: false };
  const caso = { attivo: true, testo: M, titolo: M, domanda: M };
  return {
    connessioni_stato: [
      { gmail: { stato: 'collegato', account: M }, calendario: { stato: 'errore', lettura: 'errore' }, telegram: { collegato: true, attivo: true, vocali: 'in-preparazione' } },
      { gmail: { stato: 'collegato', lettura: 'da-fare' }, calendario: { stato: 'collegato', lettura: 'ok' }, telegram: { collegato: true, attivo: true, vocali: 'errore' } },
      { gmail: {}, calendario: { stato: 'in-verifica' }, telegram: { collegato: true } },
      { gmail: { stato: 'no' }, calendario: { stato: 'no' }, telegram: { collegato: true, attivo: true, vocali: 'pronti' } },
    ],
    velandrino_stato: [
      { stato: 'acceso', ponte: { acceso: true, installato: true }, ascolto: { acceso: true, installato: true }, vocali: 'in-preparazione', ponte_da_aggiornare: true },
      { stato: 'a-meta', ponte: { acceso: true, installato: true }, ascolto: { spento: true }, vocali: 'errore' },
      { stato: 'fermo', ponte: { installato: true }, ascolto: { installato: true }, vocali: 'no' },
      { stato: 'spento' }, { stato: 'da-accendere' }, { stato: 'da-collegare' }, { stato: M },
    ],
    fatture_stato: [
      { stato: 'collegato', azienda: M, token: true, ultimo: { quando: '2025-03-01T10:05:00', facoltativi: [M] }, da_aggiornare: true },
      { stato: 'da-riprovare', motivo: 'permessi', token: true, ultimo: { mancano: [M, M] } },
      { stato: 'da-riprovare', motivo: 'permessi', token: true, ultimo: { mancano: [M] } },
      { stato: 'scegli-azienda', token: true },
      { stato: 'da-riprovare', motivo: 'salvataggio', ultimo: { motivo: M } },
      { stato: 'da-installare' }, { stato: 'servono-freni' }, { stato: 'da-collegare' },
      ...['vuoto', 'stripe', 'corto', 'caratteri', 'token', 'nessuna-azienda', 'rete', 'fermo', 'verifica', M].map((motivo) => ({ stato: 'da-riprovare', motivo, token: true, ultimo: { motivo: M } })),
    ],
    whatsapp_stato: [
      { stato: 'avvertenza' }, { stato: 'librerie', motivo: 'installazione', dettaglio: M }, { stato: 'librerie' },
      { stato: 'librerie-in-corso', percento: 40, mb: 100 }, { stato: 'da-collegare', motivo: 'qr-scaduto' },
      { stato: 'da-collegare', motivo: 'scollegato', da_aggiornare: true }, { stato: 'qr', qr: M }, { stato: 'in-avvio' },
      { stato: 'collegato', oggi: 3, pausa: true, da_aggiornare: true }, { stato: 'fermo', oggi: M },
      { stato: 'da-installare' }, { stato: 'servono-freni' },
      ...['fermo', 'errore', 'node', M].map((motivo) => ({ stato: 'da-riprovare', motivo, dettaglio: M })),
    ],
    whatsapp_avvertenza: [{ righe: [M, M] }],
    higgsfield_stato: [
      { stato: 'account' }, { stato: 'login', configurato: true, motivo: M, fermo: true }, { stato: 'login-in-corso', configurato: true, pausa: true },
      { stato: 'errore', configurato: true, motivo: 'x' }, { stato: 'tetto', configurato: true, motivo: 'tetto-rotto', conto },
      { stato: 'collegato', configurato: true, conto, usati_mese: 4.5, tetto_mese: 100, resta: 95.5, da_aggiornare: true },
      { stato: 'da-installare' }, { stato: 'servono-freni' },
    ],
    higgsfield_passi: [{ una_riga: M, stati: { account: M }, errori: { x: M, 'tetto-rotto': M }, passi: {
      account: { titolo: M, testo: [M], link: [{ url: 'https://esempio.it/a', etichetta: M }, { url: 'https://esempio.it/b', etichetta: M }] },
      collega: { titolo: M, testo: [M], pulsante: M }, login: { titolo: M, testo: [M] }, tetto: { titolo: M, testo: [M], campo: { etichetta: M } }, prova: { titolo: M, testo: [M] },
    } }],
    social_stato: [
      { modulo: true, piano: { settimana: '2025-03-03', post: 4 }, pronti: 1, crediti_mese: 2.5, post: [
        { giorno: M, orario: M, numero: 1, tipo: 'video', idea: M, stato: 'pronto' },
        { giorno: M, orario: M, numero: 2, tipo: 'immagine', idea: M, stato: 'pubblicato' },
        { giorno: M, orario: M, numero: 3, tipo: M, idea: M, stato: M }] },
      { modulo: false }, { modulo: true, piano: null, post: [] },
    ],
    vercel_stato: [
      { stato: 'collegato', chiave: true, account: { utente: M, team: M, piano: M }, azioni: { accese: true, al_giorno: 3 },
        proposte: [{ id: 'v1', testo: M, scaduta: true }, { id: 'v2', testo: M }], pausa: true, da_aggiornare: true },
      { stato: 'collegato', account: { utente: M }, azioni: { accese: false }, proposte: [{ id: 'v3', testo: M }], fermo: true },
      { stato: 'scegli-team', chiave: true, squadre: [{ id: 't1', nome: M }, { id: 't2', nome: M }] },
      { stato: 'da-installare' }, { stato: 'servono-freni' }, { stato: 'da-collegare' },
      ...['vuoto', 'stripe', 'altro-servizio', 'gestione', 'formato', 'url', 'rifiutata', 'token', 'rete', 'fermo', 'salvataggio', 'verifica', M]
        .map((motivo) => ({ stato: 'da-riprovare', motivo, chiave: true, dettaglio: M })),
    ],
    supabase_stato: [
      { stato: 'collegato', chiave: true, account: { progetto: M, servizio: true, schema: false }, azioni: { accese: false },
        proposte: [{ id: 's1', testo: M, distruttiva: true }] },
      { stato: 'collegato', account: { progetto: M, servizio: false, schema: true, tabelle: 4 }, gestione: true, azioni: { accese: true, al_giorno: 2 }, pausa: true },
      { stato: 'da-installare' }, { stato: 'servono-freni' }, { stato: 'da-collegare' },
      ...['vuoto', 'stripe', 'formato', 'url', 'rifiutata', 'token', 'rete', 'fermo', 'salvataggio', 'verifica', M]
        .map((motivo) => ({ stato: 'da-riprovare', motivo, chiave: true, dettaglio: M })),
    ],
    outlook_stato: [
      { stato: 'collegato', accesso: true, account: { nome: M, indirizzo: M }, azioni: { accese: true, al_giorno: 4 },
        proposte: [{ id: 'o1', testo: M }, { id: 'o2', testo: M, scaduta: true }], pausa: true, da_aggiornare: true },
      { stato: 'collegato', account: { indirizzo: M }, azioni: { accese: false } },
      { stato: 'app-mancante' }, { stato: 'da-installare' }, { stato: 'servono-freni' }, { stato: 'da-collegare', motivo: 'login' },
      ...['login', 'consenso', 'annullato-browser', 'permessi', 'tempo', 'accesso', 'rete', 'fermo', 'verifica', M]
        .map((motivo) => ({ stato: 'da-riprovare', motivo, accesso: true, dettaglio: M })),
    ],
    risposte_facili_stato: [
      { stato: 'pronte', accese: true, generale_scelto: true, canali_scelti: { outlook: true, whatsapp: true },
        casi: { ricevuto: caso, documento: caso, 'mio-1': caso, 'mio-3': { ...caso, titolo: '' } }, documenti: [M], documenti_disponibili: [M, 'b.pdf'],
        firma: M, notte: [21, 8], al_giorno: 20, sconosciuti: true, oggi: { risposte: 2, lasciati: 3 }, esclusi: 1,
        impostate: true, impronta_ok: false, fermo: 'azioni', disponibili: { outlook: true, whatsapp: true },
        proposti_casi: [{ n: 1, risposta: M, domande: [M], attenzione: true }] },
      { stato: 'pronte', accese: false, casi: {}, documenti_disponibili: [], disponibili: {} },
      { stato: 'servono-freni' }, { stato: 'da-aggiornare' },
    ],
    errori_recenti: [{ quanti: 2, voci: [{ dove: M }, { dove: 'claude' }] }],
    cartelle_stato: [{ da_azzerare: true, sistema: { percorso: M }, dorvanta: M, scrivania: true, vecchie: [M], dischi: [M, 'Altro'], app_dal_disco: M }],
    rapporto_anteprima: [{ voci: [{ titolo: M, righe: [M] }, { titolo: M, righe: [M, M] }] }],
    rapporto_prepara: [{ mail: false, motivo: 'permesso', destinatario: M, zip: M, zip_breve: M }],
    velandrino_registro: [{ ponte: [M], ascolto: [] }],
  };
}

function impara(M, scena) {
  const stati = [
    { regole_attive: 3, mappa_collegata: false, sera: { accesa: true, ora: '22:00', ultima: { data: '2025-03-02T22:00', messaggio: M } },
      mattino: { accesa: false, ora: '04:00', brief_oggi: true }, telegram: { collegato: true, modo: 'auto', pulsanti: true } },
    { sera: {}, mattino: {}, telegram: { collegato: true, modo: 'no' }, stop: true },
    { sera: {}, mattino: {}, fermo: 'tutto' },
  ];
  return (a) => {
    if (a.azione === 'stato') return stati[scena() % stati.length];
    if (a.azione === 'proposte') {
      return { proposte: [
        { id: 'r1', regola: M, cosa_e_successo: M, verifica: M, nota: M },
        { id: 'r2', regola: M, cosa_e_successo: M, verifica: M, telegram: { mandata: true } }] };
    }
    if (a.azione === 'regole') {
      return { attive: ['app', 'telegram', 'terminale', 'chat', 'cambiata-a-mano', M].map((origine, i) => ({ id: 'a' + i, regola: M, origine, data: '2025-03-0' + (i + 1) })),
        base: [{ regola: M }] };
    }
    if (a.azione === 'brief') return { ok: true, brief: { titolo: M, sezioni: [{ titolo: M, rosso: true, righe: [M] }, { titolo: M, righe: [] }] } };
    return { ok: false, messaggio: M };
  };
}

async function giro(M, opzioni) {
  let scena = 0;
  const v = varianti(M);
  const gestori = {};
  for (const [nome, elenco] of Object.entries(v)) gestori[nome] = () => elenco[scena % elenco.length];
  const stato = {
    dati: datiBenvenuto({
      nome: M,
      profilo: M,
      collegamenti: [
        { id: 'google', nome: M, per: [M], stato: 'fatto' }, { id: 'stripe', nome: M, per: [], stato: 'con-claude' },
        { id: 'telegram', nome: M, per: [], stato: 'fatto', guida: 'telegram' },
      ],
    }),
  };
  const p = await apri(browser, server.url, 'casa', {
    ...gestori,
    benvenuto: benvenuto(stato),
    costruzione: () => costruzione({ stato: 'completata' }, { finita: true }),
    impara: impara(M, () => scena),
    impostazioni_app: () => ({ auto: scena % 2 === 0, modello: M }),
  }, opzioni);
  await p.contesto.addInitScript(osservatoreMarkup);
  await p.pagina.reload();
  await p.aspetta(() => window.VRK && window.VRK.stato.schermata === 'casa');
  await quieta(p);
  const piu = Math.max(...Object.values(v).map((l) => l.length));
  for (scena = 0; scena < piu; scena++) {
    await p.pagina.evaluate(() => window.VRK.vai('casa'));
    await quieta(p);
    // The windows and closed sections that draw data of their own.
    if (scena === 0) {
      await p.pagina.click('#btn-tue-regole');
      await calma(p);
      await p.pagina.locator('#impara-regole button').first().click();
      await calma(p);
      await p.pagina.click('#btn-brief-leggi');
      await calma(p);
      await p.pagina.keyboard.press('Escape');
      await p.pagina.evaluate(() => { for (const d of document.querySelectorAll('#casa-telefono details, #casa-whatsapp details')) d.open = true; });
      await calma(p);
      await p.pagina.click('#btn-rapporto');
      await calma(p);
      await p.pagina.check('#rapporto-consenso');
      await p.pagina.click('#btn-rapporto-prepara');
      await calma(p);
      await p.pagina.click('#btn-chiudi-rapporto');
      await p.pagina.click('#btn-rf-impara').catch(() => {});
      await calma(p);
    }
  }
  // The connections screen with the Telegram and social cards.
  await p.pagina.locator('#casa-collegamenti .azioni button').click();
  await p.aspetta(() => window.VRK.stato.schermata === 'collegamenti');
  await calma(p, 5);
  return p;
}

test('markup in every field the home cards show stays text', async () => {
  const p = await giro(MALE);
  try {
    const esito = await p.pagina.evaluate(() => ({
      sospetti: window.__sospetti,
      preso: window.__preso,
      iniettati: document.querySelectorAll('.iniettato, script:not([src]), [onerror]').length,
    }));
    assert.deepEqual(esito, { sospetti: [], preso: undefined, iniettati: 0 });
    // The data did reach the page, as text.
    assert.ok(await p.pagina.evaluate((m) => document.getElementById('elenco-collegamenti').textContent.includes(m), MALE));
    assert.deepEqual(p.errori, []);
  } finally {
    await p.chiudi();
  }
});

test('in English every text of the home cards has its English', async () => {
  const p = await giro('x', { lingua: 'en' });
  try {
    assert.deepEqual(await p.pagina.evaluate(() => [...window.LINGUA.mancanti]), []);
    assert.ok(await p.pagina.evaluate(() => window.LINGUA.visti.size > 500));
    assert.deepEqual(p.errori, []);
  } finally {
    await p.chiudi();
  }
});
