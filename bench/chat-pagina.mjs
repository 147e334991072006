// The chat page under a long answer and a long conversation, in headless Chromium: the time from
// the first piece written to the last one shown, the handler's cost per piece at the start and at
// the end of the answer, and the time per turn early and late in 1,000 short turns.
// Run by hand: node bench/chat-pagina.mjs (not a test; figures depend on the machine).
import { ambiente, apriPagina, avviaBrowser, avviaServer, calma } from '../test/interfaccia/supporto.mjs';

const server = await avviaServer();
const browser = await avviaBrowser();
try {
  const p = await apriPagina(browser, server.url, {
    gestori: {
      app_leggi: () => ({ cartella: '/home/prova/Velandrino', fase: 'casa', cartella_stato: 'ok', lingua: 'it' }),
      ambiente: () => ambiente(),
      chat_stato: () => ({ in_corso: false, sessione: false, sempre: [], stop: '', comandi: [], registro: false }),
    },
    orologio: false,  // the page's real clock: frames and timers run
  });
  await p.aspetta(() => window.VRK && window.VRK.stato.schermata === 'casa');
  await calma(p);
  await p.pagina.click('#btn-chiedi-testa');
  await calma(p);

  for (const pezzi of [250, 1000, 2000]) {
    const r = await p.pagina.evaluate(async (n) => {
      const emetti = (payload) => window.__emetti('chat-evento', payload);
      const m = document.getElementById('chat-messaggi');
      const disegna = () => {
        if (window.CHAT_LOGICA.disegnaOra) window.CHAT_LOGICA.disegnaOra();
        return m.scrollHeight;  // forces the layout the customer waits for
      };
      emetti({ tipo: 'fine', ok: true });
      const costi = [];
      let caratteri = 0;
      const inizio = performance.now();
      for (let i = 0; i < n; i++) {
        const delta = i % 40 === 39 ? '\n- voce **' + i + '**\n' : i % 12 === 11 ? ' `codice`.\n' : ' parola' + (i % 10);
        caratteri += delta.length;
        const t = performance.now();
        emetti({ tipo: 'testo', delta });
        // A frame every few pieces, as a pipe at full speed delivers them.
        if (i % 4 === 3) disegna();
        costi.push(performance.now() - t);
      }
      disegna();
      const fine = performance.now() - inizio;
      const media = (a) => a.reduce((x, y) => x + y, 0) / a.length;
      return { fine, primi: media(costi.slice(0, 50)), ultimi: media(costi.slice(-50)), caratteri };
    }, pezzi);
    console.log(`${pezzi} pezzi (${r.caratteri} caratteri): ultimo mostrato dopo ${r.fine.toFixed(1)} ms; ` +
      `per pezzo ${r.primi.toFixed(3)} ms all'inizio, ${r.ultimi.toFixed(3)} ms alla fine`);
  }

  const turni = await p.pagina.evaluate(() => {
    const emetti = (payload) => window.__emetti('chat-evento', payload);
    const m = document.getElementById('chat-messaggi');
    const tempi = [];
    for (let i = 0; i < 1000; i++) {
      const t = performance.now();
      emetti({ tipo: 'testo', delta: 'Risposta breve numero ' + i + ' con **un** elenco:\n- uno\n- due' });
      emetti({ tipo: 'fine', ok: true });
      if (window.CHAT_LOGICA.disegnaOra) window.CHAT_LOGICA.disegnaOra();
      void m.scrollHeight;
      tempi.push(performance.now() - t);
    }
    const media = (a) => a.reduce((x, y) => x + y, 0) / a.length;
    return { primi: media(tempi.slice(0, 100)), ultimi: media(tempi.slice(-100)) };
  });
  console.log(`1000 turni brevi: ${turni.primi.toFixed(3)} ms a turno nei primi 100, ${turni.ultimi.toFixed(3)} ms negli ultimi 100`);
  await p.chiudi();
} finally {
  await browser.close();
  await server.chiudi();
}
