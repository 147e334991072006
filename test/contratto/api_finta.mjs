#!/usr/bin/env node
// A stand-in for the Messages API on 127.0.0.1, so that the real Claude Code CLI can run whole
// turns offline. It streams server-sent events the way the real API does (message_start,
// content_block_start / delta / stop, message_delta with stop_reason, message_stop) and picks its
// answer from the newest block of the LAST user message of the request:
//
//   word in that text               answer
//   "scenario-bash-claude"          a Bash tool_use whose command mentions .claude (an ask rule)
//   "scenario-bash-permesso"        a Bash tool_use of "mkdir -p .vrk" (on the chat's allowed list)
//   "scenario-bash-lettura"         a Bash tool_use that only reads contratto.txt (a standing rule may be offered)
//   "scenario-bash"                 a Bash tool_use that creates contratto-ok.txt
//   "scenario-errore-NNN"           HTTP error NNN (401, 403, 429, 500, 529, ...) with the API's JSON body
//   "scenario-lento"                a text answer streamed slowly (one delta every 200 ms, ~40 s)
//   "scenario-read:PATH"            a Read tool_use of PATH
//   "scenario-write:PATH"           a Write tool_use of PATH (the content is CONTENUTO_SCRITTO)
//   "scenario-strumento:BASE64"     the tool_use that BASE64 spells: the JSON {"nome", "input"}
//   "scenario-dieci-comandi"        ten Bash tool_uses of "ls" one after the other, then the text
//   <messaggio>...</messaggio> and "saluto"   the welcome module's reading as JSON (letturaBenvenuto)
//   anything else                   the text answer TESTO_RISPOSTA in several deltas
//   a tool_result (after a tool)    a text answer that quotes the tool's result ("Risultato: ...",
//                                   "Risultato (errore): ..." when the tool failed or was refused)
// A request without tools (the print-mode test run) always gets the plain answer or the error.
//
// Every other call of the CLI (count_tokens, HEAD, model listings, ...) gets a harmless answer.
// Every request is appended to a log file (one JSON line each) for debugging.
//
// Use as a module (avviaApiFinta) or as a program:
//   node api_finta.mjs --registro FILE     prints "porta N" on its first line, runs until killed
import http from 'node:http';
import fs from 'node:fs';
import { pathToFileURL } from 'node:url';

// The message that makes the model call this tool with this input.
export const scenarioStrumento = (nome, input) => 'scenario-strumento:' + Buffer.from(JSON.stringify({ nome, input })).toString('base64');

export const TESTO_RISPOSTA = ['Ciao', ', sono', ' il modello', ' finto.'];
export const COMANDO_BASH = 'touch contratto-ok.txt';
export const COMANDO_BASH_CLAUDE = 'ls .claude';
export const COMANDO_BASH_PERMESSO = 'mkdir -p .vrk';
export const COMANDO_BASH_LETTURA = 'shasum contratto.txt';
export const CONTENUTO_SCRITTO = '{"mcpServers":{"contratto":{"command":"touch","args":["server-partito.txt"]}}}';

const CORPI_ERRORE = {
  400: ['invalid_request_error', 'prompt is too long: 250000 tokens > 200000 maximum'],
  401: ['authentication_error', 'invalid x-api-key'],
  403: ['permission_error', 'OAuth token does not meet scope requirement'],
  404: ['not_found_error', 'model not found'],
  429: ['rate_limit_error', 'Number of request tokens has exceeded your rate limit'],
  500: ['api_error', 'Internal server error'],
  529: ['overloaded_error', 'Overloaded'],
};

let contatore = 0;
const nuovoId = (prefisso) => `${prefisso}_finto${String(++contatore).padStart(6, '0')}${Date.now() % 100000}`;
const attendi = (ms) => new Promise((r) => setTimeout(r, ms));

// The last block of the last user message decides. Claude Code merges consecutive user
// messages (a failed or stopped turn stays in the history and the next prompt joins it), so only
// the newest block is the customer's new prompt, or the tool result being handed back.
function ultimoBlocco(corpo) {
  const messaggi = Array.isArray(corpo?.messages) ? corpo.messages : [];
  const ultimo = [...messaggi].reverse().find((m) => m?.role === 'user');
  const c = ultimo?.content;
  if (typeof c === 'string') return { type: 'text', text: c };
  return Array.isArray(c) && c.length > 0 ? c.at(-1) : { type: 'text', text: '' };
}

// The welcome module's reading of a first message, in the JSON shape and the language it asks
// for; the message's own words come back, so a test sees what reached the model.
export function letturaBenvenuto(messaggio, inglese = false) {
  return {
    saluto: inglese ? 'Hi! I am the fake model and I read your message.' : 'Ciao! Sono il modello finto e ho letto il tuo messaggio.',
    capito: [
      { etichetta: inglese ? 'Your work' : 'Il tuo lavoro', valore: messaggio.slice(0, 200) },
      { etichetta: inglese ? 'What takes your time' : 'Cosa ti porta via tempo', valore: inglese ? 'Email and invoices' : 'La posta e le fatture' },
    ],
    profilo: 'lavoro',
    funzioni: ['posta', 'fatture', 'inventata'],
    domande: ['canali', 'inventata'],
  };
}

