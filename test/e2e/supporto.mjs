// A small W3C WebDriver client over HTTP for WebKitWebDriver, and the application's start under
// it with a temporary home. Every wait has a time limit.
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const attendi = (ms) => new Promise((r) => setTimeout(r, ms));

function porta_libera() {
  return new Promise((risolvi, rifiuta) => {
    const s = createServer();
    s.once('error', rifiuta);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => risolvi(port));
    });
  });
}

export class Driver {
  constructor(webdriver, programma, cartella_uscita, ambiente = {}) {
    this.ambiente = ambiente;
    this.webdriver = webdriver;
    this.programma = programma;
    this.cartella_uscita = cartella_uscita;
    this.registro = '';
  }

  async avvia() {
    this.casa = mkdtempSync(join(tmpdir(), 'vrk-e2e-'));
    const runtime = join(this.casa, 'run');
    mkdirSync(runtime, { mode: 0o700 });
    mkdirSync(join(this.casa, 'lavoro'));
    writeFileSync(join(this.casa, 'nota.txt'), 'nota');
    this.porta = await porta_libera();
    this.base = `http://127.0.0.1:${this.porta}`;
    const env = {
      ...process.env,
      HOME: this.casa,
      XDG_RUNTIME_DIR: runtime,
      XDG_CONFIG_HOME: join(this.casa, '.config'),
      XDG_DATA_HOME: join(this.casa, '.local', 'share'),
      XDG_CACHE_HOME: join(this.casa, '.cache'),
      GSETTINGS_BACKEND: 'memory',
      NO_AT_BRIDGE: '1',
      GDK_BACKEND: 'x11',
      // The web view's helper processes outlive the window for a moment; without a shader cache
      // they leave nothing behind in the temporary home while it is being removed.
      MESA_SHADER_CACHE_DISABLE: 'true',
      VRK_INSTALLER_DRY_RUN: '1',
      ...this.ambiente,
    };
    this.env = env;
    // The application is WebKitWebDriver's child: its standard error ends up in this log too.
    this.processo = spawn(this.webdriver, [`--port=${this.porta}`], { env, stdio: ['ignore', 'pipe', 'pipe'] });
    for (const flusso of [this.processo.stdout, this.processo.stderr])
      flusso.on('data', (d) => { this.registro += d.toString(); });
    const fine = Date.now() + 15000;
    for (;;) {
      try {
        const r = await fetch(`${this.base}/status`);
        if (r.ok && (await r.json()).value.ready) break;
      } catch (_) { /* not listening yet */ }
      if (Date.now() > fine) throw new Error('WebKitWebDriver did not start');
      await attendi(50);
    }
  }

  async richiesta(metodo, percorso, corpo) {
    const r = await fetch(`${this.base}${percorso}`, {
      method: metodo,
      headers: { 'Content-Type': 'application/json' },
      body: corpo === undefined ? undefined : JSON.stringify(corpo),
      signal: AbortSignal.timeout(30000),
    });
    const dati = await r.json();
    if (!r.ok) throw new Error(`${metodo} ${percorso}: ${JSON.stringify(dati.value)}`);
    return dati.value;
  }

