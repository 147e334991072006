// A temporary HOME in dry-run mode for the connection commands, run one at a time through the
// headless command runner: its reply, its notes on standard error, and the files it left.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Corsa } from '../contratto/comando.mjs';
import { ambienteFiglio, cartellaTemporanea } from '../contratto/sessione.mjs';

export const FINTI = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'finti');

export function preparaCasa({ extra = {}, impostazioni } = {}) {
  const home = cartellaTemporanea('casa');
  const cartella = path.join(home, 'sistema');
  fs.mkdirSync(cartella);
  if (impostazioni) fs.writeFileSync(path.join(home, '.velandrino-app.json'), JSON.stringify(impostazioni));
  const registroClaude = path.join(home, 'claude-registro.jsonl');
  const ambiente = {
    ...ambienteFiglio(home),
    VRK_INSTALLER_DRY_RUN: '1',
    VRK_CLAUDE_BIN: path.join(FINTI, 'claude'),
    VRK_FINTO_REGISTRO: registroClaude,
    VRK_LINGUA: 'it',
    ...extra,
  };
  const leggi = (file) => { try { return fs.readFileSync(file, 'utf8'); } catch { return null; } };
  const casa = {
    home,
    cartella,
    ambiente,
    supporto: path.join(home, '.velandrino-supporto'),
    // Runs one command to its reply: { risposta: {ok}|{errore}, stderr, codice }.
    async comando(nome, argomenti = {}, { secondi = 120, env = {} } = {}) {
      const corsa = new Corsa(['--secondi', String(secondi), nome, JSON.stringify(argomenti)], {
        cartella: home, ambiente: { ...ambiente, ...env },
      });
      const { codice, stderr } = await corsa.finita;
      return { risposta: corsa.risposta(), stderr, codice, righe: corsa.righe };
    },
    file: (...parti) => path.join(home, ...parti),
    scrivi(relativo, contenuto) {
      const file = path.join(home, relativo);
      fs.mkdirSync(path.dirname(file), { recursive: true });
      fs.writeFileSync(file, typeof contenuto === 'string' ? contenuto : JSON.stringify(contenuto));
    },
    leggi: (relativo) => leggi(path.join(home, relativo)),
    json(relativo) { const t = leggi(path.join(home, relativo)); return t === null ? null : JSON.parse(t); },
    collegamenti() { return casa.json('.velandrino-supporto/collegamenti.json'); },
    logInstaller() { return (leggi(path.join(home, 'installer-stub.log')) ?? '').split('\n').filter(Boolean); },
    // The starts of the fake claude.
    avviiClaude() { return (leggi(registroClaude) ?? '').split('\n').filter(Boolean).map((l) => JSON.parse(l)).filter((v) => v.evento === 'avvio'); },
  };
  return casa;
}
