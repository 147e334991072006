// Records what the native side answers to the page's commands, so that the page tests' fake
// bridge answers in the same shapes: every command the page calls is run through the headless
// runner (velandrino-comando) in dry-run mode, with a temporary home and the fakes of test/finti,
// in the states a new customer passes through (a first start, the folder prepared, the first
// message read, the features chosen, the home with nothing of the Kit, and with the test build
// engine and module installer in place).
//
//   node registra_risposte.mjs <output file>        (VRK_CARTELLA_BUILD names the build folder)
//
// The file maps each command to its answers: [{scena, argomenti, ok, valore, senza_modulo}], `ok`
// false for a rejection (whose `valore` is the text), `senza_modulo` true for an answer that says
// the Kit's module or engine is missing. A command the scenes leave out fails the recording, so
// that a command the page starts to call is recorded too.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Corsa } from '../contratto/comando.mjs';
import { ambienteFiglio, cartellaTemporanea, pulisciTemporanee } from '../contratto/sessione.mjs';

const QUI = path.dirname(fileURLToPath(import.meta.url));
const RADICE = path.join(QUI, '..', '..');
const FINTI = path.join(RADICE, 'test', 'finti');
const [uscita] = process.argv.slice(2);
if (!uscita) throw new Error('uso: node registra_risposte.mjs <file di uscita>');

// The commands the page calls, as its scripts name them (some are built from a provider's name).
function comandiDellaPagina() {
  const tabella = JSON.parse(fs.readFileSync(path.join(RADICE, 'app/comandi/comandi.json'), 'utf8'));
  const cartella = path.join(RADICE, 'interfaccia');
  const sorgenti = fs.readdirSync(cartella).filter((f) => f.endsWith('.js')).map((f) => fs.readFileSync(path.join(cartella, f), 'utf8')).join('\n');
  return tabella.comandi.map((c) => c.nome).filter((n) => sorgenti.includes(`'${n}'`) ||
    /^(vercel|supabase)_/.test(n) && sorgenti.includes(`'_${n.split('_').slice(1).join('_')}'`));
}

// A dry-run home with a work folder, the fakes, and one runner session that takes the calls.
function casa(extra = {}) {
  const home = cartellaTemporanea('risposte');
  const cartella = path.join(home, 'Velandrino VRK77');
  const scenario = path.join(home, 'scenario.json');
  fs.writeFileSync(scenario, '{}');
  fs.mkdirSync(path.join(home, 'Desktop'));
  const ambiente = {
    ...ambienteFiglio(home),
    VRK_INSTALLER_DRY_RUN: '1',
    VRK_LINGUA: 'it',
    XDG_CONFIG_HOME: path.join(home, '.config'),
    XDG_DATA_HOME: path.join(home, '.local', 'share'),
    XDG_CACHE_HOME: path.join(home, '.cache'),
    XDG_RUNTIME_DIR: path.join(home, 'run'),
    VRK_CLAUDE_BIN: path.join(FINTI, 'claude'),
    VRK_KIT_CLIENT: path.join(FINTI, 'kit.mjs'),
    VRK_STARTER_DIR: path.join(FINTI, 'starter'),
    VRK_FINTO_SCENARIO: scenario,
    VRK_FINTO_REGISTRO: path.join(home, 'registro.jsonl'),
    ...extra,
  };
  fs.mkdirSync(ambiente.XDG_RUNTIME_DIR, { mode: 0o700 });
  return { home, cartella, ambiente, scenario: (s) => fs.writeFileSync(scenario, JSON.stringify(s)) };
}

// An answer given because the Kit's module or engine is not there: it shows only that state's
// keys, not those of the states the module's reports bring.
function senzaModulo(v) {
  const o = (x) => (x !== null && typeof x === 'object' && !Array.isArray(x) ? x : {});
  return [o(v), o(o(v).stato)].some((x) => x.modulo === 'assente' || x.modulo === false || x.motore === 'assente' || x.stato === 'da-installare');
}

