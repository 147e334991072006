// A fake lessons module of the Kit (impara.mjs): records its run (see script_kit.mjs) and answers
// as the scenario's "impara" member says, by its action. By default "regole" lists the active rule
// R1 and "proposte" the proposals 20260301-1 and 20260301-2; every other action answers
// {"ok":true,"azione":<action>}.
import { esegui } from './script_kit.mjs';

await esegui('impara.mjs', 'impara', (argv) => {
  if (argv[0] === 'regole') return { stdout: { ok: true, attive: [{ id: 'R1', regola: 'Rispondi sempre in italiano.' }] } };
  if (argv[0] === 'proposte')
    return { stdout: { ok: true, proposte: [{ id: '20260301-1', regola: 'Firma con il nome.' }, { id: '20260301-2', regola: 'Niente emoji.' }] } };
  return { stdout: { ok: true, azione: argv[0] } };
});
