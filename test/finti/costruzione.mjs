// A fake build script of the Kit (costruzione.mjs): records its run (see script_kit.mjs) and
// answers as the scenario's "costruzione" member says, by its action. By default "stato" reports a
// build that is stopped half-way, "ferma" a stopped one, and the actions that make Claude work
// print two lines, one on each output, as a background run writes to its log.
import { esegui } from './script_kit.mjs';

await esegui('costruzione.mjs', 'costruzione', (argv) => {
  if (argv[0] === 'stato') return { stdout: { stato: { stato: 'fermata', pezzi: [{ id: 'email', stato: 'fatto' }, { id: 'agenda', stato: 'in-attesa' }] } } };
  if (argv[0] === 'ferma') return { stdout: { ok: true, stato: 'fermata' } };
  return { stdout: `costruzione: ${argv.join(' ')}\n`, stderr: 'nota della costruzione\n' };
});
