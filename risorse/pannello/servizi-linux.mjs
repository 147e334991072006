#!/usr/bin/env node
// The secretary's two background services (the Telegram bridge and the listener) as systemd user
// units: installed, started, stopped, restarted and reported through `systemctl --user`. The
// application runs this script with one action word and reads the one JSON object that it prints
// on its standard output; notes go to standard error.
//
//   stato-tutti                    {ok, servizi: {<label>: {installato, caricato, acceso, pid, ultima_uscita, spento}}}
//   spegni --etichetta L           stops and disables the unit: {ok}
//   riavvia --etichetta L          {ok} or {ok:false, motivo:"spento"|"non-installato"|...}
//   installa --etichetta L --programma P [--cartella D] [--argomento A]...
//                                  writes the unit, enables and starts it: {ok}
//   riprendi-se-interrotto         starts again what an update or a crash left stopped: {ok, riavviati}
//   ferma-per-aggiornamento        stops the running units and remembers them: {ok, fermati}
//   riprendi-dopo-aggiornamento    starts those again: {ok, riavviati}
//   togli-per-disinstallazione, togli-tutto
//                                  stops, disables and removes both units: {ok}
//
// In dry-run mode (VRK_INSTALLER_DRY_RUN=1) nothing is changed: the answer says so, unless a test
// names a fake service manager in VRK_SYSTEMCTL (honoured only in dry-run mode, as is the bound of
// each of its calls, VRK_SYSTEMCTL_SECONDI). Without a user
// service manager (no user bus, as in a container) the answer says that too and nothing changes.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const ETICHETTE = ['com.dorvanta.telegram-ponte', 'com.dorvanta.velandrino-ascolto'];
const aSecco = process.env.VRK_INSTALLER_DRY_RUN === '1';
const inglese = process.env.VRK_LINGUA === 'en';
const tr = (it, en) => (inglese ? en : it);

function variabileDiProva(nome) {
  if (!aSecco) return null;
  const valore = process.env[nome];
  return valore && valore.trim() ? valore : null;
}

// Every call of systemctl is bounded (a test may shorten the bound); the application bounds the
// whole script to 120 seconds.
const SECONDI_SYSTEMCTL = Number(variabileDiProva('VRK_SYSTEMCTL_SECONDI')) || 15;

function cartellaXdg(nome, predefinita) {
  const valore = process.env[nome];
  return valore && valore.startsWith('/') ? valore : predefinita;
}

const home = process.env.HOME || os.homedir();
const cartellaUnita = path.join(cartellaXdg('XDG_CONFIG_HOME', path.join(home, '.config')), 'systemd', 'user');
const fileFermati = path.join(cartellaXdg('XDG_STATE_HOME', path.join(home, '.local', 'state')), 'velandrino', 'servizi-fermati.json');

function programmaSystemctl() {
  const prova = variabileDiProva('VRK_SYSTEMCTL');
  if (prova) return prova;
  for (const candidato of ['/usr/bin/systemctl', '/bin/systemctl']) if (fs.existsSync(candidato)) return candidato;
  return 'systemctl';
}

function nota(testo) {
  process.stderr.write(testo + '\n');
}

function rispondi(risposta) {
  process.stdout.write(JSON.stringify(risposta) + '\n');
  process.exitCode = risposta.ok ? 0 : 1;
}

class Rifiuto extends Error {
  constructor(risposta) {
    super(risposta.messaggio ?? risposta.motivo);
    this.risposta = risposta;
  }
}

