// A fake welcome module of the Kit (benvenuto.mjs): records its run (see script_kit.mjs) and
// answers as the scenario's "benvenuto" member says, by its command. By default every command
// answers {"ok":true,"comando":<command>} and "dati" adds the welcome data. It carries the text
// 'primo-messaggio' and a version, as the Kit's copies do:
// const VERSIONE = '1.0.0';
import { esegui } from './script_kit.mjs';

await esegui('benvenuto.mjs', 'benvenuto', (argv) => {
  if (argv[0] === 'dati') return { stdout: { ok: true, comando: 'dati', dati: { piano: { passi: [] } } } };
  return { stdout: { ok: true, comando: argv[0] } };
});
