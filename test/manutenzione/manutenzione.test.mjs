// The maintenance commands through velandrino-comando in dry-run mode with a temporary HOME: the
// update check and installation against a local download server serving a test installer signed
// with osslsigncode, the small update commands, the technical report, the recent errors, starting
// again and the folders status; and the refusals while a chat turn runs (the fake claude).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import readline from 'node:readline';
import { setTimeout as attendi } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';
import { Corsa, preparaChat } from '../contratto/comando.mjs';
import { cartellaTemporanea, pulisciTemporanee } from '../contratto/sessione.mjs';

const FINTI = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'finti');
const BUILD = process.env.VRK_CARTELLA_BUILD;
const EDITORE = 'QUARNETOLVIDE S.R.L.';

// The download server of test/finti, its scenario rewritten by the tests.
class Server {
  constructor(cartella) {
    this.scenario = path.join(cartella, 'scenario.json');
    this.registro = path.join(cartella, 'richieste.jsonl');
    this.rotte({});
  }
  async avvia() {
    this.figlio = spawn(process.execPath, [path.join(FINTI, 'server_aggiornamenti.mjs'), this.scenario, this.registro], { stdio: ['ignore', 'pipe', 'inherit'] });
    const riga = await new Promise((fatto) => readline.createInterface({ input: this.figlio.stdout }).once('line', fatto));
    this.base = `http://127.0.0.1:${riga.split(' ')[1]}`;
  }
  rotte(rotte) { fs.writeFileSync(this.scenario, JSON.stringify({ rotte })); }
  richieste() {
    try { return fs.readFileSync(this.registro, 'utf8').split('\n').filter(Boolean).map((r) => JSON.parse(r)); } catch { return []; }
  }
  chiudi() { this.figlio?.kill(); }
}

// A HOME of its own for each test, in dry-run mode, with the test server as the update source. The
// installation takes the Windows road (VRK_AGGIORNA_DA_QUI), where the application installs a
// release itself; this system's own road is tested with the switch cleared.
function casa(server, extra = {}) {
  const home = cartellaTemporanea('manutenzione');
  const ambiente = {
    PATH: process.env.PATH, HOME: home, TMPDIR: path.join(home, 'tmp'), VRK_INSTALLER_DRY_RUN: '1', VRK_LINGUA: 'it',
    VRK77_AGGIORNA_URL: `${server.base}/download/versione.json`, VRK77_FIRMA_RADICI: path.join(firmato, 'radici.pem'),
    VRK_AGGIORNA_DA_QUI: '1', ...extra,
  };
  fs.mkdirSync(ambiente.TMPDIR);
  const supporto = path.join(home, '.velandrino-supporto');
  return {
    home, ambiente, supporto,
    corsa(nome, argomenti = {}, { attendi: evento, secondi = 60, piu = {} } = {}) {
      const opzioni = evento ? ['--attendi', evento] : [];
      return new Corsa([...opzioni, '--secondi', String(secondi), nome, JSON.stringify(argomenti)], { cartella: home, ambiente: { ...ambiente, ...piu } });
    },
    async comando(nome, argomenti = {}, piu = {}) {
      const corsa = this.corsa(nome, argomenti, { piu });
      const { codice } = await corsa.finita;
      return { codice, ...corsa.risposta() };
    },
    file(...parti) { return path.join(home, ...parti); },
    leggi(...parti) { try { return fs.readFileSync(path.join(home, ...parti), 'utf8'); } catch { return ''; } },
    stato() { try { return JSON.parse(fs.readFileSync(path.join(supporto, 'aggiornamento.json'), 'utf8')); } catch { return null; } },
  };
}

function manifesto(versione, { byte, sha256, url } = {}) {
  return JSON.stringify({
    schema: 1, app: 'eu.quarnetolvide.velandrino',
    windows: { versione, url: url ?? '{base}/download/Velandrino-VRK77-Windows.exe', byte, sha256, firmatario: EDITORE, note: { it: ['Novità'] } },
  });
}

let firmato;
let installatore;
const server = new Server(cartellaTemporanea('server'));