// One call of systemctl --user: its exit code and both outputs. A call that does not end in time
// is killed and reads as a failure with its own message.
function systemctl(...argomenti) {
  const r = spawnSync(programmaSystemctl(), ['--user', ...argomenti], {
    encoding: 'utf8',
    timeout: SECONDI_SYSTEMCTL * 1000,
    killSignal: 'SIGKILL',
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  if (r.error?.code === 'ETIMEDOUT')
    return { codice: -1, uscita: '', errori: tr(`systemctl ${argomenti[0]}: nessuna risposta in ${SECONDI_SYSTEMCTL} secondi`,
                                                `systemctl ${argomenti[0]}: no answer within ${SECONDI_SYSTEMCTL} seconds`) };
  if (r.error) return { codice: -1, uscita: '', errori: r.error.message };
  return { codice: r.status ?? -1, uscita: r.stdout ?? '', errori: r.stderr ?? '' };
}

const primaRiga = (testo) => (testo.split('\n').find((r) => r.trim()) ?? '').trim();

function richiedi(esito, cosa) {
  if (esito.codice === 0) return;
  throw new Rifiuto({ ok: false, motivo: 'systemctl', messaggio: `${cosa}: ${primaRiga(esito.errori) || `codice ${esito.codice}`}` });
}

const unita = (etichetta) => `${etichetta}.service`;
const fileUnita = (etichetta) => path.join(cartellaUnita, unita(etichetta));

// The unit's properties as systemctl show prints them, one "Name=value" a line.
function proprieta(etichetta) {
  const r = systemctl('show', unita(etichetta), '--no-pager',
    '--property=LoadState,ActiveState,MainPID,UnitFileState,ExecMainCode,ExecMainStatus,Result');
  const valori = {};
  if (r.codice !== 0) return valori;
  for (const riga of r.uscita.split('\n')) {
    const uguale = riga.indexOf('=');
    if (uguale > 0) valori[riga.slice(0, uguale)] = riga.slice(uguale + 1).trim();
  }
  return valori;
}

function statoServizio(etichetta, p) {
  const installato = fs.existsSync(fileUnita(etichetta)) || (p.LoadState !== undefined && p.LoadState !== 'not-found');
  const acceso = p.ActiveState === 'active' || p.ActiveState === 'reloading';
  const pid = Number(p.MainPID);
  let ultima = null;
  // ExecMainCode is how the main process last ended: 1 an exit with a status, 2 and 3 a signal.
  if (p.ExecMainCode === '1') ultima = `${p.Result ?? ''} (codice ${p.ExecMainStatus})`.trim();
  else if (p.ExecMainCode === '2' || p.ExecMainCode === '3') ultima = `${p.Result ?? ''} (segnale ${p.ExecMainStatus})`.trim();
  return {
    installato,
    caricato: p.LoadState === 'loaded',
    acceso,
    pid: acceso && Number.isInteger(pid) && pid > 0 ? pid : null,
    ultima_uscita: ultima === null ? null : ultima.slice(0, 60),
    spento: installato && (p.UnitFileState === 'disabled' || p.UnitFileState === 'masked'),
  };
}

// Systemd's rules for one word of ExecStart: double quotes with C escapes, and "%" and "$"
// doubled so that neither a specifier nor a variable is expanded. Line ends cannot be written.
function parolaExec(testo) {
  if (/[\u0000-\u001f\u007f]/.test(testo)) throw new Rifiuto({ ok: false, motivo: 'argomenti', messaggio: tr('carattere di controllo in un argomento', 'control character in an argument') });
  return '"' + testo.replace(/\\/g, '\\\\').replace(/"/g, '\\"').replace(/%/g, '%%').replace(/\$/g, '$$$$') + '"';
}

// A path setting: no quoting there, so only the specifier sign is doubled; it must be absolute.
function percorsoUnita(testo) {
  if (!testo.startsWith('/') || /[\u0000-\u001f\u007f]/.test(testo) || testo !== testo.trim())
    throw new Rifiuto({ ok: false, motivo: 'argomenti', messaggio: tr('cartella non valida', 'invalid folder') });
  return testo.replace(/%/g, '%%');
}

export function testoUnita(etichetta, programma, argomenti, cartella) {
  if (!programma.startsWith('/')) throw new Rifiuto({ ok: false, motivo: 'argomenti', messaggio: tr('programma senza percorso completo', 'program without a full path') });
  const righe = [
    '[Unit]',
    `Description=Velandrino ${etichetta}`,
    'After=network-online.target',
    '',
    '[Service]',
    'Type=simple',
  ];
  if (cartella) righe.push(`WorkingDirectory=${percorsoUnita(cartella)}`);
  righe.push(`ExecStart=${[programma, ...argomenti].map(parolaExec).join(' ')}`,
    'Restart=on-failure',
    'RestartSec=10',
    '',
    '[Install]',
    'WantedBy=default.target',
    '');
  return righe.join('\n');
}

// Written beside its target and renamed over it, so that systemd never reads half a file.
function scriviAtomico(file, testo) {
  fs.mkdirSync(path.dirname(file), { recursive: true, mode: 0o700 });
  const temporaneo = `${file}.${process.pid}.tmp`;
  fs.writeFileSync(temporaneo, testo, { mode: 0o600 });
  fs.renameSync(temporaneo, file);
}

function leggiFermati() {
  try {
    const valore = JSON.parse(fs.readFileSync(fileFermati, 'utf8'));
    return Array.isArray(valore.etichette) ? valore.etichette.filter((e) => ETICHETTE.includes(e)) : [];
  } catch {
    return null;
  }
}

function leggiOpzioni(argomenti) {
  const opzioni = { argomenti: [] };
  for (let i = 0; i < argomenti.length; i++) {
    const nome = argomenti[i];
    const valore = argomenti[i + 1];
    if (!['--etichetta', '--programma', '--cartella', '--argomento'].includes(nome) || valore === undefined)
      throw new Rifiuto({ ok: false, motivo: 'argomenti', messaggio: tr(`argomento sconosciuto: ${nome}`, `unknown argument: ${nome}`) });
    if (nome === '--argomento') opzioni.argomenti.push(valore);
    else opzioni[nome.slice(2)] = valore;
    i++;
  }
  return opzioni;
}

function etichettaDa(opzioni) {
  if (!ETICHETTE.includes(opzioni.etichetta))
    throw new Rifiuto({ ok: false, motivo: 'etichetta', messaggio: tr('servizio sconosciuto', 'unknown service') });
  return opzioni.etichetta;
}

function tutti() {
  const servizi = {};
  for (const etichetta of ETICHETTE) servizi[etichetta] = statoServizio(etichetta, proprieta(etichetta));
  return servizi;
}

function avvia(etichette) {
  const riavviati = [];
  for (const etichetta of etichette) if (systemctl('start', unita(etichetta)).codice === 0) riavviati.push(etichetta);
  return riavviati;
}

function togli() {
  let ok = true;
  for (const etichetta of ETICHETTE) {
    if (fs.existsSync(fileUnita(etichetta))) systemctl('disable', '--now', unita(etichetta));
    try {
      fs.rmSync(fileUnita(etichetta), { force: true });
    } catch (e) {
      nota(e.message);
      ok = false;
    }
  }
  fs.rmSync(fileFermati, { force: true });
  if (systemctl('daemon-reload').codice !== 0) ok = false;
  return { ok };
}

const azioni = {
  'stato-tutti': () => ({ ok: true, servizi: tutti() }),

  spegni: (opzioni) => {
    const etichetta = etichettaDa(opzioni);
    const stato = statoServizio(etichetta, proprieta(etichetta));
    if (!stato.installato) return { ok: true, motivo: 'non-installato' };
    richiedi(systemctl('disable', '--now', unita(etichetta)), 'disable');
    return { ok: true };
  },

  riavvia: (opzioni) => {
    const etichetta = etichettaDa(opzioni);
    const stato = statoServizio(etichetta, proprieta(etichetta));
    if (!stato.installato) return { ok: false, motivo: 'non-installato' };
    if (stato.spento) return { ok: false, motivo: 'spento' };
    richiedi(systemctl('restart', unita(etichetta)), 'restart');
    return { ok: true };
  },

  installa: (opzioni) => {
    const etichetta = etichettaDa(opzioni);
    if (!opzioni.programma) throw new Rifiuto({ ok: false, motivo: 'argomenti', messaggio: tr('manca il programma', 'the program is missing') });
    scriviAtomico(fileUnita(etichetta), testoUnita(etichetta, opzioni.programma, opzioni.argomenti, opzioni.cartella));
    richiedi(systemctl('daemon-reload'), 'daemon-reload');
    richiedi(systemctl('enable', '--now', unita(etichetta)), 'enable');
    return { ok: true };
  },

  'riprendi-se-interrotto': () => {
    const fermati = leggiFermati();
    fs.rmSync(fileFermati, { force: true });
    // Installed units that the customer did not turn off and that do not run: an update that
    // ended half-way, or a crash that used up systemd's restarts.
    const servizi = tutti();
    const daAvviare = ETICHETTE.filter((e) => servizi[e].installato && !servizi[e].spento && !servizi[e].acceso);
    for (const e of fermati ?? []) if (!daAvviare.includes(e) && servizi[e].installato && !servizi[e].acceso) daAvviare.push(e);
    return { ok: true, riavviati: avvia(daAvviare) };
  },

  'ferma-per-aggiornamento': () => {
    const servizi = tutti();
    const accesi = ETICHETTE.filter((e) => servizi[e].acceso);
    scriviAtomico(fileFermati, JSON.stringify({ etichette: accesi }) + '\n');
    let ok = true;
    for (const etichetta of accesi) if (systemctl('stop', unita(etichetta)).codice !== 0) ok = false;
    return { ok, fermati: accesi };
  },

  'riprendi-dopo-aggiornamento': () => {
    const fermati = leggiFermati() ?? [];
    const riavviati = avvia(fermati);
    fs.rmSync(fileFermati, { force: true });
    return { ok: riavviati.length === fermati.length, riavviati };
  },

  'togli-per-disinstallazione': togli,
  'togli-tutto': togli,
};

function servizioManagerRaggiungibile() {
  const r = systemctl('show-environment');
  if (r.codice === 0) return null;
  return primaRiga(r.errori) || `codice ${r.codice}`;
}

function principale(argv) {
  const [azione, ...resto] = argv;
  const corpo = azioni[azione];
  if (!corpo) return { ok: false, motivo: 'azione', messaggio: tr(`azione sconosciuta: ${azione ?? ''}`, `unknown action: ${azione ?? ''}`) };
  const opzioni = leggiOpzioni(resto);
  if (opzioni.etichetta !== undefined) etichettaDa(opzioni);
  const vuoti = () => Object.fromEntries(ETICHETTE.map((e) => [e, { installato: false, caricato: false, acceso: false, pid: null, ultima_uscita: null, spento: false }]));
  if (aSecco && !variabileDiProva('VRK_SYSTEMCTL')) {
    nota(`a secco: ${argv.join(' ')}`);
    const risposta = { ok: false, a_secco: true, motivo: 'a-secco', messaggio: tr('A secco: nessun servizio toccato.', 'Dry run: no service touched.') };
    if (azione === 'stato-tutti') risposta.servizi = vuoti();
    return risposta;
  }
  const motivo = servizioManagerRaggiungibile();
  if (motivo) {
    const risposta = {
      ok: false,
      motivo: 'systemd-assente',
      messaggio: tr(`Il gestore dei servizi dell'utente non risponde (${motivo}): nessun servizio toccato.`,
                    `The user's service manager doesn't answer (${motivo}): no service touched.`),
    };
    if (azione === 'stato-tutti') {
      risposta.servizi = vuoti();
      for (const e of ETICHETTE) risposta.servizi[e].installato = fs.existsSync(fileUnita(e));
    }
    return risposta;
  }
  return corpo(opzioni);
}

// Run as a program; a test may also import it for its unit text.
function eseguitoComeProgramma() {
  try {
    return process.argv[1] !== undefined && fs.realpathSync(process.argv[1]) === fileURLToPath(import.meta.url);
  } catch {
    return false;
  }
}

if (eseguitoComeProgramma()) {
  try {
    rispondi(principale(process.argv.slice(2)));
  } catch (e) {
    if (e instanceof Rifiuto) rispondi(e.risposta);
    else rispondi({ ok: false, motivo: 'errore', messaggio: String(e?.message ?? e) });
  }
}
