// The maker's download server for the update tests, on 127.0.0.1 with a free port:
//
//   node server_aggiornamenti.mjs SCENARIO [REGISTRO]
//
// Prints "porta N" once it listens. SCENARIO is a JSON file read afresh at every request:
//   {"rotte": {"/download/versione.json": ROTTA, ...}}
// where a ROTTA is one of
//   {"testo": "..."}            the text, "{base}" replaced by http://127.0.0.1:PORT
//   {"file": "/path"}           the file's bytes
//   {"stato": 404}              that status with an empty body
//   {"rimanda": "/altro"}       a 302 to that path (or address)
//   and optionally "lento": N   the body sent N bytes every 100 ms
// Unknown paths answer 404. Every request is appended to REGISTRO as a JSON line
// {"metodo", "percorso", "agente", "cache"}.
import fs from 'node:fs';
import http from 'node:http';

const [scenario, registro] = process.argv.slice(2);
let base = '';

function rotta(percorso) {
  try {
    return JSON.parse(fs.readFileSync(scenario, 'utf8')).rotte?.[percorso] ?? null;
  } catch {
    return null;
  }
}

function invia(risposta, corpo, lento) {
  if (!lento) return risposta.end(corpo);
  let i = 0;
  const passo = () => {
    if (risposta.destroyed) return;
    if (i >= corpo.length) return risposta.end();
    risposta.write(corpo.subarray(i, i + lento));
    i += lento;
    setTimeout(passo, 100);
  };
  passo();
}

const server = http.createServer((richiesta, risposta) => {
  const percorso = new URL(richiesta.url, base).pathname;
  if (registro) {
    const voce = { metodo: richiesta.method, percorso, agente: richiesta.headers['user-agent'] ?? '', cache: richiesta.headers['cache-control'] ?? '' };
    fs.appendFileSync(registro, JSON.stringify(voce) + '\n');
  }
  const r = rotta(percorso);
  if (!r) return risposta.writeHead(404).end();
  if (r.stato) return risposta.writeHead(r.stato).end();
  if (r.rimanda) return risposta.writeHead(302, { Location: r.rimanda.replaceAll('{base}', base) }).end();
  const corpo = r.file ? fs.readFileSync(r.file) : Buffer.from(String(r.testo ?? '').replaceAll('{base}', base));
  risposta.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': corpo.length });
  invia(risposta, corpo, r.lento);
});

server.listen(0, '127.0.0.1', () => {
  base = `http://127.0.0.1:${server.address().port}`;
  process.stdout.write(`porta ${server.address().port}\n`);
});
process.on('SIGTERM', () => process.exit(0));
