// Runs a Claude Code program (the real CLI or the fake of test/finti) as the chat runs it and
// reads its stream-JSON output line by line.
//
// The real CLI runs offline against api_finta.mjs. What it needs for that, found by running it:
// - a HOME of its own whose .claude/settings.json "env" block carries ANTHROPIC_BASE_URL (the
//   fake API), ANTHROPIC_API_KEY (any text), CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC=1 (no
//   telemetry, update or feature-flag calls: the only calls left are POST /v1/messages?beta=true
//   and one HEAD /api/hello) and CLAUDE_CODE_MAX_RETRIES=1 (an API error ends the turn after one
//   retry instead of ten). The chat strips ANTHROPIC_* from the child's environment, so the
//   settings file is the only way in, as it would be on a customer's machine.
// - nothing else: in print mode (-p) the CLI asks no trust, onboarding or theme question, needs
//   no ~/.claude.json (it creates one) and no trusted-folder entry.
// - the test run's command line (--setting-sources project,local) skips the user settings file,
//   so there the fake API is reached only through ANTHROPIC_* in the environment.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';

const temporanee = [];

export function cartellaTemporanea(prefisso) {
  const cartella = fs.mkdtempSync(path.join(os.tmpdir(), `vrk-${prefisso}-`));
  temporanee.push(cartella);
  return cartella;
}

export function pulisciTemporanee() {
  for (const cartella of temporanee.splice(0)) fs.rmSync(cartella, { recursive: true, force: true });
}

// A HOME for Claude Code whose user settings point at the fake API on `porta`.
export function preparaHome(porta) {
  const home = cartellaTemporanea('home');
  fs.mkdirSync(path.join(home, '.claude'));
  const impostazioni = {
    env: {
      ANTHROPIC_BASE_URL: `http://127.0.0.1:${porta}`,
      ANTHROPIC_API_KEY: 'test',
      CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC: '1',
      CLAUDE_CODE_MAX_RETRIES: '1',
    },
  };
  fs.writeFileSync(path.join(home, '.claude', 'settings.json'), JSON.stringify(impostazioni));
  return home;
}

// The child's environment as the application builds it: explicit, without ANTHROPIC_*. Its
// TMPDIR lies in the HOME, where the real CLI's scratch folders and sockets go away with it.
export function ambienteFiglio(home, extra = {}) {
  const temporanea = path.join(home, 'tmp');
  fs.mkdirSync(temporanea, { recursive: true });
  return {
    PATH: process.env.PATH ?? '/usr/bin:/bin',
    HOME: home,
    TMPDIR: temporanea,
    // The application gives a locale the machine has; Debian's default has C.UTF-8.
    LANG: 'C.UTF-8',
    NO_COLOR: '1',
    PYTHONUTF8: '1',
    CLAUDE_CODE_DISABLE_AUTO_MEMORY: '1',
    ...extra,
  };
}

export const REGOLE_ASK = JSON.stringify({ permissions: { ask: ['Edit(./.claude/**)', 'Write(./.claude/**)', 'Bash(*.claude*)'] } });

// The chat child's command line, with short allowed and disallowed lists. Like the application's,
// the allowed list leaves out the read tools, so that a read outside the work folder is asked.
export function argomentiChat({ modello = 'sonnet', auto = false, riprendi } = {}) {
  return [
    '-p', '--input-format', 'stream-json', '--output-format', 'stream-json', '--verbose',
    '--include-partial-messages', '--permission-prompt-tool', 'stdio',
    '--permission-mode', auto ? 'auto' : 'default', '--model', modello,
    ...(riprendi ? ['--resume', riprendi] : []),
    '--append-system-prompt', 'Rispondi in breve.',
    '--settings', REGOLE_ASK,
    '--allowedTools', 'Bash(node kit.mjs stato)', 'Bash(mkdir -p .vrk)',
    '--disallowedTools', 'Edit(./.kit/**)', 'Write(./.kit/**)', 'WebFetch', 'WebSearch', 'Bash(script *)',
  ];
}

// The test run's command line.
export const ARGOMENTI_PROVA = [
  '-p', '--model', 'haiku', '--output-format', 'json', '--tools', '', '--no-session-persistence',
  '--strict-mcp-config', '--disable-slash-commands', '--setting-sources', 'project,local',
  '--system-prompt', 'Rispondi solo con la parola: ok',
];

export const richiestaInit = () => ({ type: 'control_request', request_id: 'init-1', request: { subtype: 'initialize' } });
export const turnoUtente = (testo) => ({ type: 'user', message: { role: 'user', content: testo } });
export const interruzione = (id = 'ferma-1') => ({ type: 'control_request', request_id: id, request: { subtype: 'interrupt' } });
export const consenti = (richiesta) => ({
  type: 'control_response',
  response: { request_id: richiesta.request_id, response: { behavior: 'allow', updatedInput: richiesta.request.input }, subtype: 'success' },
});
export const nega = (richiesta, messaggio) => ({
  type: 'control_response',
  response: { request_id: richiesta.request_id, response: { behavior: 'deny', message: messaggio }, subtype: 'success' },
});

export class Sessione {
  #figlio;
  #attese = [];
  #cursore = 0;
  righe = [];
  stdout = '';
  stderr = '';
  trascrizione = [];
  uscita = null;

