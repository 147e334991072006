#!/usr/bin/env node
// A fake Kit module installer for tests: records its run and answers as the scenario's "installa"
// member says, keyed by the module's name (see script_kit.mjs). By default it prints a progress
// line, then {"ok":true,"modulo":<name>,"righe":["Modulo <name> installato."]}.
//
// Shipped among the resources of a build given the test Kit (test/kit), its own folder holds the
// application's copies of the modules: by default it installs the module's copy, when there is one,
// into the work folder's moduli/, as the Kit's installer does. That copy finds the shared part of
// the fakes through VRK_FINTI (this folder).
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const vicino = new URL('./script_kit.mjs', import.meta.url);
const { esegui } = await import(fs.existsSync(vicino) ? vicino : pathToFileURL(path.join(process.env.VRK_FINTI ?? '', 'script_kit.mjs')));

function installaCopia(argv) {
  const modulo = argv[0];
  const cartella = argv[argv.indexOf('--cartella') + 1];
  const copia = path.join(path.dirname(fileURLToPath(import.meta.url)), 'moduli', modulo ?? '');
  if (!modulo || !argv.includes('--cartella') || !fs.statSync(copia, { throwIfNoEntry: false })?.isDirectory()) return;
  fs.cpSync(copia, path.join(cartella, 'moduli', modulo), { recursive: true });
}

await esegui('installa.mjs', 'installa', (argv) => {
  installaCopia(argv);
  return { stdout: `installo ${argv[0]}\n${JSON.stringify({ ok: true, modulo: argv[0], righe: [`Modulo ${argv[0]} installato.`] })}\n` };
});
