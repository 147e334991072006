// The chat page under a long answer and a long conversation, in headless Chromium: the time from
// the first piece written to the last one shown, the handler's cost per piece at the start and at
// the end of the answer, and the time per turn early and late in 1,000 short turns, with its
// layout share and what the page's heap and node count grew by over them.
// Run by hand: node bench/chat-pagina.mjs (not a test; figures depend on the machine). The same
// measurements in the real window: bench/chat-finestra.mjs.
import { ambiente, apriPagina, avviaBrowser, avviaServer, calma } from '../test/interfaccia/supporto.mjs';
import { centoTurni, descriviRisposta, preparaBanco, rispostaInPezzi } from './chat-misure.mjs';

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

  await p.pagina.evaluate(preparaBanco);
  for (const pezzi of [250, 1000, 2000]) console.log(descriviRisposta(pezzi, await p.pagina.evaluate(rispostaInPezzi, pezzi)));

  // The turns run in ten rounds of 100, so the browser's own counters split a round's time into
  // layout and the rest, and the heap and node counts show what the conversation keeps.
  const cdp = await p.pagina.context().newCDPSession(p.pagina);
  await cdp.send('Performance.enable');
  const contatori = async () => {
    await cdp.send('HeapProfiler.collectGarbage');
    const metriche = Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((x) => [x.name, x.value]));
    return { ...metriche, heap: (await cdp.send('Runtime.getHeapUsage')).usedSize };
  };
  const giri = [];
  const partenza = await contatori();
  for (let giro = 0; giro < 10; giro++) {
    const prima = await contatori();
    const { ms } = await p.pagina.evaluate(centoTurni, giro * 100);
    const dopo = await contatori();
    giri.push({ ms, layout: ((dopo.LayoutDuration - prima.LayoutDuration) * 1000) / 100 });
  }
  const arrivo = await contatori();
  const [primo, ultimo] = [giri[0], giri.at(-1)];
  console.log(`1000 turni brevi: ${primo.ms.toFixed(3)} ms a turno nei primi 100 (layout ${primo.layout.toFixed(3)}), ` +
    `${ultimo.ms.toFixed(3)} ms negli ultimi 100 (layout ${ultimo.layout.toFixed(3)})`);
  console.log(`memoria della pagina dopo 1000 turni: heap JS +${((arrivo.heap - partenza.heap) / 1048576).toFixed(2)} MiB, ` +
    `nodi +${arrivo.Nodes - partenza.Nodes}`);
  await p.chiudi();
} finally {
  await browser.close();
  await server.chiudi();
}
