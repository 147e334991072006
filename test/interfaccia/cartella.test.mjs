// The folder screen: the form's checks and the installation with its tasks, its log, the comfort
// steps that may fail, the steps that may not, and what the customer can do meanwhile.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { ambiente, apriPagina, avviaBrowser, avviaServer, calma, Rifiuto } from './supporto.mjs';

let server;
let browser;
before(async () => {
  server = await avviaServer();
  browser = await avviaBrowser();
});
after(async () => {
  await browser?.close();
  await server?.chiudi();
});

const BUONI = {
  app_leggi: () => ({}),
  ambiente: () => ambiente(),
  prepara_cartella: () => ['Cartella creata.', 'Mappa scritta.'],
  collegamento_scrivania: () => ({ riga: 'Collegamento creato sulla Scrivania.' }),
  motore_kit: () => 'pronto',
  questo_mac: () => 'Linux 6.1, 16 GB',
  esegui_kit: () => ({ codice: 0, testo: '  tutto bene  \n' }),
};

async function suCartella(gestori = {}, amb = {}) {
  const p = await apriPagina(browser, server.url, { gestori: { ...BUONI, ambiente: () => ambiente(amb), ...gestori } });
  await p.aspetta(() => window.VRK && !document.getElementById('btn-avanti').disabled);
  await p.pagina.click('#btn-avanti');
  await p.aspetta(() => window.VRK.stato.schermata === 'cartella');
  return p;
}

function compiti(p) {
  return p.pagina.evaluate(() =>
    ['compito-cartella', 'compito-moduli', 'compito-controllo'].map((id) => document.getElementById(id).className));
}

describe('the folder form', () => {
  test('proposes the folder, ticks the shortcut from the report and checks the fields', async () => {
    const p = await suCartella({}, { scrivania: false });
    try {
      await p.avanza(100);
      assert.equal(await p.pagina.evaluate(() => document.activeElement.id), 'nome');
      assert.equal(await p.pagina.inputValue('#cartella'), '/home/prova/Velandrino');
      assert.equal(await p.pagina.isChecked('#scrivania'), false);
      assert.equal(await p.testo('#stato-chip-testo'), 'La tua cartella');

      await p.pagina.click('#btn-avanti');
      assert.equal(await p.testo('#cartella-esito'), 'Scrivi come ti chiami: il sistema risponde e firma a nome tuo.');
      assert.equal(await p.pagina.evaluate(() => document.getElementById('nome').closest('.campo').classList.contains('errore')), true);
      assert.equal(await p.pagina.evaluate(() => document.activeElement.id), 'nome');

      await p.pagina.fill('#nome', '  Maria Rossi ');
      await p.pagina.fill('#cartella', '   ');
      await p.pagina.click('#btn-avanti');
      assert.equal(await p.testo('#cartella-esito'), 'Scegli una cartella.');
      assert.equal(p.quante('prepara_cartella'), 0);

      p.gestori.scegli_cartella = () => '/home/prova/Studio Rossi';
      await p.pagina.click('#btn-scegli');
      await p.aspetta(() => document.getElementById('cartella').value === '/home/prova/Studio Rossi');
      // Going back and forth keeps the customer's choice of the shortcut.
      await p.pagina.check('#scrivania');
      await p.pagina.click('#btn-indietro');
      await p.aspetta(() => !document.getElementById('btn-avanti').disabled);
      await p.pagina.click('#btn-avanti');
      assert.equal(await p.pagina.isChecked('#scrivania'), true);
      assert.equal(await p.pagina.inputValue('#nome'), '  Maria Rossi ');
    } finally {
      await p.chiudi();
    }
  });
});

