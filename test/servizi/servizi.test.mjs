// The services script for Linux (risorse/pannello/servizi-linux.mjs) over the fake systemctl: the
// answers to every action word, the unit files it writes, and what it does without a user service
// manager or in dry-run mode (nothing).
import { after, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const QUI = path.dirname(fileURLToPath(import.meta.url));
const SCRIPT = path.join(QUI, '..', '..', 'risorse', 'pannello', 'servizi-linux.mjs');
const SYSTEMCTL = path.join(QUI, '..', 'finti', 'systemctl.mjs');
const PONTE = 'com.dorvanta.telegram-ponte';
const ASCOLTO = 'com.dorvanta.velandrino-ascolto';
const { testoUnita } = await import(SCRIPT);

const case_ = [];
after(() => case_.forEach((c) => fs.rmSync(c, { recursive: true, force: true })));

function casa(scenario = {}) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'servizi-linux-'));
  case_.push(home);
  fs.writeFileSync(path.join(home, 'scenario.json'), JSON.stringify({ systemctl: scenario }));
  const ambiente = {
    PATH: process.env.PATH,
    HOME: home,
    XDG_CONFIG_HOME: path.join(home, '.config'),
    XDG_STATE_HOME: path.join(home, '.local', 'state'),
    VRK_INSTALLER_DRY_RUN: '1',
    VRK_SYSTEMCTL: SYSTEMCTL,
    VRK_FINTO_SCENARIO: path.join(home, 'scenario.json'),
    VRK_FINTO_REGISTRO: path.join(home, 'registro.jsonl'),
    FINTO_SYSTEMCTL_STATO: path.join(home, 'unita.json'),
  };
  const esegui = (...argomenti) => {
    const r = spawnSync(process.execPath, [SCRIPT, ...argomenti], { env: ambiente, encoding: 'utf8', timeout: 60000 });
    const righe = r.stdout.trim().split('\n');
    assert.equal(righe.length, 1, `one JSON line on standard output: ${r.stdout}`);
    return { ...JSON.parse(righe[0]), codice: r.status };
  };
  const chiamate = () =>
    fs.existsSync(ambiente.VRK_FINTO_REGISTRO)
      ? fs.readFileSync(ambiente.VRK_FINTO_REGISTRO, 'utf8').trim().split('\n').map((r) => JSON.parse(r).argv.slice(1).join(' '))
      : [];
  const unita = (etichetta) => path.join(home, '.config', 'systemd', 'user', `${etichetta}.service`);
  const installa = (etichetta) => esegui('installa', '--etichetta', etichetta, '--programma', '/usr/bin/python3', '--argomento', 'bridge.py');
  return { home, ambiente, esegui, chiamate, unita, installa };
}

