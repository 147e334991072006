#!/usr/bin/env node
// The secretary's two background services (the Telegram bridge and the listener) as tasks of the
// current user's Task Scheduler: installed, started, stopped, restarted and reported through
// schtasks.exe, with no administrator rights. Each task starts at the user's log-on (and at once
// when installed) and runs its program in a console with no window. The application runs this
// script with one action word and reads the one JSON object that it prints on its standard output;
// notes go to standard error. The action words and replies are those of servizi-linux.mjs:
//
//   stato-tutti                    {ok, servizi: {<label>: {installato, caricato, acceso, pid, ultima_uscita, spento}}}
//                                  (pid is always null: the Task Scheduler does not say it)
//   spegni --etichetta L           disables the task and ends it: {ok}
//   riavvia --etichetta L          {ok} or {ok:false, motivo:"spento"|"non-installato"|...}
//   installa --etichetta L --programma P [--cartella D] [--argomento A]...
//                                  registers the task and runs it: {ok}
//   riprendi-se-interrotto, ferma-per-aggiornamento, riprendi-dopo-aggiornamento,
//   togli-per-disinstallazione, togli-tutto
//
// In dry-run mode (VRK_INSTALLER_DRY_RUN=1) nothing is changed: the answer says so, unless a test
// names a fake schtasks in VRK_SCHTASKS (honoured only in dry-run mode, as is the bound of each of
// its calls, VRK_SCHTASKS_SECONDI).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {
  ETICHETTE, chiamaLimitato, eseguiScript, richiedi, rifiutaArgomenti, tr, tuttiVuoti, variabileDiProva,
} from './servizi-comune.mjs';

// Every call of schtasks is bounded (a test may shorten the bound); the application bounds the
// whole script to 120 seconds.
const SECONDI_SCHTASKS = Number(variabileDiProva('VRK_SCHTASKS_SECONDI')) || 15;

// The Task Scheduler's answers in "Last Result" that say how the task stands rather than how its
// program ended (SCHED_S_TASK_READY and its neighbours); one of them says that it runs.
const RISULTATI_DI_STATO = { da: 0x41300, a: 0x4130f };
const IN_CORSO = 0x41301;
// The columns of `schtasks /query /fo csv /v` by position: their headings are in the system's
// language.
const COLONNA_STATO = 3;
const COLONNA_RISULTATO = 6;

const cartellaWindows = process.env.SystemRoot || process.env.windir || 'C:\\Windows';
const cartellaLocale = path.isAbsolute(process.env.LOCALAPPDATA ?? '')
  ? process.env.LOCALAPPDATA
  : path.join(os.homedir(), 'AppData', 'Local');
const fileFermati = path.join(cartellaLocale, 'Velandrino', 'servizi-fermati.json');

// Always the system's own schtasks, never one found along PATH.
const programmaSchtasks = () => variabileDiProva('VRK_SCHTASKS') ?? path.win32.join(cartellaWindows, 'System32', 'schtasks.exe');

// schtasks may write its answers in UTF-16 rather than in the console's code page; what is read
// of them is ASCII, which then stands between zero bytes.
function schtasks(...argomenti) {
  const esito = chiamaLimitato(programmaSchtasks(), argomenti, SECONDI_SCHTASKS, 'schtasks');
  return { ...esito, uscita: esito.uscita.replace(/[\u0000\ufeff]/g, '') };
}

// One row of CSV as schtasks writes it: every field in double quotes, a quote inside doubled.
function campiCsv(riga) {
  const campi = [];
  const modello = /"((?:[^"]|"")*)"(?:,|$)/gy;
  for (let m = modello.exec(riga); m; m = modello.exec(riga)) campi.push(m[1].replace(/""/g, '"'));
  return campi;
}

function ultimaUscita(risultato) {
  if (!Number.isInteger(risultato) || risultato === 0) return null;
  const senzaSegno = risultato >>> 0;
  if (senzaSegno >= RISULTATI_DI_STATO.da && senzaSegno <= RISULTATI_DI_STATO.a) return null;
  return senzaSegno <= 0xffff ? `codice ${senzaSegno}` : `codice 0x${senzaSegno.toString(16).toUpperCase()}`;
}

