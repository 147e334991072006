// Language: tt and tts, the PC wording by system, switching the page in place and back, and an
// English walk through the screens that leaves no text of theirs without its English.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { ambiente, apriPagina, avviaBrowser, avviaServer, calma, Rifiuto, testiSotto, ricontrolla } from './supporto.mjs';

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

async function avvia(gestori, amb = {}) {
  const p = await apriPagina(browser, server.url, {
    gestori: { app_leggi: () => ({}), ambiente: () => ambiente(amb), ...gestori },
  });
  await p.aspetta(() => window.VRK && window.VRK.stato.schermata !== null && document.getElementById('stato-chip').className !== 'stato-chip lavoro');
  await calma(p);
  return p;
}

const fotografia = (p) => testiSotto(p);

describe('tt and tts', () => {
  test('placeholders, PC wording, misses and spaces', async () => {
    const p = await avvia({});
    try {
      const r = await p.pagina.evaluate(() => {
        const L = window.LINGUA;
        const fuori = [];
        L.imposta('en');
        fuori.push(tt('Passo {n} di {tot}', { n: 2, tot: 3 }));
        fuori.push(tt('Controllo il Mac'));
        fuori.push(tt('Questo Mac: {e}', { e: 'Debian 12' }));
        fuori.push(tt('Frase che non esiste'), tt('Frase che non esiste'));
        fuori.push([...L.mancanti].filter((t) => t === 'Frase che non esiste').length);
        fuori.push(tts('  Avanti  '), tts('Altra frase ignota'), L.mancanti.has('Altra frase ignota'));
        fuori.push(tt('Versione {v} disponibile', {}), tt('Scarico: {a} di {b} MB', { a: '{b}', b: 7 }));
        fuori.push(tt(null), tt(''), tt(' Conferma nella finestra del Mac...'));
        L.imposta('it');
        fuori.push(tt('Controllo il Mac'), tts('Claude sul tuo Mac'), tts(42));
        return fuori;
      });
      assert.deepEqual(r, [
        'Step 2 of 3',
        'Checking your PC',
        'This PC: Debian 12',
        'Frase che non esiste', 'Frase che non esiste',
        1,
        'Next', 'Altra frase ignota', false,
        'Version {v} is available', 'Downloading: {b} of 7 MB',
        '', '', ' Confirm in the PC’s window...',
        'Controllo il PC', 'Claude sul tuo PC', 42,
      ]);
    } finally {
      await p.chiudi();
    }
  });

  test('every PC wording names no Mac, and the English of each Italian key is a key too', async () => {
    const p = await avvia({});
    try {
      const r = await p.pagina.evaluate(() => {
        const L = window.LINGUA;
        const conMac = [...L.PC.values()].filter((t) => /\bMac\b/.test(t));
        const senzaGemello = [...L.PC.keys()].filter((k) => L.EN.has(k) && !L.PC.has(L.EN.get(k)));
        return { voci: L.PC.size, conMac, senzaGemello };
      });
      assert.ok(r.voci > 38, 'the page knows more PC wordings than the first list');
      assert.deepEqual(r.conMac, []);
      assert.deepEqual(r.senzaGemello, []);
    } finally {
      await p.chiudi();
    }
  });

  test('Linux is its own case: PC wording and layout, no Windows instruction, the media card shown', async () => {
    const TERMINALE = 'Apri l\'app «Terminale» del Mac, incolla una riga alla volta e premi Invio. Sono comandi tuoi: Claude e l\'app non li possono lanciare al posto tuo.';
    const casi = [
      ['linux', { classi: 'su-pc su-linux', higgsfield: 'block', terminale: /^Apri il terminale \(lo trovi tra le applicazioni/,
        comando: ['Claude vuole eseguire un comando sul tuo PC', 'Claude wants to run a command on your PC'] }],
      ['windows', { classi: 'su-pc su-windows', higgsfield: 'none', terminale: /^Apri il «Terminale» di Windows/,
        comando: ['Claude vuole eseguire un comando sul tuo PC', 'Claude wants to run a command on your PC'] }],
      ['macos', { classi: '', higgsfield: 'block', terminale: /^Apri l'app «Terminale» del Mac/,
        comando: ['Claude vuole eseguire un comando sul tuo Mac', 'Claude wants to run a command on your Mac'] }],
    ];
    for (const [sistema, atteso] of casi) {
      const p = await avvia({}, { sistema });
      try {
        const r = await p.pagina.evaluate((terminale) => {
          const radice = document.documentElement.classList;
          const carta = document.getElementById('casa-higgsfield');
          carta.hidden = false;
          const visibile = getComputedStyle(carta).display;
          carta.hidden = true;
          const comando = [tts('Claude vuole eseguire un comando sul tuo Mac')];
          window.LINGUA.imposta('en');
          // The native side sends its texts in the customer's language already.
          comando.push(tts('Claude wants to run a command on your Mac'));
          window.LINGUA.imposta('it');
          return {
            classi: ['su-pc', 'su-linux', 'su-windows'].filter((c) => radice.contains(c)).join(' '),
            higgsfield: visibile,
            terminale: tt(terminale),
            installa: tt('Lo installo io: un pulsante e una conferma del Mac.'),
            comando,
          };
        }, TERMINALE);
        assert.equal(r.classi, atteso.classi, sistema);
        assert.equal(r.higgsfield, atteso.higgsfield, sistema);
        assert.match(r.terminale, atteso.terminale, sistema);
        assert.deepEqual(r.comando, atteso.comando, sistema);
        assert.equal(r.installa, 'Lo installo io: un pulsante e una conferma del ' + (sistema === 'macos' ? 'Mac.' : 'PC.'), sistema);
      } finally {
        await p.chiudi();
      }
    }
  });

  test('the report opens a message in the customer’s own mail program on every PC, and in Mail on the Mac', async () => {
    const ATTESA = 'Preparo lo zip e il messaggio in Mail. Se il Mac ti chiede il permesso di usare Mail, premi «Consenti».';
    for (const sistema of ['linux', 'windows', 'macos']) {
      const p = await avvia({}, { sistema });
      try {
        const r = await p.pagina.evaluate((attesa) => {
          const bottone = () => document.getElementById('btn-rapporto-prepara').textContent;
          const testi = [tt(attesa), bottone()];
          window.LINGUA.imposta('en');
          testi.push(tt(attesa), bottone());
          window.LINGUA.imposta('it');
          return testi;
        }, ATTESA);
        if (sistema === 'macos') {
          assert.ok(r.every((t) => /\bMail\b/.test(t)), r.join(' | '));
        } else {
          assert.deepEqual(r, ['Preparo lo zip e apro un messaggio nuovo nella tua posta.', 'Prepara il messaggio',
            'Preparing the zip and opening a new message in your email.', 'Prepare the message'], sistema);
        }
      } finally {
        await p.chiudi();
      }
    }
  });

  test('on Linux no PC or Linux wording names Windows, PowerShell or the Mac', async () => {
    const p = await avvia({});
    try {
      const r = await p.pagina.evaluate(() => {
        const L = window.LINGUA;
        return { linux: L.suLinux, fuori: [...L.PC.values()].filter((t) => /Windows|PowerShell|\bMac\b/.test(t)) };
      });
      assert.deepEqual(r, { linux: true, fuori: [] });
    } finally {
      await p.chiudi();
    }
  });

  test('on macOS the Mac stays and the Windows layout is off', async () => {
    const p = await avvia({}, { sistema: 'macos' });
    try {
      const r = await p.pagina.evaluate(() => [
        tt('Controllo il Mac'),
        document.querySelector('#riga-claude .nome').textContent,
        document.documentElement.classList.contains('su-windows'),
        window.LINGUA.suPC,
      ]);
      assert.deepEqual(r, ['Controllo il Mac', 'Claude sul tuo Mac', false, false]);
    } finally {
      await p.chiudi();
    }
  });
});

describe('switching language', () => {
  test('English in place, then Italian restores every text and attribute', async () => {
    const p = await avvia({}, { login: false, prova_claude: null });
    try {
      const italiano = await fotografia(p);
      assert.ok(italiano.includes('Claude sul tuo PC'));
      await p.pagina.click('#btn-lingua-en');
      await p.aspetta(() => window.LINGUA.attiva === 'en' && document.getElementById('stato-chip').className !== 'stato-chip lavoro');
      await calma(p);
      const inglese = await p.pagina.evaluate(() => ({
        lang: document.documentElement.lang,
        premuti: [document.getElementById('btn-lingua-it').getAttribute('aria-pressed'), document.getElementById('btn-lingua-en').getAttribute('aria-pressed')],
        titolo: document.querySelector('[data-schermata="claude"] h1').textContent,
        riga: document.querySelector('#riga-claude .nome').textContent,
        accedi: document.getElementById('btn-accedi').textContent,
        segnaposto: document.getElementById('nome').placeholder,
        titoloCasa: document.getElementById('btn-vai-casa').title,
        contatore: document.getElementById('contatore').textContent,
        chip: document.getElementById('stato-chip-testo').textContent,
        aiuto: document.getElementById('claude-esito').textContent,
      }));
      assert.deepEqual(inglese, {
        lang: 'en',
        premuti: ['false', 'true'],
        titolo: 'Let’s connect Claude.',
        riga: 'Claude on your PC',
        accedi: 'Sign in to Claude',
        segnaposto: 'First and last name',
        titoloCasa: 'Your system’s main page',
        contatore: 'Step 1 of 3',
        chip: 'Claude isn’t connected yet',
        aiuto: 'Press “Sign in to Claude”: the browser opens, you sign in with your email and come back here.',
      });
      await p.pagina.click('#btn-lingua-en'); // already active: nothing happens
      await p.pagina.click('#btn-lingua-it');
      await p.aspetta(() => window.LINGUA.attiva === 'it' && document.getElementById('stato-chip').className !== 'stato-chip lavoro');
      await calma(p);
      assert.deepEqual(await fotografia(p), italiano);
      assert.deepEqual(p.chiamate.filter((c) => c.nome === 'lingua_salva').map((c) => c.argomenti.lingua), ['en', 'it']);
      assert.equal(await p.pagina.evaluate(() => document.documentElement.lang), 'it');
    } finally {
      await p.chiudi();
    }
  });

  test('a failed save still switches, and a start in English opens in English', async () => {
    const p = await apriPagina(browser, server.url, {
      gestori: {
        app_leggi: () => ({ lingua: 'en' }),
        ambiente: () => ambiente({ login: false }),
        lingua_salva: () => { throw new Rifiuto('disco pieno'); },
      },
    });
    try {
      await p.aspetta(() => window.VRK && window.VRK.stato.schermata === 'claude');
      assert.equal(await p.testo('[data-schermata="claude"] h1'), 'Let’s connect Claude.');
      await p.pagina.click('#btn-lingua-it');
      await p.aspetta(() => window.LINGUA.attiva === 'it');
      assert.equal(await p.testo('[data-schermata="claude"] h1'), 'Colleghiamo Claude.');
    } finally {
      await p.chiudi();
    }
  });
});

// Texts of the page that are the same in both languages (names, marks, numbers).
const UGUALI = new Set(['Velandrino', 'VRK77', 'IT', 'EN', '1', '2', '3', '·', '0%']);

describe('English walk', () => {
  test('every static text has its English and no screen asks for a missing one', async () => {
    const p = await apriPagina(browser, server.url, {
      gestori: { app_leggi: () => ({ lingua: 'en' }), ambiente: () => ambiente({ login: false, prova_claude: null }) },
    });
    try {
      await p.aspetta(() => window.VRK && window.VRK.stato.schermata === 'claude');
      // The static page: every text node and attribute, in Italian as written, is a key.
      const statici = await p.pagina.evaluate(async () => {
        const testo = await (await fetch('index.html')).text();
        const doc = new DOMParser().parseFromString(testo, 'text/html');
        const voci = [];
        const giro = doc.createTreeWalker(doc.body, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT);
        for (let n = giro.nextNode(); n; n = giro.nextNode()) {
          if (n.nodeType === 3) {
            if (n.nodeValue.trim()) voci.push(n.nodeValue.trim());
          } else {
            for (const a of ['placeholder', 'title', 'aria-label']) if (n.hasAttribute(a)) voci.push(n.getAttribute(a));
          }
        }
        return voci;
      });
      const mancano = await p.pagina.evaluate(([voci, uguali]) =>
        voci.filter((v) => !window.LINGUA.EN.has(v) && !uguali.includes(v)), [statici, [...UGUALI]]);
      assert.deepEqual(mancano, []);

      // The Claude screen in its states.
      const stati = [
        { login: false, prova_claude: null },
        { claude: null, login: false, prova_claude: null, piano_claude: '' },
        { login: false, accesso_scaduto: true },
        { piano_claude: 'team' },
        { piano_claude: 'pro_plus' },
        { prova_claude: { esito: 'termini', messaggio: '' } },
        { prova_claude: { esito: 'rete', messaggio: '' } },
        { prova_claude: { esito: 'servizio' } },
        { prova_claude: { esito: 'tempo' } },
        { prova_claude: { esito: 'limiti' } },
        { prova_claude: { esito: 'strano' } },
        { prova_claude: { esito: 'errore' } },
        { claude_terminale: 'serve' },
      ];
      for (const amb of stati) {
        p.gestori.ambiente = () => ambiente(amb);
        await p.pagina.evaluate(() => window.VRK.vai('claude'));
        await p.avanza(3100);
        await calma(p);
      }
      p.gestori.ambiente = () => { throw new Rifiuto('x'); };
      await ricontrolla(p);
      await calma(p);
      p.gestori.installa_claude = () => { throw new Rifiuto('x'); };
      p.gestori.ambiente = () => ambiente({ claude: null, login: false, prova_claude: null });
      await p.pagina.evaluate(() => window.VRK.vai('claude'));
      await calma(p);
      await p.pagina.click('#btn-installa-claude');
      await calma(p);
      // Sign-in: wait, fallback twice, the code, the terminal helpers.
      p.gestori.ambiente = () => ambiente({ login: false, prova_claude: null });
      p.gestori.accesso_stato = () => ({ fase: 'errore' });
      await p.pagina.evaluate(() => window.VRK.vai('claude'));
      await calma(p);
      for (let i = 0; i < 2; i++) {
        await p.pagina.click(i === 0 ? '#btn-accedi' : '#btn-riprova-accesso');
        await calma(p);
        await p.pagina.evaluate(() => window.VRK.ridisegna());
        await p.avanza(1500);
        await calma(p);
      }
      p.gestori.accesso_stato = () => ({ fase: 'attesa' });
      await p.pagina.click('#btn-riprova-accesso');
      await calma(p);
      await p.pagina.click('#btn-mostra-codice');
      await p.pagina.fill('#codice-claude', 'abc');
      await p.pagina.click('#btn-invia-codice');
      await calma(p);
      await p.pagina.click('#btn-annulla-accesso');
      await calma(p);
      await p.pagina.evaluate(async () => {
        for (const stato of ['fatto', 'annullato', 'altro']) {
          window.__GUSCIO__.core.invoke = ((vero) => (n, a) => (n === 'claude_terminale_collega' ? Promise.resolve({ stato }) : vero(n, a)))(window.__GUSCIO__.core.invoke);
          await window.VRK.collegaClaudeTerminale();
        }
        document.getElementById('claude-cosa').replaceChildren(window.VRK.cosaInstallo(['apple', 'git', 'python', 'node', 'dove'], true));
        tt(window.VRK.DOVE_FINESTRA);
      });
      p.gestori.ambiente = () => ambiente({ claude_terminale: 'serve' });
      await p.pagina.evaluate(() => window.VRK.vai('claude'));
      await calma(p);
      await p.pagina.click('#btn-claude-terminale');
      await calma(p);

      // The folder screen: form errors, then a failed and a finished installation.
      p.gestori.ambiente = () => ambiente();
      await p.pagina.evaluate(() => window.VRK.vai('cartella'));
      await p.pagina.click('#btn-avanti');
      await p.pagina.fill('#nome', 'Ann');
      await p.pagina.fill('#cartella', '');
      await p.pagina.click('#btn-avanti');
      await p.pagina.fill('#cartella', '/home/prova/x');
      for (const nome of ['collegamento_scrivania', 'motore_kit', 'questo_mac']) p.gestori[nome] = () => { throw new Rifiuto('x'); };
      p.gestori.prepara_cartella = () => { throw new Rifiuto('x'); };
      await p.pagina.click('#btn-avanti');
      await p.aspetta(() => !window.VRK.stato.inCorso);
      await p.pagina.evaluate(() => window.VRK.ridisegna());
      await p.pagina.click('#btn-indietro');
      await p.pagina.evaluate(() => window.VRK.vai('cartella'));
      p.gestori.prepara_cartella = () => [];
      p.gestori.esegui_kit = () => ({ codice: 0, testo: '' });
      await p.pagina.click('#btn-avanti');
      await p.aspetta(() => window.VRK.stato.installato);
      await p.pagina.evaluate(() => window.VRK.ridisegna());

      // Every other screen's guide and footer.
      for (const s of ['racconto', 'domande', 'scelte', 'collegamenti', 'avvio', 'costruzione', 'casa']) {
        await p.pagina.evaluate((nome) => window.VRK.vai(nome), s);
      }
      await p.pagina.evaluate(() => {
        window.VIDEO_PASSI['passo-1-en'] = { secondi: 6 };
        window.VRK.vai('claude');
      });
      await p.pagina.click('#guida-video');
      await p.pagina.click('#video-passo .finestra-video button');
      await calma(p);
      const mancanti = await p.pagina.evaluate(() => [...window.LINGUA.mancanti]);
      assert.deepEqual(mancanti, []);
      assert.deepEqual(p.errori, []);
    } finally {
      await p.chiudi();
    }
  });
});
