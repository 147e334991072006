// The first screens say what is so: the Claude screen's note and guide follow its state and the
// sign-in wait shows what to do; the folder is judged beside its field; the first message shows
// its limit, keeps what was typed and says what Claude reads; the questions follow the language;
// and the small ones: no start-again before anything was started, no empty log line, the
// system's wording without the environment report, a step video that starts by itself.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { ambiente, apriPagina, avviaBrowser, avviaServer, calma, registrata, Rifiuto } from './supporto.mjs';
import { apri, benvenuto, CARTELLA, datiBenvenuto } from './pannello-dati.mjs';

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

async function primoAvvio(gestori = {}, opzioni = {}) {
  const p = await apriPagina(browser, server.url, {
    ...opzioni,
    gestori: { app_leggi: () => ({}), cartelle_stato: () => registrata('cartelle_stato', (c) => c.da_azzerare === false), ...gestori },
  });
  await p.aspetta(() => window.VRK && window.VRK.stato.schermata === 'claude' && !!window.VRK.stato.amb);
  await calma(p, 5);
  return p;
}

const guida = (p) => p.testo('#guida-riga');

test('the Claude screen: the subscription note only while the plan is not known paid, the guide by state, the sign-in wait in view', async () => {
  const casi = [
    [{ claude: null, login: null, prova_claude: null, piano_claude: null }, true, 'Premi «Installa»: Claude si installa da solo, in circa un minuto.'],
    [{ login: false, prova_claude: null, piano_claude: null }, true, 'Premi «Accedi a Claude» ed entra con il tuo abbonamento Pro o Max.'],
    [{ login: false, accesso_scaduto: true, prova_claude: null }, true, 'Premi «Ricollega Claude» ed entra con il tuo abbonamento Pro o Max.'],
    [{ piano_claude: 'free' }, true, 'Fai l\'abbonamento Pro o Max sul sito di Claude, poi premi «Ricontrolla».'],
    [{ piano_claude: '' }, false, 'Claude è collegato: premi «Avanti».'],
    [{ piano_claude: '', prova_claude: { esito: 'errore', messaggio: '' } }, true, 'Claude è collegato: premi «Avanti».'],
    [{ piano_claude: 'pro' }, false, 'Claude è collegato: premi «Avanti».'],
    [{ piano_claude: 'max' }, false, 'Claude è collegato: premi «Avanti».'],
  ];
  for (const [amb, nota, riga] of casi) {
    const p = await primoAvvio({ ambiente: () => ambiente(amb) });
    try {
      // A test run that failed is tried once more after a moment.
      await p.avanza(3100);
      await calma(p);
      const detto = JSON.stringify(amb);
      assert.equal(await p.visibile('#nota-piano'), nota, detto);
      assert.equal(await guida(p), riga, detto);
      const tutto = await p.testo('#claude-esito');
      if (tutto.startsWith('Tutto pronto')) assert.equal(nota, false, detto + ': "all set" beside a subscription note');
      assert.deepEqual(p.errori, []);
    } finally {
      await p.chiudi();
    }
  }

  // The sign-in wait at the window's start size: its instructions, the code and "Annulla" in view.
  const p = await primoAvvio({
    ambiente: () => ambiente({ login: false, prova_claude: null }),
    accesso_avvia: () => registrata('accesso_avvia'),
    accesso_stato: () => registrata('accesso_stato', (s) => s.fase === 'attesa'),
  }, { larghezza: 1120, altezza: 760 });
  try {
    await p.pagina.click('#btn-accedi');
    await calma(p);
    const inVista = await p.pagina.evaluate(() => {
      const scena = document.getElementById('scena').getBoundingClientRect();
      return ['accesso-attesa', 'btn-mostra-codice', 'btn-annulla-accesso'].map((id) => {
        const r = document.getElementById(id).getBoundingClientRect();
        return r.top >= scena.top - 1 && r.bottom <= scena.bottom + 1;
      });
    });
    assert.deepEqual(inVista, [true, true, true]);
    assert.equal(await guida(p), 'Nel browser entra con la tua email e premi «Autorizza», poi torna qui.');
    assert.deepEqual(p.errori, []);
  } finally {
    await p.chiudi();
  }
});