// The task's definition says whether it is enabled; its verbose row says whether it runs and how
// its program last ended. The status word is read too, in the two languages the texts have.
function statoCompito(etichetta) {
  const definizione = schtasks('/query', '/tn', etichetta, '/xml');
  // A schtasks that did not start or answer says nothing about the task: better no answer than
  // "not installed".
  if (definizione.codice === -1) richiedi(definizione, 'query', 'schtasks');
  // Only a task definition proves the task: a schtasks that answers with success and no
  // definition (an incomplete one, as Wine's) does not make the service installed.
  if (definizione.codice !== 0 || !/<Task[\s>]/.test(definizione.uscita)) return tuttiVuoti()[etichetta];
  const impostazioni = /<Settings>([\s\S]*?)<\/Settings>/.exec(definizione.uscita)?.[1] ?? '';
  const abilitato = !/<Enabled>\s*false\s*<\/Enabled>/.test(impostazioni);
  const riga = schtasks('/query', '/tn', etichetta, '/fo', 'csv', '/v', '/nh');
  const campi = riga.codice === 0 ? campiCsv(riga.uscita.split(/\r?\n/).find((r) => r.trim()) ?? '') : [];
  const risultato = Number.parseInt(campi[COLONNA_RISULTATO] ?? '', 10);
  const acceso = risultato === IN_CORSO || ['Running', 'In esecuzione'].includes(campi[COLONNA_STATO]);
  return {
    installato: true,
    caricato: abilitato,
    acceso,
    pid: null,
    ultima_uscita: acceso ? null : ultimaUscita(risultato),
    spento: !abilitato,
  };
}