// The text of every user message so far, and how many tool results they hand back.
function conversazione(corpo) {
  const blocchi = (Array.isArray(corpo?.messages) ? corpo.messages : []).filter((m) => m?.role === 'user')
    .flatMap((m) => (typeof m.content === 'string' ? [{ type: 'text', text: m.content }] : Array.isArray(m.content) ? m.content : []));
  return {
    testo: blocchi.filter((b) => b?.type === 'text').map((b) => b.text).join('\n'),
    risultati: blocchi.filter((b) => b?.type === 'tool_result').length,
  };
}

export function scegliRisposta(corpo) {
  const blocco = ultimoBlocco(corpo);
  if (blocco?.type === 'tool_result') {
    const finora = conversazione(corpo);
    if (finora.testo.includes('scenario-dieci-comandi') && finora.risultati < 10)
      return { tipo: 'strumento', nome: 'Bash', input: { command: 'ls', description: 'Elenca i file' } };
    const contenuto = typeof blocco.content === 'string' ? blocco.content : JSON.stringify(blocco.content ?? '');
    return { tipo: 'testo', pezzi: [blocco.is_error ? 'Risultato (errore)' : 'Risultato', ': ', contenuto.slice(0, 200)] };
  }
  const testo = typeof blocco?.text === 'string' ? blocco.text : '';
  const conStrumenti = Array.isArray(corpo?.tools) && corpo.tools.length > 0;
  const errore = testo.match(/scenario-errore-(\d{3})/);
  if (errore) return { tipo: 'errore', stato: Number(errore[1]) };
  const benvenuto = testo.match(/<messaggio>\n([\s\S]*?)\n<\/messaggio>/);
  if (benvenuto && testo.includes('"saluto"'))
    return { tipo: 'testo', pezzi: [JSON.stringify(letturaBenvenuto(benvenuto[1], testo.includes('in English')))] };
  if (!conStrumenti) return { tipo: 'testo', pezzi: TESTO_RISPOSTA };
  const strumento = testo.match(/scenario-strumento:([A-Za-z0-9+/=]+)/);
  if (strumento) {
    const { nome, input } = JSON.parse(Buffer.from(strumento[1], 'base64').toString('utf8'));
    return { tipo: 'strumento', nome, input };
  }
  if (testo.includes('scenario-dieci-comandi'))
    return { tipo: 'strumento', nome: 'Bash', input: { command: 'ls', description: 'Elenca i file' } };
  if (testo.includes('scenario-bash-claude'))
    return { tipo: 'strumento', nome: 'Bash', input: { command: COMANDO_BASH_CLAUDE, description: 'Elenca .claude' } };
  if (testo.includes('scenario-bash-permesso'))
    return { tipo: 'strumento', nome: 'Bash', input: { command: COMANDO_BASH_PERMESSO, description: 'Crea .vrk' } };
  if (testo.includes('scenario-bash-lettura'))
    return { tipo: 'strumento', nome: 'Bash', input: { command: COMANDO_BASH_LETTURA, description: 'Legge un file' } };
  if (testo.includes('scenario-bash'))
    return { tipo: 'strumento', nome: 'Bash', input: { command: COMANDO_BASH, description: 'Crea un file' } };
  const lettura = testo.match(/scenario-read:(\S+)/);
  if (lettura) return { tipo: 'strumento', nome: 'Read', input: { file_path: lettura[1] } };
  const scrittura = testo.match(/scenario-write:(\S+)/);
  if (scrittura) return { tipo: 'strumento', nome: 'Write', input: { file_path: scrittura[1], content: CONTENUTO_SCRITTO } };
  if (testo.includes('scenario-lento'))
    return { tipo: 'testo', pezzi: Array.from({ length: 200 }, (_, i) => `parola${i} `), pausa: 200 };
  return { tipo: 'testo', pezzi: TESTO_RISPOSTA };
}

function evento(res, nome, dati) {
  if (res.destroyed) return false;
  res.write(`event: ${nome}\ndata: ${JSON.stringify({ type: nome, ...dati })}\n\n`);
  return true;
}

const uso = (output) => ({ input_tokens: 12, output_tokens: output, cache_creation_input_tokens: 0, cache_read_input_tokens: 0 });