before(async () => {
  firmato = cartellaTemporanea('firma');
  execFileSync('/bin/sh', [path.join(FINTI, 'firma_prova.sh'), firmato, '0.5.14'], {
    env: { ...process.env, VRK_INSTALLATORE_FINTO: path.join(BUILD, 'finti', 'installatore_finto') },
  });
  installatore = fs.readFileSync(path.join(firmato, 'installatore.exe'));
  await server.avvia();
});
after(() => {
  server.chiudi();
  pulisciTemporanee();
});

const sha = (dati) => crypto.createHash('sha256').update(dati).digest('hex');
const pubblica = (extra = {}) => server.rotte({
  '/download/versione.json': { testo: manifesto('0.5.14', { byte: installatore.length, sha256: sha(installatore)}) },
  '/download/Velandrino-VRK77-Windows.exe': { file: path.join(firmato, 'installatore.exe') },
  ...extra,
});

// Reads the update state through the same runner until the phase satisfies the test.
async function fino(corsa, condizione, cosa) {
  for (let i = 0; i < 200; i++) {
    corsa.chiama('aggiornamento_stato', { forza: false });
    const r = await corsa.risposta_di('aggiornamento_stato', { ms: 20000 });
    if (condizione(r.ok.fase)) return r.ok;
    await attendi(100);
  }
  throw new Error(`la fase non è arrivata: ${cosa}`);
}

