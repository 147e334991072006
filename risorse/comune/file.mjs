// Small file helpers that the application's own scripts share: private files written through a
// temporary and a rename, and the NAME=value settings files of the Kit's services.
import fs from 'node:fs';
import path from 'node:path';

// Writes `testo` to `file` with mode 0600: a reader sees the old file or the new one, never half.
export function scriviPrivato(file, testo) {
  fs.mkdirSync(path.dirname(file), { recursive: true, mode: 0o700 });
  const temporaneo = `${file}.${process.pid}.tmp`;
  fs.rmSync(temporaneo, { force: true });
  const fd = fs.openSync(temporaneo, 'wx', 0o600);
  try {
    fs.writeFileSync(fd, testo);
    fs.fsyncSync(fd);
  } finally {
    fs.closeSync(fd);
  }
  fs.renameSync(temporaneo, file);
}

export function leggiTesto(file) {
  try {
    return fs.readFileSync(file, 'utf8');
  } catch (_) {
    return '';
  }
}

// The value of NAME=value in a settings file, without the quotes around it; the first line that
// has one, as the application's reader of the bridge's settings takes it.
export function valoreEnv(testo, nome) {
  for (const riga of testo.split('\n')) {
    const r = riga.trim();
    if (!r.startsWith(nome + '=')) continue;
    const v = r.slice(nome.length + 1).trim().replace(/^["']+/, '').replace(/["']+$/, '');
    if (v) return v;
  }
  return '';
}
