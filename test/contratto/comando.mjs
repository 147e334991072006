// Runs the application's chat as the page would, through the headless command runner
// `velandrino-comando` in dry-run mode: a temporary HOME, a work folder in it, and a Claude Code
// program (the real CLI or the fake of test/finti) named through VRK_CLAUDE_BIN.
//
//   const chat = preparaChat({ claude, porta });
//   const corsa = chat.turno('ciao');                  // chat_invia, waits for chat-evento:fine
//   const domanda = await corsa.evento((e) => e.tipo === 'permesso');
//   corsa.chiama('chat_rispondi', { id: domanda.id, scelta: 'si' });
//   const { codice } = await corsa.finita;
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import readline from 'node:readline';
import { after, before } from 'node:test';
import { avviaApiFinta } from './api_finta.mjs';
import { ambienteFiglio, cartellaTemporanea, preparaHome, pulisciTemporanee } from './sessione.mjs';

export function runner() {
  const build = process.env.VRK_CARTELLA_BUILD;
  const programma = build && path.resolve(build, 'velandrino-comando');
  if (!programma || !fs.existsSync(programma)) throw new Error(`velandrino-comando non trovato (VRK_CARTELLA_BUILD=${build})`);
  return programma;
}

// One run of the runner: its JSON lines as they come, and calls written to its standard input.
export class Corsa {
  righe = [];
  stderr = '';
  #attese = [];
  #cursore = 0;
  #figlio;