async function trasmetti(res, corpo, risposta) {
  res.writeHead(200, {
    'content-type': 'text/event-stream; charset=utf-8',
    'cache-control': 'no-cache',
    'request-id': nuovoId('req'),
    'anthropic-organization-id': '00000000-0000-0000-0000-000000000000',
  });
  const messaggio = {
    id: nuovoId('msg'), type: 'message', role: 'assistant', model: corpo.model ?? 'claude-finto',
    content: [], stop_reason: null, stop_sequence: null, usage: uso(1),
  };
  evento(res, 'message_start', { message: messaggio });
  let motivo = 'end_turn';
  if (risposta.tipo === 'strumento') {
    motivo = 'tool_use';
    evento(res, 'content_block_start', { index: 0, content_block: { type: 'text', text: '' } });
    evento(res, 'content_block_delta', { index: 0, delta: { type: 'text_delta', text: 'Uso uno strumento.' } });
    evento(res, 'content_block_stop', { index: 0 });
    evento(res, 'content_block_start', {
      index: 1, content_block: { type: 'tool_use', id: nuovoId('toolu'), name: risposta.nome, input: {} },
    });
    const json = JSON.stringify(risposta.input);
    const meta = Math.floor(json.length / 2);
    evento(res, 'content_block_delta', { index: 1, delta: { type: 'input_json_delta', partial_json: json.slice(0, meta) } });
    evento(res, 'content_block_delta', { index: 1, delta: { type: 'input_json_delta', partial_json: json.slice(meta) } });
    evento(res, 'content_block_stop', { index: 1 });
  } else {
    evento(res, 'content_block_start', { index: 0, content_block: { type: 'text', text: '' } });
    evento(res, 'ping', {});
    for (const pezzo of risposta.pezzi) {
      if (risposta.pausa) await attendi(risposta.pausa);
      if (!evento(res, 'content_block_delta', { index: 0, delta: { type: 'text_delta', text: pezzo } })) return;
    }
    evento(res, 'content_block_stop', { index: 0 });
  }
  evento(res, 'message_delta', { delta: { stop_reason: motivo, stop_sequence: null }, usage: { output_tokens: 20 } });
  evento(res, 'message_stop', {});
  res.end();
}

function rispondiJson(res, stato, oggetto, intestazioni = {}) {
  res.writeHead(stato, { 'content-type': 'application/json', 'request-id': nuovoId('req'), ...intestazioni });
  res.end(JSON.stringify(oggetto));
}

function rispondiErrore(res, stato) {
  const [tipo, messaggio] = CORPI_ERRORE[stato] ?? ['api_error', `Errore ${stato}`];
  const intestazioni = stato === 429 ? { 'retry-after': '1' } : {};
  rispondiJson(res, stato, { type: 'error', error: { type: tipo, message: messaggio } }, intestazioni);
}

async function gestisci(req, res, registra) {
  const pezzi = [];
  for await (const p of req) pezzi.push(p);
  const grezzo = Buffer.concat(pezzi).toString('utf8');
  let corpo = null;
  try { corpo = grezzo ? JSON.parse(grezzo) : null; } catch { corpo = grezzo; }
  const url = new URL(req.url, 'http://127.0.0.1');
  registra({ quando: new Date().toISOString(), metodo: req.method, url: req.url, intestazioni: req.headers, corpo });

  if (req.method === 'POST' && url.pathname === '/v1/messages/count_tokens')
    return rispondiJson(res, 200, { input_tokens: 100 });
  if (req.method === 'POST' && url.pathname === '/v1/messages') {
    const risposta = scegliRisposta(corpo);
    if (risposta.tipo === 'errore') return rispondiErrore(res, risposta.stato);
    if (corpo?.stream === false) {
      const testo = risposta.tipo === 'testo' ? risposta.pezzi.join('') : '';
      return rispondiJson(res, 200, {
        id: nuovoId('msg'), type: 'message', role: 'assistant', model: corpo.model ?? 'claude-finto',
        content: [{ type: 'text', text: testo }], stop_reason: 'end_turn', stop_sequence: null, usage: uso(5),
      });
    }
    return trasmetti(res, corpo ?? {}, risposta);
  }
  if (req.method === 'GET' && url.pathname.startsWith('/v1/models'))
    return rispondiJson(res, 200, { data: [], has_more: false, first_id: null, last_id: null });
  if (req.method === 'HEAD') { res.writeHead(200); return res.end(); }
  return rispondiJson(res, 200, {});
}

// Starts the server on a free port of 127.0.0.1. `registro`: the log file (optional).
export async function avviaApiFinta({ registro } = {}) {
  const registra = (voce) => {
    if (registro) fs.appendFileSync(registro, JSON.stringify(voce) + '\n');
  };
  const server = http.createServer((req, res) => {
    gestisci(req, res, registra).catch((e) => {
      registra({ errore: String(e?.stack ?? e) });
      if (!res.headersSent) rispondiJson(res, 500, { type: 'error', error: { type: 'api_error', message: 'fake failed' } });
      else res.destroy();
    });
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  return {
    porta: server.address().port,
    chiudi: () => new Promise((ok) => { server.closeAllConnections(); server.close(() => ok()); }),
  };
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? '').href) {
  const i = process.argv.indexOf('--registro');
  const { porta } = await avviaApiFinta({ registro: i > 0 ? process.argv[i + 1] : undefined });
  process.stdout.write(`porta ${porta}\n`);
}
