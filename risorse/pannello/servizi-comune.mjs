// What the services scripts of each system share: the two labels, the action words and their
// replies, the options, dry-run mode, the bounded calls of the service manager and the one JSON
// line of the answer. Each script brings its service manager as a `gestore`:
//
//   stato(label)                   {installato, caricato, acceso, pid, ultima_uscita, spento}
//   disattiva(label, stato), riavvia(label, stato), installa(label, opzioni)
//                                  do it or throw a Rifiuto
//   avvia(label), ferma(label)     true when done
//   togli()                        {ok}: both services stopped and removed
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const ETICHETTE = ['com.dorvanta.telegram-ponte', 'com.dorvanta.velandrino-ascolto'];
export const aSecco = process.env.VRK_INSTALLER_DRY_RUN === '1';
const inglese = process.env.VRK_LINGUA === 'en';
export const tr = (it, en) => (inglese ? en : it);

export function variabileDiProva(nome) {
  if (!aSecco) return null;
  const valore = process.env[nome];
  return valore && valore.trim() ? valore : null;
}

export function nota(testo) {
  process.stderr.write(testo + '\n');
}

export class Rifiuto extends Error {
  constructor(risposta) {
    super(risposta.messaggio ?? risposta.motivo);
    this.risposta = risposta;
  }
}

export const rifiutaArgomenti = (it, en) => new Rifiuto({ ok: false, motivo: 'argomenti', messaggio: tr(it, en) });

export const primaRiga = (testo) => (testo.split('\n').find((r) => r.trim()) ?? '').trim();

// One call of the service manager: its exit code and both outputs. A call that does not end within
// `secondi` is killed and reads as a failure with its own message.
export function chiamaLimitato(programma, argomenti, secondi, nome) {
  const r = spawnSync(programma, argomenti, {
    encoding: 'utf8',
    timeout: secondi * 1000,
    killSignal: 'SIGKILL',
    stdio: ['ignore', 'pipe', 'pipe'],
    windowsHide: true,
  });
  const cosa = `${nome} ${argomenti.find((a) => !a.startsWith('--')) ?? ''}`.trim();
  if (r.error?.code === 'ETIMEDOUT')
    return { codice: -1, uscita: '', errori: tr(`${cosa}: nessuna risposta in ${secondi} secondi`, `${cosa}: no answer within ${secondi} seconds`) };
  if (r.error) return { codice: -1, uscita: '', errori: r.error.message };
  return { codice: r.status ?? -1, uscita: r.stdout ?? '', errori: r.stderr ?? '' };
}

export function richiedi(esito, cosa, motivo) {
  if (esito.codice === 0) return;
  throw new Rifiuto({ ok: false, motivo, messaggio: `${cosa}: ${primaRiga(esito.errori) || `codice ${esito.codice}`}` });
}

// Written beside its target and renamed over it, so that no reader sees half a file.
export function scriviAtomico(file, testo) {
  fs.mkdirSync(path.dirname(file), { recursive: true, mode: 0o700 });
  const temporaneo = `${file}.${process.pid}.tmp`;
  fs.writeFileSync(temporaneo, testo, { mode: 0o600 });
  fs.renameSync(temporaneo, file);
}

export const statoVuoto = () => ({ installato: false, caricato: false, acceso: false, pid: null, ultima_uscita: null, spento: false });
export const tuttiVuoti = () => Object.fromEntries(ETICHETTE.map((e) => [e, statoVuoto()]));

