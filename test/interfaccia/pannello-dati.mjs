// What the panel's page tests share: the page restored at a saved phase with a work folder, small
// welcome data and build answers, and readers of what a screen shows.
import { ambiente, apriPagina, calma } from './supporto.mjs';

export const CARTELLA = '/home/prova/Velandrino';

export function funzione(id, altro = {}) {
  return {
    id,
    nome: 'Funzione ' + id,
    una_riga: 'Cosa fa ' + id,
    motivo: 'Perché ' + id,
    consigliata: false,
    categoria: 'lavoro',
    ordine: 1,
    minuti_claude: 10,
    minuti_tuoi: 2,
    serve_da_te: [],
    manca_strumento: false,
    se_manca: '',
    disponibile: { ok: true, tipo: '' },
    uso_piano: 'normale',
    prerequisiti: [],
    ...altro,
  };
}

export function datiBenvenuto(altro = {}) {
  return {
    funzioni: [],
    consigliate: [],
    categorie: [{ id: 'lavoro', nome: 'Il lavoro', una_riga: 'Per i giorni pieni' }],
    scelte: [],
    confermate: false,
    primo_messaggio: { saluto: '' },
    capito: [],
    domande_extra: [],
    collegamenti: [],
    piano: { passi: [], riepilogo: null },
    tetti: { confermati: false, sopra_l0: false, freni: false },
    nome: '',
    profilo: '',
    ...altro,
  };
}

// A build answer in the runner's format, the state's fields given in `stato`.
export function costruzione(stato = {}, altro = {}) {
  return {
    formato: 'costruzione-risposta/1',
    stato: { formato: 'costruzione-stato/1', stato: 'mai-partita', in_esecuzione: false, pezzi: [], avvisi: [], ...stato },
    ...altro,
  };
}

// The welcome command answering each verb with the test's function of its arguments; `dati`
// answers with the data held in `stato.dati`, which the tests change as they go.
export function benvenuto(stato, verbi = {}) {
  return (argomenti) => {
    const [verbo, ...resto] = argomenti.argomenti;
    if (verbi[verbo]) return verbi[verbo](resto, argomenti);
    if (verbo === 'dati') return { ok: true, dati: stato.dati };
    return { ok: true };
  };
}

// The page restored at `fase` with a work folder; handlers as in apriPagina.
export async function apri(browser, url, fase, gestori = {}, opzioni = {}) {
  const p = await apriPagina(browser, url, {
    ...opzioni,
    gestori: {
      app_leggi: () => ({ cartella: CARTELLA, fase, cartella_stato: 'ok', lingua: opzioni.lingua || 'it' }),
      ambiente: () => ambiente(opzioni.amb),
      costruzione: () => costruzione(),
      stop_stato: () => ({ livello: 'nessuno' }),
      strumenti_apple: () => true,
      ...gestori,
    },
  });
  await p.aspetta((f) => window.VRK && window.VRK.stato.schermata === f, fase);
  await calma(p);
  return p;
}

// The texts of the elements under `selettore`, one per element.
export function testiDi(p, selettore) {
  return p.pagina.evaluate((s) => [...document.querySelectorAll(s)].map((e) => e.textContent.trim()), selettore);
}

// The buttons under `selettore` as "label" or "label (spento)".
export function bottoni(p, selettore) {
  return p.pagina.evaluate((s) => [...document.querySelectorAll(s + ' button')]
    .filter((b) => !b.hidden && b.offsetParent !== null)
    .map((b) => b.textContent.trim() + (b.disabled ? ' (spento)' : '')), selettore);
}

// Presses the visible button under `selettore` whose whole label is `testo`.
export function clicca(p, selettore, testo) {
  const esatto = new RegExp('^\\s*' + testo.replace(/[.*+?^${}()|[\]\\]/g, '\\$&') + '\\s*$');
  return p.pagina.locator(selettore + ' button:visible').filter({ hasText: esatto }).first().click();
}
