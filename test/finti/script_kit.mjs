// What the fake Kit scripts (kit.mjs, pannello.mjs, installa.mjs) share: they record how they were
// run and answer as the scenario says, or with their own default.
//
// Environment:
//   VRK_FINTO_SCENARIO  the JSON scenario file the fake claude reads too; each script looks at its
//                       own member ("kit", "pannello", "installa", ...), an object from the first
//                       argument (a sub-command, a panel command, a module name; some fakes also
//                       take more precise keys; "*" for any) to the answer:
//                         {"stdout": "text" | {...JSON...}, "stderr": "text", "codice": 0,
//                          "ritardo_ms": 0}
//                       without one the script gives its default answer.
//   VRK_FINTO_REGISTRO  a file to which one JSON line is appended per run:
//                         {"evento":"avvio","programma":"kit.mjs","pid":N,"argv":[...],
//                          "cartella":"/cwd","ingresso":"<standard input>","ambiente":{...}}
import fs from 'node:fs';

const attendi = (ms) => new Promise((r) => setTimeout(r, ms));

async function leggiIngresso() {
  let testo = '';
  for await (const pezzo of process.stdin) testo += pezzo;
  return testo;
}

function scenario(nome, chiavi) {
  const file = process.env.VRK_FINTO_SCENARIO;
  if (!file) return null;
  const tutto = JSON.parse(fs.readFileSync(file, 'utf8'));
  const mio = tutto?.[nome];
  if (!mio || typeof mio !== 'object') return null;
  for (const chiave of [...chiavi, '*']) if (mio[chiave] !== undefined) return mio[chiave];
  return null;
}

// Runs the fake: `predefinito(argv, ingresso)` gives the default answer in the scenario's form.
// `chiavi(argv)` lists the scenario keys to try before "*", most precise first (the first
// argument by default).
export async function esegui(programma, nome, predefinito, chiavi = (argv) => [argv[0]]) {
  const argv = process.argv.slice(2);
  const ingresso = await leggiIngresso();
  if (process.env.VRK_FINTO_REGISTRO) {
    const riga = { evento: 'avvio', programma, pid: process.pid, argv, cartella: process.cwd(), ingresso, ambiente: process.env };
    fs.appendFileSync(process.env.VRK_FINTO_REGISTRO, JSON.stringify(riga) + '\n');
  }
  const risposta = scenario(nome, chiavi(argv)) ?? predefinito(argv, ingresso);
  if (risposta.ritardo_ms) await attendi(risposta.ritardo_ms);
  const uscita = risposta.stdout;
  if (uscita !== undefined) process.stdout.write(typeof uscita === 'string' ? uscita : JSON.stringify(uscita) + '\n');
  if (risposta.stderr) process.stderr.write(risposta.stderr);
  process.exitCode = risposta.codice ?? 0;
}