  async apri_sessione(argomenti = ['--automation']) {
    this.inizio = Date.now();
    const v = await this.richiesta('POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: this.programma, args: argomenti } } },
    });
    this.sessione = v.sessionId;
    return v;
  }

  // A first start as a new user makes it: a Desktop in the home, the window, the page loaded,
  // until the Claude screen has its rows.
  async primo_avvio() {
    await this.avvia();
    mkdirSync(join(this.casa, 'Desktop'));
    await this.apri_sessione();
    await this.attendi_caricamento();
    await this.quando(`return window.VRK && window.VRK.stato.schermata === 'claude' && !!window.VRK.stato.amb &&
      !document.querySelector('#riga-claude .spia').classList.contains('attesa') &&
      !document.querySelector('#riga-claude .spia').classList.contains('boh');`, 20000);
  }

  // The page as a finished installation leaves it: the work folder in the temporary home, and the
  // home screen. Answers the work folder.
  async a_casa() {
    const lavoro = join(this.casa, 'lavoro');
    await this.esegui(`const s = window.VRK.stato;
      s.cartella = arguments[0]; s.installato = true; window.VRK.vai('casa'); return null;`, [lavoro]);
    return lavoro;
  }

  s(percorso) { return `/session/${this.sessione}${percorso}`; }

  esegui(script, args = []) { return this.richiesta('POST', this.s('/execute/sync'), { script, args }); }
  esegui_async(script, args = []) { return this.richiesta('POST', this.s('/execute/async'), { script, args }); }

  async attendi_caricamento(limite = 15000) {
    const fine = Date.now() + limite;
    for (;;) {
      try {
        if ((await this.esegui('return document.readyState')) === 'complete') return Date.now();
      } catch (_) { /* the page is being replaced */ }
      if (Date.now() > fine) throw new Error('the page did not finish loading');
      await attendi(25);
    }
  }

  // Polls the script in the page until it answers something true, and gives that answer.
  async quando(script, limite = 15000, args = []) {
    const fine = Date.now() + limite;
    for (;;) {
      const v = await this.esegui(script, args).catch(() => null);
      if (v) return v;
      if (Date.now() > fine) throw new Error('never true: ' + script);
      await attendi(50);
    }
  }

  // The page closes its own window, which ends the application; whether the window went.
  async chiudi_dalla_pagina() {
    await this.esegui('setTimeout(() => window.close(), 0); return null;');
    for (let i = 0; i < 100; ++i) {
      await attendi(50);
      if (await this.richiesta('GET', this.s('/window/handles')).then((h) => h.length === 0, () => true)) return true;
    }
    return false;
  }

  async trova(css) {
    const v = await this.richiesta('POST', this.s('/element'), { using: 'css selector', value: css });
    return Object.values(v)[0];
  }

  async foto(nome) {
    const base64 = await this.richiesta('GET', this.s('/screenshot'));
    mkdirSync(this.cartella_uscita, { recursive: true });
    const percorso = join(this.cartella_uscita, nome);
    writeFileSync(percorso, Buffer.from(base64, 'base64'));
    return percorso;
  }

  async chiudi() {
    if (this.sessione) await this.richiesta('DELETE', this.s('')).catch(() => {});
    if (this.processo && this.processo.exitCode === null) {
      this.processo.kill('SIGTERM');
      await Promise.race([new Promise((r) => this.processo.once('exit', r)), attendi(5000)]);
    }
    if (this.casa) rmSync(this.casa, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  }
}

// Starts the program once more, as a person would, in the same session; answers its exit status
// and what it printed.
export function avvia_di_nuovo(driver, programma, argomenti = [], limite = 10000) {
  return new Promise((risolvi, rifiuta) => {
    const figlio = spawn(programma, argomenti, { env: driver.env, stdio: ['ignore', 'pipe', 'pipe'] });
    let uscita = '';
    figlio.stdout.on('data', (d) => { uscita += d.toString(); });
    figlio.stderr.on('data', (d) => { uscita += d.toString(); });
    const timer = setTimeout(() => { figlio.kill('SIGKILL'); rifiuta(new Error('the second start did not end')); }, limite);
    figlio.once('exit', (stato) => { clearTimeout(timer); risolvi({ stato, uscita }); });
  });
}

// Calls a command through the page's bridge and answers {ok, valore} whichever way it ends.
export const CHIAMA = `
  const [comando, argomenti, fatto] = arguments;
  window.__GUSCIO__.core.invoke(comando, argomenti).then(
    (valore) => fatto({ ok: true, valore }),
    (valore) => fatto({ ok: false, valore: String(valore) }));`;

// One walk in the real window, then the end of the process: the walk's failure is printed with
// the driver's log, the window is closed and `pulisci` removed whatever happened (`dopo` runs
// once the window is closed), and the closing line tells ctest's log how it went.
export async function cammina(driver, passi, { pulisci = [], dopo } = {}) {
  let riuscito = false;
  try {
    await passi();
    riuscito = true;
  } catch (e) {
    console.error(e);
  } finally {
    await driver.chiudi();
    for (const cartella of pulisci) rmSync(cartella, { recursive: true, force: true });
    dopo?.();
    if (!riuscito) console.log(driver.registro);
  }
  console.log(riuscito ? '1 passed, 0 failed' : '0 passed, 1 failed');
  process.exit(riuscito ? 0 : 1);
}
