#!/usr/bin/env node
// The welcome module, the application's own copy: the first message, the few questions, the
// features this application can give and the plan of the first steps, kept in the work folder's
// .vrk/benvenuto/piano.json. The application runs it as
//
//   node benvenuto.mjs <verb> [arguments] --json --cartella <work folder>
//
// and reads the one JSON object it prints on standard output; the customer's text, when there is
// one, arrives on standard input. Verbs:
//
//   dati                          {ok, dati}
//   stato                         {ok, fase, passi, scelte, confermate}
//   primo-messaggio [--nome N] [--senza-claude]
//                                 reads the message (Claude Code first, else its own rules):
//                                 {ok, saluto, capito, domande, origine, errore_claude?, tolti, dati}
//   risposta <domanda> <valore>   {ok, domande, dati}
//   salta <domanda>               {ok, domande, dati}
//   chiudi-intervista             {ok, dati}
//   conferma-pannello <id,id,...> {ok, nuove, dati}; once confirmed, a later confirmation only adds
//   passo <id> <stato> [--nota N] {ok, passo}; exit status 1 when the step is unknown
//
// Personal data (e-mail addresses, phone numbers, tax codes, IBANs) is taken out of the message
// before it is sent to Claude or saved. Every write goes through a private temporary file and a
// rename, under a lock that the module's other runs respect.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { leggiTesto, scriviPrivato, valoreEnv } from '../comune/file.mjs';

const VERSIONE = '1.0.0';

const inglese = process.env.VRK_LINGUA === 'en';
const tr = (it, en) => (inglese ? en : it);
const aSecco = process.env.VRK_INSTALLER_DRY_RUN === '1';
const qui = path.dirname(fileURLToPath(import.meta.url));
const risorse = path.dirname(qui);

// Claude Code gets this long to read one message; the application gives the whole run 240 s.
const SECONDI_CLAUDE = (aSecco && Number(process.env.VRK_BENVENUTO_SECONDI_CLAUDE)) || 120;
const MASSIMO_MESSAGGIO = 4000;
const MINIMO_MESSAGGIO = 20;

// ---- The features this application gives ------------------------------------------------------

const CATEGORIE = [
  { id: 'comunicazione', it: ['Messaggi e posta', 'Chi ti scrive riceve risposta, anche quando sei fuori.'], en: ['Messages and email', 'Whoever writes to you gets an answer, even when you are out.'] },
  { id: 'lavoro', it: ['Conti e lavoro', 'Le cose ripetitive, fatte e tenute in ordine.'], en: ['Money and work', 'The repetitive things, done and kept tidy.'] },
  { id: 'farsi-vedere', it: ['Farsi vedere', 'Siti, foto e social, senza perderci le serate.'], en: ['Being seen', 'Sites, photos and social media, without losing your evenings.'] },
  { id: 'sistema', it: ['Il tuo sistema', 'Impara da te e migliora ogni settimana.'], en: ['Your system', 'It learns from you and gets better every week.'] },
];

// `moduli`: the Kit modules that carry the feature, any one of which is enough; each is looked
// for in the work folder's moduli/ and among the application's resources (pannello/moduli/).
// `risorse`: files of the application that must all be there too. `strumenti`: programs the
// feature needs on the computer. Minutes are whole numbers, Claude's and the customer's.
// Texts: name, one line, why it is recommended, what the customer prepares.
const FUNZIONI = [
  {
    id: 'posta', categoria: 'comunicazione', ordine: 1, minuti_claude: 20, minuti_tuoi: 3, uso_piano: 'normale',
    moduli: null, risorse: [], strumenti: [], collegamenti: ['posta', 'calendario'],
    it: ['Posta e calendario', 'Claude legge la posta, prepara le risposte e tiene in ordine gli appuntamenti.', 'Ti scrivono in tanti e le risposte si somigliano: le prepara Claude, tu le controlli.', ['il tuo account Google (Gmail e Calendar)']],
    en: ['Email and calendar', 'Claude reads your email, drafts the replies and keeps your appointments in order.', 'Many people write to you and the replies look alike: Claude drafts them, you check them.', ['your Google account (Gmail and Calendar)']],
  },
  {
    id: 'telegram', categoria: 'comunicazione', ordine: 2, minuti_claude: 15, minuti_tuoi: 6, uso_piano: 'alto',
    moduli: null, risorse: ['pannello/installa.mjs', 'pannello/telegram/bridge.py'], strumenti: ['python3'], collegamenti: ['telegram'],
    it: ['Segretario su Telegram', 'Scrivi a Claude dal telefono, anche ad app chiusa, e ricevi i suoi avvisi.', 'Sei spesso in giro: dal telefono chiedi e ricevi quello che ti serve.', ['Telegram sul telefono']],
    en: ['Telegram secretary', 'Write to Claude from your phone, even when the app is closed, and get its notices.', 'You are often on the move: from your phone you ask and get what you need.', ['Telegram on your phone']],
  },
  {
    id: 'outlook', categoria: 'comunicazione', ordine: 3, minuti_claude: 15, minuti_tuoi: 5, uso_piano: 'normale',
    moduli: ['collega-outlook'], risorse: [], strumenti: ['python3'], collegamenti: [],
    it: ['Outlook e risposte facili', 'La tua casella Microsoft, e le risposte automatiche ai messaggi semplici con i testi che scrivi tu.', 'Usi Outlook: Claude lo legge e risponde da solo solo alle domande semplici.', ['il tuo account Microsoft']],
    en: ['Outlook and easy replies', 'Your Microsoft mailbox, and automatic answers to simple messages with the texts you write.', 'You use Outlook: Claude reads it and answers only the simple questions by itself.', ['your Microsoft account']],
  },
  {
    id: 'whatsapp', categoria: 'comunicazione', ordine: 4, minuti_claude: 10, minuti_tuoi: 4, uso_piano: 'normale',
    moduli: ['collega-whatsapp'], risorse: [], strumenti: ['python3'], collegamenti: [],
    it: ['WhatsApp', 'Claude legge i messaggi di WhatsApp e prepara le risposte; ogni invio lo approvi tu dal telefono.', 'I clienti ti scrivono su WhatsApp: le risposte le prepara Claude.', ['WhatsApp sul telefono']],
    en: ['WhatsApp', 'Claude reads your WhatsApp messages and drafts the replies; you approve every message from your phone.', 'Your customers write to you on WhatsApp: Claude drafts the replies.', ['WhatsApp on your phone']],
  },
  {
    id: 'fatture', categoria: 'lavoro', ordine: 1, minuti_claude: 20, minuti_tuoi: 4, uso_piano: 'normale',
    moduli: ['collega-fatture-in-cloud'], risorse: [], strumenti: ['python3'], collegamenti: ['stripe'],
    it: ['Fatture e incassi', 'Claude prepara le bozze delle fatture e ti dice chi deve ancora pagare.', 'Fai fatture e preventivi: le bozze le prepara Claude, tu le mandi.', ['il tuo account Fatture in Cloud']],
    en: ['Invoices and payments', 'Claude drafts your invoices and tells you who still has to pay.', 'You send invoices and quotes: Claude drafts them, you send them.', ['your Fatture in Cloud account']],
  },
  {
    id: 'siti', categoria: 'farsi-vedere', ordine: 1, minuti_claude: 25, minuti_tuoi: 4, uso_piano: 'alto',
    moduli: ['collega-vercel', 'collega-supabase'], risorse: [], strumenti: ['python3'], collegamenti: [],
    it: ['Sito e database', 'Claude tiene d\'occhio il tuo sito e i tuoi dati, e propone le modifiche: decidi tu.', 'Hai un sito: Claude lo controlla e ti propone cosa migliorare.', ['il token di Vercel o Supabase']],
    en: ['Website and database', 'Claude keeps an eye on your site and your data, and proposes changes: you decide.', 'You have a website: Claude checks it and proposes what to improve.', ['your Vercel or Supabase token']],
  },
  {
    id: 'social', categoria: 'farsi-vedere', ordine: 2, minuti_claude: 30, minuti_tuoi: 8, uso_piano: 'alto',
    moduli: ['contenuti-social', 'collega-higgsfield', 'collega-social'], risorse: [], strumenti: [], collegamenti: ['social'],
    it: ['Foto, video e social', 'Il piano della settimana con le tue foto: post, immagini e video brevi, mai pubblicati da soli.', 'Vuoi farti vedere sui social: il piano e le bozze li prepara Claude.', ['le tue foto migliori']],
    en: ['Photos, videos and social media', 'The week’s plan with your photos: posts, images and short videos, never published by themselves.', 'You want to be seen on social media: Claude prepares the plan and the drafts.', ['your best photos']],
  },
  {
    id: 'regole', categoria: 'sistema', ordine: 1, minuti_claude: 10, minuti_tuoi: 2, uso_piano: 'normale',
    moduli: ['impara'], risorse: [], strumenti: [], collegamenti: [],
    it: ['Regole dalle tue correzioni', 'Quando correggi Claude, ti propone una regola; la sera ripassa la giornata, la mattina ti prepara il punto.', 'Ripeti spesso le stesse correzioni: Claude le trasforma in regole.', []],
    en: ['Rules from your corrections', 'When you correct Claude it proposes a rule; in the evening it reviews the day, in the morning it prepares your brief.', 'You often repeat the same corrections: Claude turns them into rules.', []],
  },
];

