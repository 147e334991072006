#!/usr/bin/env node
// The panel script: what the application's link cards and consent steps hand over, stored where
// the application's own readers look. The application runs it as
//
//   node pannello.mjs <command>
//
// with one JSON object (or, for a pasted secret, the secret's line) on standard input, and reads
// the one JSON object it prints on standard output. Commands:
//
//   consenso         {azione, cartella, testo, ...}: writes the consent record under
//                    <cartella>/.vrk/consensi/ and answers {ok, file}
//   collegamenti     {ok, telegram: {chiave, chat, bot}, stripe: {collegato, modalita}}
//   telegram-chiave  the bot key: checked with Telegram, saved as BOT_TOKEN in
//                    ~/dorvanta/telegram/config.env; answers {ok, bot, codice, minuti}
//   telegram-codice  the pairing code to send to the bot: {ok, codice, minuti}
//   telegram-chat    finds the code among the bot's messages, saves CHAT_ID and sends a test
//                    message: {ok} or {ok: false, errore, codice, minuti}
//   stripe-chiave    a restricted Stripe key: checked read-only, saved as STRIPE_KEY in
//                    ~/dorvanta/stripe/config.env; answers {ok, modalita, mancano}
//
// Secrets come only from standard input and are never printed or logged. Private files are
// written with mode 0600 through a temporary file and a rename. With COLLEGA_FINTO=1 (the
// application's dry-run mode) Telegram and Stripe are simulated and nothing goes on the network.
// Exit status: 0 done, 1 refused, 4 the outside service could not be reached.
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { leggiTesto, scriviPrivato, valoreEnv } from '../comune/file.mjs';

const inglese = process.env.VRK_LINGUA === 'en';
const tr = (it, en) => (inglese ? en : it);
const finto = process.env.COLLEGA_FINTO === '1';
const home = process.env.HOME || os.homedir();
const cartellaTelegram = path.join(home, 'dorvanta', 'telegram');
const fileTelegram = path.join(cartellaTelegram, 'config.env');
const fileAbbinamento = path.join(cartellaTelegram, 'abbinamento.json');
const fileStripe = path.join(home, 'dorvanta', 'stripe', 'config.env');
const MINUTI_CODICE = 30;
const SECONDI_RETE = 20;
const MASSIMO_INGRESSO = 64 * 1024;

class Rifiuto extends Error {
  constructor(messaggio, codice = 1, altro = {}) {
    super(messaggio);
    this.codice = codice;
    this.altro = altro;
  }
}

// ---- Files ----------------------------------------------------------------------------------------

// Sets (or, with null, removes) settings of the file, keeping every other line as it was.
function cambiaEnv(file, valori) {
  const righe = leggiTesto(file).split('\n').filter((r, i, tutte) => r !== '' || i < tutte.length - 1);
  const tenute = righe.filter((r) => !Object.keys(valori).some((nome) => r.trim().startsWith(nome + '=')));
  for (const [nome, valore] of Object.entries(valori)) if (valore !== null) tenute.push(`${nome}=${valore}`);
  scriviPrivato(file, tenute.filter((r) => r !== '').join('\n') + '\n');
}

function leggiJson(file) {
  try {
    const v = JSON.parse(fs.readFileSync(file, 'utf8'));
    return v && typeof v === 'object' && !Array.isArray(v) ? v : {};
  } catch (_) {
    return {};
  }
}

// ---- Input ----------------------------------------------------------------------------------------

function leggiIngresso() {
  let testo = '';
  try {
    testo = fs.readFileSync(0, 'utf8');
  } catch (_) { /* no input */ }
  if (testo.length > MASSIMO_INGRESSO) throw new Rifiuto(tr('Richiesta troppo lunga.', 'Request too long.'));
  return testo;
}

function richiestaJson(testo) {
  let v;
  try {
    v = JSON.parse(testo);
  } catch (_) {
    throw new Rifiuto(tr('Richiesta non valida: serve un oggetto JSON.', 'Invalid request: a JSON object is needed.'));
  }
  if (!v || typeof v !== 'object' || Array.isArray(v)) throw new Rifiuto(tr('Richiesta non valida: serve un oggetto JSON.', 'Invalid request: a JSON object is needed.'));
  return v;
}

// A secret arrives as its line, or as {"segreto": ...}; either way trimmed.
function segreto(testo) {
  const t = testo.trim();
  if (t.startsWith('{')) {
    try {
      const v = JSON.parse(t);
      if (v && typeof v.segreto === 'string') return v.segreto.trim();
    } catch (_) { /* taken as the secret itself */ }
  }
  return t;
}

