#!/usr/bin/env node
// A fake Kit module installer for tests: records its run and answers as the scenario's "installa"
// member says, keyed by the module's name (see script_kit.mjs). By default it prints a progress
// line, then {"ok":true,"modulo":<name>,"righe":["Modulo <name> installato."]}.
import { esegui } from './script_kit.mjs';

await esegui('installa.mjs', 'installa', (argv) => ({
  stdout: `installo ${argv[0]}\n${JSON.stringify({ ok: true, modulo: argv[0], righe: [`Modulo ${argv[0]} installato.`] })}\n`,
}));