  constructor(argomenti, { cartella, ambiente }) {
    this.#figlio = spawn(runner(), argomenti, { cwd: cartella, env: ambiente, stdio: ['pipe', 'pipe', 'pipe'] });
    this.#figlio.stdin.on('error', () => {});
    this.#figlio.stderr.setEncoding('utf8').on('data', (d) => { this.stderr += d; });
    readline.createInterface({ input: this.#figlio.stdout }).on('line', (riga) => {
      let oggetto;
      try { oggetto = JSON.parse(riga); } catch { oggetto = { _testo: riga }; }
      this.righe.push(oggetto);
      this.#sveglia();
    });
    this.finita = new Promise((fatto) => {
      this.#figlio.on('close', (codice) => {
        this.uscita = { codice };
        this.#sveglia();
        fatto({ codice, stderr: this.stderr });
      });
    });
  }

  // The chat-evento payloads so far, in order.
  eventi() { return this.righe.filter((r) => r.evento === 'chat-evento').map((r) => r.dati); }
  // The main command's reply: { ok } or { errore }.
  risposta() { return this.righe.find((r) => !('evento' in r) && !('comando' in r) && !('_testo' in r)); }

  chiama(comando, argomenti = {}) {
    if (this.#figlio.stdin.writable) this.#figlio.stdin.write(JSON.stringify({ comando, argomenti }) + '\n');
  }

  // The next line from the cursor that satisfies the condition; the cursor moves past it.
  riga(condizione, { ms = 30000, cosa = 'una riga attesa' } = {}) {
    return new Promise((fatto, errore) => {
      const prova = () => {
        const i = this.righe.findIndex((r, j) => j >= this.#cursore && condizione(r));
        if (i >= 0) {
          this.#cursore = i + 1;
          smetti();
          return fatto(this.righe[i]);
        }
        if (this.uscita) {
          smetti();
          errore(new Error(`${cosa}: il runner è uscito (${this.uscita.codice}); righe: ${JSON.stringify(this.righe).slice(-1500)}; stderr: ${this.stderr.slice(-800)}`));
        }
      };
      const timer = setTimeout(() => { smetti(); errore(new Error(`${cosa}: nulla in ${ms} ms; righe: ${JSON.stringify(this.righe).slice(-1500)}`)); }, ms);
      const smetti = () => { clearTimeout(timer); this.#attese = this.#attese.filter((a) => a !== prova); };
      this.#attese.push(prova);
      prova();
    });
  }

  async evento(condizione, opzioni = {}) {
    const r = await this.riga((x) => x.evento === 'chat-evento' && condizione(x.dati), { cosa: 'un evento atteso', ...opzioni });
    return r.dati;
  }

  // The reply to a call made with chiama.
  risposta_di(comando, opzioni = {}) { return this.riga((r) => r.comando === comando, { cosa: `la risposta di ${comando}`, ...opzioni }); }

  chiudi() { this.#figlio.stdin.end(); }

  termina() {
    if (!this.uscita) this.#figlio.kill('SIGKILL');
    return this.finita;
  }

  #sveglia() { for (const a of [...this.#attese]) a(); }
}

// A HOME prepared for the chat: Claude Code's user settings point at the fake API (the only way
// in, since the application strips ANTHROPIC_* from the child's environment), the app settings
// choose the permission mode, and a work folder waits in it.
export function preparaChat({ claude, porta = 9, impostazioni = { auto: false }, scenario, extra = {} }) {
  const home = preparaHome(porta);
  const cartella = path.join(home, 'sistema');
  fs.mkdirSync(cartella);
  if (impostazioni) fs.writeFileSync(path.join(home, '.velandrino-app.json'), JSON.stringify(impostazioni));
  const registro = path.join(home, 'claude-registro.jsonl');
  const ambiente = {
    ...ambienteFiglio(home),
    VRK_INSTALLER_DRY_RUN: '1',
    VRK_CLAUDE_BIN: claude,
    VRK_LINGUA: 'it',
    VRK_FINTO_REGISTRO: registro,
    ...extra,
  };
  if (scenario) {
    const file = path.join(home, 'scenario.json');
    fs.writeFileSync(file, JSON.stringify(scenario));
    ambiente.VRK_FINTO_SCENARIO = file;
  }
  const corse = [];
  const chat = {
    home,
    cartella,
    ambiente,
    supporto: path.join(home, '.velandrino-supporto'),
    // Any command, waiting for `attendi` (an event, "chat-evento:fine" by default) `volte` times.
    comando(nome, argomenti = {}, { attendi = 'chat-evento:fine', volte = 1, secondi = 90 } = {}) {
      const opzioni = attendi ? ['--attendi', attendi, '--volte', String(volte)] : [];
      const corsa = new Corsa([...opzioni, '--secondi', String(secondi), nome, JSON.stringify(argomenti)], { cartella: home, ambiente });
      corse.push(corsa);
      return corsa;
    },
    turno(messaggio, opzioni) { return chat.comando('chat_invia', { cartella, messaggio }, opzioni); },
    file(...parti) { return path.join(cartella, ...parti); },
    chatJson() {
      try { return JSON.parse(fs.readFileSync(path.join(chat.supporto, 'chat.json'), 'utf8')); } catch { return null; }
    },
    voce() { return chat.chatJson()?.cartelle?.[cartella] ?? null; },
    registro() {
      try { return fs.readFileSync(path.join(cartella, 'registro', 'approvazioni.md'), 'utf8'); } catch { return ''; }
    },
    // What the fake claude recorded: its starts (argv) and the lines it read.
    registroFinto() {
      try { return fs.readFileSync(registro, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l)); } catch { return []; }
    },
    chiudi: () => Promise.all(corse.map((c) => c.termina())),
  };
  return chat;
}

export { cartellaTemporanea };

// For a test file of chat turns: the fake Messages API started before its tests and every chat
// closed after them. `nuovaChat(opzioni)` prepares a chat on that API; `richieste()` is the text
// of every request the model received.
export function chatSuApiFinta(claude) {
  let api = null;
  let registro = null;
  const chat = [];
  before(async () => {
    registro = path.join(cartellaTemporanea('api'), 'richieste.jsonl');
    api = await avviaApiFinta({ registro });
  });
  after(async () => {
    await Promise.all(chat.map((c) => c.chiudi()));
    await api?.chiudi();
    pulisciTemporanee();
  });
  return {
    nuovaChat(opzioni = {}) {
      const c = preparaChat({ claude, porta: api.porta, ...opzioni });
      chat.push(c);
      return c;
    },
    richieste: () => (registro && fs.existsSync(registro) ? fs.readFileSync(registro, 'utf8') : ''),
  };
}