const COLLEGAMENTI = {
  posta: { guida: null, it: 'La tua posta', en: 'Your email' },
  calendario: { guida: null, it: 'Il tuo calendario', en: 'Your calendar' },
  telegram: { guida: 'telegram', it: 'Telegram sul telefono', en: 'Telegram on your phone' },
  stripe: { guida: 'stripe', it: 'Stripe, in sola lettura', en: 'Stripe, read only' },
  social: { guida: 'social', it: 'I tuoi social', en: 'Your social networks' },
};

// The plan's steps of each feature; `chi` is who does it ("tu": the customer, "claude").
const PASSI = {
  posta: [
    { id: 'posta-1', chi: 'tu', minuti_claude: 0, minuti_tuoi: 2, it: 'Collega la posta', en: 'Connect your email' },
    { id: 'calendario-1', chi: 'tu', minuti_claude: 0, minuti_tuoi: 1, it: 'Collega il calendario', en: 'Connect your calendar' },
    { id: 'posta-2', chi: 'claude', minuti_claude: 20, minuti_tuoi: 0, it: 'Claude prepara le regole della posta', en: 'Claude prepares your email rules' },
  ],
  telegram: [
    { id: 'telegram-1', chi: 'tu', minuti_claude: 0, minuti_tuoi: 5, it: 'Crea il tuo bot su Telegram', en: 'Create your Telegram bot' },
    { id: 'telegram-2', chi: 'claude', minuti_claude: 15, minuti_tuoi: 1, it: 'Claude accende il segretario', en: 'Claude turns the secretary on' },
  ],
  outlook: [
    { id: 'outlook-1', chi: 'tu', minuti_claude: 0, minuti_tuoi: 2, it: 'Accedi a Outlook', en: 'Sign in to Outlook' },
    { id: 'outlook-2', chi: 'claude', minuti_claude: 15, minuti_tuoi: 3, it: 'Claude prepara le risposte facili', en: 'Claude prepares the easy replies' },
  ],
  whatsapp: [
    { id: 'whatsapp-1', chi: 'tu', minuti_claude: 0, minuti_tuoi: 3, it: 'Inquadra il codice QR con il telefono', en: 'Scan the QR code with your phone' },
    { id: 'whatsapp-2', chi: 'claude', minuti_claude: 10, minuti_tuoi: 1, it: 'Claude prepara le risposte di WhatsApp', en: 'Claude prepares the WhatsApp replies' },
  ],
  fatture: [
    { id: 'fatture-1', chi: 'tu', minuti_claude: 0, minuti_tuoi: 3, it: 'Incolla il token di Fatture in Cloud', en: 'Paste your Fatture in Cloud token' },
    { id: 'fatture-2', chi: 'claude', minuti_claude: 20, minuti_tuoi: 1, it: 'Claude prepara le bozze delle fatture', en: 'Claude prepares the invoice drafts' },
  ],
  siti: [
    { id: 'siti-1', chi: 'tu', minuti_claude: 0, minuti_tuoi: 3, it: 'Incolla il token del tuo sito', en: 'Paste your website token' },
    { id: 'siti-2', chi: 'claude', minuti_claude: 25, minuti_tuoi: 1, it: 'Claude controlla il sito e i dati', en: 'Claude checks the site and the data' },
  ],
  social: [
    { id: 'social-1', chi: 'tu', minuti_claude: 0, minuti_tuoi: 6, it: 'Scegli le foto della settimana', en: 'Pick the week’s photos' },
    { id: 'social-2', chi: 'claude', minuti_claude: 30, minuti_tuoi: 2, it: 'Claude prepara il piano dei social', en: 'Claude prepares the social media plan' },
  ],
  regole: [
    { id: 'regole-1', chi: 'claude', minuti_claude: 10, minuti_tuoi: 2, it: 'Claude collega le tue regole alla mappa', en: 'Claude links your rules to the map' },
  ],
};
const STATI_PASSO = ['da-fare', 'in-corso', 'fatto', 'saltato'];

