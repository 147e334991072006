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
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {
  ETICHETTE, chiamaLimitato, eseguiScript, nota, primaRiga, richiedi, rifiutaArgomenti, scriviAtomico, tr, tuttiVuoti,
  variabileDiProva,
} from './servizi-comune.mjs';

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

const systemctl = (...argomenti) => chiamaLimitato(programmaSystemctl(), ['--user', ...argomenti], SECONDI_SYSTEMCTL, 'systemctl');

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
  if (/[\u0000-\u001f\u007f]/.test(testo)) throw rifiutaArgomenti('carattere di controllo in un argomento', 'control character in an argument');
  return '"' + testo.replace(/\\/g, '\\\\').replace(/"/g, '\\"').replace(/%/g, '%%').replace(/\$/g, '$$$$') + '"';
}

// A path setting: no quoting there, so only the specifier sign is doubled; it must be absolute.
function percorsoUnita(testo) {
  if (!testo.startsWith('/') || /[\u0000-\u001f\u007f]/.test(testo) || testo !== testo.trim())
    throw rifiutaArgomenti('cartella non valida', 'invalid folder');
  return testo.replace(/%/g, '%%');
}

export function testoUnita(etichetta, programma, argomenti, cartella) {
  if (!programma.startsWith('/')) throw rifiutaArgomenti('programma senza percorso completo', 'program without a full path');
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

const gestore = {
  stato: (etichetta) => statoServizio(etichetta, proprieta(etichetta)),
  disattiva: (etichetta) => richiedi(systemctl('disable', '--now', unita(etichetta)), 'disable', 'systemctl'),
  riavvia: (etichetta) => richiedi(systemctl('restart', unita(etichetta)), 'restart', 'systemctl'),
  installa: (etichetta, opzioni) => {
    scriviAtomico(fileUnita(etichetta), testoUnita(etichetta, opzioni.programma, opzioni.argomenti, opzioni.cartella));
    richiedi(systemctl('daemon-reload'), 'daemon-reload', 'systemctl');
    richiedi(systemctl('enable', '--now', unita(etichetta)), 'enable', 'systemctl');
  },
  avvia: (etichetta) => systemctl('start', unita(etichetta)).codice === 0,
  ferma: (etichetta) => systemctl('stop', unita(etichetta)).codice === 0,
  togli: () => {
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
    if (systemctl('daemon-reload').codice !== 0) ok = false;
    return { ok };
  },
};

// Without a user service manager (no user bus, as in a container) nothing is touched, and the
// state reads the unit files alone.
function assente(azione) {
  const r = systemctl('show-environment');
  if (r.codice === 0) return null;
  const motivo = primaRiga(r.errori) || `codice ${r.codice}`;
  const risposta = {
    ok: false,
    motivo: 'systemd-assente',
    messaggio: tr(`Il gestore dei servizi dell'utente non risponde (${motivo}): nessun servizio toccato.`,
                  `The user's service manager doesn't answer (${motivo}): no service touched.`),
  };
  if (azione === 'stato-tutti') {
    risposta.servizi = tuttiVuoti();
    for (const e of ETICHETTE) risposta.servizi[e].installato = fs.existsSync(fileUnita(e));
  }
  return risposta;
}

eseguiScript(import.meta.url, { gestore, fileFermati, finto: 'VRK_SYSTEMCTL', assente });
