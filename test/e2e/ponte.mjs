// The page's bridge end to end, against a shell whose dispatcher is the test's own (eco.cpp).
//   node ponte.mjs <eco program> <WebKitWebDriver> <output folder>
import assert from 'node:assert/strict';
import { cammina, CHIAMA, Driver } from './supporto.mjs';

const [programma, webdriver, uscita] = process.argv.slice(2);
const chiama = (driver, comando, argomenti) => driver.esegui_async(CHIAMA, [comando, argomenti]);
const strano = { testo: `"'</script><!-- \u2028\u2029 \${x} \` \\ ü 😀`, numeri: [1, 2.5, -3], vuoto: null };

const driver = new Driver(webdriver, programma, uscita);
await cammina(driver, async () => {
  await driver.avvia();
  await driver.apri_sessione([]);
  await driver.attendi_caricamento();

  // Replies given at once on the UI thread and later from a worker reach the page alike.
  assert.deepEqual(await chiama(driver, 'eco_subito', strano), { ok: true, valore: strano });
  assert.deepEqual(await chiama(driver, 'eco_thread', strano), { ok: true, valore: strano });
  assert.deepEqual(await chiama(driver, 'rifiuta_subito', { messaggio: 'no' }), { ok: false, valore: 'no' });
  assert.deepEqual(await chiama(driver, 'sconosciuto', {}), { ok: false, valore: 'Command sconosciuto not found' });
  assert.deepEqual(await chiama(driver, 'dimenticata', {}), { ok: false, valore: 'command ended without a reply' });
  // Invalid UTF-8 in a reply is replaced, never an error.
  assert.deepEqual(await chiama(driver, 'utf8_rotto', {}), { ok: true, valore: 'a\uFFFDb' });
  // Bytes travel as bytes.
  assert.deepEqual(await driver.esegui_async(`const fatto = arguments[0];
      window.__GUSCIO__.core.invoke('byte', new Uint8Array([0, 1, 255])).then((v) => fatto(v), (e) => fatto(String(e)));`), 3);
  // Arguments that are no JSON are refused in the page.
  assert.equal((await chiama(driver, 'eco_subito', 1n).catch(() => ({ ok: false }))).ok, false);

  // An event emitted from a worker reaches the page's listener, payload untouched.
  const evento = await driver.esegui_async(`const fatto = arguments[0];
      const g = window.__GUSCIO__;
      g.event.listen('chat-evento', (e) => fatto({ event: e.event, payload: e.payload, id: typeof e.id }))
        .then(() => g.core.invoke('evento', { nome: 'chat-evento', dati: ${JSON.stringify(strano)} }));`);
  assert.deepEqual(evento, { event: 'chat-evento', payload: strano, id: 'number' });

  // A listener that stopped hears nothing more.
  assert.equal(await driver.esegui_async(`const fatto = arguments[0];
      const g = window.__GUSCIO__;
      let sentiti = 0;
      g.event.listen('uno', () => { sentiti++; }).then((smetti) => {
        smetti();
        return g.core.invoke('evento', { nome: 'uno', dati: 1 });
      }).then(() => setTimeout(() => fatto(sentiti), 100));`), 0);

  // A call with the id of a page that is gone is refused.
  await driver.esegui('setTimeout(() => location.reload(), 0); return null;');
  await new Promise((r) => setTimeout(r, 300));
  await driver.attendi_caricamento();
  const morta = await driver.esegui_async(`const fatto = arguments[0];
      window.webkit.messageHandlers.guscio.postMessage(JSON.stringify({ pagina: 1, tipo: 'comando', nome: 'eco_subito', argomenti: {} }))
        .then((r) => fatto(JSON.parse(r)), (e) => fatto(String(e)));`);
  assert.equal(morta.ok, false);

  // A reply that comes after its page was reloaded is dropped; the new page goes on working.
  await driver.esegui(`window.__GUSCIO__.core.invoke('tardi', { ms: 600 }); setTimeout(() => location.reload(), 0); return null;`);
  await new Promise((r) => setTimeout(r, 300));
  await driver.attendi_caricamento();
  await new Promise((r) => setTimeout(r, 600));
  assert.deepEqual(await chiama(driver, 'eco_subito', { dopo: true }), { ok: true, valore: { dopo: true } });
});