// ---- The questions ------------------------------------------------------------------------------

// Texts: the question, its help, the label of what the answer tells. `effetti`: the features an
// option recommends (+) or takes away (-). `apre`: the question an option opens.
const DOMANDE = {
  posta: {
    multi: false,
    it: ['Quale posta usi di più per lavoro?', null, 'La tua posta'], en: ['Which email do you use most for work?', null, 'Your email'],
    opzioni: [
      { id: 'gmail', it: 'Gmail', en: 'Gmail', effetti: ['+posta'] },
      { id: 'outlook', it: 'Outlook o Hotmail', en: 'Outlook or Hotmail', effetti: ['+outlook'] },
      { id: 'altra', it: 'un\'altra', en: 'another one', effetti: [] },
    ],
  },
  canali: {
    multi: true,
    it: ['Dove ti scrivono di più clienti e colleghi?', 'Scegline anche più di una.', 'Dove ti scrivono'], en: ['Where do customers and colleagues write to you most?', 'You can pick more than one.', 'Where people write to you'],
    opzioni: [
      { id: 'email', it: 'per email', en: 'by email', effetti: ['+posta'] },
      { id: 'whatsapp', it: 'su WhatsApp', en: 'on WhatsApp', effetti: ['+whatsapp'] },
      { id: 'telegram', it: 'su Telegram', en: 'on Telegram', effetti: ['+telegram'] },
      { id: 'telefono', it: 'al telefono', en: 'by phone', effetti: ['+telegram'] },
      { id: 'social', it: 'sui social', en: 'on social media', effetti: ['+social'] },
    ],
    apre: { social: 'contenuti' },
  },
  fatture: {
    multi: false,
    it: ['Fai fatture o preventivi ai tuoi clienti?', null, 'Fatture'], en: ['Do you send invoices or quotes to your customers?', null, 'Invoices'],
    opzioni: [
      { id: 'si', it: 'sì, spesso', en: 'yes, often', effetti: ['+fatture'] },
      { id: 'no', it: 'no', en: 'no', effetti: ['-fatture'] },
    ],
  },
  contenuti: {
    multi: false,
    it: ['Vuoi che Claude ti prepari i post della settimana con le tue foto?', 'Non pubblica niente da solo.', 'I social'], en: ['Shall Claude prepare the week’s posts with your photos?', 'It never publishes anything by itself.', 'Social media'],
    opzioni: [
      { id: 'si', it: 'sì', en: 'yes', effetti: ['+social'] },
      { id: 'no', it: 'no, grazie', en: 'no, thanks', effetti: ['-social'] },
    ],
  },
};
const MASSIMO_DOMANDE = 3;

// ---- Reading with the module's own rules --------------------------------------------------------

// Words (lower case, without accents) that point at a feature.
const INDIZI = [
  { funzione: 'posta', parole: ['mail', 'posta', 'gmail', 'casella', 'inbox', 'appuntament', 'calendario', 'agenda', 'riunion', 'meeting', 'calendar', 'appointment'] },
  { funzione: 'outlook', parole: ['outlook', 'hotmail', 'microsoft', 'office 365'] },
  { funzione: 'whatsapp', parole: ['whatsapp'] },
  { funzione: 'telegram', parole: ['telegram', 'in giro', 'fuori ufficio', 'dal telefono', 'cellulare', 'on the move', 'from my phone', 'on the road'] },
  { funzione: 'fatture', parole: ['fattur', 'preventiv', 'incass', 'pagament', 'contabil', 'commercialista', 'invoice', 'quote', 'payment', 'billing'] },
  { funzione: 'siti', parole: ['sito', 'siti web', 'website', 'database', 'hosting', 'vercel', 'supabase', 'e-commerce', 'negozio online', 'online shop'] },
  { funzione: 'social', parole: ['social', 'instagram', 'facebook', 'tiktok', 'linkedin', 'youtube', 'foto', 'video', 'contenuti', 'photo', 'content'] },
  { funzione: 'regole', parole: ['sempre le stesse', 'ogni volta', 'ripet', 'correg', 'same thing', 'every time', 'repeat', 'correct'] },
];
const INDIZI_STUDIO = ['studente', 'studentessa', 'universita', 'esami', 'esame', 'tesi', 'student', 'university', 'exam', 'thesis'];
// A question the message already answers is not asked.
const RISPOSTE_NEL_TESTO = { posta: ['gmail', 'outlook', 'hotmail'], canali: ['whatsapp', 'telegram'], fatture: ['fattur', 'preventiv', 'invoice'] };

function semplice(t) {
  return String(t).toLowerCase().normalize('NFD').replace(/[\u0300-\u036f]/g, '');
}

function taglia(t, n) {
  const c = Array.from(String(t));
  return c.length <= n ? c.join('') : c.slice(0, n - 1).join('').trimEnd() + '…';
}