// The answers by scene, merged in the scenes' order once all have run (they run side by side).
const perScena = new Map();
function registra(scena, nome, argomenti, riga) {
  assert.ok(riga && ('ok' in riga || 'errore' in riga), `${scena} ${nome}: nessuna risposta (${JSON.stringify(riga)})`);
  const ok = 'ok' in riga;
  if (!perScena.has(scena)) perScena.set(scena, []);
  perScena.get(scena).push({ nome, voce: { scena, argomenti, ok, valore: ok ? riga.ok : riga.errore, senza_modulo: ok && senzaModulo(riga.ok) } });
  return ok ? riga.ok : undefined;
}

// Runs the calls of one scene in one runner session, in order; a call may be a function of the
// answers so far (by command name, the last one), and answer null to be left out.
async function scena(nome, c, chiamate) {
  const corsa = new Corsa(['--attendi', 'nessun-evento', '--secondi', '600', 'app_leggi', '{}'], { cartella: c.home, ambiente: c.ambiente });
  const ultime = {};
  try {
    ultime.app_leggi = registra(nome, 'app_leggi', {}, await corsa.riga((r) => !('evento' in r) && !('comando' in r) && !('_testo' in r)));
    for (const voce of chiamate) {
      const chiamata = typeof voce === 'function' ? voce(ultime, c) : voce;
      if (!chiamata) continue;
      const [comando, argomenti = {}] = chiamata;
      if (typeof argomenti === 'function') throw new Error('argomenti');
      corsa.chiama(comando, argomenti);
      ultime[comando] = registra(nome, comando, argomenti, await corsa.risposta_di(comando, { ms: 120000 }));
    }
  } finally {
    corsa.chiudi();
    await Promise.race([corsa.finita, new Promise((r) => setTimeout(r, 5000))]);
    await corsa.termina();
  }
}

// What the Kit's build engine reports while it works, in its own format: one piece in every state,
// each kind of thing it asks of the customer, a warning and the notes. The test engine prints it
// and the native side relays it with its own fields.
function rapportoCostruzione(stato, altro = {}) {
  const serve = (azione, extra = {}) => ({
    minuti: 2, dove: ['pannello', 'browser'], cosa: 'Collega il tuo account', perche: 'Serve per leggere la posta',
    passi: ['Premi il pulsante', 'Scegli il tuo account'], azione, rimandabile: true, ...extra,
  });
  return {
    formato: 'costruzione-risposta/1',
    note: 'Il piano è salvato.',
    stato: {
      formato: 'costruzione-stato/1',
      stato,
      in_esecuzione: stato === 'in-corso',
      motivo: stato === 'fermata' ? 'limiti' : '',
      messaggio: stato === 'fermata' ? 'Il piano ha finito i messaggi per ora.' : '',
      adesso: 'Claude scrive le regole della posta',
      aggiornato: '2026-03-03T09:00:00+0100',
      avanzamento: { percentuale: 40, fatti: 2, totale: 5 },
      avvisi: [{ tipo: 'file-protetti', testo: 'Due file sono protetti: li ho lasciati come erano.' }],
      storia: [{ quando: '2026-03-03T08:40:00+0100', esito: 'avviata' }],
      pezzi: [
        { id: 'mappa', titolo: 'La tua mappa', funzione: 'base', stato: 'fatto', messaggio: 'Scritta.' },
        { id: 'posta-regole', titolo: 'Le regole della posta', funzione: 'posta', stato: 'in-corso', messaggio: 'Leggo le ultime mail' },
        { id: 'posta-1', titolo: 'Collega la posta', funzione: 'posta', stato: 'serve-da-te', serve_da_te: serve({ tipo: 'collega', fornitore: 'posta' }) },
        { id: 'freni', titolo: 'I freni', funzione: 'base', stato: 'serve-da-te', serve_da_te: serve({ tipo: 'installa-modulo', modulo: 'autonomia' }, { rimandabile: false }) },
        { id: 'domande', titolo: 'Due domande', funzione: 'posta', stato: 'serve-da-te', serve_da_te: serve({ tipo: 'chat', comando: '/domande posta' }) },
        { id: 'bozze', titolo: 'Le bozze', funzione: 'posta', stato: 'serve-da-te', serve_da_te: serve({ tipo: 'guarda', cartella: 'bozze' }) },
        { id: 'sera', titolo: 'La sera', funzione: 'regole', stato: 'serve-da-te', serve_da_te: serve({ tipo: 'impara-sera', ripiego: '/impara' }) },
        { id: 'calendario-1', titolo: 'Collega il calendario', funzione: 'posta', stato: 'in-attesa', in_arrivo: { versione: '0.6.0', motivo: 'Arriva con il Kit nuovo.' } },
        { id: 'ricevute', titolo: 'Le ricevute', funzione: 'fatture', stato: 'errore', errore: 'Il file è bloccato.', da_guardare: 'ricevute' },
        { id: 'extra', titolo: 'Un pezzo in più', funzione: 'base', stato: 'saltato', messaggio: 'Dopo la posta' },
      ],
      ...altro,
    },
  };
}