  constructor(programma, argomenti, { cartella, ambiente }) {
    this.#figlio = spawn(programma, argomenti, { cwd: cartella, env: ambiente, stdio: ['pipe', 'pipe', 'pipe'] });
    this.#figlio.stdin.on('error', () => {});
    this.#figlio.stdout.setEncoding('utf8');
    this.#figlio.stdout.on('data', (d) => { this.stdout += d; this.#sveglia(); });
    this.#figlio.stderr.setEncoding('utf8');
    this.#figlio.stderr.on('data', (d) => {
      this.stderr += d;
      this.trascrizione.push({ da: 'stderr', testo: d });
    });
    readline.createInterface({ input: this.#figlio.stdout }).on('line', (riga) => {
      let oggetto;
      try { oggetto = JSON.parse(riga); } catch { oggetto = { _testo: riga }; }
      this.righe.push(oggetto);
      this.trascrizione.push({ da: 'claude', riga: oggetto });
      this.#sveglia();
    });
    this.finita = new Promise((fatto) => {
      this.#figlio.on('close', (codice, segnale) => {
        this.uscita = { codice, segnale };
        this.#sveglia();
        fatto(this.uscita);
      });
    });
  }

  scrivi(oggetto) {
    this.trascrizione.push({ da: 'app', riga: oggetto });
    if (this.#figlio.stdin.writable) this.#figlio.stdin.write(JSON.stringify(oggetto) + '\n');
  }

  // A plain text line, for the programs that do not read JSON (the sign-in reads its code).
  scriviTesto(riga) {
    this.trascrizione.push({ da: 'app', testo: riga });
    if (this.#figlio.stdin.writable) this.#figlio.stdin.write(riga + '\n');
  }

  // Waits until the raw standard output contains `testo` (also text without a line end).
  attendiTesto(testo, ms = 20000) {
    return this.#aspetta(() => (this.stdout.includes(testo) ? { valore: true } : null), ms, `"${testo}"`);
  }

  chiudiIngresso() { this.#figlio.stdin.end(); }

  #sveglia() {
    for (const attesa of [...this.#attese]) attesa();
  }

  // The lines from the cursor up to and including the first one that satisfies `condizione`;
  // the cursor moves past it. Fails after `ms` or when the program ends first.
  fino(condizione, { ms = 20000, cosa = 'una riga attesa' } = {}) {
    return this.#aspetta(() => {
      const i = this.righe.findIndex((r, j) => j >= this.#cursore && condizione(r));
      if (i < 0) return null;
      const lette = this.righe.slice(this.#cursore, i + 1);
      this.#cursore = i + 1;
      return { valore: lette };
    }, ms, cosa);
  }

  // Runs `esamina` at every output and at the end, until it gives { valore }.
  #aspetta(esamina, ms, cosa) {
    return new Promise((fatto, errore) => {
      const prova = () => {
        const esito = esamina();
        if (esito) { smetti(); fatto(esito.valore); }
        else if (this.uscita) {
          smetti();
          errore(new Error(`${cosa}: il programma è uscito (${JSON.stringify(this.uscita)}); stderr: ${this.stderr.slice(-500)}`));
        }
      };
      const timer = setTimeout(() => { smetti(); errore(new Error(`${cosa}: nessuna risposta in ${ms} ms`)); }, ms);
      const smetti = () => { clearTimeout(timer); this.#attese = this.#attese.filter((a) => a !== prova); };
      this.#attese.push(prova);
      prova();
    });
  }

  // All lines of one turn, up to its result line.
  turno(opzioni) { return this.fino((r) => r.type === 'result', { cosa: 'la fine del turno', ...opzioni }); }

  attendiUscita(ms = 20000) {
    return Promise.race([
      this.finita,
      new Promise((_, errore) => setTimeout(() => errore(new Error(`il programma non è uscito in ${ms} ms`)), ms).unref()),
    ]);
  }

  termina() {
    if (!this.uscita) this.#figlio.kill('SIGKILL');
    return this.finita;
  }
}

// Runs a program to its end with `ingresso` on stdin (or nothing); for the short commands
// (--version, auth, the test run).
export function esegui(programma, argomenti, { cartella, ambiente, ingresso, ms = 30000 }) {
  return new Promise((fatto, errore) => {
    const figlio = spawn(programma, argomenti, { cwd: cartella, env: ambiente, stdio: ['pipe', 'pipe', 'pipe'] });
    let stdout = '';
    let stderr = '';
    figlio.stdout.setEncoding('utf8').on('data', (d) => { stdout += d; });
    figlio.stderr.setEncoding('utf8').on('data', (d) => { stderr += d; });
    figlio.stdin.on('error', () => {});
    figlio.stdin.end(ingresso ?? '');
    const timer = setTimeout(() => { figlio.kill('SIGKILL'); errore(new Error(`${argomenti.join(' ')}: nessuna fine in ${ms} ms`)); }, ms);
    figlio.on('close', (codice) => { clearTimeout(timer); fatto({ codice, stdout, stderr }); });
  });
}

// Writes a transcript as JSON lines: {"da":"app"|"claude"|"stderr", ...}.
export function salvaTrascrizione(file, trascrizione) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, trascrizione.map((v) => JSON.stringify(v)).join('\n') + '\n');
}