function leggiConLeRegole(testo, nome) {
  const s = semplice(testo);
  const trovate = INDIZI.filter((i) => i.parole.some((p) => s.includes(p))).map((i) => i.funzione);
  const frase = testo.split(/(?<=[.!?])\s+|\n+/).map((f) => f.trim()).find((f) => f) || testo;
  const capito = [{ etichetta: tr('Il tuo lavoro', 'Your work'), valore: taglia(frase, 160) }];
  if (trovate.length) capito.push({ etichetta: tr('Dove ti serve una mano', 'Where you need a hand'), valore: trovate.map((id) => testiFunzione(id).nome).join(', ') });
  return {
    saluto: nome ? tr(`Ciao ${nome}! Ho letto il tuo messaggio.`, `Hi ${nome}! I read your message.`) : tr('Ciao! Ho letto il tuo messaggio.', 'Hi! I read your message.'),
    capito,
    profilo: INDIZI_STUDIO.some((p) => s.includes(p)) ? 'studio' : 'lavoro',
    consigliate: ['posta', ...trovate],
    domande: Object.keys(RISPOSTE_NEL_TESTO).filter((id) => !RISPOSTE_NEL_TESTO[id].some((p) => s.includes(p))).slice(0, MASSIMO_DOMANDE),
  };
}

// ---- Personal data ------------------------------------------------------------------------------

// In this order: an IBAN or a tax code holds runs of digits that the phone rule would take.
const DATI_PERSONALI = [
  { tipo: ['indirizzi email', 'email addresses'], regola: /[\p{L}\p{N}._%+-]+@[\p{L}\p{N}-]+(?:\.[\p{L}\p{N}-]+)*\.\p{L}{2,}/gu, al_posto: '[email]' },
  { tipo: ['IBAN', 'IBANs'], regola: /\b[A-Z]{2}\d{2}(?: ?[A-Z0-9]){11,30}\b/g, al_posto: '[iban]' },
  { tipo: ['codici fiscali', 'tax codes'], regola: /\b[A-Z]{6}\d{2}[A-EHLMPR-T]\d{2}[A-Z]\d{3}[A-Z]\b|\b(?:p\.? ?iva|partita iva|vat)[\s:n.°]*(?:IT)?\d{11}\b/gi, al_posto: '[codice fiscale]' },
  { tipo: ['numeri di telefono', 'phone numbers'], regola: /(?<![\p{L}\p{N}])(?:\+|00)?\d(?:[ ./-]?\d){7,14}(?![\p{L}\p{N}])/gu, al_posto: '[telefono]' },
];

function togliDatiPersonali(testo) {
  const tolti = [];
  let pulito = String(testo);
  for (const d of DATI_PERSONALI) {
    const dopo = pulito.replace(d.regola, d.al_posto);
    if (dopo !== pulito) tolti.push(inglese ? d.tipo[1] : d.tipo[0]);
    pulito = dopo;
  }
  return { testo: pulito, tolti };
}

// ---- Claude Code --------------------------------------------------------------------------------

// What Claude Code says when it cannot answer, sorted into the reasons the page explains.
const FRASI_ERRORE = [
  { classe: 'limite', frasi: ['usage limit', 'rate limit', 'rate_limit', 'limit reached', 'hit your limit', 'limit will reset', 'out of usage', 'api error: 429'] },
  { classe: 'piano', frasi: ['pro or max', 'subscription required', 'no active subscription', 'does not have access to claude code', 'upgrade to claude pro', 'free plan'] },
  { classe: 'accesso', frasi: ['invalid api key', 'please run /login', 'not logged in', 'oauth token', 'authentication_error', 'failed to authenticate', 'invalid x-api-key', 'api error: 401', 'api error: 403'] },
  { classe: 'senza-claude', frasi: ['enotfound', 'econnrefused', 'econnreset', 'etimedout', 'getaddrinfo', 'unable to connect', 'fetch failed', 'network error', 'connection error', 'socket hang up'] },
  // Anthropic's side busy or failing (an overloaded model answers 529): not a time-out.
  { classe: 'servizio', frasi: ['overloaded', 'api error: 5', 'internal server error', 'service unavailable', 'bad gateway'] },
];

function classeErrore(testo) {
  const t = testo.toLowerCase();
  for (const voce of FRASI_ERRORE) if (voce.frasi.some((f) => t.includes(f))) return voce.classe;
  return 'errore';
}

function istruzioni(testo, nome) {
  const funzioni = FUNZIONI.map((f) => `- ${f.id}: ${testiFunzione(f.id).nome}. ${testiFunzione(f.id).una_riga}`).join('\n');
  const domande = Object.entries(DOMANDE).filter(([id]) => id !== 'contenuti').map(([id, d]) => `- ${id}: ${tr(d.it[0], d.en[0])}`).join('\n');
  return [
    tr('Sei l\'assistente che accoglie un nuovo cliente. Leggi il suo messaggio e capisci che lavoro fa e cosa gli porta via tempo.',
      'You are the assistant welcoming a new customer. Read their message and understand their work and what takes up their time.'),
    nome ? tr(`Il cliente si chiama ${nome}.`, `The customer is called ${nome}.`) : '',
    tr('Funzioni che puoi consigliare (usa solo questi id):', 'Features you may recommend (use only these ids):'),
    funzioni,
    tr('Domande che puoi fare dopo (solo questi id, al massimo 3, solo quelle a cui il messaggio non risponde già):',
      'Questions you may ask next (only these ids, at most 3, only those the message does not answer already):'),
    domande,
    tr('Rispondi solo con un oggetto JSON, senza altro testo, con i campi "saluto" (una frase breve e calda, in italiano), "capito" (da 2 a 4 oggetti {"etichetta", "valore"}: cosa hai capito del suo lavoro), "profilo" ("lavoro" o "studio"), "funzioni" (gli id consigliati) e "domande" (gli id delle domande).',
      'Answer with one JSON object only, no other text, with the fields "saluto" (one short warm sentence, in English), "capito" (2 to 4 objects {"etichetta", "valore"}: what you understood of their work), "profilo" ("lavoro" or "studio"), "funzioni" (the recommended ids) and "domande" (the question ids).'),
    '<messaggio>',
    testo,
    '</messaggio>',
  ].filter(Boolean).join('\n');
}

