// Runs the application's own scripts as the application does: Node, the shipped copy among the
// build's resources, the arguments, standard input, a temporary home and work folder.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { cartellaTemporanea, pulisciTemporanee } from '../contratto/sessione.mjs';

export const BUILD = process.env.VRK_CARTELLA_BUILD || path.resolve('build/ci');
export const RISORSE = path.join(BUILD, 'resources');

export { cartellaTemporanea, pulisciTemporanee as pulisci };

// A home with a work folder in it.
export function casa() {
  const home = cartellaTemporanea('risorse');
  const cartella = path.join(home, 'Velandrino');
  fs.mkdirSync(cartella);
  return { home, cartella };
}

const ambienteDi = (home, ambiente) => ({ PATH: process.env.PATH, HOME: home, LANG: 'it_IT.UTF-8', VRK_LINGUA: 'it', ...ambiente });

function esito(codice, stdout, stderr) {
  const righe = stdout.trim().split('\n').filter(Boolean);
  return { codice, risposta: righe.length ? JSON.parse(righe.at(-1)) : null, stdout, stderr };
}

export function esegui(script, argomenti, { home, ingresso = '', ambiente = {} }) {
  const r = spawnSync(process.execPath, [path.join(RISORSE, script), ...argomenti], {
    input: ingresso, encoding: 'utf8', timeout: 120000, env: ambienteDi(home, ambiente),
  });
  return esito(r.status, r.stdout, r.stderr);
}

// The same without blocking, for a test that serves the script from its own process.
export function eseguiInAttesa(script, argomenti, { home, ingresso = '', ambiente = {} }) {
  return new Promise((risolvi) => {
    const figlio = spawn(process.execPath, [path.join(RISORSE, script), ...argomenti], { env: ambienteDi(home, ambiente) });
    let stdout = '';
    let stderr = '';
    figlio.stdout.on('data', (d) => { stdout += d; });
    figlio.stderr.on('data', (d) => { stderr += d; });
    figlio.on('close', (codice) => risolvi(esito(codice, stdout, stderr)));
    figlio.stdin.end(ingresso);
  });
}

export function modo(file) {
  return fs.statSync(file).mode & 0o777;
}