test('the folder is judged beside its field, with the native reason, before anything is made', async () => {
  const p = await primoAvvio({
    ambiente: () => ambiente(),
    cartella_controlla: (a) => (a.cartella.startsWith('/etc') ? registrata('cartella_controlla', (r) => r.ok === false)
      : { ok: true, cartella: a.cartella.trim().replace(/\/+$/, '') }),
    prepara_cartella: () => [],
    esegui_kit: () => ({ codice: 0, testo: '' }),
  });
  try {
    await p.pagina.click('#btn-avanti');
    await p.aspetta(() => window.VRK.stato.schermata === 'cartella');
    await p.pagina.fill('#nome', 'Maria Rossi');
    await p.pagina.fill('#cartella', '/etc');
    // Leaving the field judges it.
    await p.pagina.press('#cartella', 'Tab');
    await calma(p);
    const riga = () => p.pagina.evaluate(() => [document.getElementById('cartella-esito').textContent, document.getElementById('cartella-esito').className,
      document.getElementById('cartella').closest('.campo').classList.contains('errore'), document.getElementById('cartella-modulo').hidden]);
    assert.deepEqual(await riga(), ['Non posso installare in /etc.', 'aiuto errore', true, false]);
    await p.pagina.click('#btn-avanti');
    await calma(p);
    assert.deepEqual(await riga(), ['Non posso installare in /etc.', 'aiuto errore', true, false]);
    assert.equal(p.quante('prepara_cartella'), 0, 'nothing is made for a refused folder');
    // A folder that passes goes on, in the form the native side gives.
    await p.pagina.fill('#cartella', '/home/prova/Studio Rossi/');
    await p.pagina.click('#btn-avanti');
    await p.aspetta(() => window.VRK.stato.installato === true);
    assert.equal(p.ultima('prepara_cartella').argomenti.cartella, '/home/prova/Studio Rossi');
    assert.deepEqual(p.errori, []);
  } finally {
    await p.chiudi();
  }
});

test('the first message: its count, what Claude reads past the limit, and the text kept until it is replaced', async () => {
  const stato = { dati: datiBenvenuto() };
  const p = await apri(browser, server.url, 'racconto', {
    benvenuto: benvenuto(stato, {
      'primo-messaggio': () => ({ ok: true, saluto: 'Ciao!', capito: [], domande: [], tolti: [], origine: 'claude', dati: stato.dati }),
    }),
  });
  try {
    const conta = () => p.pagina.evaluate(() => [document.getElementById('conta-racconto').textContent, document.getElementById('conta-racconto').className]);
    assert.deepEqual(await conta(), ['0 di 4000 caratteri', 'nota-piccola conta-racconto']);
    // An earlier warning goes when the customer writes more.
    await p.pagina.fill('#testo-racconto', 'Troppo poco');
    await p.pagina.click('#btn-invia-racconto');
    await calma(p);
    assert.equal(await p.testo('#racconto-esito'), 'Scrivi ancora qualche parola: cosa fai e cosa ti porta via tempo.');
    await p.pagina.type('#testo-racconto', ' da dire');
    assert.equal(await p.testo('#racconto-esito'), '');

    // 20,000 characters: the count says what Claude reads, which ends at a whole word.
    const lungo = 'preventivo '.repeat(1818) + 'fine';
    await p.pagina.fill('#testo-racconto', lungo);
    const [detto, classe] = await conta();
    assert.equal(classe, 'nota-piccola conta-racconto attesa');
    assert.equal(detto, '20002 caratteri: Claude ne legge i primi 3992, fino a «…ventivo preventivo preventivo preventivo». Accorcia il messaggio se vuoi che legga tutto.');
    await p.pagina.click('#btn-invia-racconto');
    await p.aspetta(() => window.VRK.stato.schermata === 'domande');
    const mandato = p.ultima('benvenuto').argomenti.testo;
    assert.equal(Array.from(mandato).length, 3992);
    assert.ok(mandato.endsWith('preventivo'), 'cut at a whole word');

    // Back from the questions: the message is still there, and after a reload too.
    await p.pagina.click('#btn-indietro');
    await p.aspetta(() => window.VRK.stato.schermata === 'racconto');
    assert.equal(await p.pagina.inputValue('#testo-racconto'), lungo);
    await p.pagina.fill('#testo-racconto', 'Ho un negozio di fiori e rispondo ai clienti tutto il giorno.');
    await p.pagina.reload();
    await p.aspetta(() => window.VRK && window.VRK.stato.schermata === 'racconto');
    await calma(p);
    assert.equal(await p.pagina.inputValue('#testo-racconto'), 'Ho un negozio di fiori e rispondo ai clienti tutto il giorno.');
    assert.deepEqual(await conta(), ['61 di 4000 caratteri', 'nota-piccola conta-racconto']);
    assert.deepEqual(p.errori, []);
  } finally {
    await p.chiudi();
  }
});

