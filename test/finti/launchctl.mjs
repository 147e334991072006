#!/usr/bin/env node
// A fake launchctl for the launchd road of dry-run mode: records its run (see script_kit.mjs) and
// answers as the scenario's "launchctl" member says, looked up by the whole argument list joined
// with blanks ("print gui/501/com.dorvanta.telegram-ponte"), then by the first argument. By
// default "print" answers 113 (the service is not loaded) and everything else 0 with no output.
import { esegui } from './script_kit.mjs';

await esegui(
  'launchctl',
  'launchctl',
  (argv) => (argv[0] === 'print' ? { stderr: 'Could not find service\n', codice: 113 } : { codice: 0 }),
  (argv) => [argv.join(' '), argv[0]],
);
