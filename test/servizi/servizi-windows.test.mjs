// The services script for Windows (risorse/pannello/servizi-windows.mjs) over the fake schtasks:
// the answers to every action word, the task definitions it registers, what it refuses to put on a
// Windows command line, and what it does in dry-run mode (nothing).
import { after, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const QUI = path.dirname(fileURLToPath(import.meta.url));
const SCRIPT = path.join(QUI, '..', '..', 'risorse', 'pannello', 'servizi-windows.mjs');
const SCHTASKS = path.join(QUI, '..', 'finti', 'schtasks.mjs');
const PONTE = 'com.dorvanta.telegram-ponte';
const ASCOLTO = 'com.dorvanta.velandrino-ascolto';
const PYTHON = 'C:\\Users\\Anna Rè\\dorvanta\\venv\\Scripts\\python.exe';
const { testoCompito } = await import(SCRIPT);

const profili = [];
after(() => profili.forEach((c) => fs.rmSync(c, { recursive: true, force: true })));

function profilo(scenario = {}) {
  const radice = fs.mkdtempSync(path.join(os.tmpdir(), 'servizi-windows-'));
  profili.push(radice);
  const temporanei = path.join(radice, 'Temp');
  fs.mkdirSync(temporanei);
  fs.writeFileSync(path.join(radice, 'scenario.json'), JSON.stringify({ schtasks: scenario }));
  const ambiente = {
    PATH: process.env.PATH,
    HOME: radice,
    TMPDIR: temporanei,
    LOCALAPPDATA: path.join(radice, 'AppData', 'Local'),
    USERDOMAIN: 'PC',
    USERNAME: 'anna',
    VRK_INSTALLER_DRY_RUN: '1',
    VRK_SCHTASKS: SCHTASKS,
    VRK_FINTO_SCENARIO: path.join(radice, 'scenario.json'),
    VRK_FINTO_REGISTRO: path.join(radice, 'registro.jsonl'),
    FINTO_SCHTASKS_STATO: path.join(radice, 'compiti.json'),
  };
  const esegui = (...argomenti) => {
    const r = spawnSync(process.execPath, [SCRIPT, ...argomenti], { env: ambiente, encoding: 'utf8', timeout: 60000 });
    const righe = r.stdout.trim().split('\n');
    assert.equal(righe.length, 1, `one JSON line on standard output: ${r.stdout}${r.stderr}`);
    return { ...JSON.parse(righe[0]), codice: r.status };
  };
  const chiamate = () =>
    fs.existsSync(ambiente.VRK_FINTO_REGISTRO)
      ? fs.readFileSync(ambiente.VRK_FINTO_REGISTRO, 'utf8').trim().split('\n').map((r) => JSON.parse(r).argv.join(' '))
      : [];
  const compiti = () => (fs.existsSync(ambiente.FINTO_SCHTASKS_STATO) ? JSON.parse(fs.readFileSync(ambiente.FINTO_SCHTASKS_STATO, 'utf8')) : {});
  const cambia = (nome, valori) => {
    const tutti = compiti();
    Object.assign(tutti[nome], valori);
    fs.writeFileSync(ambiente.FINTO_SCHTASKS_STATO, JSON.stringify(tutti));
  };
  const installa = (etichetta, ...altro) => esegui('installa', '--etichetta', etichetta, '--programma', PYTHON, '--argomento', 'bridge.py', ...altro);
  return { ambiente, temporanei, esegui, chiamate, compiti, cambia, installa };
}

const vuoto = { installato: false, caricato: false, acceso: false, pid: null, ultima_uscita: null, spento: false };

describe('servizi-windows.mjs', () => {
  test('a task is registered, reported, turned off, restarted and removed', () => {
    const c = profilo();
    assert.deepEqual(c.esegui('stato-tutti').servizi, { [PONTE]: vuoto, [ASCOLTO]: vuoto });
    assert.deepEqual(c.esegui('riavvia', '--etichetta', PONTE), { ok: false, motivo: 'non-installato', codice: 1 });
    assert.deepEqual(c.esegui('spegni', '--etichetta', PONTE), { ok: true, motivo: 'non-installato', codice: 0 });

    assert.deepEqual(c.installa(PONTE, '--cartella', 'C:\\Users\\Anna Rè\\dorvanta'), { ok: true, codice: 0 });
    const create = c.chiamate().find((a) => a.startsWith('/create'));
    assert.match(create, new RegExp(`^/create /tn ${PONTE} /xml .+compito\\.xml /f$`));
    assert.ok(c.chiamate().includes(`/run /tn ${PONTE}`));
    // The definition file was read by the fake (UTF-16 with its mark) and is gone afterwards.
    assert.match(c.compiti()[PONTE].xml, /<Arguments>--headless &quot;C:\\Users\\Anna Rè\\dorvanta\\venv\\Scripts\\python\.exe&quot; &quot;bridge\.py&quot;<\/Arguments>/);
    assert.deepEqual(fs.readdirSync(c.temporanei), []);
    assert.deepEqual(c.esegui('stato-tutti').servizi, {
      [PONTE]: { installato: true, caricato: true, acceso: true, pid: null, ultima_uscita: null, spento: false },
      [ASCOLTO]: vuoto,
    });

    // A restart starts the running task again; turning off ends it.
    assert.deepEqual(c.esegui('riavvia', '--etichetta', PONTE), { ok: true, codice: 0 });
    assert.equal(c.compiti()[PONTE].avvii, 2);
    assert.deepEqual(c.esegui('spegni', '--etichetta', PONTE), { ok: true, codice: 0 });
    assert.deepEqual(c.chiamate().slice(-2), [`/change /tn ${PONTE} /disable`, `/end /tn ${PONTE}`]);
    assert.deepEqual(c.esegui('stato-tutti').servizi[PONTE], { installato: true, caricato: false, acceso: false, pid: null, ultima_uscita: null, spento: true });
    // A service the customer turned off is not restarted, and does not restart by itself at a start.
    assert.deepEqual(c.esegui('riavvia', '--etichetta', PONTE), { ok: false, motivo: 'spento', codice: 1 });
    assert.deepEqual(c.esegui('riprendi-se-interrotto').riavviati, []);
    // The same definition read in UTF-16, as schtasks may write it.
    const utf16 = (testo) => [...testo].map((c) => `${c}\0`).join('');
    fs.writeFileSync(c.ambiente.VRK_FINTO_SCENARIO, JSON.stringify({
      schtasks: { [`/query /tn ${PONTE} /xml`]: { stdout: utf16(c.compiti()[PONTE].xml.replace(/(<Settings>[\s\S]*?<Enabled>)true/, '$1false')) } },
    }));
    assert.equal(c.esegui('stato-tutti').servizi[PONTE].spento, true);
    fs.writeFileSync(c.ambiente.VRK_FINTO_SCENARIO, '{}');
    // Installing again turns it back on.
    c.installa(PONTE);
    assert.equal(c.esegui('stato-tutti').servizi[PONTE].spento, false);

    for (const azione of ['togli-per-disinstallazione', 'togli-tutto']) {
      c.installa(ASCOLTO);
      assert.deepEqual(c.esegui(azione), { ok: true, codice: 0 }, azione);
      assert.deepEqual(c.compiti(), {}, azione);
    }
  });

  test('an update stops the running services and starts the same ones again', () => {
    const c = profilo();
    c.installa(PONTE);
    c.installa(ASCOLTO);
    c.esegui('spegni', '--etichetta', ASCOLTO);
    assert.deepEqual(c.esegui('ferma-per-aggiornamento'), { ok: true, fermati: [PONTE], codice: 0 });
    assert.equal(c.esegui('stato-tutti').servizi[PONTE].acceso, false);
    assert.deepEqual(c.esegui('riprendi-dopo-aggiornamento'), { ok: true, riavviati: [PONTE], codice: 0 });
    assert.equal(c.esegui('stato-tutti').servizi[ASCOLTO].acceso, false);
  });

  test('at start, a service left stopped by an interrupted update or a crash runs again', () => {
    const c = profilo();
    c.installa(PONTE);
    c.installa(ASCOLTO);
    c.esegui('ferma-per-aggiornamento');
    assert.deepEqual(c.esegui('riprendi-se-interrotto').riavviati, [PONTE, ASCOLTO]);
    // How a program ended: its own exit code, or the system's error in hexadecimal.
    c.cambia(PONTE, { in_corso: false, risultato: 3 });
    c.cambia(ASCOLTO, { in_corso: false, risultato: -2147024894 });
    const servizi = c.esegui('stato-tutti').servizi;
    assert.equal(servizi[PONTE].ultima_uscita, 'codice 3');
    assert.equal(servizi[ASCOLTO].ultima_uscita, 'codice 0x80070002');
    assert.deepEqual(c.esegui('riprendi-se-interrotto').riavviati, [PONTE, ASCOLTO]);
  });

  test('a schtasks that hangs is given up with its own message', () => {
    const casi = [
      ['/query', ['spegni', '--etichetta', PONTE], /schtasks \/query: nessuna risposta in 1 secondi/],
      ['/run', ['installa', '--etichetta', PONTE, '--programma', PYTHON], /schtasks \/run: nessuna risposta in 1 secondi/],
    ];
    for (const [verbo, argomenti, messaggio] of casi) {
      const c = profilo({ [verbo]: { ritardo_ms: 5000 } });
      c.ambiente.VRK_SCHTASKS_SECONDI = '1';
      const r = c.esegui(...argomenti);
      assert.equal(r.ok, false, verbo);
      assert.equal(r.motivo, 'schtasks', verbo);
      assert.match(r.messaggio, messaggio);
    }
  });

  test('a query answered with success but no task definition leaves the service not installed', () => {
    const c = profilo({ '/query': { stdout: '' } });
    assert.deepEqual(c.esegui('stato-tutti').servizi, { [PONTE]: vuoto, [ASCOLTO]: vuoto });
  });

  test('in dry-run mode without a fake schtasks nothing runs, and outside it the fake is never run', () => {
    const c = profilo();
    delete c.ambiente.VRK_SCHTASKS;
    for (const azione of [['installa', '--etichetta', PONTE, '--programma', PYTHON], ['spegni', '--etichetta', PONTE], ['togli-tutto']])
      assert.deepEqual(c.esegui(...azione), { ok: false, a_secco: true, motivo: 'a-secco', messaggio: 'A secco: nessun servizio toccato.', codice: 1 });
    assert.deepEqual(c.esegui('stato-tutti').servizi, { [PONTE]: vuoto, [ASCOLTO]: vuoto });

    // This host has no system schtasks, so the real road answers that it is missing.
    c.ambiente.VRK_SCHTASKS = SCHTASKS;
    delete c.ambiente.VRK_INSTALLER_DRY_RUN;
    c.ambiente.SystemRoot = path.join(c.ambiente.HOME, 'Windows');
    const r = c.esegui('stato-tutti');
    assert.equal(r.motivo, 'schtasks-assente');
    assert.deepEqual(r.servizi, { [PONTE]: vuoto, [ASCOLTO]: vuoto });
    assert.deepEqual(c.chiamate(), []);
  });

  test('bad requests and what a Windows command line cannot carry are refused before schtasks runs', () => {
    const c = profilo();
    const installa = (...altro) => ['installa', '--etichetta', PONTE, ...altro];
    const casi = [
      [['avvia-tutto'], 'azione'],
      [['spegni', '--etichetta', 'com.altro.servizio'], 'etichetta'],
      [['riavvia'], 'etichetta'],
      [['spegni', '--forza'], 'argomenti'],
      [installa(), 'argomenti'],
      [installa('--programma', 'python.exe'), 'argomenti'],
      [installa('--programma', '\\\\?\\C:\\python.exe'), 'argomenti'],
      [installa('--programma', 'C:\\%APPDATA%\\python.exe'), 'argomenti'],
      [installa('--programma', PYTHON, '--argomento', 'dice "ciao"'), 'argomenti'],
      [installa('--programma', PYTHON, '--argomento', '100%'), 'argomenti'],
      [installa('--programma', PYTHON, '--argomento', 'riga\r\nnuova'), 'argomenti'],
      [installa('--programma', PYTHON, '--argomento', 'C:\\dati\\'), 'argomenti'],
      [installa('--programma', PYTHON, '--argomento', ''), 'argomenti'],
      [installa('--programma', PYTHON, '--cartella', 'dorvanta'), 'argomenti'],
      [installa('--programma', PYTHON, '--cartella', 'C:\\%TEMP%'), 'argomenti'],
    ];
    for (const [argomenti, motivo] of casi) {
      const r = c.esegui(...argomenti);
      assert.equal(r.ok, false, JSON.stringify(argomenti));
      assert.equal(r.motivo, motivo, JSON.stringify(argomenti));
      assert.ok(r.messaggio, JSON.stringify(argomenti));
    }
    assert.deepEqual(c.chiamate(), []);
  });

  test('the task definition escapes every text for XML and runs as the user, at log-on, without a window', () => {
    const testo = testoCompito(PONTE, "C:\\Soci & Figli's\\python.exe", ['a b', '<nome>'], '\\\\server\\casa', 'PC\\anna');
    const righe = testo.split('\r\n').map((r) => r.trim());
    assert.ok(righe.includes('<Arguments>--headless &quot;C:\\Soci &amp; Figli&apos;s\\python.exe&quot; &quot;a b&quot; &quot;&lt;nome&gt;&quot;</Arguments>'));
    assert.ok(righe.includes('<Command>%SystemRoot%\\System32\\conhost.exe</Command>'));
    assert.ok(righe.includes('<WorkingDirectory>\\\\server\\casa</WorkingDirectory>'));
    for (const riga of ['<LogonTrigger>', '<UserId>PC\\anna</UserId>', '<LogonType>InteractiveToken</LogonType>', '<RunLevel>LeastPrivilege</RunLevel>'])
      assert.ok(righe.includes(riga), riga);
  });
});
