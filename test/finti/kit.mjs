#!/usr/bin/env node
// A fake Kit client for tests: records its run and answers as the scenario's "kit" member says
// (see script_kit.mjs). By default "aiuto" names the Kit and every other sub-command prints its
// arguments and succeeds. Its stamp is a test client's.
//
// The folder preparation copies the client into the work folder: a copy finds the shared part
// beside the original, which VRK_KIT_CLIENT names.
const TIMBRO = {"server":"https://kit.esempio.invalid/api/","prova":true};
import fs from 'node:fs';
import { pathToFileURL } from 'node:url';

const vicino = new URL('./script_kit.mjs', import.meta.url);
const originale = process.env.VRK_KIT_CLIENT ? new URL('./script_kit.mjs', pathToFileURL(process.env.VRK_KIT_CLIENT)) : vicino;
const { esegui } = await import(fs.existsSync(vicino) ? vicino : originale);

await esegui('kit.mjs', 'kit', (argv) =>
  argv[0] === 'aiuto'
    ? { stdout: `Kit Dorvanta (finto) ${TIMBRO.server}\n` }
    : { stdout: `kit finto: ${argv.join(' ')}\n` });
