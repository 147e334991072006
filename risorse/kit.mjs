#!/usr/bin/env node
// Il client del Kit Dorvanta VRK77: legge e mette a posto la cartella di lavoro in cui gira.
//   node kit.mjs aiuto
//   node kit.mjs stato [--json]            la cartella è pronta? (codice 0 sì, 1 no)
//   node kit.mjs aggiorna [--json]         crea le cartelle del Kit che mancano, senza toccare il resto
//   node kit.mjs ripristina [FILE]         senza FILE elenca le copie; con FILE rimette l'ultima copia
//   node kit.mjs motore-config [--json]    il server del Kit e la versione di questo client
// Ogni comando accetta --cartella DIR (di norma la cartella in cui gira).
import fs from 'node:fs';
import path from 'node:path';

const TIMBRO = {"server":"https://kit.quarnetolvide.eu/api","prova":false,"versione":"0.5.13"};

// Le cartelle che il Kit si aspetta nella cartella di lavoro.
const CARTELLE_KIT = ['.kit', '.vrk', 'memoria', 'moduli', 'preparati', 'registro'];
const SEGNO_COPIA = '.prima-';

const argomenti = process.argv.slice(2);
const comando = argomenti[0] ?? 'aiuto';
const json = argomenti.includes('--json');
const posCartella = argomenti.indexOf('--cartella');
const cartella = path.resolve(posCartella >= 0 && argomenti[posCartella + 1] ? argomenti[posCartella + 1] : process.cwd());
const liberi = argomenti.slice(1).filter((a, i, tutti) => !a.startsWith('--') && tutti[i - 1] !== '--cartella');

function esci(codice, rapporto, righe) {
  process.stdout.write(json ? JSON.stringify(rapporto) + '\n' : righe.join('\n') + '\n');
  process.exit(codice);
}

function leggiJson(file) {
  try {
    return JSON.parse(fs.readFileSync(file, 'utf8'));
  } catch {
    return null;
  }
}

function eCartella(p) {
  try {
    return fs.statSync(p).isDirectory();
  } catch {
    return false;
  }
}

function aiuto() {
  esci(0, { ok: true, comandi: ['stato', 'aggiorna', 'ripristina', 'motore-config', 'aiuto'] }, [
    `Kit Dorvanta VRK77, client ${TIMBRO.versione}`,
    'Comandi: stato, aggiorna, ripristina [FILE], motore-config, aiuto (--json per la risposta in JSON).',
  ]);
}

function stato() {
  const mancano = [];
  let mappa = '';
  try {
    mappa = fs.readFileSync(path.join(cartella, 'CLAUDE.md'), 'utf8');
  } catch {
    mancano.push('CLAUDE.md');
  }
  if (mappa && !mappa.includes('## Chi sono')) mancano.push('il tuo nome nella mappa');
  const installazione = leggiJson(path.join(cartella, '.kit', 'installer.json'));
  if (!installazione || typeof installazione !== 'object') mancano.push('.kit/installer.json');
  const cartelleMancanti = CARTELLE_KIT.filter((c) => !eCartella(path.join(cartella, c)));
  const moduli = eCartella(path.join(cartella, 'moduli'))
    ? fs.readdirSync(path.join(cartella, 'moduli'), { withFileTypes: true }).filter((v) => v.isDirectory()).map((v) => v.name).sort()
    : [];
  const ok = mancano.length === 0;
  const righe = ok
    ? [`Kit Dorvanta: cartella pronta (${cartella}).`, `Moduli: ${moduli.length ? moduli.join(', ') : 'nessuno per ora'}.`]
    : [`Kit Dorvanta: alla cartella manca ancora: ${mancano.join(', ')}.`];
  if (ok && cartelleMancanti.length) righe.push(`Cartelle da creare con «aggiorna»: ${cartelleMancanti.join(', ')}.`);
  esci(ok ? 0 : 1, { ok, cartella, mancano, cartelle_mancanti: cartelleMancanti, moduli }, righe);
}

function aggiorna() {
  if (!eCartella(cartella)) esci(1, { ok: false, errore: 'cartella-mancante' }, [`La cartella ${cartella} non c'è.`]);
  const create = [];
  for (const nome of CARTELLE_KIT) {
    const p = path.join(cartella, nome);
    if (eCartella(p)) continue;
    try {
      fs.mkdirSync(p, { recursive: true });
      create.push(nome);
    } catch (e) {
      esci(1, { ok: false, errore: String(e.message) }, [`Non riesco a creare ${nome}: ${e.message}`]);
    }
  }
  esci(0, { ok: true, create }, [
    create.length ? `Kit aggiornato: create le cartelle ${create.join(', ')}.` : 'Kit aggiornato: le cartelle c\'erano già tutte.',
  ]);
}

// Le copie di un file sono i suoi fratelli «FILE.prima-…»; la più recente è l'ultima per nome.
function copieDi(file) {
  const dir = path.dirname(path.join(cartella, file));
  const base = path.basename(file);
  try {
    return fs.readdirSync(dir).filter((n) => n.startsWith(base + SEGNO_COPIA)).sort().map((n) => path.join(dir, n));
  } catch {
    return [];
  }
}

function ripristina() {
  const file = liberi[0];
  if (!file) {
    const copie = fs.readdirSync(cartella).filter((n) => n.includes(SEGNO_COPIA)).sort();
    esci(0, { ok: true, copie }, copie.length ? ['Copie che posso rimettere:', ...copie] : ['Nessuna copia da rimettere.']);
  }
  const bersaglio = path.resolve(cartella, file);
  if (path.relative(cartella, bersaglio).startsWith('..') || path.isAbsolute(path.relative(cartella, bersaglio)))
    esci(2, { ok: false, errore: 'fuori-cartella' }, [`${file} non è nella cartella di lavoro.`]);
  const copie = copieDi(path.relative(cartella, bersaglio));
  if (!copie.length) esci(1, { ok: false, errore: 'nessuna-copia' }, [`Di ${file} non c'è nessuna copia.`]);
  const ultima = copie[copie.length - 1];
  const adesso = new Date().toISOString().replace(/[:.]/g, '-');
  if (fs.existsSync(bersaglio)) fs.copyFileSync(bersaglio, `${bersaglio}${SEGNO_COPIA}ripristino-${adesso}`);
  fs.copyFileSync(ultima, bersaglio);
  esci(0, { ok: true, file, da: path.basename(ultima) }, [`${file} rimesso com'era (${path.basename(ultima)}).`]);
}

function motoreConfig() {
  esci(0, { ok: true, ...TIMBRO }, [`Server del Kit: ${TIMBRO.server}${TIMBRO.prova ? ' (client di prova)' : ''}`, `Client: ${TIMBRO.versione}`]);
}

const comandi = { aiuto, stato, aggiorna, ripristina, 'motore-config': motoreConfig };
if (!Object.hasOwn(comandi, comando)) {
  process.stderr.write(`Comando sconosciuto: ${comando}. Prova «node kit.mjs aiuto».\n`);
  process.exit(2);
}
comandi[comando]();
