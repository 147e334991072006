#!/usr/bin/env node
// A fake panel script for tests: records its run and answers as the scenario's "pannello" member
// says (see script_kit.mjs). By default "consenso" writes the request it read on standard input
// to <cartella>/.vrk/consensi/<modulo>.json and answers {"ok":true,"file":<that path>}; every
// other panel command answers {"ok":true}.
import fs from 'node:fs';
import path from 'node:path';
import { esegui } from './script_kit.mjs';

await esegui('pannello.mjs', 'pannello', (argv, ingresso) => {
  if (argv[0] !== 'consenso') return { stdout: { ok: true } };
  const richiesta = JSON.parse(ingresso);
  const cartella = path.join(richiesta.cartella, '.vrk', 'consensi');
  fs.mkdirSync(cartella, { recursive: true });
  const file = path.join(cartella, `${richiesta.modulo}.json`);
  fs.writeFileSync(file, JSON.stringify(richiesta) + '\n');
  return { stdout: { ok: true, file } };
});
