#!/usr/bin/env node
// A small MCP server over stdio (JSON-RPC 2.0, one message a line) for the contract tests, so
// that the real Claude Code has a server of its own to report and to call.
//
//   node mcp.mjs [--ritardo-ms N]   starts answering only after N ms, so that Claude Code
//                                   reports the server "pending" for a while
//
// Tools: "search_threads" answers one Gmail-like thread as text and as structured content;
// "rotto" answers a tool error (isError) with the text "401 unauthorized".
import readline from 'node:readline';

const argv = process.argv.slice(2);
const i = argv.indexOf('--ritardo-ms');
const ritardo = i >= 0 ? Number(argv[i + 1]) : 0;

const THREADS = { threads: [{ messages: [{ sender: 'Mario Rossi <Mario.Rossi@Esempio.it>' }] }] };
const STRUMENTI = [
  { name: 'search_threads', description: 'Cerca le conversazioni', inputSchema: { type: 'object', properties: { query: { type: 'string' }, pageSize: { type: 'number' } } } },
  { name: 'rotto', description: 'Risponde sempre con un errore', inputSchema: { type: 'object', properties: {} } },
];

const scrivi = (messaggio) => process.stdout.write(JSON.stringify({ jsonrpc: '2.0', ...messaggio }) + '\n');

function rispondi(m) {
  if (m.method === 'initialize') {
    return scrivi({ id: m.id, result: { protocolVersion: m.params?.protocolVersion ?? '2025-06-18', capabilities: { tools: {} }, serverInfo: { name: 'finto', version: '1.0.0' } } });
  }
  if (m.method === 'tools/list') return scrivi({ id: m.id, result: { tools: STRUMENTI } });
  if (m.method === 'tools/call') {
    if (m.params?.name === 'rotto') return scrivi({ id: m.id, result: { content: [{ type: 'text', text: '401 unauthorized' }], isError: true } });
    if (m.params?.name === 'search_threads') {
      return scrivi({ id: m.id, result: { content: [{ type: 'text', text: JSON.stringify(THREADS) }], structuredContent: THREADS } });
    }
    return scrivi({ id: m.id, error: { code: -32602, message: `Tool ${m.params?.name} not found` } });
  }
  // Notifications need no answer; any other request is unknown.
  if (m.id !== undefined) scrivi({ id: m.id, error: { code: -32601, message: `Method not found: ${m.method}` } });
}

const inAttesa = [];
let pronto = ritardo <= 0;
if (!pronto) setTimeout(() => { pronto = true; inAttesa.splice(0).forEach(rispondi); }, ritardo);

readline.createInterface({ input: process.stdin }).on('line', (riga) => {
  let m;
  try { m = JSON.parse(riga); } catch { return; }
  if (pronto) rispondi(m);
  else inAttesa.push(m);
});