// ---- Network ----------------------------------------------------------------------------------------

async function chiama(url, opzioni = {}) {
  try {
    return await fetch(url, { ...opzioni, signal: AbortSignal.timeout(SECONDI_RETE * 1000) });
  } catch (_) {
    return null;
  }
}

function irraggiungibile(servizio) {
  return new Rifiuto(tr(`${servizio} non si raggiunge: controlla la connessione a Internet e riprova.`, `${servizio} can’t be reached: check your internet connection and try again.`), 4);
}

// ---- Consent ----------------------------------------------------------------------------------------

function consenso(testo) {
  const r = richiestaJson(testo);
  const cartella = typeof r.cartella === 'string' ? r.cartella : '';
  if (!path.isAbsolute(cartella) || cartella.split(/[\\/]/).includes('..') || !fs.statSync(cartella, { throwIfNoEntry: false })?.isDirectory())
    throw new Rifiuto(tr('La cartella del tuo sistema non si trova.', 'Your system’s folder can’t be found.'));
  if (typeof r.azione !== 'string' || !/^[a-z0-9][a-z0-9-]{0,59}$/.test(r.azione))
    throw new Rifiuto(tr('Consenso senza azione.', 'Consent without an action.'));
  if (typeof r.testo !== 'string' || !r.testo.trim()) throw new Rifiuto(tr('Consenso senza il testo accettato.', 'Consent without the accepted text.'));
  const modulo = typeof r.modulo === 'string' && /^[a-z0-9][a-z0-9-]{0,59}$/.test(r.modulo) ? r.modulo : '';
  const adesso = new Date();
  const record = {
    formato: 'consenso/1',
    ...r,
    cartella,
    firmato: adesso.toISOString(),
    impronta: crypto.createHash('sha256').update(r.testo, 'utf8').digest('hex'),
  };
  const nome = [r.azione, modulo, adesso.toISOString().replace(/[-:.]/g, ''), crypto.randomBytes(3).toString('hex')].filter(Boolean).join('-');
  const file = path.join(cartella, '.vrk', 'consensi', `${nome}.json`);
  scriviPrivato(file, JSON.stringify(record, null, 2) + '\n');
  return { ok: true, file };
}

// ---- Telegram ---------------------------------------------------------------------------------------

function statoCollegamenti() {
  const t = leggiTesto(fileTelegram);
  const s = leggiTesto(fileStripe);
  const chiave = valoreEnv(s, 'STRIPE_KEY');
  return {
    ok: true,
    telegram: { chiave: !!valoreEnv(t, 'BOT_TOKEN'), chat: !!valoreEnv(t, 'CHAT_ID'), bot: valoreEnv(t, 'BOT_NOME') },
    stripe: { collegato: !!chiave, modalita: chiave ? (chiave.includes('_live_') ? 'live' : 'test') : '' },
  };
}

function nuovoCodice() {
  const codice = String(crypto.randomInt(100000, 1000000));
  scriviPrivato(fileAbbinamento, JSON.stringify({ codice, scade: Date.now() + MINUTI_CODICE * 60000 }) + '\n');
  return { codice, minuti: MINUTI_CODICE };
}

// The code still valid, or a new one.
function codiceValido() {
  const a = leggiJson(fileAbbinamento);
  if (typeof a.codice === 'string' && typeof a.scade === 'number' && a.scade > Date.now())
    return { codice: a.codice, minuti: Math.max(1, Math.ceil((a.scade - Date.now()) / 60000)) };
  return nuovoCodice();
}

async function api(chiave, metodo, parametri = {}) {
  if (finto) return simulaTelegram(metodo);
  const r = await chiama(`https://api.telegram.org/bot${chiave}/${metodo}`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify(parametri),
  });
  if (!r) throw irraggiungibile('Telegram');
  const corpo = await r.json().catch(() => ({}));
  return { stato: r.status, corpo };
}

function simulaTelegram(metodo) {
  if (metodo === 'getMe') return { stato: 200, corpo: { ok: true, result: { username: 'il_tuo_bot' } } };
  if (metodo === 'getUpdates') {
    const a = leggiJson(fileAbbinamento);
    return { stato: 200, corpo: { ok: true, result: [{ update_id: 1, message: { text: `/start ${a.codice || ''}`, chat: { id: 4242 } } }] } };
  }
  return { stato: 200, corpo: { ok: true, result: {} } };
}