const MESSAGGIO = 'Ho una piccola panetteria: gli ordini arrivano per mail e al telefono, e le fatture le tengo a mano la sera.';

// The home's cards and the actions a new customer can press there, with nothing of the Kit.
function casaSenzaKit(cartella) {
  return [
    ['costruzione', { cartella, azione: 'stato', argomenti: [] }],
    ['costruzione_avvia', { cartella, azione: 'costruisci', minutiClaude: 30, minutiTuoi: 5, funzioni: [] }],
    ['stop_stato'],
    ['connessioni_stato', { cartella, veloce: true }],
    ['connessioni_stato', { cartella, veloce: false }],
    ['velandrino_stato'],
    ['velandrino_registro'],
    ['velandrino_accendi', { cartella }],
    ['velandrino_riavvia'],
    ['velandrino_spegni'],
    ['telegram_attiva', { cartella }],
    ['connessione_avvia', { cartella, quale: 'gmail' }],
    ['connessione_controlla', { cartella, quale: 'gmail' }],
    ['collega', { azione: 'telegram-codice', segreto: null }],
    ['collega', { azione: 'telegram-chat', segreto: null }],
    ['collega', { azione: 'telegram-chiave', segreto: '123456789:AAbbCCddEEffGGhhIIjjKKllMMnnOOppQQ' }],
    ['collega', { azione: 'stripe-chiave', segreto: 'rk_test_51AbCdEfGhIjKlMnOpQrStUvWx' }],
    ['fatture_stato', { cartella }],
    ['fatture_collega', { cartella, token: '' }],
    ['fatture_collega', { cartella, token: 'corto' }],
    ['fatture_verifica', { cartella, azienda: null }],
    ['fatture_scollega', { cartella }],
    ['whatsapp_stato', { cartella }],
    ['whatsapp_avvertenza', { cartella }],
    ['whatsapp_accetta', { cartella }],
    ['whatsapp_installa', { cartella }],
    ['whatsapp_collega', { cartella }],
    ['whatsapp_avvia', { cartella }],
    ['whatsapp_ferma', { cartella }],
    ['higgsfield_stato', { cartella, veloce: true }],
    ['higgsfield_stato', { cartella, veloce: false }],
    ['higgsfield_passi', { cartella }],
    ['higgsfield_collega', { cartella }],
    ['higgsfield_login', { cartella }],
    ['higgsfield_controlla', { cartella }],
    ['higgsfield_tetto', { cartella, crediti: '25' }],
    ['higgsfield_scollega', { cartella }],
    ['higgsfield_riapri'],
    ['social_stato', { cartella }],
    ['social_collegati_stato', { cartella }],
    ['social_apri', { cartella }],
    ...['vercel', 'supabase'].flatMap((f) => [
      [`${f}_stato`, { cartella }],
      [`${f}_verifica`, f === 'vercel' ? { cartella, team: null } : { cartella }],
      [`${f}_azioni`, { cartella, accendi: true }],
      [`${f}_proposta`, { cartella, id: '20260307-090542-a1b2c3', scelta: 'scarta' }],
      [`${f}_scollega`, { cartella }],
    ]),
    ['vercel_collega', { cartella, token: '' }],
    ['supabase_collega', { cartella, url: 'https://abc.supabase.co', chiave: '', servizio: false }],
    ['supabase_gestione', { cartella, token: '' }],
    ['outlook_stato', { cartella }],
    ['outlook_accedi', { cartella }],
    ['outlook_annulla'],
    ['outlook_verifica', { cartella }],
    ['outlook_azioni', { cartella, accendi: true }],
    ['outlook_proposta', { cartella, id: '20260307-090542-a1b2c3', scelta: 'scarta' }],
    ['outlook_scollega', { cartella }],
    ['risposte_facili_stato', { cartella }],
    ['risposte_facili_imposta', { cartella, impostazioni: { attive: false } }],
    ['risposte_facili_impara', { cartella }],
    ['risposte_facili_spegni', { cartella }],
    ['risposte_facili_documenti'],
    ['collegamento', { cartella, fornitore: 'google', azione: 'passi', valori: null }],
    ['collegamento', { cartella, fornitore: 'google', azione: 'stato', valori: null }],
    ['collegamento_file', { cartella }],
    ['collegamento_autorizza', { cartella, accesso: 'lettura' }],
    ['collegamento_annulla'],
    ['collegamento_conferma', { cartella, fornitore: 'google', azione: 'scollega', valori: null }],
    ['collegamento_segreto', { cartella, fornitore: 'google', azione: 'token', valori: {}, segreti: ['abc'] }],
    ['impara', { cartella, azione: 'stato', argomenti: [] }],
    ['impara_conferma', { cartella, azione: 'attiva', argomenti: [], ora: '22:00' }],
    ['domande_leggi', { cartella, pezzo: 'posta' }],
    ['domande_salva', { cartella, pezzo: 'posta', risposte: [] }],
    ['installa_modulo', { cartella, modulo: 'collega-fatture-in-cloud' }],
    ['autonomia_alza', { cartella }],
    ['stop_accendi', { cartella, livello: 'azioni' }],
    ['stop_spegni', { quale: 'tutto' }],
    ['rapporto_anteprima', { cartella }],
    ['rapporto_prepara', { cartella, consenso: false }],
    ['errori_recenti'],
    ['cartelle_stato'],
    ['chat_stato', { cartella }],
    ['chat_invia', { cartella, messaggio: 'Ciao, cosa sai fare?' }],
    ['chat_rispondi', { id: 'nessuna-domanda', scelta: 'no' }],
    ['chat_conferma_mac', { cosa: 'comando' }],
    ['chat_ferma'],
    ['chat_nuova', { cartella }],
    ['chat_ferma'],
    ['chat_revoca', { cartella, regola: 'Bash(ls)' }],
    ['chat_apri_registro', { cartella }],
    ['chat_allega', { cartella }],
    ['node_terminale', { cartella }],
    ['node_terminale_collega', { cartella }],
    ['apri_cartella', { cartella }],
  ];
}

