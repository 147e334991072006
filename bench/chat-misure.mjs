// What the page benchmarks measure inside the chat page, shared by the headless one
// (chat-pagina.mjs, Playwright's evaluate) and the real window's (chat-finestra.mjs, WebDriver's
// execute). Each function runs in the page, so it holds everything it uses: the runner sends its
// source. The events reach the page as the native side sends them in the window
// (`__GUSCIO__.__ricevi` with the JSON text parsed), or through the headless page's fake bridge.

// Run once in the page before the others: how an event reaches the page, and the pieces of a
// long answer (words, a list item every 40 pieces, inline code every 12).
export function preparaBanco() {
  const g = window.__GUSCIO__;
  window.__BANCO__ = {
    emetti: window.__emetti ? (payload) => window.__emetti('chat-evento', payload)
      : (payload) => g.__ricevi('chat-evento', JSON.parse(JSON.stringify(payload))),
    m: document.getElementById('chat-messaggi'),
    // Counts the page's frames until `ferma`, which answers how many and the longest gap (ms).
    fotogrammi: () => {
      const tempi = [];
      let avanti = true;
      const segui = (t) => { tempi.push(t); if (avanti) requestAnimationFrame(segui); };
      requestAnimationFrame(segui);
      const inizio = performance.now();
      return {
        ferma: () => {
          avanti = false;
          const punti = [inizio, ...tempi, performance.now()];
          let buco = 0;
          for (let i = 1; i < punti.length; i++) buco = Math.max(buco, punti[i] - punti[i - 1]);
          return { fotogrammi: tempi.length, buco };
        },
      };
    },
    // Notes every change the page makes to the message list until `ferma`, which answers how many
    // and the longest gap between two of them, or between the last and now (ms).
    aggiornamenti: () => {
      const tempi = [];
      const osservatore = new MutationObserver(() => tempi.push(performance.now()));
      osservatore.observe(document.getElementById('chat-messaggi'), { childList: true, subtree: true, characterData: true });
      const inizio = performance.now();
      return {
        ferma: () => {
          osservatore.disconnect();
          const punti = [inizio, ...tempi];
          let buco = 0;
          for (let i = 1; i < punti.length; i++) buco = Math.max(buco, punti[i] - punti[i - 1]);
          return { aggiornamenti: tempi.length, buco_disegno: buco };
        },
      };
    },
    // Until the last answer on the list ends with `fine`, looking every few milliseconds (the
    // page's frames are not a clock: the window may give few of them), then lays the list out.
    finoA: async (fine, limite = 25000) => {
      const m = document.getElementById('chat-messaggi');
      const scadenza = performance.now() + limite;
      for (;;) {
        const bolle = m.querySelectorAll('.msg-claude');
        const ultima = bolle[bolle.length - 1];
        if (ultima && ultima.textContent.trimEnd().endsWith(fine)) break;
        if (performance.now() > scadenza) return false;
        await new Promise((r) => setTimeout(r, 1));
      }
      void m.scrollHeight;
      return true;
    },
    pezzo: (i) => (i % 40 === 39 ? '\n- voce **' + i + '**\n' : i % 12 === 11 ? ' `codice`.\n' : ' parola' + (i % 10)),
  };
  return true;
}

// An answer of `n` pieces written as fast as the pipe takes it, with a frame every four pieces
// drawn at once: the time from the first piece to the last one shown, and the handler's cost per
// piece (with its share of those frames) over the first and the last 50 pieces.
export async function rispostaInPezzi(n) {
  const { emetti, m, pezzo } = window.__BANCO__;
  const disegna = () => {
    if (window.CHAT_LOGICA.disegnaOra) window.CHAT_LOGICA.disegnaOra();
    return m.scrollHeight;  // forces the layout the customer waits for
  };
  emetti({ tipo: 'fine', ok: true });
  // One clock reading between pieces: the window's clock counts whole milliseconds, so a piece's
  // cost is what 50 pieces took together, divided.
  const tempi = [performance.now()];
  let caratteri = 0;
  for (let i = 0; i < n; i++) {
    const delta = pezzo(i);
    caratteri += delta.length;
    emetti({ tipo: 'testo', delta });
    if (i % 4 === 3) disegna();
    tempi.push(performance.now());
  }
  disegna();
  const fine = performance.now() - tempi[0];
  return { fine, primi: (tempi[50] - tempi[0]) / 50, ultimi: (tempi[n] - tempi[n - 50]) / 50, caratteri };
}