test('switching the language on the questions asks the welcome module again, and the answers stay', async () => {
  const domanda = (lingua) => ({
    id: 'canali', testo: lingua === 'en' ? 'Where do your customers write to you?' : 'Dove ti scrivono i clienti?', multi: false,
    opzioni: [{ id: 'mail', etichetta: lingua === 'en' ? 'email' : 'mail' }, { id: 'telefono', etichetta: lingua === 'en' ? 'phone' : 'telefono' }],
    preselezionate: [],
  });
  let lingua = 'it';
  const dati = () => datiBenvenuto({
    capito: [{ etichetta: lingua === 'en' ? 'Your work' : 'Il tuo lavoro', valore: lingua === 'en' ? 'Florist' : 'Fiorista' }],
    domande_extra: [domanda(lingua)],
  });
  const p = await apri(browser, server.url, 'racconto', {
    benvenuto: (a) => {
      const verbo = a.argomenti[0];
      if (verbo === 'primo-messaggio') return { ok: true, saluto: 'Ciao!', capito: dati().capito, domande: [domanda(lingua)], tolti: [], origine: 'claude', dati: dati() };
      return { ok: true, dati: dati() };
    },
    lingua_salva: (a) => { lingua = a.lingua; return a.lingua; },
  });
  try {
    await p.pagina.fill('#testo-racconto', 'Ho un negozio di fiori e rispondo ai clienti tutto il giorno.');
    await p.pagina.click('#btn-invia-racconto');
    await p.aspetta(() => window.VRK.stato.schermata === 'domande');
    await calma(p);
    const schermo = () => p.pagina.evaluate(() => [
      document.querySelector('#domanda h2').textContent,
      [...document.querySelectorAll('#domanda button.opzione')].map((b) => b.textContent),
      document.querySelector('#domanda .occhiello').textContent,
      document.querySelector('#capito dt').textContent,
    ]);
    assert.deepEqual(await schermo(), ['Dove ti scrivono i clienti?', ['Mail', 'Telefono'], 'Domanda 1 di 1', 'Il tuo lavoro']);
    await p.pagina.click('#btn-lingua-en');
    await calma(p, 5);
    assert.deepEqual(await schermo(), ['Where do your customers write to you?', ['Email', 'Phone'], 'Question 1 of 1', 'Your work']);
    assert.deepEqual(p.errori, []);
  } finally {
    await p.chiudi();
  }
});

test('the small truths: no start-again before anything was started, no empty log line, the wording of the system without the report', async () => {
  // A first start: nothing to start again; traces of an earlier installation: the footer offers it.
  for (const [cartelle, visibile] of [[(c) => c.da_azzerare === false, false], [(c) => c.da_azzerare === true, true]]) {
    const p = await primoAvvio({ ambiente: () => ambiente(), cartelle_stato: () => registrata('cartelle_stato', cartelle) });
    try {
      assert.equal(await p.visibile('#btn-ricomincia-piede'), visibile, String(visibile));
    } finally {
      await p.chiudi();
    }
  }

  // The comfort steps of the folder preparation that have nothing to say write no line.
  const p = await primoAvvio({
    ambiente: () => ambiente(),
    cartella_controlla: (a) => ({ ok: true, cartella: a.cartella }),
    prepara_cartella: () => ['Cartella pronta.'],
    collegamento_scrivania: () => registrata('collegamento_scrivania'),
    motore_kit: () => registrata('motore_kit'),
    questo_mac: () => null,
    esegui_kit: () => ({ codice: 0, testo: '' }),
  });
  try {
    await p.pagina.click('#btn-avanti');
    await p.pagina.fill('#nome', 'Maria Rossi');
    await p.pagina.click('#btn-avanti');
    await p.aspetta(() => window.VRK.stato.installato === true);
    const registro = await p.pagina.evaluate(() => document.getElementById('registro').textContent.split('\n'));
    assert.deepEqual(registro.filter((r) => !r.trim()), []);
    assert.equal(await p.testo('#compito-moduli'), 'Preparo le cartelle del Kit');
  } finally {
    await p.chiudi();
  }

  // Without the environment report the page speaks of the computer it runs on, not of a Mac.
  const q = await apriPagina(browser, server.url, {
    gestori: { app_leggi: () => ({}), ambiente: () => { throw new Rifiuto('Ambiente illeggibile.'); } },
  });
  try {
    await q.aspetta(() => window.VRK && window.VRK.stato.schermata === 'claude');
    await calma(q, 5);
    assert.deepEqual(await q.pagina.evaluate(() => [document.documentElement.classList.contains('su-pc'),
      document.documentElement.classList.contains('su-linux'), document.querySelector('#riga-claude .nome').textContent]),
    [true, true, 'Claude sul tuo PC']);
  } finally {
    await q.chiudi();
  }
});

test('the step video starts by itself once its recording is there', async () => {
  const p = await primoAvvio({ ambiente: () => ambiente() }, { orologio: false });
  try {
    await p.pagina.evaluate(() => {
      window.__avviati = 0;
      HTMLMediaElement.prototype.play = function () {
        if (this.src) window.__avviati++;
        return Promise.resolve();
      };
    });
    await p.pagina.click('#guida-video');
    await p.aspetta(() => window.__avviati > 0 && /^blob:/.test(document.querySelector('#video-passo video').src));
    assert.equal(await p.pagina.evaluate(() => document.querySelector('#video-passo video').muted), true);
    assert.deepEqual(p.errori, []);
  } finally {
    await p.chiudi();
  }
});