const inizio = Date.now();
try {
  // A first start, the Claude screen, the folder, the first message, the questions, the features
  // and the home, as a new customer with nothing of the Kit goes through them (confirm boxes
  // declined, as the customer may).
  const nuovo = casa();
  const cartella = nuovo.cartella;
  const scene = [];
  scene.push(scena('nuovo', nuovo, [
    ['ambiente'],
    ['lingua_salva', { lingua: 'it' }],
    ['impostazioni_app', {}],
    ['impostazioni_app', { auto: false }],
    ['impostazioni_app', { modello: 'opus' }],
    ['aggiornamento_stato', {}],
    ['aggiornamento_stato', { forza: true }],
    ['aggiornamento_visto'],
    ['aggiornamento_rimanda', { versione: '0.5.14' }],
    ['aggiornamento_scarica'],
    ['aggiornamento_installa'],
    ['aggiornamento_annulla'],
    ['stop_stato'],
    ['errori_recenti'],
    ['cartelle_stato'],
    ['strumenti_apple'],
    ['installa_strumenti_apple'],
    ['accesso_stato'],
    ['accesso_avvia'],
    ['accesso_stato'],
    ['accesso_codice', { codice: 'codice-di-prova' }],
    ['accesso_riapri'],
    ['accesso_annulla'],
    ['accesso_terminale'],
    ['accesso_cambia'],
    ['accesso_annulla'],
    ['installa_claude'],
    ['claude_termini_apri'],
    ['claude_terminale_collega'],
    ['questo_mac'],
    ['scegli_cartella'],
    ['motore_kit', { cartella }],
    ['cartella_controlla', { cartella: '/etc' }],
    ['cartella_controlla', { cartella }],
    ['prepara_cartella', { cartella, nome: 'Anna Rossi', telegram: 'pannello' }],
    ['collegamento_scrivania', { cartella, attivo: true }],
    ['motore_kit', { cartella }],
    ['esegui_kit', { cartella, argomenti: ['aggiorna'] }],
    ['esegui_kit', { cartella, argomenti: ['stato'] }],
    ['app_salva', { cartella, fase: 'racconto' }],
    ['app_leggi'],
    ['benvenuto', { cartella, argomenti: ['dati'], testo: null }],
    ['benvenuto', { cartella, argomenti: ['primo-messaggio', '--nome', 'Anna Rossi'], testo: MESSAGGIO }],
    (u) => {
      const q = (u.benvenuto?.domande ?? [])[0];
      return q && ['benvenuto', { cartella, argomenti: ['risposta', q.id, (q.opzioni?.[0]?.id) ?? 'nessuno'], testo: null }];
    },
    (u) => {
      const q = (u.benvenuto?.domande ?? [])[0];
      return q && ['benvenuto', { cartella, argomenti: ['salta', q.id], testo: null }];
    },
    ['benvenuto', { cartella, argomenti: ['chiudi-intervista'], testo: null }],
    ['benvenuto', { cartella, argomenti: ['dati'], testo: null }],
    (u) => ['benvenuto', { cartella, argomenti: ['conferma-pannello', (u.benvenuto?.dati?.scelte ?? ['posta']).join(',')], testo: null }],
    ['app_salva', { cartella, fase: 'casa' }],
    ['apri_link', { url: 'https://claude.ai/upgrade' }],
    ...casaSenzaKit(cartella),
  ]));

  // The same home with the test build engine, the module installer and the panel script in place,
  // and every confirm box answered yes.
  const motore = casa({
    VRK_AUTO: 'conferma-si',
    VRK_COSTRUZIONE: path.join(FINTI, 'costruzione.mjs'),
    VRK_PANNELLO_AIUTO: path.join(FINTI, 'pannello.mjs'),
    VRK_INSTALLA: path.join(FINTI, 'installa.mjs'),
  });
  const lavoro = motore.cartella;
  // The build started here runs a little while, so that a second press finds it running.
  motore.scenario({ costruzione: { costruisci: { stdout: 'costruzione\n', ritardo_ms: 3000 } } });
  scene.push(scena('motore', motore, [
    ['prepara_cartella', { cartella: lavoro, nome: 'Anna Rossi', telegram: 'pannello' }],
    ['benvenuto', { cartella: lavoro, argomenti: ['primo-messaggio'], testo: MESSAGGIO }],
    ['benvenuto', { cartella: lavoro, argomenti: ['conferma-pannello', 'posta'], testo: null }],
    ['costruzione', { cartella: lavoro, azione: 'stato', argomenti: [] }],
    ['costruzione_avvia', { cartella: lavoro, azione: 'costruisci', minutiClaude: 30, minutiTuoi: 5, funzioni: [] }],
    ['costruzione_avvia', { cartella: lavoro, azione: 'aggiungi', minutiClaude: 10, minutiTuoi: 0, funzioni: ['posta'] }],
    ['costruzione', { cartella: lavoro, azione: 'continua', argomenti: [] }],
    ['costruzione', { cartella: lavoro, azione: 'rimanda', argomenti: ['agenda'] }],
    ['costruzione', { cartella: lavoro, azione: 'rifai-pezzo', argomenti: ['agenda'] }],
    ['costruzione', { cartella: lavoro, azione: 'ferma', argomenti: [] }],
    // The engine's reports while it works, once it stopped and once it finished.
    ...[rapportoCostruzione('in-corso'), rapportoCostruzione('fermata'), rapportoCostruzione('completata')].flatMap((rapporto) => [
      () => motore.scenario({ costruzione: { stato: { stdout: rapporto } } }) ?? null,
      ['costruzione', { cartella: lavoro, azione: 'stato', argomenti: [] }],
    ]),
    ['installa_modulo', { cartella: lavoro, modulo: 'autonomia' }],
    ['stop_accendi', { cartella: lavoro, livello: 'azioni' }],
    ['stop_stato'],
    ['stop_spegni', { quale: 'letture' }],
    ['stop_accendi', { cartella: lavoro, livello: 'tutto' }],
    ['stop_stato'],
    ['stop_spegni', { quale: 'tutto' }],
    ['autonomia_alza', { cartella: lavoro }],
    ['ricomincia_da_capo'],
  ]));
  // Declined, the start again changes nothing.
  const ancora = casa();
  scene.push(scena('ricomincia', ancora, [['ricomincia_da_capo']]));
  // The build engine's own start, declined.
  const rifiuto = casa({ VRK_COSTRUZIONE: path.join(FINTI, 'costruzione.mjs') });
  scene.push(scena('rifiuto', rifiuto, [
    ['prepara_cartella', { cartella: rifiuto.cartella, nome: 'Anna', telegram: 'pannello' }],
    ['costruzione_avvia', { cartella: rifiuto.cartella, azione: 'costruisci', minutiClaude: 30, minutiTuoi: 5, funzioni: [] }],
  ]));

  // No Claude Code and no Node on the computer: the set-up screens' own states.
  const scarno = casa({ VRK_CLAUDE_BIN: path.join(FINTI, 'nessun-claude'), VRK_NASCONDI: 'node' });
  fs.mkdirSync(scarno.cartella);
  scene.push(scena('scarno', scarno, [
    ['ambiente'],
    ['accesso_stato'],
    ['chat_stato', { cartella: scarno.cartella }],
    ['node_terminale', { cartella: scarno.cartella }],
    ['node_terminale_collega', { cartella: scarno.cartella }],
  ]));

  // Some of the Kit in the folder (invoicing and social modules, the brakes), Gmail and the
  // calendar linked, a STOP on, and the confirm boxes declined.
  const kit = casa({
    VRK_INSTALLA: path.join(FINTI, 'installa.mjs'),
    VRK_CONNESSIONI: 'gmail=collegato,calendario=collegato',
    VRK_LETTURA: 'gmail=anna@esempio.it,calendario=niente',
  });
  const sistema = kit.cartella;
  const allegato = path.join(kit.home, 'preventivo.pdf');
  fs.writeFileSync(allegato, '%PDF-1.4 preventivo\n');
  kit.ambiente.VRK_ALLEGATI = allegato + '\n' + path.join(kit.home, 'non-esiste.pdf');
  scene.push(scena('kit', kit, [
    ['prepara_cartella', { cartella: sistema, nome: 'Anna Rossi', telegram: 'pannello' }],
    () => {
      for (const m of ['collega-fatture-in-cloud', 'contenuti-social']) fs.mkdirSync(path.join(sistema, 'moduli', m), { recursive: true });
      fs.mkdirSync(path.join(kit.home, 'dorvanta', 'controllo'), { recursive: true });
      fs.copyFileSync(path.join(FINTI, 'kit_python.py'), path.join(kit.home, 'dorvanta', 'controllo', 'freni.py'));
      fs.mkdirSync(path.join(sistema, 'moduli', 'benvenuto'), { recursive: true });
      fs.copyFileSync(path.join(FINTI, 'kit_python.py'), path.join(sistema, 'moduli', 'benvenuto', 'tetti_dal_profilo.py'));
      // The invoicing module and its last check, as a linked customer has them.
      fs.copyFileSync(path.join(FINTI, 'kit_finto.py'), path.join(sistema, 'moduli', 'collega-fatture-in-cloud', 'collega_fattureincloud.py'));
      fs.mkdirSync(path.join(sistema, '.vrk', 'pannello'), { recursive: true });
      fs.writeFileSync(path.join(sistema, '.vrk', 'pannello', 'fatture.json'), JSON.stringify({
        formato: 'velandrino-fatture/1', quando: '2026-03-03T09:00:00+0100', stato: 'collegato', motivo: null,
        mancano: [], facoltativi: ['issued_documents.credit_notes:r'],
      }));
      return null;
    },
    ['fatture_stato', { cartella: sistema }],
    ['benvenuto', { cartella: sistema, argomenti: ['primo-messaggio'], testo: 'Troppo corto.' }],
    ['benvenuto', { cartella: sistema, argomenti: ['primo-messaggio'], testo: MESSAGGIO }],
    ['benvenuto', { cartella: sistema, argomenti: ['conferma-pannello', 'posta,fatture,social'], testo: null }],
    ['benvenuto', { cartella: sistema, argomenti: ['dati'], testo: null }],
    ['connessioni_stato', { cartella: sistema, veloce: false }],
    ['connessioni_stato', { cartella: sistema, veloce: true }],
    ['chat_allega', { cartella: sistema }],
    ['installa_modulo', { cartella: sistema, modulo: 'autonomia' }],
    ['autonomia_alza', { cartella: sistema }],
    ['stop_accendi', { cartella: sistema, livello: 'azioni' }],
    () => fs.writeFileSync(path.join(kit.home, 'dorvanta', 'controllo', 'STOP'), '') ?? null,
    ['stop_stato'],
    ['stop_spegni', { quale: 'tutto' }],
    ['supabase_collega', { cartella: sistema, url: 'https://abcdefghijklmnop.supabase.co', chiave: 'eyJhbGciOiJIUzI1NiJ9.eyJyb2xlIjoiYW5vbiJ9.firma', servizio: false }],
  ]));

  await Promise.all(scene);
  const registrate = {};
  for (const nome of ['nuovo', 'motore', 'ricomincia', 'rifiuto', 'scarno', 'kit']) {
    for (const { nome: comando, voce } of perScena.get(nome) ?? []) (registrate[comando] ??= []).push(voce);
  }

  const mancano = comandiDellaPagina().filter((n) => !registrate[n]);
  assert.deepEqual(mancano, [], 'commands of the page that no scene records');
  fs.mkdirSync(path.dirname(uscita), { recursive: true });
  fs.writeFileSync(uscita, JSON.stringify({ comandi: registrate }, null, 1) + '\n');
  console.log(`risposte native: ${Object.keys(registrate).length} comandi in ${Math.round((Date.now() - inizio) / 1000)} s -> ${uscita}`);
} finally {
  pulisciTemporanee();
}
