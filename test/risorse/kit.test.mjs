// The build's Kit step (strumenti/risorse/kit.py), run as the build runs it: which Kit folders it
// accepts and refuses, and what its copy leaves among a build's resources.
import { describe, test, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { cartellaTemporanea, pulisci } from './supporto.mjs';

const SORGENTI = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const KIT_PROVA = path.join(SORGENTI, 'test', 'kit');
const RISORSE_APP = path.join(SORGENTI, 'risorse');
const PYTHON = process.env.VRK_PYTHON3 || 'python3';

after(pulisci);

function kit(...argomenti) {
  const r = spawnSync(PYTHON, [path.join(SORGENTI, 'strumenti', 'risorse', 'kit.py'), ...argomenti], { encoding: 'utf8', timeout: 30000 });
  return { codice: r.status, stdout: r.stdout, stderr: r.stderr };
}

function scrivi(radice, file) {
  for (const [relativo, contenuto] of Object.entries(file)) {
    fs.mkdirSync(path.dirname(path.join(radice, relativo)), { recursive: true });
    fs.writeFileSync(path.join(radice, relativo), contenuto);
  }
}

// A Kit folder with the given files, each a name and its text.
function kitCon(file) {
  const radice = cartellaTemporanea('kit');
  scrivi(radice, file);
  return radice;
}

const MODULO = 'pannello/moduli/collega-outlook/collega_outlook.py';

describe('what the Kit step accepts', () => {
  test('the test Kit, with every piece, links to the fakes among them', () => {
    assert.deepEqual(kit('controlla', KIT_PROVA, RISORSE_APP), { codice: 0, stdout: '', stderr: '' });
  });

  test('ordinary Kits: versions anywhere in the file, modules and files the application does not read', () => {
    const radice = kitCon({
      'pannello/installa.mjs': 'export {};\n',
      [MODULO]: '# Outlook\nCLIENT_ID = "x"\nVERSIONE = "10.0.3"  # ultima\nVERSIONE = "rotta"\n',
      'pannello/moduli/collega-outlook/modelli/risposta.md': 'Ciao\n',
      'pannello/moduli/collega-google/collega_google.py': 'print("senza versione")\n',
      'pannello/moduli/impara/impara.mjs': '',
      'pannello/telegram/bridge.py': 'PONTE_VERSIONE = "2.10"\n',
      'pannello/telegram/media.py': '',
    });
    const r = kit('controlla', radice, RISORSE_APP);
    assert.equal(r.codice, 0, r.stderr);
    // What it lacks is only reported: the start test names it.
    assert.match(r.stdout, /il Kit non ha pannello\/moduli\/collega-whatsapp\/collega_whatsapp.py/);
    assert.doesNotMatch(r.stdout, /collega_outlook.py|installa.mjs|bridge.py/);
  });
});

describe('what the Kit step refuses, naming the file', () => {
  const casi = [
    ['the application\'s own Kit client', { 'kit.mjs': '' }, 'kit.mjs: non è un pezzo del Kit'],
    ['the application\'s own panel script', { 'pannello/pannello.mjs': '' }, 'pannello/pannello.mjs: non è un pezzo del Kit'],
    ['a folder outside the layout', { 'benvenuto/benvenuto.mjs': '' }, 'benvenuto/benvenuto.mjs: non è un pezzo del Kit'],
    ['a module name in capitals', { 'pannello/moduli/Collega-Outlook/x.py': '' }, 'pannello/moduli/Collega-Outlook/x.py'],
    ['a file where a module folder goes', { 'pannello/moduli/collega-outlook': '' }, 'pannello/moduli/collega-outlook: non è un pezzo'],
    ['a hidden file', { 'pannello/moduli/collega-outlook/.DS_Store': '' }, 'pannello/moduli/collega-outlook/.DS_Store'],
    ['a module copy without a version line', { [MODULO]: 'print(1)\n' }, `${MODULO}: manca la riga VERSIONE = "<maggiore>.<minore>.<correzione>"`],
    ['a version of two numbers', { [MODULO]: 'VERSIONE = "1.4"\n' }, `${MODULO}: la sua prima riga di versione`],
    ['a version past 32 bits', { [MODULO]: 'VERSIONE = "1.4.4294967296"\n' }, `${MODULO}: la sua prima riga di versione`],
    ['a first version line that is broken', { [MODULO]: 'VERSIONE = "1.x.0"\nVERSIONE = "1.4.0"\n' }, `${MODULO}: la sua prima riga di versione`],
    ['a module copy that is not UTF-8', { [MODULO]: Buffer.from([0x56, 0xff, 0x0a]) }, `${MODULO}: non è testo UTF-8`],
    ['a bridge version of three numbers', { 'pannello/telegram/bridge.py': 'PONTE_VERSIONE = "2.1.0"\n' }, 'pannello/telegram/bridge.py: la sua prima riga di versione, PONTE_VERSIONE = "2.1.0", non è nella forma PONTE_VERSIONE = "<maggiore>.<minore>"'],
  ];
  for (const [nome, file, errore] of casi) {
    test(nome, () => {
      const r = kit('controlla', kitCon(file), RISORSE_APP);
      assert.equal(r.codice, 1);
      assert.ok(r.stderr.startsWith('Kit: ') && r.stderr.includes(errore), r.stderr);
    });
  }

  test('a name the application\'s own resources hold', () => {
    const proprie = kitCon({ 'pannello/moduli/collega-outlook/collega_outlook.py': 'VERSIONE = "1.0.0"\n' });
    const r = kit('controlla', kitCon({ [MODULO]: 'VERSIONE = "1.0.0"\n' }), proprie);
    assert.equal(r.codice, 1);
    assert.match(r.stderr, /collega_outlook.py: è una risorsa dell'app stessa/);
  });

  const collegamenti = [
    ['a link to a folder', (radice) => {
      fs.mkdirSync(path.join(radice, 'pannello', 'moduli', 'collega-outlook'), { recursive: true });
      fs.symlinkSync(radice, path.join(radice, 'pannello', 'moduli', 'collega-outlook', 'modelli'));
    }, 'pannello/moduli/collega-outlook/modelli: collegamento che non porta a un file normale'],
    ['a link to nothing', (radice) => fs.symlinkSync(path.join(radice, 'via'), path.join(radice, 'pannello', 'installa.mjs')), 'pannello/installa.mjs: collegamento che non porta a nessun file'],
    ['a pipe', (radice) => execFileSync('mkfifo', [path.join(radice, 'pannello', 'installa.mjs')]), 'pannello/installa.mjs: non è un file normale'],
  ];
  for (const [nome, prepara, errore] of collegamenti) {
    test(nome, () => {
      const radice = kitCon({});
      fs.mkdirSync(path.join(radice, 'pannello'));
      prepara(radice);
      const r = kit('controlla', radice, RISORSE_APP);
      assert.equal(r.codice, 1);
      assert.ok(r.stderr.includes(errore), r.stderr);
    });
  }

  test('a folder that is not there', () => {
    const r = kit('controlla', path.join(cartellaTemporanea('kit'), 'manca'), RISORSE_APP);
    assert.equal(r.codice, 1);
    assert.match(r.stderr, /la cartella del Kit non c'è/);
  });
});

describe('the copy among a build\'s resources', () => {
  const elenco = (risorse) => fs.readFileSync(path.join(risorse, 'pannello', 'dal-kit.txt'), 'utf8');

  test('the test Kit: regular files with the fakes\' content, and the list of what came from it', () => {
    const risorse = kitCon({ 'pannello/pannello.mjs': 'mio\n' });
    assert.equal(kit('copia', KIT_PROVA, RISORSE_APP, risorse).codice, 0);
    const copiati = elenco(risorse).trim().split('\n');
    assert.equal(copiati.length, 9);
    for (const relativo of copiati) {
      assert.ok(fs.lstatSync(path.join(risorse, relativo)).isFile(), relativo);
      assert.equal(fs.readFileSync(path.join(risorse, relativo), 'utf8'), fs.readFileSync(path.join(KIT_PROVA, relativo), 'utf8'));
    }
    assert.equal(fs.readFileSync(path.join(risorse, 'pannello', 'pannello.mjs'), 'utf8'), 'mio\n');
  });

  test('a refused Kit copies nothing', () => {
    const risorse = kitCon({});
    assert.equal(kit('copia', kitCon({ 'pannello/installa.mjs': '', 'kit.mjs': '' }), RISORSE_APP, risorse).codice, 1);
    assert.deepEqual(fs.readdirSync(risorse), []);
  });

  test('a later Kit drops what it no longer has; without a Kit nothing of it stays, and nothing else goes', () => {
    const risorse = kitCon({ 'pannello/pannello.mjs': 'mio\n', 'kit.mjs': 'mio\n' });
    const prima = kitCon({ 'pannello/installa.mjs': 'uno\n', [MODULO]: 'VERSIONE = "1.0.0"\n', 'pannello/telegram/bridge.py': 'PONTE_VERSIONE = "1.0"\n' });
    assert.equal(kit('copia', prima, RISORSE_APP, risorse).codice, 0);
    const dopo = kitCon({ 'pannello/installa.mjs': 'due\n' });
    assert.equal(kit('copia', dopo, RISORSE_APP, risorse).codice, 0);
    assert.equal(elenco(risorse), 'pannello/installa.mjs\n');
    assert.equal(fs.readFileSync(path.join(risorse, 'pannello', 'installa.mjs'), 'utf8'), 'due\n');
    assert.ok(!fs.existsSync(path.join(risorse, 'pannello', 'moduli')));
    assert.ok(!fs.existsSync(path.join(risorse, 'pannello', 'telegram')));

    // A list that names what is not the Kit's removes only the Kit's.
    fs.appendFileSync(path.join(risorse, 'pannello', 'dal-kit.txt'), 'kit.mjs\npannello/pannello.mjs\npannello/moduli/../../kit.mjs\n');
    assert.equal(kit('togli', risorse).codice, 0);
    assert.ok(!fs.existsSync(path.join(risorse, 'pannello', 'installa.mjs')));
    assert.ok(!fs.existsSync(path.join(risorse, 'pannello', 'dal-kit.txt')));
    assert.equal(fs.readFileSync(path.join(risorse, 'pannello', 'pannello.mjs'), 'utf8'), 'mio\n');
    assert.equal(fs.readFileSync(path.join(risorse, 'kit.mjs'), 'utf8'), 'mio\n');
    // Once more, with nothing left to remove.
    assert.equal(kit('togli', risorse).codice, 0);
  });
});
