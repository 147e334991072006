// The minimal driver of the turn benchmarks: Claude Code started with the arguments, environment
// and folder that the application gives it (read from the file named on the command line), the
// initialize request and one user turn written, every output line read until the `result`, then
// the program's process group ended. Prints "risultato", the milliseconds from its own start to
// the result, its own CPU time and its peak memory.
//   node driver.mjs RIGA.json MESSAGGIO     RIGA.json: {"programma", "argomenti", "ambiente", "cartella"}
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import readline from 'node:readline';

const inizio = performance.now();
const { programma, argomenti, ambiente, cartella } = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const figlio = spawn(programma, argomenti, { cwd: cartella, env: ambiente, stdio: ['pipe', 'pipe', 'ignore'], detached: true });
figlio.stdin.write(JSON.stringify({ type: 'control_request', request_id: 'init-1', request: { subtype: 'initialize' } }) + '\n');
figlio.stdin.write(JSON.stringify({ type: 'user', message: { role: 'user', content: process.argv[3] } }) + '\n');
readline.createInterface({ input: figlio.stdout }).on('line', (riga) => {
  let messaggio;
  try { messaggio = JSON.parse(riga); } catch { return; }
  if (messaggio.type !== 'result') return;
  // Its own CPU time (every thread, no child) in microseconds and its peak memory in KiB.
  const { user, system } = process.cpuUsage();
  process.stdout.write(`risultato ${(performance.now() - inizio).toFixed(3)} ${user + system} ${process.resourceUsage().maxRSS}\n`);
  try { process.kill(-figlio.pid, 'SIGKILL'); } catch { /* already gone */ }
  process.exit(0);
});