// Runs Claude Code once, bounded; at the time-out its whole process group goes, and so does
// whatever it left running when it ends.
function eseguiClaude(programma, argomenti, ingresso, cartella) {
  return new Promise((risolvi) => {
    let figlio;
    try {
      figlio = spawn(programma, argomenti, { cwd: cartella, detached: true, stdio: ['pipe', 'pipe', 'pipe'] });
    } catch (e) {
      risolvi({ errore: String((e && e.code) || e) });
      return;
    }
    let uscita = '';
    let errori = '';
    let finito = false;
    const uccidi = (segnale) => {
      try { process.kill(-figlio.pid, segnale); } catch (_) { /* already gone */ }
    };
    const fine = (valore) => {
      if (finito) return;
      finito = true;
      clearTimeout(limite);
      risolvi(valore);
    };
    const limite = setTimeout(() => {
      uccidi('SIGTERM');
      setTimeout(() => uccidi('SIGKILL'), 2000);
      fine({ scaduto: true });
    }, SECONDI_CLAUDE * 1000);
    figlio.stdout.on('data', (d) => { if (uscita.length < 1 << 20) uscita += d; });
    figlio.stderr.on('data', (d) => { if (errori.length < 1 << 16) errori += d; });
    figlio.on('error', (e) => fine({ errore: String((e && e.code) || e) }));
    figlio.on('close', (codice) => {
      if (figlio.pid) uccidi('SIGKILL');
      fine({ codice, uscita, errori });
    });
    figlio.stdin.on('error', () => {});
    figlio.stdin.end(ingresso);
  });
}

function oggettoNelTesto(t) {
  const inizio = t.indexOf('{');
  const fine = t.lastIndexOf('}');
  if (inizio < 0 || fine < inizio) return null;
  try {
    const v = JSON.parse(t.slice(inizio, fine + 1));
    return v && typeof v === 'object' && !Array.isArray(v) ? v : null;
  } catch (_) {
    return null;
  }
}

// Claude's answer checked field by field; null when it is not the shape asked for.
function letturaValida(v) {
  if (!v || typeof v.saluto !== 'string' || !v.saluto.trim() || !Array.isArray(v.capito)) return null;
  const capito = v.capito
    .filter((c) => c && typeof c.etichetta === 'string' && typeof c.valore === 'string' && c.etichetta.trim() && c.valore.trim())
    .slice(0, 5)
    .map((c) => ({ etichetta: taglia(c.etichetta.trim(), 60), valore: taglia(c.valore.trim(), 300) }));
  if (!capito.length) return null;
  const ids = (x) => (Array.isArray(x) ? x.filter((i) => typeof i === 'string') : []);
  return {
    saluto: taglia(v.saluto.trim(), 300),
    capito,
    profilo: v.profilo === 'studio' ? 'studio' : 'lavoro',
    consigliate: ['posta', ...ids(v.funzioni).filter((id) => FUNZIONI.some((f) => f.id === id))],
    domande: [...new Set(ids(v.domande).filter((id) => DOMANDE[id] && id !== 'contenuti'))].slice(0, MASSIMO_DOMANDE),
  };
}

async function leggiConClaude(testo, nome, cartella) {
  const programma = process.env.CLAUDE_BIN;
  if (!programma) return { errore_claude: 'senza-claude' };
  const argomenti = ['-p', '--output-format', 'json', '--model', 'sonnet', '--tools', '', '--no-session-persistence',
    '--strict-mcp-config', '--disable-slash-commands'];
  // The application's rules and its hook, which the application hands over as settings text: even
  // a reading without tools goes by them, whatever the folder's own settings say.
  const impostazioni = process.env.VRK_IMPOSTAZIONI_CLAUDE;
  if (impostazioni) argomenti.push('--settings', impostazioni);
  const r = await eseguiClaude(programma, argomenti, istruzioni(testo, nome), cartella);
  if (r.scaduto) return { errore_claude: 'tempo' };
  if (r.errore) return { errore_claude: 'senza-claude' };
  const risultato = oggettoNelTesto(r.uscita) || {};
  const detto = typeof risultato.result === 'string' ? risultato.result : '';
  if (risultato.is_error === true || r.codice !== 0) return { errore_claude: classeErrore(`${detto} ${r.uscita} ${r.errori}`) };
  const lettura = letturaValida(oggettoNelTesto(detto));
  return lettura ? { lettura } : { errore_claude: 'formato' };
}

// ---- The plan file ------------------------------------------------------------------------------

const cartellaPiano = (cartella) => path.join(cartella, '.vrk', 'benvenuto');
const filePiano = (cartella) => path.join(cartellaPiano(cartella), 'piano.json');

// Mail and calendar are the base of every system: their steps are there from the start, so that
// the connection checks can close them whenever the customer links them.
// A step as the plan file keeps it; the title is there for the readers of the file (the
// technical report), the page takes it from the catalogue in its language.
function passoNuovo(modello, funzione) {
  return { id: modello.id, titolo: inglese ? modello.en : modello.it, funzione, chi: modello.chi, stato: 'da-fare', nota: '' };
}

function pianoVuoto() {
  return {
    formato: 'benvenuto-piano/1',
    versione: VERSIONE,
    nome: '',
    profilo: '',
    primo_messaggio: null,
    capito: [],
    consigliate: [],
    domande: [],
    preselezioni: {},
    risposte: {},
    saltate: [],
    intervista_chiusa: false,
    scelte: [],
    confermate: false,
    passi: PASSI.posta.slice(0, 2).map((p) => passoNuovo(p, 'posta')),
    aggiornato: '',
  };
}

function leggiPiano(cartella) {
  let testo;
  try {
    testo = fs.readFileSync(filePiano(cartella), 'utf8');
  } catch (_) {
    return { piano: pianoVuoto(), rotto: false };
  }
  try {
    const p = JSON.parse(testo);
    if (p && typeof p === 'object' && !Array.isArray(p)) {
      const piano = { ...pianoVuoto(), ...p };
      for (const chiave of ['capito', 'consigliate', 'domande', 'saltate', 'scelte', 'passi'])
        if (!Array.isArray(piano[chiave])) piano[chiave] = [];
      return { piano, rotto: false };
    }
  } catch (_) { /* below */ }
  return { piano: pianoVuoto(), rotto: true };
}

function attendiPoco(ms) {
  Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, ms);
}

// One writer at a time: a folder made with mkdir is the lock; one older than a minute was left
// by a run that died and is taken over.
function conBlocco(cartella, lavoro) {
  fs.mkdirSync(cartellaPiano(cartella), { recursive: true, mode: 0o700 });
  const blocco = path.join(cartellaPiano(cartella), 'piano.blocco');
  for (let prova = 0; ; prova++) {
    try {
      fs.mkdirSync(blocco);
      break;
    } catch (e) {
      if (e.code !== 'EEXIST') throw e;
      try {
        if (Date.now() - fs.statSync(blocco).mtimeMs > 60000) fs.rmSync(blocco, { recursive: true, force: true });
      } catch (_) { /* gone meanwhile */ }
      if (prova > 400) throw new Error(tr('il piano è occupato da un\'altra operazione: riprova tra poco', 'the plan is busy with another operation: try again shortly'));
      attendiPoco(50);
    }
  }
  try {
    return lavoro();
  } finally {
    fs.rmSync(blocco, { recursive: true, force: true });
  }
}

