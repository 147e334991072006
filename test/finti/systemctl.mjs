#!/usr/bin/env node
// A fake `systemctl --user` for the services script: records its run (see script_kit.mjs) and
// keeps the units' state in the JSON file FINTO_SYSTEMCTL_STATO ({"<unit>": {"attiva": bool,
// "abilitata": bool, "pid": N, "uscita": {"codice": "1", "stato": "3"}}}). A unit is loaded when its
// file is in the user unit folder. The scenario's "systemctl" member may answer instead, looked up
// by the arguments after --user joined with blanks, then by the verb ("show-environment" with
// codice 1 plays a missing user bus; "ritardo_ms" a manager that hangs).
import fs from 'node:fs';
import path from 'node:path';
import { esegui } from './script_kit.mjs';

const fileStato = process.env.FINTO_SYSTEMCTL_STATO;
const leggi = () => (fileStato && fs.existsSync(fileStato) ? JSON.parse(fs.readFileSync(fileStato, 'utf8')) : {});
const scrivi = (stato) => fileStato && fs.writeFileSync(fileStato, JSON.stringify(stato));
const config = process.env.XDG_CONFIG_HOME || path.join(process.env.HOME, '.config');
const esiste = (unita) => fs.existsSync(path.join(config, 'systemd', 'user', unita));
const senzaUser = (argv) => argv.filter((a) => a !== '--user');

function rispondi(argv) {
  const [verbo, ...resto] = senzaUser(argv);
  const adesso = resto.includes('--now');
  const unita = resto.find((a) => !a.startsWith('--'));
  const stato = leggi();
  const sua = (stato[unita] ??= {});
  switch (verbo) {
    case 'show-environment':
      return { stdout: 'PATH=/usr/bin\n' };
    case 'daemon-reload':
      return { codice: 0 };
    case 'show': {
      const caricata = esiste(unita);
      const righe = [
        `LoadState=${caricata ? 'loaded' : 'not-found'}`,
        `ActiveState=${sua.attiva ? 'active' : 'inactive'}`,
        `MainPID=${sua.attiva ? sua.pid ?? 4242 : 0}`,
        `UnitFileState=${caricata ? (sua.abilitata ? 'enabled' : 'disabled') : ''}`,
        `ExecMainCode=${sua.uscita ? sua.uscita.codice : 0}`,
        `ExecMainStatus=${sua.uscita ? sua.uscita.stato : 0}`,
        `Result=${sua.uscita ? 'exit-code' : 'success'}`,
      ];
      return { stdout: righe.join('\n') + '\n' };
    }
    case 'enable':
    case 'disable':
    case 'start':
    case 'stop':
    case 'restart': {
      if (!esiste(unita)) return { stderr: `Failed to ${verbo} ${unita}: Unit ${unita} not found.\n`, codice: 5 };
      if (verbo === 'enable') sua.abilitata = true;
      if (verbo === 'disable') sua.abilitata = false;
      if (verbo === 'start' || verbo === 'restart' || (verbo === 'enable' && adesso)) sua.attiva = true;
      if (verbo === 'stop' || (verbo === 'disable' && adesso)) sua.attiva = false;
      scrivi(stato);
      return { codice: 0 };
    }
    default:
      return { stderr: `Unknown command verb ${verbo}.\n`, codice: 1 };
  }
}

await esegui('systemctl', 'systemctl', rispondi, (argv) => [senzaUser(argv).join(' '), senzaUser(argv)[0]]);