async function telegramChiave(testo) {
  const chiave = segreto(testo);
  if (!/^\d{5,15}:[A-Za-z0-9_-]{30,80}$/.test(chiave))
    throw new Rifiuto(tr('Questa non sembra la chiave del bot: è una riga con numeri, i due punti e lettere. Copiala di nuovo da BotFather.', 'This doesn’t look like the bot key: it is one line with numbers, a colon and letters. Copy it again from BotFather.'));
  const { stato, corpo } = await api(chiave, 'getMe');
  if (stato === 401 || stato === 404 || !corpo.ok)
    throw new Rifiuto(tr('Telegram non riconosce questa chiave: copiala di nuovo da BotFather.', 'Telegram doesn’t recognise this key: copy it again from BotFather.'));
  const bot = corpo.result && typeof corpo.result.username === 'string' ? '@' + corpo.result.username : '';
  const prima = valoreEnv(leggiTesto(fileTelegram), 'BOT_TOKEN');
  // Another bot means another chat: the pairing starts again.
  cambiaEnv(fileTelegram, { BOT_TOKEN: chiave, BOT_NOME: bot || null, ...(prima && prima !== chiave ? { CHAT_ID: null } : {}) });
  return { ok: true, bot, ...nuovoCodice() };
}

function telegramCodice() {
  if (!valoreEnv(leggiTesto(fileTelegram), 'BOT_TOKEN'))
    throw new Rifiuto(tr('Prima incolla la chiave del bot.', 'Paste the bot key first.'));
  return { ok: true, ...codiceValido() };
}

async function telegramChat() {
  const chiave = valoreEnv(leggiTesto(fileTelegram), 'BOT_TOKEN');
  if (!chiave) throw new Rifiuto(tr('Prima incolla la chiave del bot.', 'Paste the bot key first.'));
  const a = leggiJson(fileAbbinamento);
  if (typeof a.codice !== 'string' || typeof a.scade !== 'number' || a.scade <= Date.now())
    throw new Rifiuto(tr('Il codice è scaduto: ecco quello nuovo. Mandalo al tuo bot e premi di nuovo «Ho mandato il codice».', 'The code has expired: here is a new one. Send it to your bot and press “I sent the code” again.'), 1, nuovoCodice());
  const { corpo } = await api(chiave, 'getUpdates', { timeout: 0, allowed_updates: ['message'] });
  const messaggi = Array.isArray(corpo.result) ? corpo.result : [];
  const trovato = messaggi.map((u) => u && u.message).find((m) => m && typeof m.text === 'string' && m.text.includes(a.codice) && m.chat);
  if (!trovato)
    throw new Rifiuto(tr('Non trovo il tuo messaggio con il codice: mandalo al tuo bot e riprova tra qualche secondo.', 'I can’t find your message with the code: send it to your bot and try again in a few seconds.'), 1, { codice: a.codice, minuti: codiceValido().minuti });
  const chat = String(trovato.chat.id);
  if (!/^-?\d{1,20}$/.test(chat)) throw new Rifiuto(tr('Telegram ha risposto in modo strano: riprova.', 'Telegram answered strangely: try again.'));
  await api(chiave, 'sendMessage', { chat_id: chat, text: tr('Fatto: il tuo sistema ti scrive qui.', 'Done: your system writes to you here.') });
  cambiaEnv(fileTelegram, { CHAT_ID: chat });
  fs.rmSync(fileAbbinamento, { force: true });
  return { ok: true };
}

// ---- Stripe -----------------------------------------------------------------------------------------

// What a read-only key needs to read, and the name the customer knows it by.
const PERMESSI_STRIPE = [
  { percorso: '/v1/charges?limit=1', it: 'Addebiti', en: 'Charges' },
  { percorso: '/v1/refunds?limit=1', it: 'Rimborsi', en: 'Refunds' },
  { percorso: '/v1/subscriptions?limit=1', it: 'Abbonamenti', en: 'Subscriptions' },
];