// Reads the plan afresh, lets `cambia` change it and writes it back. A plan that does not read
// as JSON is kept beside it under another name, never overwritten.
function aggiornaPiano(cartella, cambia) {
  return conBlocco(cartella, () => {
    const { piano, rotto } = leggiPiano(cartella);
    if (rotto) fs.renameSync(filePiano(cartella), path.join(cartellaPiano(cartella), `piano-illeggibile-${Date.now()}.json`));
    cambia(piano);
    piano.versione = VERSIONE;
    piano.aggiornato = new Date().toISOString();
    scriviPrivato(filePiano(cartella), JSON.stringify(piano, null, 2) + '\n');
    return piano;
  });
}

// ---- What the page reads ------------------------------------------------------------------------

function testiFunzione(id) {
  const f = FUNZIONI.find((x) => x.id === id);
  const [nome, una_riga, motivo, serve_da_te] = inglese ? f.en : f.it;
  return { nome, una_riga, motivo, serve_da_te };
}

function esiste(p) {
  return fs.statSync(p, { throwIfNoEntry: false }) !== undefined;
}

function nelPath(programma) {
  return (process.env.PATH || '').split(path.delimiter).some((d) => d && esiste(path.join(d, programma)));
}

// A feature is there when one of its Kit modules is, in the work folder or among the
// application's resources, and so are the application's own files it needs.
function disponibile(f, cartella) {
  const modulo = !f.moduli || f.moduli.some((m) => esiste(path.join(cartella, 'moduli', m)) || esiste(path.join(risorse, 'pannello', 'moduli', m)));
  const proprie = f.risorse.every((r) => esiste(path.join(risorse, r)));
  return modulo && proprie ? { ok: true, tipo: 'pronta' } : { ok: false, tipo: 'in-arrivo' };
}

function pronte(ids, cartella) {
  return ids.filter((id) => {
    const f = FUNZIONI.find((x) => x.id === id);
    return f && disponibile(f, cartella).ok;
  });
}

function funzioniPerLaPagina(piano, cartella) {
  return FUNZIONI.map((f) => {
    const t = testiFunzione(f.id);
    const manca = f.strumenti.some((s) => !nelPath(s));
    return {
      id: f.id,
      nome: t.nome,
      una_riga: t.una_riga,
      motivo: t.motivo,
      consigliata: piano.consigliate.includes(f.id),
      categoria: f.categoria,
      ordine: f.ordine,
      minuti_claude: f.minuti_claude,
      minuti_tuoi: f.minuti_tuoi,
      serve_da_te: t.serve_da_te,
      manca_strumento: manca,
      se_manca: manca ? tr('Serve Python sul computer: te lo propongo quando costruisci.', 'It needs Python on the computer: I’ll offer it when you build.') : '',
      disponibile: disponibile(f, cartella),
      uso_piano: f.uso_piano,
      prerequisiti: [],
    };
  });
}

function domandaPerLaPagina(id, piano) {
  const d = DOMANDE[id];
  const [testo, aiuto] = inglese ? d.en : d.it;
  const domanda = {
    id,
    testo,
    multi: d.multi,
    opzioni: d.opzioni.map((o) => ({ id: o.id, etichetta: inglese ? o.en : o.it })),
    preselezionate: (piano.preselezioni && piano.preselezioni[id]) || [],
  };
  if (aiuto) domanda.aiuto = aiuto;
  return domanda;
}

function statoCollegamento(id, piano) {
  const home = process.env.HOME || os.homedir();
  const passo = (p) => (piano.passi.find((x) => x.id === p) || {}).stato;
  if (id === 'posta') return passo('posta-1') === 'fatto' ? 'fatto' : 'da-fare';
  if (id === 'calendario') return passo('calendario-1') === 'fatto' ? 'fatto' : 'da-fare';
  if (id === 'telegram') {
    const env = leggiTesto(path.join(home, 'dorvanta', 'telegram', 'config.env'));
    if (valoreEnv(env, 'BOT_TOKEN') && valoreEnv(env, 'CHAT_ID')) return 'fatto';
    return valoreEnv(env, 'BOT_TOKEN') ? 'a-meta' : 'da-fare';
  }
  if (id === 'stripe') return valoreEnv(leggiTesto(path.join(home, 'dorvanta', 'stripe', 'config.env')), 'STRIPE_KEY') ? 'fatto' : 'da-fare';
  return 'da-fare';
}

// The links the chosen features need (the recommended ones until a choice is made).
function collegamentiPerLaPagina(piano) {
  const scelte = piano.scelte.length ? piano.scelte : piano.consigliate;
  const elenco = [];
  for (const f of FUNZIONI) {
    if (!scelte.includes(f.id)) continue;
    for (const id of f.collegamenti) {
      let voce = elenco.find((l) => l.id === id);
      if (!voce) {
        const c = COLLEGAMENTI[id];
        voce = { id, nome: inglese ? c.en : c.it, per: [], stato: statoCollegamento(id, piano) };
        if (c.guida) voce.guida = c.guida;
        elenco.push(voce);
      }
      voce.per.push(testiFunzione(f.id).nome);
    }
  }
  return elenco;
}

function passiPerLaPagina(piano) {
  const modelli = Object.values(PASSI).flat();
  return piano.passi.filter((p) => p && typeof p.id === 'string').map((p) => {
    const m = modelli.find((x) => x.id === p.id) || { chi: 'tu', minuti_claude: 0, minuti_tuoi: 0, it: p.id, en: p.id };
    return {
      id: p.id,
      titolo: inglese ? m.en : m.it,
      funzione: p.funzione,
      stato: p.stato,
      chi: m.chi,
      minuti_claude: m.minuti_claude,
      minuti_tuoi: m.minuti_tuoi,
      nota: p.nota || '',
    };
  });
}

