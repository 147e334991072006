// The shape of a Claude Code session: for each kind of line that the application reads, the keys
// that the real CLI always writes. A session's lines are compared with a recorded session of the
// real CLI, so that a fake that forgets a field, or a new CLI version that drops one, is caught.
import fs from 'node:fs';

const TIPI_LETTI = new Set(['system', 'stream_event', 'assistant', 'user', 'result', 'control_request', 'control_cancel_request']);

// The kind of a line: its type and what tells its variants apart.
export function firma(r) {
  switch (r.type) {
    case 'stream_event': {
      const e = r.event ?? {};
      const dettaglio = e.content_block?.type ?? e.delta?.type;
      return `stream_event/${e.type}${dettaglio && e.type !== 'message_delta' ? `/${dettaglio}` : ''}`;
    }
    case 'system': return `system/${r.subtype}`;
    case 'assistant': {
      const m = r.message ?? {};
      const corpo = m.model === '<synthetic>' ? 'synthetic' : (m.content ?? []).map((b) => b.type).join('+');
      return `assistant/${corpo}${r.aborted ? '/aborted' : ''}`;
    }
    case 'user': return `user/${(r.message?.content ?? []).map((b) => b.type).join('+')}`;
    case 'result': return `result/${r.subtype}/${r.terminal_reason ?? r.startup_failure_reason}`;
    case 'control_request': return `control_request/${r.request?.subtype}`;
    default: return r.type;
  }
}

function chiavi(r) {
  const tutte = Object.keys(r);
  const dentro = { assistant: 'message', control_request: 'request', stream_event: 'event' }[r.type];
  if (dentro && r[dentro] && typeof r[dentro] === 'object') tutte.push(...Object.keys(r[dentro]).map((k) => `${dentro}.${k}`));
  return new Set(tutte);
}

// Kind -> the keys common to every line of that kind (only system/init among the system lines:
// the others are progress reports that the application ignores).
export function forme(righe) {
  const perFirma = new Map();
  for (const r of righe) {
    if (!TIPI_LETTI.has(r?.type) || (r.type === 'system' && r.subtype !== 'init')) continue;
    const f = firma(r);
    const k = chiavi(r);
    const prima = perFirma.get(f);
    perFirma.set(f, prima ? new Set([...prima].filter((c) => k.has(c))) : k);
  }
  return perFirma;
}

export function righeTrascrizione(file) {
  return fs.readFileSync(file, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l))
    .filter((v) => v.da === 'claude' && v.riga && !('_testo' in v.riga)).map((v) => v.riga);
}

// What the candidate's lines lack against the reference: kinds never seen, keys missing.
export function differenze(riferimento, candidato) {
  const attese = forme(riferimento);
  const viste = forme(candidato);
  const mancano = [];
  for (const [f, k] of attese) {
    const v = viste.get(f);
    if (!v) { mancano.push(`${f}: nessuna riga`); continue; }
    const assenti = [...k].filter((c) => !v.has(c));
    if (assenti.length > 0) mancano.push(`${f}: manca ${assenti.join(', ')}`);
  }
  return mancano;
}