async function stripeChiave(testo) {
  const chiave = segreto(testo);
  if (/^sk_/.test(chiave))
    throw new Rifiuto(tr('Questa è la chiave segreta: qui serve quella limitata, di sola lettura (inizia con rk_). Niente è stato salvato.', 'This is the secret key: a restricted read-only key is needed here (it begins with rk_). Nothing was saved.'));
  const forma = chiave.match(/^rk_(live|test)_[A-Za-z0-9]{20,200}$/);
  if (!forma) throw new Rifiuto(tr('Questa non sembra una chiave limitata di Stripe (inizia con rk_): copiala di nuovo.', 'This doesn’t look like a restricted Stripe key (it begins with rk_): copy it again.'));
  const mancano = [];
  if (!finto) {
    const leggi = (percorso) => chiama(`https://api.stripe.com${percorso}`, { headers: { authorization: `Bearer ${chiave}` } });
    const saldo = await leggi('/v1/balance');
    if (!saldo) throw irraggiungibile('Stripe');
    if (saldo.status === 401) throw new Rifiuto(tr('Stripe non riconosce questa chiave: copiala di nuovo.', 'Stripe doesn’t recognise this key: copy it again.'));
    if (saldo.status === 403) throw new Rifiuto(tr('Alla chiave manca la lettura del Saldo: aggiungila su Stripe e riprova.', 'The key can’t read the Balance: add it on Stripe and try again.'));
    for (const p of PERMESSI_STRIPE) {
      const r = await leggi(p.percorso);
      if (!r) throw irraggiungibile('Stripe');
      if (r.status === 403) mancano.push(inglese ? p.en : p.it);
    }
  }
  cambiaEnv(fileStripe, { STRIPE_KEY: chiave });
  return { ok: true, modalita: forma[1], mancano };
}

// ---- Command line -----------------------------------------------------------------------------------

const COMANDI = {
  consenso: (t) => consenso(t),
  collegamenti: () => statoCollegamenti(),
  'telegram-chiave': (t) => telegramChiave(t),
  'telegram-codice': () => telegramCodice(),
  'telegram-chat': () => telegramChat(),
  'stripe-chiave': (t) => stripeChiave(t),
};

// Why a file could not be saved, and what to do, by the system's name for the failure.
const MOTIVI = {
  EACCES: ['il sistema non dà il permesso. Controlla i permessi della cartella e riprova.', 'the system doesn’t give permission. Check the folder’s permissions and try again.'],
  EPERM: ['il sistema non lo permette. Controlla i permessi della cartella e riprova.', 'the system doesn’t allow it. Check the folder’s permissions and try again.'],
  EEXIST: ['c\'è già qualcosa con quel nome. Sposta o rinomina quello che c\'è al suo posto e riprova.', 'something with that name is already there. Move or rename what is in its place and try again.'],
  ENOTDIR: ['al posto di una cartella c\'è un file. Sposta o rinomina quello che c\'è al suo posto e riprova.', 'there is a file where a folder should be. Move or rename what is in its place and try again.'],
  EISDIR: ['al posto di un file c\'è una cartella. Sposta o rinomina quello che c\'è al suo posto e riprova.', 'there is a folder where a file should be. Move or rename what is in its place and try again.'],
  ELOOP: ['al suo posto c\'è un collegamento. Sposta o rinomina quello che c\'è al suo posto e riprova.', 'there is a link in its place. Move or rename what is in its place and try again.'],
  ENOSPC: ['il disco è pieno. Libera un po\' di spazio sul disco e riprova.', 'the disk is full. Free some space on the disk and try again.'],
  EROFS: ['il disco è in sola lettura. Usa una cartella su un disco dove si può scrivere.', 'the disk is read-only. Use a folder on a disk that can be written to.'],
  ENOENT: ['la cartella non c\'è. Controlla che ci sia ancora e riprova.', 'the folder isn’t there. Check that it’s still there and try again.'],
};
function motivoDiSistema(nome) {
  const voce = Object.hasOwn(MOTIVI, String(nome)) ? MOTIVI[nome] : null;
  if (voce) return tr(voce[0], voce[1]);
  return tr('il sistema non l\'ha permesso. Riprova; se succede ancora, manda il rapporto a VRK dalla Casa.', 'the system didn’t allow it. Try again; if it happens again, send the report to VRK from Home.');
}

const comando = process.argv[2] || '';
let risultato;
let codice = 0;
try {
  if (!Object.hasOwn(COMANDI, comando)) throw new Rifiuto(tr('Comando del pannello sconosciuto.', 'Unknown panel command.'));
  risultato = await COMANDI[comando](leggiIngresso());
} catch (e) {
  if (e instanceof Rifiuto) {
    risultato = { ok: false, errore: e.message, ...e.altro };
    codice = e.codice;
  } else {
    // A system failure (disk full, permissions) says what failed in the customer's words, never
    // what was pasted; the system's own name for it goes to standard error, for the log.
    risultato = { ok: false, errore: tr('Non sono riuscito a salvare: ', 'I couldn’t save: ') + motivoDiSistema(e && e.code) };
    process.stderr.write(`pannello ${comando}: ${(e && e.code) || 'errore'}\n`);
    codice = 1;
  }
}
process.stdout.write(JSON.stringify(risultato) + '\n');
process.exitCode = codice;