function dati(piano, cartella) {
  const home = process.env.HOME || os.homedir();
  const passi = passiPerLaPagina(piano);
  const contati = passi.filter((p) => p.stato !== 'saltato');
  return {
    funzioni: funzioniPerLaPagina(piano, cartella),
    consigliate: piano.consigliate,
    categorie: CATEGORIE.map((c) => ({ id: c.id, nome: (inglese ? c.en : c.it)[0], una_riga: (inglese ? c.en : c.it)[1] })),
    scelte: piano.scelte,
    confermate: piano.confermate === true,
    primo_messaggio: { saluto: (piano.primo_messaggio && piano.primo_messaggio.saluto) || '' },
    capito: piano.capito,
    domande_extra: piano.intervista_chiusa ? [] : piano.domande.filter((id) => DOMANDE[id]).map((id) => domandaPerLaPagina(id, piano)),
    collegamenti: collegamentiPerLaPagina(piano),
    piano: {
      passi,
      riepilogo: {
        passi: contati.length,
        fatti: contati.filter((p) => p.stato === 'fatto').length,
        da_te: contati.filter((p) => p.stato !== 'fatto' && p.chi !== 'claude').map((p) => ({ chi: p.chi, titolo: p.titolo })),
      },
    },
    // The caps are the brakes' business: until they are installed nothing is above read-only.
    tetti: { confermati: false, sopra_l0: false, freni: esiste(path.join(home, 'dorvanta', 'controllo', 'freni.py')) },
    nome: piano.nome,
    profilo: piano.profilo,
  };
}

// The recommended features after effects such as "+fatture" or "-social"; mail and calendar
// always stay, and the order is the catalogue's.
function applicaEffetti(piano, effetti) {
  for (const e of effetti) {
    const id = e.slice(1);
    if (e.startsWith('+') && !piano.consigliate.includes(id)) piano.consigliate.push(id);
    if (e.startsWith('-') && id !== 'posta') piano.consigliate = piano.consigliate.filter((x) => x !== id);
  }
  piano.consigliate = FUNZIONI.map((f) => f.id).filter((id) => piano.consigliate.includes(id));
}

// ---- The verbs ----------------------------------------------------------------------------------

function leggiIngresso() {
  try {
    return fs.readFileSync(0, 'utf8');
  } catch (_) {
    return '';
  }
}

const fallito = (errore) => ({ ok: false, errore });

function domandeInSospeso(piano) {
  return piano.intervista_chiusa ? [] : piano.domande.filter((id) => DOMANDE[id]).map((id) => domandaPerLaPagina(id, piano));
}

async function primoMessaggio(cartella, opzioni) {
  const grezzo = Array.from(leggiIngresso()).slice(0, MASSIMO_MESSAGGIO).join('').trim();
  if (Array.from(grezzo).length < MINIMO_MESSAGGIO)
    return fallito(tr('NON CAPITO: Scrivi ancora qualche parola: cosa fai e cosa ti porta via tempo.', 'NON CAPITO: Write a few more words: what you do and what takes up your time.'));
  const { testo, tolti } = togliDatiPersonali(grezzo);
  const nome = (opzioni.nome || '').trim();
  const regole = leggiConLeRegole(testo, nome.split(/\s+/)[0] || '');
  let lettura = regole;
  let errore_claude = null;
  if (!opzioni.senzaClaude) {
    const c = await leggiConClaude(testo, nome, cartella);
    if (c.lettura) lettura = c.lettura;
    else errore_claude = c.errore_claude;
  }
  const origine = lettura === regole ? 'regole' : 'claude';
  // What came back is cleaned too: nothing of those kinds reaches the files.
  const pulisci = (t) => togliDatiPersonali(t).testo;
  lettura.saluto = pulisci(lettura.saluto);
  lettura.capito = lettura.capito.map((c) => ({ etichetta: pulisci(c.etichetta), valore: pulisci(c.valore) }));
  const s = semplice(testo);

  const piano = aggiornaPiano(cartella, (p) => {
    if (nome) p.nome = nome;
    p.profilo = lettura.profilo;
    p.primo_messaggio = { testo, saluto: lettura.saluto, origine, errore_claude, tolti, quando: new Date().toISOString() };
    p.capito = lettura.capito;
    p.consigliate = [];
    applicaEffetti(p, lettura.consigliate.map((id) => '+' + id));
    p.domande = lettura.domande;
    p.preselezioni = { canali: ['whatsapp', 'telegram', 'social'].filter((id) => s.includes(id)) };
    p.risposte = {};
    p.saltate = [];
    p.intervista_chiusa = false;
    if (!p.confermate) p.scelte = pronte(p.consigliate, cartella);
  });
  const risposta = { ok: true, saluto: lettura.saluto, capito: lettura.capito, domande: domandeInSospeso(piano), origine, tolti, dati: dati(piano, cartella) };
  if (errore_claude) risposta.errore_claude = errore_claude;
  return risposta;
}

function rispondi(cartella, [id, valore]) {
  const d = DOMANDE[id];
  if (!d) return fallito(tr('Domanda sconosciuta.', 'Unknown question.'));
  const scelte = valore === 'nessuno' ? [] : String(valore || '').split(',').map((x) => x.trim()).filter(Boolean);
  const opzioni = scelte.map((s) => d.opzioni.find((o) => o.id === s));
  const adatta = opzioni.every(Boolean) && (d.multi ? opzioni.length > 0 || valore === 'nessuno' : opzioni.length === 1);
  if (!adatta) return fallito(tr('Risposta non valida per questa domanda.', 'That answer doesn’t fit this question.'));
  const piano = aggiornaPiano(cartella, (p) => {
    p.risposte[id] = scelte;
    p.domande = p.domande.filter((x) => x !== id);
    applicaEffetti(p, opzioni.flatMap((o) => o.effetti));
    for (const [opzione, aperta] of Object.entries(d.apre || {}))
      if (scelte.includes(opzione) && !(aperta in p.risposte) && !p.domande.includes(aperta)) p.domande.push(aperta);
    const etichetta = (inglese ? d.en : d.it)[2];
    const detto = opzioni.length ? opzioni.map((o) => (inglese ? o.en : o.it)).join(', ') : tr('nessuno di questi', 'none of these');
    p.capito = p.capito.filter((c) => c.etichetta !== etichetta).concat({ etichetta, valore: detto.charAt(0).toUpperCase() + detto.slice(1) });
    if (!p.confermate) p.scelte = pronte(p.consigliate, cartella);
  });
  return { ok: true, domande: domandeInSospeso(piano), dati: dati(piano, cartella) };
}

