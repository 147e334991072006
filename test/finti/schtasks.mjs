#!/usr/bin/env node
// A fake schtasks.exe for the Windows services script: records its run (see script_kit.mjs) and
// keeps the tasks in the JSON file FINTO_SCHTASKS_STATO ({"<task>": {"xml": "<Task...>",
// "abilitato": bool, "in_corso": bool, "risultato": N}}). It answers /create (reading the
// definition file in UTF-16 with its byte-order mark, as schtasks does), /query (/xml, or one
// verbose CSV row without headings), /change /enable|/disable, /run, /end and /delete, with
// schtasks' own messages for a missing task. As the Task Scheduler does, /run starts a task that runs
// again only under the StopExisting policy ("avvii" counts the starts), and /end leaves a hidden
// task running. The scenario's "schtasks" member may answer instead,
// looked up by the arguments joined with blanks, then by the verb ("ritardo_ms" plays a hang).
import fs from 'node:fs';
import { esegui } from './script_kit.mjs';

const fileStato = process.env.FINTO_SCHTASKS_STATO;
const leggi = () => (fileStato && fs.existsSync(fileStato) ? JSON.parse(fs.readFileSync(fileStato, 'utf8')) : {});
const scrivi = (stato) => fileStato && fs.writeFileSync(fileStato, JSON.stringify(stato));
const valore = (argv, nome) => argv[argv.findIndex((a) => a.toLowerCase() === nome) + 1];
const ha = (argv, nome) => argv.some((a) => a.toLowerCase() === nome);
const IN_CORSO = 267009;
const MAI_ESEGUITO = 267011;
const TERMINATO = 267014;

const mancante = { stderr: 'ERROR: The system cannot find the file specified.\r\n', codice: 1 };
const csv = (campi) => campi.map((c) => `"${String(c).replace(/"/g, '""')}"`).join(',');

function definizione(file) {
  const byte = fs.readFileSync(file);
  if (byte[0] !== 0xff || byte[1] !== 0xfe) return null;
  const testo = byte.subarray(2).toString('utf16le');
  return testo.includes('<Task ') && testo.trim().endsWith('</Task>') ? testo : null;
}

function riga(nome, compito) {
  const azione = /<Command>([^<]*)<\/Command>\s*<Arguments>([^<]*)<\/Arguments>/.exec(compito.xml) ?? [];
  const parola = compito.in_corso ? 'Running' : compito.abilitato ? 'Ready' : 'Disabled';
  return csv(['PC', `\\${nome}`, 'N/A', parola, 'Interactive only', 'N/A', compito.in_corso ? IN_CORSO : compito.risultato,
    'anna', `${azione[1] ?? ''} ${azione[2] ?? ''}`, 'N/A', 'N/A', compito.abilitato ? 'Enabled' : 'Disabled']);
}

function rispondi(argv) {
  const verbo = (argv[0] ?? '').toLowerCase();
  const nome = valore(argv, '/tn');
  const stato = leggi();
  const compito = stato[nome];
  if (verbo === '/create') {
    const testo = definizione(valore(argv, '/xml'));
    if (!testo) return { stderr: 'ERROR: The task XML is malformed.\r\n', codice: 1 };
    if (compito && !ha(argv, '/f')) return { stderr: 'ERROR: Cannot create a file when that file already exists.\r\n', codice: 1 };
    stato[nome] = { ...compito, xml: testo, abilitato: !/<Settings>[\s\S]*<Enabled>false/.test(testo), risultato: compito?.risultato ?? MAI_ESEGUITO };
    scrivi(stato);
    return { stdout: `SUCCESS: The scheduled task "${nome}" has successfully been created.\r\n` };
  }
  if (!compito) return mancante;
  switch (verbo) {
    case '/query':
      if (ha(argv, '/xml'))
        return { stdout: compito.xml.replace(/(<Settings>[\s\S]*?)<Enabled>\w+<\/Enabled>/, `$1<Enabled>${compito.abilitato}</Enabled>`) };
      return { stdout: riga(nome, compito) + '\r\n' };
    case '/change':
      compito.abilitato = ha(argv, '/enable') || !ha(argv, '/disable');
      break;
    case '/run':
      if (!compito.abilitato) return { stderr: 'ERROR: The task cannot run because it is disabled.\r\n', codice: 1 };
      if (compito.in_corso && !/<MultipleInstancesPolicy>StopExisting</.test(compito.xml)) break;
      compito.in_corso = true;
      compito.avvii = (compito.avvii ?? 0) + 1;
      break;
    case '/end':
      if (!compito.in_corso) return { stderr: 'ERROR: The task is not running.\r\n', codice: 1 };
      if (/<Hidden>true</.test(compito.xml)) break;
      compito.in_corso = false;
      compito.risultato = TERMINATO;
      break;
    case '/delete':
      delete stato[nome];
      break;
    default:
      return { stderr: `ERROR: Invalid argument/option - '${argv[0]}'.\r\n`, codice: 1 };
  }
  scrivi(stato);
  return { stdout: 'SUCCESS\r\n' };
}

await esegui('schtasks', 'schtasks', rispondi, (argv) => [argv.join(' '), argv[0]]);