function leggiFermati(file) {
  try {
    const valore = JSON.parse(fs.readFileSync(file, 'utf8'));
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

// The action words over a service manager; `fileFermati` remembers what an update stopped.
function azioni(gestore, fileFermati) {
  const avvia = (etichette) => etichette.filter((e) => gestore.avvia(e));
  const togli = () => {
    fs.rmSync(fileFermati, { force: true });
    return gestore.togli();
  };
  const tutti = () => Object.fromEntries(ETICHETTE.map((e) => [e, gestore.stato(e)]));
  return {
    'stato-tutti': () => ({ ok: true, servizi: tutti() }),

    spegni: (opzioni) => {
      const etichetta = etichettaDa(opzioni);
      const stato = gestore.stato(etichetta);
      if (!stato.installato) return { ok: true, motivo: 'non-installato' };
      gestore.disattiva(etichetta, stato);
      return { ok: true };
    },

    riavvia: (opzioni) => {
      const etichetta = etichettaDa(opzioni);
      const stato = gestore.stato(etichetta);
      if (!stato.installato) return { ok: false, motivo: 'non-installato' };
      if (stato.spento) return { ok: false, motivo: 'spento' };
      gestore.riavvia(etichetta, stato);
      return { ok: true };
    },

    installa: (opzioni) => {
      const etichetta = etichettaDa(opzioni);
      if (!opzioni.programma) throw rifiutaArgomenti('manca il programma', 'the program is missing');
      gestore.installa(etichetta, opzioni);
      return { ok: true };
    },

    'riprendi-se-interrotto': () => {
      const fermati = leggiFermati(fileFermati);
      fs.rmSync(fileFermati, { force: true });
      // Installed services that the customer did not turn off and that do not run: an update that
      // ended half-way, or a crash that used up the manager's restarts.
      const servizi = tutti();
      const daAvviare = ETICHETTE.filter((e) => servizi[e].installato && !servizi[e].spento && !servizi[e].acceso);
      for (const e of fermati ?? []) if (!daAvviare.includes(e) && servizi[e].installato && !servizi[e].acceso) daAvviare.push(e);
      return { ok: true, riavviati: avvia(daAvviare) };
    },

    'ferma-per-aggiornamento': () => {
      const servizi = tutti();
      const accesi = ETICHETTE.filter((e) => servizi[e].acceso);
      scriviAtomico(fileFermati, JSON.stringify({ etichette: accesi }) + '\n');
      const fermati = accesi.filter((e) => gestore.ferma(e));
      return { ok: fermati.length === accesi.length, fermati: accesi };
    },

    'riprendi-dopo-aggiornamento': () => {
      const fermati = leggiFermati(fileFermati) ?? [];
      const riavviati = avvia(fermati);
      fs.rmSync(fileFermati, { force: true });
      return { ok: riavviati.length === fermati.length, riavviati };
    },

    'togli-per-disinstallazione': togli,
    'togli-tutto': togli,
  };
}

// `finto` names the test variable of a fake service manager; `assente(azione)` answers in place of
// the action when the manager cannot be reached.
function principale(argv, { gestore, fileFermati, finto, assente }) {
  const [azione, ...resto] = argv;
  const corpo = azioni(gestore, fileFermati)[azione];
  if (!corpo) return { ok: false, motivo: 'azione', messaggio: tr(`azione sconosciuta: ${azione ?? ''}`, `unknown action: ${azione ?? ''}`) };
  const opzioni = leggiOpzioni(resto);
  if (opzioni.etichetta !== undefined) etichettaDa(opzioni);
  if (aSecco && !variabileDiProva(finto)) {
    nota(`a secco: ${argv.join(' ')}`);
    const risposta = { ok: false, a_secco: true, motivo: 'a-secco', messaggio: tr('A secco: nessun servizio toccato.', 'Dry run: no service touched.') };
    if (azione === 'stato-tutti') risposta.servizi = tuttiVuoti();
    return risposta;
  }
  return assente?.(azione) ?? corpo(opzioni);
}

function rispondi(risposta) {
  process.stdout.write(JSON.stringify(risposta) + '\n');
  process.exitCode = risposta.ok ? 0 : 1;
}

// Runs the script whose module address is `url` when it is the program Node was started with; a
// test may also import it for its pure parts.
export function eseguiScript(url, parametri) {
  let programma = false;
  try {
    programma = process.argv[1] !== undefined && fs.realpathSync(process.argv[1]) === fileURLToPath(url);
  } catch {
    programma = false;
  }
  if (!programma) return;
  try {
    rispondi(principale(process.argv.slice(2), parametri));
  } catch (e) {
    if (e instanceof Rifiuto) rispondi(e.risposta);
    else rispondi({ ok: false, motivo: 'errore', messaggio: String(e?.message ?? e) });
  }
}