describe('servizi-linux.mjs', () => {
  test('a unit is installed, reported, turned off, restarted and removed', () => {
    const c = casa();
    let r = c.esegui('stato-tutti');
    assert.deepEqual(r.servizi[PONTE], { installato: false, caricato: false, acceso: false, pid: null, ultima_uscita: null, spento: false });
    assert.deepEqual(c.esegui('riavvia', '--etichetta', PONTE), { ok: false, motivo: 'non-installato', codice: 1 });

    assert.equal(c.installa(PONTE).ok, true);
    assert.ok(c.chiamate().includes('daemon-reload'));
    assert.ok(c.chiamate().includes(`enable --now ${PONTE}.service`));
    r = c.esegui('stato-tutti');
    assert.deepEqual(r.servizi[PONTE], { installato: true, caricato: true, acceso: true, pid: 4242, ultima_uscita: null, spento: false });
    assert.equal(r.servizi[ASCOLTO].installato, false);

    assert.equal(c.esegui('riavvia', '--etichetta', PONTE).ok, true);
    assert.equal(c.esegui('spegni', '--etichetta', PONTE).ok, true);
    assert.ok(c.chiamate().includes(`disable --now ${PONTE}.service`));
    r = c.esegui('stato-tutti');
    assert.equal(r.servizi[PONTE].spento, true);
    assert.equal(r.servizi[PONTE].acceso, false);
    // A service the customer turned off is not restarted, and restarts by itself at no start.
    assert.deepEqual(c.esegui('riavvia', '--etichetta', PONTE), { ok: false, motivo: 'spento', codice: 1 });
    assert.deepEqual(c.esegui('riprendi-se-interrotto').riavviati, []);

    assert.equal(c.esegui('togli-per-disinstallazione').ok, true);
    assert.equal(fs.existsSync(c.unita(PONTE)), false);
  });

  test('an update stops the running services and starts the same ones again', () => {
    const c = casa();
    c.installa(PONTE);
    c.installa(ASCOLTO);
    c.esegui('spegni', '--etichetta', ASCOLTO);
    assert.deepEqual(c.esegui('ferma-per-aggiornamento').fermati, [PONTE]);
    assert.equal(c.esegui('stato-tutti').servizi[PONTE].acceso, false);
    assert.deepEqual(c.esegui('riprendi-dopo-aggiornamento'), { ok: true, riavviati: [PONTE], codice: 0 });
    assert.equal(c.esegui('stato-tutti').servizi[ASCOLTO].acceso, false);
  });

  test('at start, a service left stopped by an interrupted update or a crash runs again', () => {
    const c = casa();
    c.installa(PONTE);
    c.installa(ASCOLTO);
    c.esegui('ferma-per-aggiornamento');
    // The update never came back: the next start of the application finds both stopped.
    assert.deepEqual(c.esegui('riprendi-se-interrotto').riavviati, [PONTE, ASCOLTO]);
    const stato = JSON.parse(fs.readFileSync(c.ambiente.FINTO_SYSTEMCTL_STATO, 'utf8'));
    stato[`${ASCOLTO}.service`] = { abilitata: true, attiva: false, uscita: { codice: '1', stato: '3' } };
    fs.writeFileSync(c.ambiente.FINTO_SYSTEMCTL_STATO, JSON.stringify(stato));
    assert.equal(c.esegui('stato-tutti').servizi[ASCOLTO].ultima_uscita, 'exit-code (codice 3)');
    assert.deepEqual(c.esegui('riprendi-se-interrotto').riavviati, [ASCOLTO]);
  });

  test('without a user service manager nothing is touched and the answer says why', () => {
    const c = casa({ 'show-environment': { stderr: 'Failed to connect to bus: No medium found\n', codice: 1 } });
    fs.mkdirSync(path.dirname(c.unita(PONTE)), { recursive: true });
    fs.writeFileSync(c.unita(PONTE), '[Service]\n');
    for (const azione of [['spegni', '--etichetta', PONTE], ['riavvia', '--etichetta', PONTE], ['togli-tutto'], ['riprendi-se-interrotto']]) {
      const r = c.esegui(...azione);
      assert.equal(r.ok, false, azione.join(' '));
      assert.equal(r.motivo, 'systemd-assente');
      assert.match(r.messaggio, /Failed to connect to bus: No medium found/);
    }
    const r = c.esegui('stato-tutti');
    assert.equal(r.servizi[PONTE].installato, true);
    assert.equal(r.servizi[PONTE].acceso, false);
    assert.deepEqual([...new Set(c.chiamate())], ['show-environment']);
    assert.equal(fs.existsSync(c.unita(PONTE)), true);
  });

  test('a service manager that hangs is given up with its own message', () => {
    const c = casa({ 'show-environment': { ritardo_ms: 5000 } });
    c.ambiente.VRK_SYSTEMCTL_SECONDI = '1';
    const r = c.esegui('stato-tutti');
    assert.equal(r.motivo, 'systemd-assente');
    assert.match(r.messaggio, /systemctl show-environment: nessuna risposta in 1 secondi/);
  });

  test('in dry-run mode without a fake manager nothing runs', () => {
    const c = casa();
    delete c.ambiente.VRK_SYSTEMCTL;
    const r = c.esegui('installa', '--etichetta', PONTE, '--programma', '/usr/bin/python3');
    assert.deepEqual(r, { ok: false, a_secco: true, motivo: 'a-secco', messaggio: 'A secco: nessun servizio toccato.', codice: 1 });
    assert.equal(fs.existsSync(c.unita(PONTE)), false);
    assert.equal(c.esegui('stato-tutti').servizi[ASCOLTO].installato, false);
  });

  test('bad requests are refused clearly and change nothing', () => {
    const c = casa();
    const casi = [
      [['avvia-tutto'], 'azione'],
      [['spegni', '--etichetta', 'com.altro.servizio'], 'etichetta'],
      [['spegni', '--forza'], 'argomenti'],
      [['installa', '--etichetta', PONTE, '--programma', 'python3'], 'argomenti'],
      [['installa', '--etichetta', PONTE, '--programma', '/usr/bin/python3', '--argomento', 'riga\nnuova'], 'argomenti'],
      [['installa', '--etichetta', PONTE, '--programma', '/usr/bin/python3', '--cartella', 'relativa'], 'argomenti'],
    ];
    for (const [argomenti, motivo] of casi) {
      const r = c.esegui(...argomenti);
      assert.equal(r.ok, false, argomenti.join(' '));
      assert.equal(r.motivo, motivo, argomenti.join(' '));
    }
    assert.equal(fs.existsSync(c.unita(PONTE)), false);
  });

  test('the unit file quotes every word by systemd rules', () => {
    const testo = testoUnita(PONTE, '/home/anna/Il mio sistema/venv/bin/python', ['bridge "nuovo".py', '100%', '$HOME', 'a\\b'], '/home/anna/50% sconto');
    const righe = testo.split('\n');
    assert.ok(righe.includes('ExecStart="/home/anna/Il mio sistema/venv/bin/python" "bridge \\"nuovo\\".py" "100%%" "$$HOME" "a\\\\b"'));
    assert.ok(righe.includes('WorkingDirectory=/home/anna/50%% sconto'));
    assert.ok(righe.includes('WantedBy=default.target'));
    assert.ok(righe.includes('Restart=on-failure'));
  });
});