// The same answer with every piece in a task of its own, as the window's bridge delivers each
// event, and the page drawing it in its own time: from the first piece to the last one in the
// list, the page's frames meanwhile and the longest wait between two changes of the list.
export async function rispostaInCompiti(n) {
  const { emetti, pezzo, fotogrammi, aggiornamenti, finoA } = window.__BANCO__;
  emetti({ tipo: 'fine', ok: true });
  await new Promise((r) => setTimeout(r, 200));
  const canale = new MessageChannel();
  const prossimo = () => new Promise((r) => { canale.port1.onmessage = r; canale.port2.postMessage(0); });
  const ultimo = `fine${n}`;
  const quadri = fotogrammi();
  const disegni = aggiornamenti();
  const inizio = performance.now();
  for (let i = 0; i < n; i++) {
    emetti({ tipo: 'testo', delta: i === n - 1 ? ' ' + ultimo : pezzo(i) });
    await prossimo();
  }
  const scritto = performance.now() - inizio;
  if (!(await finoA(ultimo))) return { errore: 'the answer never showed whole' };
  return { scritto, mostrato: performance.now() - inizio, ...quadri.ferma(), ...disegni.ferma() };
}

// An answer of `n` pieces, one every `ogniMs` milliseconds as a model writes them: how long each
// piece waits before the list changes to show it (the mean and the longest), against the page's
// frames meanwhile.
export async function rispostaAPasso(n, ogniMs) {
  const { emetti, m, pezzo, fotogrammi } = window.__BANCO__;
  emetti({ tipo: 'fine', ok: true });
  await new Promise((r) => setTimeout(r, 200));
  const scritti = [];
  const cambi = [];
  const osservatore = new MutationObserver(() => cambi.push(performance.now()));
  osservatore.observe(m, { childList: true, subtree: true, characterData: true });
  const quadri = fotogrammi();
  const inizio = performance.now();
  for (let i = 0; i < n; i++) {
    const quando = inizio + i * ogniMs;
    while (performance.now() < quando) await new Promise((r) => setTimeout(r, Math.max(0, quando - performance.now())));
    scritti.push(performance.now());
    emetti({ tipo: 'testo', delta: pezzo(i) });
  }
  await new Promise((r) => setTimeout(r, 300));
  osservatore.disconnect();
  const attese = scritti.map((t) => {
    const cambio = cambi.find((c) => c >= t);
    return cambio === undefined ? Infinity : cambio - t;
  });
  return {
    media: attese.reduce((x, y) => x + y, 0) / n, massima: Math.max(...attese),
    durata: scritti.at(-1) - inizio, ...quadri.ferma(),
  };
}

// The page's frames over `ms` milliseconds with nothing to draw: what the machine gives the window.
export async function fotogrammiARiposo(ms) {
  const quadri = window.__BANCO__.fotogrammi();
  await new Promise((r) => setTimeout(r, ms));
  return quadri.ferma();
}

// Turns `da` to `da + 99` of a conversation of short answers, each drawn and laid out at once:
// the milliseconds a turn (the round timed whole, as above), and of them the layout's.
export async function centoTurni(da) {
  const { emetti, m } = window.__BANCO__;
  // The layout's share is summed from readings before and after it: each is off by under a
  // millisecond on the window's clock, but not always the same way, so the sum over 100 holds.
  let layout = 0;
  const inizio = performance.now();
  for (let i = da; i < da + 100; i++) {
    emetti({ tipo: 'testo', delta: 'Risposta breve numero ' + i + ' con **un** elenco:\n- uno\n- due' });
    emetti({ tipo: 'fine', ok: true });
    if (window.CHAT_LOGICA.disegnaOra) window.CHAT_LOGICA.disegnaOra();
    const t = performance.now();
    void m.scrollHeight;
    layout += performance.now() - t;
  }
  return { ms: (performance.now() - inizio) / 100, layout: layout / 100 };
}

export const descriviRisposta = (pezzi, r) => `${pezzi} pezzi (${r.caratteri} caratteri): ultimo mostrato dopo ${r.fine.toFixed(1)} ms; ` +
  `per pezzo ${r.primi.toFixed(3)} ms all'inizio, ${r.ultimi.toFixed(3)} ms alla fine`;