describe('the update through the runner', { timeout: 120000 }, () => {
  test('the check: switched off without a test server, available with one', async () => {
    const c = casa(server);
    pubblica();
    const spento = await c.comando('aggiornamento_stato', { forza: false }, { VRK77_AGGIORNA_URL: '' });
    assert.equal(spento.ok.esito, 'spento');
    const disponibile = await c.comando('aggiornamento_stato', { forza: true });
    assert.equal(disponibile.ok.esito, 'disponibile');
    assert.equal(disponibile.ok.dove, 'qui');
    assert.equal(disponibile.ok.rilascio.url, `${server.base}/download/Velandrino-VRK77-Windows.exe`);
    assert.match(c.leggi('.velandrino-supporto', 'aggiornamenti.log'), /controllo · 0\.5\.13 · disponibile 0\.5\.14 · server di prova\n$/);
    const rifiuto = await c.comando('aggiornamento_stato', { forza: 'sì' });
    assert.equal(rifiuto.codice, 1);
  });

  test('install: download, proofs, state file, the installer only logged, and the exit', async () => {
    const c = casa(server);
    pubblica();
    const corsa = c.corsa('aggiornamento_stato', { forza: true }, { attendi: 'mai', piu: { VRK_AUTO: 'conferma-si' } });
    assert.equal((await corsa.riga((r) => 'ok' in r && !('comando' in r))).ok.esito, 'disponibile');
    corsa.chiama('aggiornamento_installa');
    assert.deepEqual((await corsa.risposta_di('aggiornamento_installa')).ok, { avviato: true });
    const ultimo = await fino(corsa, (f) => f.fase === 'riavvio' || f.fase === 'errore', 'riavvio');
    assert.deepEqual(ultimo.fase, { fase: 'riavvio' });
    // The application asks to end: the runner ends with 0 about 1.5 s later.
    const { codice } = await corsa.finita;
    assert.equal(codice, 0);
    const file = path.join(c.home, '.velandrino-cache', 'aggiornamento', 'Velandrino-VRK77-Windows-0.5.14.exe');
    assert.ok(fs.existsSync(file));
    assert.match(c.leggi('installer-stub.log'), new RegExp(`AVREBBE ESEGUITO: installer ${file.replaceAll('.', '\\.')} /P /UPDATE /R \\(a secco: non lanciato\\)`));
    assert.equal(c.stato().installata.versione, '0.5.14');
    assert.equal(c.stato().installata.da, '0.5.13');
    const registro = c.leggi('.velandrino-supporto', 'aggiornamenti.log');
    assert.match(registro, /aggiornamento a 0\.5\.14 avviato dal cliente \(Windows\)/);
    assert.match(registro, /installer 0\.5\.14 controllato · lo lancio e chiudo l'app/);

    // The new version announces itself once.
    const nuova = await c.comando('aggiornamento_stato', { forza: false }, { VRK77_AGGIORNA_ATTUALE: '0.5.14' });
    assert.deepEqual(nuova.ok.appena_aggiornata, { da: '0.5.13', a: '0.5.14' });
    assert.equal((await c.comando('aggiornamento_visto')).ok, null);
    const vista = await c.comando('aggiornamento_stato', { forza: false }, { VRK77_AGGIORNA_ATTUALE: '0.5.14' });
    assert.equal(vista.ok.appena_aggiornata, null);
  });

  test('install declined, nothing to install, and a cancelled download', async () => {
    const c = casa(server);
    assert.deepEqual((await c.comando('aggiornamento_installa')).ok, { niente: true });
    // Large and slow enough for the download to be seen under way (curl writes in blocks of KiB).
    const grande = path.join(c.home, 'grande.exe');
    fs.writeFileSync(grande, Buffer.alloc(300000, 1));
    server.rotte({
      '/download/versione.json': { testo: manifesto('0.5.14', { byte: 300000, sha256: sha(fs.readFileSync(grande)) }) },
      '/download/Velandrino-VRK77-Windows.exe': { file: grande, lento: 8192 },
    });
    const corsa = c.corsa('aggiornamento_stato', { forza: true }, { attendi: 'mai', piu: { VRK_AUTO: 'conferma-no' } });
    await corsa.riga((r) => 'ok' in r && !('comando' in r));
    corsa.chiama('aggiornamento_installa');
    assert.deepEqual((await corsa.risposta_di('aggiornamento_installa')).ok, { annullato: true });
    corsa.termina();

    const seconda = c.corsa('aggiornamento_stato', { forza: true }, { attendi: 'mai', piu: { VRK_AUTO: 'conferma-si' } });
    await seconda.riga((r) => 'ok' in r && !('comando' in r));
    seconda.chiama('aggiornamento_installa');
    assert.deepEqual((await seconda.risposta_di('aggiornamento_installa')).ok, { avviato: true });
    await fino(seconda, (f) => f.fase === 'scarico' && f.fatti > 0, 'scarico');
    seconda.chiama('aggiornamento_installa');
    assert.deepEqual((await seconda.risposta_di('aggiornamento_installa')).ok, { in_corso: true });
    seconda.chiama('aggiornamento_annulla');
    assert.equal((await seconda.risposta_di('aggiornamento_annulla')).ok, null);
    const fine = await fino(seconda, (f) => f.fase === 'errore', 'errore');
    assert.deepEqual(fine.fase, { fase: 'errore', motivo: 'annullato' });
    assert.deepEqual(fs.readdirSync(path.join(c.home, '.velandrino-cache', 'aggiornamento')), []);
    assert.match(c.leggi('.velandrino-supporto', 'aggiornamenti.log'), /non riuscito · annullato · scaricamento annullato/);
    seconda.termina();
  });

  test('a tampered installer is refused and removed', async () => {
    const c = casa(server);
    const falso = Buffer.from(installatore);
    falso[0x210] ^= 0xff;
    const file = path.join(c.home, 'falso.exe');
    fs.writeFileSync(file, falso);
    server.rotte({
      '/download/versione.json': { testo: manifesto('0.5.14', { byte: falso.length, sha256: sha(falso) }) },
      '/download/Velandrino-VRK77-Windows.exe': { file },
    });
    const corsa = c.corsa('aggiornamento_stato', { forza: true }, { attendi: 'mai', piu: { VRK_AUTO: 'conferma-si' } });
    await corsa.riga((r) => 'ok' in r && !('comando' in r));
    corsa.chiama('aggiornamento_installa');
    await corsa.risposta_di('aggiornamento_installa');
    const fine = await fino(corsa, (f) => f.fase === 'errore' || f.fase === 'riavvio', 'errore');
    assert.deepEqual(fine.fase, { fase: 'errore', motivo: 'firma' });
    assert.deepEqual(fs.readdirSync(path.join(c.home, '.velandrino-cache', 'aggiornamento')), []);
    assert.equal(c.stato(), null);
    assert.doesNotMatch(c.leggi('installer-stub.log'), /installer /);
    corsa.termina();
  });

  test('on this system a new version is installed outside the app: the commands say so and nothing downloads', async () => {
    const c = casa(server, { VRK_AGGIORNA_DA_QUI: '' });
    pubblica();
    const prima = server.richieste().length;
    const corsa = c.corsa('aggiornamento_stato', { forza: true }, { attendi: 'mai', piu: { VRK_AUTO: 'conferma-si' } });
    const stato = (await corsa.riga((r) => 'ok' in r && !('comando' in r))).ok;
    assert.deepEqual([stato.esito, stato.dove, stato.motivo_manuale], ['disponibile', 'manuale', 'sistema']);
    const frase = 'C\'è la versione 0.5.14: su questo sistema si installa fuori dall\'app, come gli altri programmi. La cartella del tuo sistema e i collegamenti restano come sono.';
    for (const nome of ['aggiornamento_installa', 'aggiornamento_scarica']) {
      corsa.chiama(nome);
      assert.equal((await corsa.risposta_di(nome)).errore, frase, nome);
    }
    corsa.termina();
    assert.equal(c.leggi('installer-stub.log'), '');
    assert.deepEqual(server.richieste().slice(prima).map((r) => r.percorso), ['/download/versione.json']);
  });

  test('download in the browser, postpone', async () => {
    const c = casa(server);
    pubblica();
    assert.equal((await c.comando('aggiornamento_scarica')).errore, 'Link non permesso.');
    assert.equal((await c.comando('aggiornamento_scarica', {}, { VRK77_AGGIORNA_URL: '' })).errore, 'Su Windows questa parte non c\'è ancora.');
    const corsa = c.corsa('aggiornamento_stato', { forza: true }, { attendi: 'mai' });
    await corsa.riga((r) => 'ok' in r && !('comando' in r));
    corsa.chiama('aggiornamento_scarica');
    assert.equal((await corsa.risposta_di('aggiornamento_scarica')).ok, null);
    corsa.termina();
    assert.match(c.leggi('installer-stub.log'), /xdg-open 'http:\/\/127\.0\.0\.1:\d+\/download\/Velandrino-VRK77-Windows\.exe'/);

    assert.deepEqual((await c.comando('aggiornamento_rimanda', { versione: '1.4' })).ok, { ok: true });
    assert.equal(c.stato().rimandata.versione, '1.4');
    assert.deepEqual((await c.comando('aggiornamento_rimanda', { versione: 'nuova' })).ok, { ok: false });
    assert.equal((await c.comando('aggiornamento_rimanda', { versione: 14 })).codice, 1);
    assert.equal((await c.comando('aggiornamento_stato', { forza: false })).ok.rimandata.versione, '1.4');
  });
});

describe('report, errors, start again', { timeout: 120000 }, () => {
  test('the report: consent, preview, zip and the mail draft logged', async () => {
    const c = casa(server);
    const kit = c.file('Kit');
    fs.mkdirSync(path.join(kit, 'registro'), { recursive: true });
    fs.writeFileSync(path.join(kit, 'registro', 'approvazioni.md'), `ok per ${c.home}/Kit e anna@esempio.it\n`);
    assert.equal((await c.comando('rapporto_prepara', { cartella: kit, consenso: false })).errore,
      'Spunta la casella del consenso: senza, non preparo niente.');
    const anteprima = (await c.comando('rapporto_anteprima', { cartella: kit })).ok;
    assert.equal(anteprima.destinatario, 'assistenza@quarnetolvide.eu');
    assert.deepEqual(anteprima.voci.map((v) => v.file), ['versione.txt', 'errori.txt', 'approvazioni.md', 'passi.txt', 'collegamenti.txt']);
    assert.deepEqual(anteprima.voci[2].righe, ['ok per ~/Kit e [email]']);
    const r = (await c.comando('rapporto_prepara', { cartella: kit, consenso: true })).ok;
    assert.equal(r.zip_breve, `~/Kit/rapporti/${r.nome_zip}`);
    const elenco = execFileSync('/usr/bin/bsdtar', ['-tf', r.zip], { encoding: 'utf8' }).split('\n').filter(Boolean).sort();
    const nome = r.nome_zip.replace(/\.zip$/, '');
    assert.deepEqual(elenco, [`${nome}/`, ...['approvazioni.md', 'collegamenti.txt', 'errori.txt', 'passi.txt', 'versione.txt'].map((f) => `${nome}/${f}`)].sort());
    assert.match(c.leggi('installer-stub.log'), /AVREBBE ESEGUITO: mailto: mailto:assistenza@quarnetolvide\.eu\?subject=%5BKit%20rapporto%5D%20\d{6}&body=Ciao%20VRK/);
    assert.deepEqual(fs.readdirSync(c.ambiente.TMPDIR), []);
  });

  test('recent errors', async () => {
    const c = casa(server);
    assert.deepEqual((await c.comando('errori_recenti')).ok, { quanti: 0, voci: [] });
    fs.mkdirSync(c.supporto, { recursive: true });
    fs.writeFileSync(path.join(c.supporto, 'ultimo-errore.json'), JSON.stringify({ dove: 'chat', motivo: 'Claude non risponde!' }));
    fs.mkdirSync(c.file('dorvanta', 'ascolto'), { recursive: true });
    fs.writeFileSync(c.file('dorvanta', 'ascolto', 'ultimo-errore.json'), '[]');
    assert.deepEqual((await c.comando('errori_recenti')).ok,
      { quanti: 2, voci: [{ dove: 'chat', motivo: 'Claudenonrisponde' }, { dove: 'telegram', motivo: 'altro' }] });
  });

  test('start again: declined, then done, and the folders status before and after', async () => {
    const c = casa(server);
    const kit = c.file('Kit');
    fs.mkdirSync(path.join(kit, 'memoria'), { recursive: true });
    fs.mkdirSync(c.file('dorvanta', 'controllo'), { recursive: true });
    fs.writeFileSync(c.file('.velandrino-app.json'), JSON.stringify({ cartella: kit, lingua: 'it' }));
    const prima = (await c.comando('cartelle_stato')).ok;
    assert.deepEqual(prima.sistema, { percorso: '~/Kit', stato: 'ok' });
    assert.equal(prima.dorvanta, '~/dorvanta');
    assert.equal(prima.da_azzerare, true);
    assert.deepEqual((await c.comando('ricomincia_da_capo', {}, { VRK_AUTO: 'conferma-no' })).ok, { ok: false, annullato: true });
    assert.ok(fs.existsSync(kit));
    const fatto = (await c.comando('ricomincia_da_capo', {}, { VRK_AUTO: 'conferma-si' })).ok;
    assert.equal(fatto.ok, true);
    assert.equal(fatto.spostate.length, 2);
    assert.ok(fatto.spostate.every((s) => /-vecchia-\d{4}-\d\d-\d\d-\d{4}$/.test(s.a)));
    assert.ok(fs.existsSync(path.join(c.home, fatto.spostate[0].a.slice(2), 'memoria')));
    assert.equal(c.leggi('.velandrino-app.json'), '{"lingua":"it"}');
    const dopo = (await c.comando('cartelle_stato')).ok;
    assert.equal(dopo.da_azzerare, false);
    assert.deepEqual(dopo.vecchie, fatto.spostate.map((s) => s.a).sort());
  });

  test('while Claude answers in the chat, no update and no start again', async () => {
    const chat = preparaChat({ claude: path.join(FINTI, 'claude'), extra: { VRK77_AGGIORNA_URL: `${server.base}/download/versione.json`, VRK_AGGIORNA_DA_QUI: '1' } });
    pubblica();
    const corsa = chat.turno('scenario-lento');
    await corsa.evento((e) => e.tipo === 'testo');
    corsa.chiama('aggiornamento_stato', { forza: true });
    assert.equal((await corsa.risposta_di('aggiornamento_stato')).ok.esito, 'disponibile');
    corsa.chiama('aggiornamento_installa');
    assert.deepEqual((await corsa.risposta_di('aggiornamento_installa')).ok, { occupato: true });
    corsa.chiama('ricomincia_da_capo');
    assert.deepEqual((await corsa.risposta_di('ricomincia_da_capo')).ok, {
      ok: false, motivo: 'chat', messaggio: 'Claude sta rispondendo in chat: aspetta che finisca, oppure premi «Ferma», poi riprova.',
    });
    corsa.chiama('chat_ferma');
    await corsa.finita;
    await chat.chiudi();
  });
});