function salta(cartella, [id]) {
  if (!DOMANDE[id]) return fallito(tr('Domanda sconosciuta.', 'Unknown question.'));
  const piano = aggiornaPiano(cartella, (p) => {
    p.domande = p.domande.filter((x) => x !== id);
    if (!p.saltate.includes(id)) p.saltate.push(id);
  });
  return { ok: true, domande: domandeInSospeso(piano), dati: dati(piano, cartella) };
}

function chiudiIntervista(cartella) {
  const piano = aggiornaPiano(cartella, (p) => {
    p.intervista_chiusa = true;
    p.domande = [];
  });
  return { ok: true, dati: dati(piano, cartella) };
}

function confermaPannello(cartella, [elenco]) {
  const ids = [...new Set(String(elenco || '').split(',').map((x) => x.trim()).filter(Boolean))];
  const sconosciute = ids.filter((id) => !FUNZIONI.some((f) => f.id === id));
  if (sconosciute.length) return fallito(tr(`Funzione sconosciuta: ${sconosciute.join(', ')}.`, `Unknown feature: ${sconosciute.join(', ')}.`));
  const nonPronte = ids.filter((id) => !pronte([id], cartella).length).map((id) => testiFunzione(id).nome);
  if (nonPronte.length) return fallito(tr(`Non ancora disponibile: ${nonPronte.join(', ')}.`, `Not available yet: ${nonPronte.join(', ')}.`));
  if (!ids.length) return fallito(tr('Scegli almeno una funzione.', 'Choose at least one feature.'));
  let nuove = [];
  const piano = aggiornaPiano(cartella, (p) => {
    // Once confirmed, the system only grows: what was chosen before stays chosen.
    const prima = p.confermate ? p.scelte : [];
    nuove = FUNZIONI.map((f) => f.id).filter((id) => ids.includes(id) && !prima.includes(id));
    p.scelte = FUNZIONI.map((f) => f.id).filter((id) => prima.includes(id) || ids.includes(id));
    p.confermate = true;
    p.intervista_chiusa = true;
    p.domande = [];
    for (const id of p.scelte)
      for (const modello of PASSI[id] || [])
        if (!p.passi.some((x) => x.id === modello.id)) p.passi.push(passoNuovo(modello, id));
    for (const passo of p.passi) {
      const scelta = p.scelte.includes(passo.funzione);
      if (!scelta && passo.stato === 'da-fare') passo.stato = 'saltato';
      if (scelta && passo.stato === 'saltato' && nuove.includes(passo.funzione)) passo.stato = 'da-fare';
    }
  });
  return { ok: true, nuove, scelte: piano.scelte, dati: dati(piano, cartella) };
}

function cambiaPasso(cartella, [id, stato], opzioni) {
  if (!STATI_PASSO.includes(stato)) return fallito(tr(`Stato del passo sconosciuto: ${stato || ''}.`, `Unknown step state: ${stato || ''}.`));
  if (!leggiPiano(cartella).piano.passi.some((x) => x.id === id)) return fallito(tr(`Passo sconosciuto: ${id || ''}.`, `Unknown step: ${id || ''}.`));
  let cambiato = null;
  aggiornaPiano(cartella, (p) => {
    cambiato = p.passi.find((x) => x.id === id);
    if (!cambiato) return;
    cambiato.stato = stato;
    cambiato.nota = taglia(opzioni.nota || '', 200);
  });
  return cambiato ? { ok: true, passo: cambiato } : fallito(tr(`Passo sconosciuto: ${id}.`, `Unknown step: ${id}.`));
}

function stato(cartella) {
  const { piano } = leggiPiano(cartella);
  let fase = 'racconto';
  if (piano.primo_messaggio) fase = piano.intervista_chiusa ? 'scelte' : 'domande';
  if (piano.confermate) fase = 'confermato';
  return { ok: true, versione: VERSIONE, fase, scelte: piano.scelte, confermate: piano.confermate === true, passi: passiPerLaPagina(piano) };
}

// ---- Command line -------------------------------------------------------------------------------

function leggiArgomenti(argv) {
  const opzioni = { posizionali: [], nome: '', nota: '', cartella: '', senzaClaude: false };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    if (a === '--json') continue;
    if (a === '--senza-claude') opzioni.senzaClaude = true;
    else if (a === '--cartella' || a === '--nome' || a === '--nota') opzioni[a.slice(2)] = argv[++i] ?? '';
    else opzioni.posizionali.push(a);
  }
  return opzioni;
}

async function esegui(argv) {
  const opzioni = leggiArgomenti(argv);
  const [verbo, ...resto] = opzioni.posizionali;
  const cartella = opzioni.cartella;
  if (!cartella || !path.isAbsolute(cartella) || !fs.statSync(cartella, { throwIfNoEntry: false })?.isDirectory())
    return fallito(tr('La cartella del tuo sistema non si trova.', 'Your system’s folder can’t be found.'));
  switch (verbo) {
    case 'dati': return { ok: true, dati: dati(leggiPiano(cartella).piano, cartella) };
    case 'stato': return stato(cartella);
    case 'primo-messaggio': return primoMessaggio(cartella, opzioni);
    case 'risposta': return rispondi(cartella, resto);
    case 'salta': return salta(cartella, resto);
    case 'chiudi-intervista': return chiudiIntervista(cartella);
    case 'conferma-pannello': return confermaPannello(cartella, resto);
    case 'passo': return cambiaPasso(cartella, resto, opzioni);
    default: return fallito(tr(`Comando sconosciuto: ${verbo || ''}.`, `Unknown command: ${verbo || ''}.`));
  }
}

let risultato;
try {
  risultato = await esegui(process.argv.slice(2));
} catch (e) {
  risultato = fallito(tr('Il modulo di benvenuto non è riuscito: ', 'The welcome module failed: ') + String((e && e.message) || e));
}
process.stdout.write(JSON.stringify(risultato) + '\n');
process.exitCode = risultato.ok === false ? 1 : 0;
