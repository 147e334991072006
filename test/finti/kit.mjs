#!/usr/bin/env node
// A fake Kit client for tests: records its run and answers as the scenario's "kit" member says
// (see script_kit.mjs). By default "aiuto" names the Kit and every other sub-command prints its
// arguments and succeeds. Its stamp is a test client's.
const TIMBRO = {"server":"https://kit.esempio.invalid/api/","prova":true};
import { esegui } from './script_kit.mjs';

await esegui('kit.mjs', 'kit', (argv) =>
  argv[0] === 'aiuto'
    ? { stdout: `Kit Dorvanta (finto) ${TIMBRO.server}\n` }
    : { stdout: `kit finto: ${argv.join(' ')}\n` });
