// What the panel's page tests share: the page restored at a saved phase with a work folder, small
// welcome data and build answers, and readers of what a screen shows.
import { ambiente, apriPagina, calma } from './supporto.mjs';

export const CARTELLA = '/home/prova/Velandrino';

// The panel alone: the home's later scripts load as empty files (see `senza` in apriPagina).
export const SOLO_PANNELLO = {
  senza: ['impara.js', 'casa052.js', 'casa054.js', 'casa055.js', 'casa056.js', 'casa057.js', 'casa058.js',
    'casa059.js', 'lezioni058.js', 'casa0511.js'],
};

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

// Waits until the page asks the bridge nothing new: the home's chain of cards runs one step after
// the other, and a loaded machine makes it slower than any fixed number of turns.
export async function quieta(p) {
  let prima = -1;
  for (let giri = 0; giri < 200 && p.chiamate.length !== prima; giri++) {
    prima = p.chiamate.length;
    await calma(p, 4);
  }
}

// The home with its whole chain of cards drawn; `stato.dati` are the welcome data.
export async function apriCasa(browser, url, gestori = {}, stato = { dati: datiBenvenuto() }, opzioni = {}) {
  const p = await apri(browser, url, 'casa', { benvenuto: benvenuto(stato), ...gestori }, opzioni);
  await quieta(p);
  return p;
}

// The home entered again, every card drawn from fresh answers.
export async function rientraCasa(p) {
  await p.pagina.evaluate(() => window.VRK.vai('casa'));
  await quieta(p);
}

// The text and the class of the element with the id, or null without one.
export function testoEClasse(p, id) {
  return p.pagina.evaluate((i) => {
    const e = document.getElementById(i);
    return e ? [e.textContent, e.className] : null;
  }, id);
}

// The texts of the elements under `selettore`, one per element.
export function testiDi(p, selettore) {
  return p.pagina.evaluate((s) => [...document.querySelectorAll(s)].map((e) => e.textContent.trim()), selettore);
}

// The buttons under `selettore` as "label" or "label (spento)".
export function bottoni(p, selettore) {
  return p.pagina.evaluate((s) => [...document.querySelectorAll(s + ' button')]
    .filter((b) => !b.hidden && b.offsetParent !== null && !b.classList.contains('chiudi-esito'))
    .map((b) => b.textContent.trim() + (b.disabled ? ' (spento)' : '')), selettore);
}

// Presses the visible button under `selettore` whose whole label is `testo`.
export function clicca(p, selettore, testo) {
  const esatto = new RegExp('^\\s*' + testo.replace(/[.*+?^${}()|[\]\\]/g, '\\$&') + '\\s*$');
  return p.pagina.locator(selettore + ' button:visible').filter({ hasText: esatto }).first().click();
}