describe('the installation', () => {
  test('comfort steps that fail are logged and the folder still ends ready', async () => {
    const p = await suCartella({
      collegamento_scrivania: () => { throw new Rifiuto('nessuna Scrivania'); },
      motore_kit: () => { throw new Rifiuto('motore assente'); },
      questo_mac: () => { throw new Rifiuto('uname non risponde'); },
    }, { scrivania: false });
    try {
      await p.pagina.fill('#nome', 'Maria Rossi');
      await p.pagina.fill('#cartella', ' /home/prova/Studio ');
      await p.pagina.keyboard.press('Enter');
      await p.aspetta(() => window.VRK.stato.installato === true);
      await calma(p);
      assert.deepEqual(await compiti(p), ['fatto', 'fatto', 'fatto']);
      assert.deepEqual(p.ultima('prepara_cartella').argomenti, { cartella: '/home/prova/Studio', nome: 'Maria Rossi', telegram: 'pannello' });
      assert.deepEqual(p.ultima('collegamento_scrivania').argomenti, { cartella: '/home/prova/Studio', attivo: false });
      assert.deepEqual(p.chiamate.filter((c) => c.nome === 'esegui_kit').map((c) => c.argomenti.argomenti.at(-1)), ['aggiorna', 'stato']);
      assert.equal(await p.pagina.locator('#registro').textContent(), [
        'Preparo la cartella /home/prova/Studio',
        'Cartella creata.',
        'Mappa scritta.',
        'Collegamento sulla Scrivania: nessuna Scrivania',
        'Motore del Kit: motore assente',
        'Questo PC: uname non risponde', // every system but macOS gets the PC wording
        'tutto bene',
        'tutto bene',
      ].join('\n'));
      assert.equal(await p.testo('#titolo-fine'), 'La cartella è pronta.');
      assert.equal(await p.testo('#stato-chip-testo'), 'Cartella pronta');
      assert.deepEqual(p.ultima('app_salva').argomenti, { cartella: '/home/prova/Studio', fase: 'racconto' });
      assert.equal(await p.testo('#btn-avanti'), 'Continua');
      assert.equal(await p.pagina.locator('#btn-avanti').isDisabled(), false);
      assert.equal(await p.visibile('#btn-chiedi-testa'), true);
      await p.avanza(1500);
      assert.equal(await p.pagina.evaluate(() => window.VRK.stato.schermata), 'cartella');
      await p.avanza(200);
      assert.equal(await p.pagina.evaluate(() => window.VRK.stato.schermata), 'racconto');
      // A later visit shows the finished state and Next goes straight on.
      await p.pagina.evaluate(() => window.VRK.vai('cartella'));
      assert.equal(await p.visibile('#cartella-modulo'), false);
      assert.equal(await p.testo('#titolo-fine'), 'La cartella è pronta.');
      await p.pagina.click('#btn-avanti');
      assert.equal(await p.pagina.evaluate(() => window.VRK.stato.schermata), 'racconto');
      assert.equal(p.quante('prepara_cartella'), 1);
    } finally {
      await p.chiudi();
    }
  });

  test('a failing module step stops before the check and leaves the way back', async () => {
    const p = await suCartella({
      esegui_kit: ({ argomenti }) => (argomenti[0] === 'stato' ? { codice: 0, testo: '' } : { codice: 3, testo: 'modulo google: rete assente' }),
    });
    try {
      await p.pagina.fill('#nome', 'Maria Rossi');
      await p.pagina.click('#btn-avanti');
      await p.aspetta(() => !window.VRK.stato.inCorso && document.getElementById('titolo-fine').textContent === 'Qualcosa non è andato.');
      assert.deepEqual(await compiti(p), ['fatto', 'errore', '']);
      assert.equal(p.quante('esegui_kit'), 1);
      assert.equal(p.quante('app_salva'), 0);
      const stato = await p.pagina.evaluate(() => ({
        occhiello: document.getElementById('occhiello-fine').textContent,
        sotto: document.getElementById('sotto-fine').textContent,
        link: document.querySelector('#link-fine [data-link]').getAttribute('data-link'),
        aperto: document.getElementById('registro').closest('details').open,
        avanti: document.getElementById('btn-avanti').disabled,
        indietro: document.getElementById('btn-indietro').disabled,
        chip: document.getElementById('stato-chip').className,
        installato: window.VRK.stato.installato,
      }));
      assert.equal(stato.occhiello, 'Un intoppo');
      assert.match(stato.sotto, /^Nessun danno: torna indietro e riprova\. Se si ripete, scrivi a \S+@\S+ con i dettagli tecnici qui sotto\.$/);
      assert.match(stato.link, /^mailto:\S+@\S+\?subject=Velandrino%20VRK77%3A%20installazione$/);
      assert.deepEqual([stato.aperto, stato.avanti, stato.indietro, stato.chip, stato.installato],
        [true, true, false, 'stato-chip errore', false]);
      assert.match(await p.pagina.locator('#registro').textContent(), /modulo google: rete assente$/);

      await p.pagina.click('#btn-indietro');
      await p.aspetta(() => !document.getElementById('btn-avanti').disabled);
      await p.pagina.click('#btn-avanti');
      assert.equal(await p.visibile('#cartella-modulo'), true);
      assert.equal(await p.pagina.inputValue('#nome'), 'Maria Rossi');
      assert.equal(await p.pagina.inputValue('#cartella'), '/home/prova/Velandrino');
    } finally {
      await p.chiudi();
    }
  });

  test('a rejected preparation fails the installation and calls nothing after it', async () => {
    const p = await suCartella({ prepara_cartella: () => { throw new Rifiuto('Non riesco a creare la cartella: permesso negato'); } });
    try {
      await p.pagina.fill('#nome', 'Maria Rossi');
      await p.pagina.click('#btn-avanti');
      await p.aspetta(() => !window.VRK.stato.inCorso && window.VRK.stato.installato === false && document.getElementById('compito-cartella').className === 'errore');
      assert.deepEqual(await compiti(p), ['errore', '', '']);
      assert.match(await p.pagina.locator('#registro').textContent(), /\nERRORE: Non riesco a creare la cartella: permesso negato$/);
      for (const nome of ['collegamento_scrivania', 'motore_kit', 'questo_mac', 'esegui_kit']) assert.equal(p.quante(nome), 0, nome);
    } finally {
      await p.chiudi();
    }
  });

  test('while it runs, Back, a second start and the language switch are refused', async () => {
    let finisci;
    const p = await suCartella({ prepara_cartella: () => new Promise((fatto) => { finisci = fatto; }) });
    try {
      await p.pagina.fill('#nome', 'Maria Rossi');
      await p.pagina.click('#btn-avanti');
      await p.aspetta(() => window.VRK.stato.inCorso);
      assert.equal(await p.pagina.locator('#btn-indietro').isDisabled(), true);
      assert.equal(await p.pagina.locator('#btn-avanti').isDisabled(), true);
      await p.pagina.keyboard.press('Enter');
      await p.pagina.click('#btn-lingua-en');
      await calma(p);
      assert.equal(await p.testo('#stato-chip-testo'), 'Un attimo: sto lavorando');
      assert.equal(await p.pagina.evaluate(() => window.LINGUA.attiva), 'it');
      assert.equal(p.quante('lingua_salva'), 0);
      assert.equal(p.quante('prepara_cartella'), 1);
      finisci(['ok']);
      await p.aspetta(() => window.VRK.stato.installato === true);
    } finally {
      await p.chiudi();
    }
  });

  test('dry run fills the name and presses Next by itself', async () => {
    const p = await suCartella({}, { secco: true, auto: 'cartella' });
    try {
      assert.equal(await p.pagina.inputValue('#nome'), 'Prova a secco');
      assert.equal(p.quante('prepara_cartella'), 0);
      await p.avanza(600);
      await p.aspetta(() => window.VRK.stato.installato === true);
      assert.equal(p.ultima('prepara_cartella').argomenti.nome, 'Prova a secco');
    } finally {
      await p.chiudi();
    }
  });
});