// Control characters and double quotes cannot be written, and "%" would be expanded by the Task
// Scheduler as a variable, in the command line and in the folder alike.
function senzaEspansioni(testo, cosa) {
  if (/["%\u0000-\u001f\u007f]/.test(testo))
    throw rifiutaArgomenti(`${cosa} non può stare in un compito di Windows: ${JSON.stringify(testo)}`,
                           `${cosa} can't be carried by a Windows task: ${JSON.stringify(testo)}`);
  return testo;
}

// One word of the task's command line, in double quotes. Only what every reader of a Windows
// command line (the console host, then the program) takes back unchanged is accepted: besides the
// above, no backslash before the closing quote and no empty word.
function parolaRiga(testo, cosa) {
  if (testo === '' || testo.endsWith('\\'))
    throw rifiutaArgomenti(`${cosa} non può stare in una riga di comando di Windows: ${JSON.stringify(testo)}`,
                           `${cosa} can't be carried by a Windows command line: ${JSON.stringify(testo)}`);
  return `"${senzaEspansioni(testo, cosa)}"`;
}

function percorsoCompleto(testo, cosa) {
  if (!/^(?:[A-Za-z]:[\\/]|\\\\[^\\/?.])/.test(testo) || /[<>|*?]/.test(testo.slice(2)) || testo !== testo.trim())
    throw rifiutaArgomenti(`${cosa} senza percorso completo: ${JSON.stringify(testo)}`, `${cosa} without a full path: ${JSON.stringify(testo)}`);
  return testo;
}

const xml = (testo) => testo.replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&apos;' })[c]);

function utenteCorrente() {
  const nome = process.env.USERNAME || os.userInfo().username;
  return process.env.USERDOMAIN ? `${process.env.USERDOMAIN}\\${nome}` : nome;
}

// The task's definition. A log-on trigger of the user's own account and a least-privilege
// principal are what a user without administrator rights may register; the console host without
// a window keeps the program's console out of sight. The task itself stays visible in the Task
// Scheduler: a hidden task may not be ended on request.
export function testoCompito(etichetta, programma, argomenti, cartella, utente) {
  const riga = ['--headless', parolaRiga(percorsoCompleto(programma, tr('programma', 'program')), tr('il programma', 'the program')),
    ...argomenti.map((a) => parolaRiga(a, tr('un argomento', 'an argument')))].join(' ');
  const inizio = cartella === undefined
    ? []
    : [`      <WorkingDirectory>${xml(senzaEspansioni(percorsoCompleto(cartella, tr('cartella', 'folder')), tr('la cartella', 'the folder')))}</WorkingDirectory>`];
  return [
    '<?xml version="1.0" encoding="UTF-16"?>',
    '<Task version="1.2" xmlns="http://schemas.microsoft.com/windows/2004/02/mit/task">',
    '  <RegistrationInfo>',
    `    <Description>Velandrino ${xml(etichetta)}</Description>`,
    '  </RegistrationInfo>',
    '  <Triggers>',
    '    <LogonTrigger>',
    '      <Enabled>true</Enabled>',
    `      <UserId>${xml(utente)}</UserId>`,
    '      <Delay>PT30S</Delay>',
    '    </LogonTrigger>',
    '  </Triggers>',
    '  <Principals>',
    '    <Principal id="Author">',
    `      <UserId>${xml(utente)}</UserId>`,
    '      <LogonType>InteractiveToken</LogonType>',
    '      <RunLevel>LeastPrivilege</RunLevel>',
    '    </Principal>',
    '  </Principals>',
    '  <Settings>',
    '    <AllowStartOnDemand>true</AllowStartOnDemand>',
    '    <RestartOnFailure>',
    '      <Interval>PT1M</Interval>',
    '      <Count>3</Count>',
    '    </RestartOnFailure>',
    '    <MultipleInstancesPolicy>StopExisting</MultipleInstancesPolicy>',
    '    <DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>',
    '    <StopIfGoingOnBatteries>false</StopIfGoingOnBatteries>',
    '    <AllowHardTerminate>true</AllowHardTerminate>',
    '    <StartWhenAvailable>true</StartWhenAvailable>',
    '    <RunOnlyIfNetworkAvailable>false</RunOnlyIfNetworkAvailable>',
    '    <IdleSettings>',
    '      <StopOnIdleEnd>false</StopOnIdleEnd>',
    '      <RestartOnIdle>false</RestartOnIdle>',
    '    </IdleSettings>',
    '    <Enabled>true</Enabled>',
    '    <Hidden>false</Hidden>',
    '    <RunOnlyIfIdle>false</RunOnlyIfIdle>',
    '    <WakeToRun>false</WakeToRun>',
    '    <ExecutionTimeLimit>PT0S</ExecutionTimeLimit>',
    '    <Priority>7</Priority>',
    '  </Settings>',
    '  <Actions Context="Author">',
    '    <Exec>',
    '      <Command>%SystemRoot%\\System32\\conhost.exe</Command>',
    `      <Arguments>${xml(riga)}</Arguments>`,
    ...inizio,
    '    </Exec>',
    '  </Actions>',
    '</Task>',
    '',
  ].join('\r\n');
}

// schtasks reads a definition file in UTF-16 with its byte-order mark; the file lives in a
// private folder of its own for the one call.
function registra(etichetta, definizione) {
  const cartella = fs.mkdtempSync(path.join(os.tmpdir(), 'velandrino-compito-'));
  try {
    const file = path.join(cartella, 'compito.xml');
    fs.writeFileSync(file, Buffer.from('\ufeff' + definizione, 'utf16le'), { mode: 0o600 });
    richiedi(schtasks('/create', '/tn', etichetta, '/xml', file, '/f'), 'create', 'schtasks');
  } finally {
    fs.rmSync(cartella, { recursive: true, force: true });
  }
}

const gestore = {
  stato: statoCompito,
  disattiva: (etichetta, stato) => {
    richiedi(schtasks('/change', '/tn', etichetta, '/disable'), 'disable', 'schtasks');
    if (stato.acceso) richiedi(schtasks('/end', '/tn', etichetta), 'end', 'schtasks');
  },
  // Running a task that runs ends the old instance first (StopExisting), in one step of the
  // Task Scheduler's own, with no gap between an end and a run.
  riavvia: (etichetta) => richiedi(schtasks('/run', '/tn', etichetta), 'run', 'schtasks'),
  installa: (etichetta, opzioni) => {
    registra(etichetta, testoCompito(etichetta, opzioni.programma, opzioni.argomenti, opzioni.cartella, utenteCorrente()));
    // A task that ran keeps its old command line until it starts again.
    richiedi(schtasks('/run', '/tn', etichetta), 'run', 'schtasks');
  },
  avvia: (etichetta) => schtasks('/run', '/tn', etichetta).codice === 0,
  ferma: (etichetta) => schtasks('/end', '/tn', etichetta).codice === 0,
  togli: () => {
    let ok = true;
    for (const etichetta of ETICHETTE) {
      const stato = statoCompito(etichetta);
      if (!stato.installato) continue;
      if (stato.acceso) schtasks('/end', '/tn', etichetta);
      if (schtasks('/delete', '/tn', etichetta, '/f').codice !== 0) ok = false;
    }
    return { ok };
  },
};

// Without schtasks (not Windows, or a system without the Task Scheduler) nothing is touched.
function assente(azione) {
  if (variabileDiProva('VRK_SCHTASKS') || fs.existsSync(programmaSchtasks())) return null;
  const risposta = {
    ok: false,
    motivo: 'schtasks-assente',
    messaggio: tr(`Manca l'Utilità di pianificazione (${programmaSchtasks()}): nessun servizio toccato.`,
                  `The Task Scheduler is missing (${programmaSchtasks()}): no service touched.`),
  };
  if (azione === 'stato-tutti') risposta.servizi = tuttiVuoti();
  return risposta;
}

eseguiScript(import.meta.url, { gestore, fileFermati, finto: 'VRK_SCHTASKS', assente });
