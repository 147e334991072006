// The start-up decision, navigation and the footer, with the saved state and the environment
// report as the fake bridge gives them.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { ambiente, apriPagina, avviaBrowser, avviaServer, calma, Rifiuto, ricontrolla } from './supporto.mjs';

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

async function avvia(gestori, opzioni = {}) {
  const p = await apriPagina(browser, server.url, { gestori, ...opzioni });
  await p.aspetta(() => window.VRK && window.VRK.stato.schermata !== null);
  await calma(p);
  return p;
}

const schermata = (p) => p.pagina.evaluate(() => window.VRK.stato.schermata);

describe('start-up decision', () => {
  const casi = [
    {
      nome: 'first start, nothing saved',
      salvato: {},
      amb: ambiente({ login: false }),
      attesa: { schermata: 'claude', installato: false, cartella: '', ritornaA: null, sparita: null },
    },
    {
      nome: 'saved folder that is now empty',
      salvato: { cartella: '/home/prova/Lavoro', fase: 'casa', cartella_stato: 'vuota' },
      amb: ambiente(),
      attesa: { schermata: 'claude', installato: false, cartella: '', ritornaA: null, sparita: 'vuota' },
    },
    {
      nome: 'saved phase, signed in',
      salvato: { cartella: '/home/prova/Lavoro', fase: 'racconto', cartella_stato: 'ok' },
      amb: ambiente(),
      attesa: { schermata: 'racconto', installato: true, cartella: '/home/prova/Lavoro', ritornaA: null, sparita: null },
    },
    {
      nome: 'saved phase, sign-in expired',
      salvato: { cartella: '/home/prova/Lavoro', fase: 'casa', cartella_stato: 'ok' },
      amb: ambiente({ login: false, accesso_scaduto: true }),
      attesa: { schermata: 'claude', installato: true, cartella: '/home/prova/Lavoro', ritornaA: 'casa', sparita: null },
    },
    {
      nome: 'saved phase, environment report failed',
      salvato: { cartella: '/home/prova/Lavoro', fase: 'domande', cartella_stato: 'ok' },
      amb: new Rifiuto('rotto'),
      attesa: { schermata: 'domande', installato: true, cartella: '/home/prova/Lavoro', ritornaA: null, sparita: null },
    },
    {
      nome: 'saved phase that names no screen',
      salvato: { cartella: '/home/prova/Lavoro', fase: 'chissà', cartella_stato: 'ok' },
      amb: ambiente(),
      attesa: { schermata: 'claude', installato: true, cartella: '/home/prova/Lavoro', ritornaA: null, sparita: null },
    },
    {
      nome: 'reading the saved state failed',
      salvato: new Rifiuto('nessun file'),
      amb: ambiente(),
      attesa: { schermata: 'claude', installato: false, cartella: '', ritornaA: null, sparita: null },
    },
    {
      nome: 'dry run with a start step',
      salvato: {},
      amb: ambiente({ secco: true, passo_iniziale: 3 }),
      attesa: { schermata: 'racconto', installato: false, cartella: '', ritornaA: null, sparita: null },
    },
    {
      nome: 'dry run with a start step beyond the list',
      salvato: {},
      amb: ambiente({ secco: true, passo_iniziale: 12 }),
      attesa: { schermata: 'claude', installato: false, cartella: '', ritornaA: null, sparita: null },
    },
    {
      nome: 'start step outside dry-run mode',
      salvato: {},
      amb: ambiente({ secco: false, passo_iniziale: 3 }),
      attesa: { schermata: 'claude', installato: false, cartella: '', ritornaA: null, sparita: null },
    },
  ];
  for (const caso of casi) {
    test(caso.nome, async () => {
      const risposta = (v) => () => {
        if (v instanceof Rifiuto) throw v;
        return v;
      };
      const p = await avvia({ app_leggi: risposta(caso.salvato), ambiente: risposta(caso.amb) });
      try {
        const visto = await p.pagina.evaluate(() => {
          const s = window.VRK.stato;
          return {
            schermata: s.schermata,
            installato: s.installato,
            cartella: s.cartella,
            ritornaA: s.ritornaA,
            sparita: s.cartellaSparita ? s.cartellaSparita.stato : null,
          };
        });
        assert.deepEqual(visto, caso.attesa);
        const attiva = await p.pagina.locator('.schermata.attiva').getAttribute('data-schermata');
        assert.equal(attiva, caso.attesa.schermata);
        assert.equal(p.quante('app_salva'), 0, 'the saved state is never changed at start');
        assert.deepEqual(p.errori, []);
      } finally {
        await p.chiudi();
      }
    });
  }

  test('the first screen waits for the later scripts, however quick the bridge answers', async () => {
    // The first screen's hooks of a later script (its boxes and the folders check) must run even
    // when that script arrives after the saved state and the environment report.
    const p = await avvia({ app_leggi: () => ({}), ambiente: () => ambiente({ login: false }) },
      { ritarda: { 'lezioni058.js': 400 } });
    try {
      await p.aspetta(() => window.VRK.stato.schermata === 'claude');
      await calma(p);
      assert.equal(p.quante('cartelle_stato'), 1);
      assert.equal(p.quante('app_leggi'), 1);
      assert.deepEqual(p.errori, []);
    } finally {
      await p.chiudi();
    }
  });

  test('first start draws the path, the counter and no Back', async () => {
    const p = await avvia({ app_leggi: () => ({}), ambiente: () => ambiente({ login: false }) });
    try {
      const stato = await p.pagina.evaluate(() => ({
        attivo: [...document.querySelectorAll('#percorso li.attivo')].map((li) => li.dataset.passo),
        fatto: document.querySelectorAll('#percorso li.fatto').length,
        contatore: document.getElementById('contatore').textContent,
        indietro: document.getElementById('btn-indietro').hidden,
        avanti: document.getElementById('btn-avanti').hidden,
        versione: document.getElementById('versione').textContent,
        secco: document.getElementById('secco').hidden,
        sistema: ['su-pc', 'su-linux', 'su-windows'].filter((c) => document.documentElement.classList.contains(c)).join(' '),
      }));
      assert.deepEqual(stato, {
        attivo: ['claude'], fatto: 0, contatore: 'Passo 1 di 3', indietro: true, avanti: false,
        versione: 'v0.5.13', secco: true, sistema: 'su-pc su-linux',
      });
    } finally {
      await p.chiudi();
    }
  });

  test('an expired sign-in brings the customer back to the saved phase on Next', async () => {
    let collegato = false;
    const p = await avvia({
      app_leggi: () => ({ cartella: '/home/prova/Lavoro', fase: 'casa', cartella_stato: 'ok' }),
      ambiente: () => ambiente({ login: collegato, accesso_scaduto: !collegato }),
    });
    try {
      assert.equal(await p.pagina.locator('#btn-accedi').innerText(), 'Ricollega Claude');
      assert.equal(await p.pagina.locator('#btn-avanti').isDisabled(), true);
      collegato = true;
      await ricontrolla(p);
      await p.aspetta(() => !document.getElementById('btn-avanti').disabled);
      await p.pagina.click('#btn-avanti');
      assert.equal(await schermata(p), 'casa');
      const casa = await p.pagina.evaluate(() => ({
        percorso: document.getElementById('percorso').hidden,
        fatti: document.querySelectorAll('#percorso li.fatto').length,
        contatore: document.getElementById('contatore').textContent,
        casa: document.getElementById('btn-vai-casa').hidden,
        chiedi: document.getElementById('btn-chiedi-testa').hidden,
        ritorna: window.VRK.stato.ritornaA,
      }));
      assert.deepEqual(casa, { percorso: true, fatti: 3, contatore: '', casa: true, chiedi: false, ritorna: null });
    } finally {
      await p.chiudi();
    }
  });
});

describe('navigation', () => {
  test('Back, the Enter key and the guide follow the screen', async () => {
    const p = await avvia({ app_leggi: () => ({}), ambiente: () => ambiente() });
    try {
      await p.aspetta(() => !document.getElementById('btn-avanti').disabled);
      // A step whose video is not in the index shows neither the video nor its link.
      await p.pagina.evaluate(() => { delete window.VIDEO_PASSI['passo-2-it']; });
      // Enter on a focused button presses only that button.
      await p.pagina.focus('#btn-cambia-account');
      await p.pagina.keyboard.press('Enter');
      await calma(p);
      assert.equal(await schermata(p), 'claude');
      assert.equal(await p.visibile('#cambio-account'), true);
      await p.pagina.click('#btn-annulla-cambio');
      await p.aspetta(() => !document.getElementById('btn-avanti').disabled);
      // Enter in the sign-in code field is not Next.
      await p.pagina.evaluate(() => {
        document.getElementById('accesso-attesa').hidden = false;
        document.getElementById('codice-accesso').hidden = false;
      });
      await p.pagina.focus('#codice-claude');
      await p.pagina.keyboard.press('Enter');
      assert.equal(await schermata(p), 'claude');
      // Enter anywhere else is Next. The body cannot take the focus, so the field gives it up; the
      // browser would otherwise move it off the hidden field only at its next rendering.
      await p.pagina.evaluate(() => {
        document.getElementById('accesso-attesa').hidden = true;
        document.activeElement.blur();
      });
      await p.pagina.keyboard.press('Enter');
      assert.equal(await schermata(p), 'cartella');
      const guida = await p.pagina.evaluate(() => ({
        titolo: document.getElementById('guida-titolo').textContent,
        riga: document.getElementById('guida-riga').textContent,
        video: document.getElementById('guida-video').hidden,
        link: document.getElementById('guida-guarda').hidden,
        indietro: document.getElementById('btn-indietro').hidden,
      }));
      assert.deepEqual(guida, {
        titolo: 'Passo 2 di 3: Racconta il tuo lavoro',
        riga: 'Scrivi il tuo nome e premi «Avanti»: la cartella va già bene.',
        video: true,
        link: true,
        indietro: false,
      });
      await p.pagina.click('#btn-indietro');
      assert.equal(await schermata(p), 'claude');
      // Screens without a guide line hide the guide; the header's home button clears a return.
      await p.pagina.evaluate(() => { window.VRK.stato.ritornaA = 'scelte'; window.VRK.vai('collegamenti'); });
      assert.equal(await p.pagina.locator('#guida-passo').isHidden(), true);
      await p.pagina.evaluate(() => window.VRK.vai('avvio'));
      await p.pagina.click('#btn-vai-casa');
      assert.deepEqual(await p.pagina.evaluate(() => [window.VRK.stato.schermata, window.VRK.stato.ritornaA]), ['casa', null]);
    } finally {
      await p.chiudi();
    }
  });

  test('a step video shows only when the index has it, and the overlay closes', async () => {
    const p = await apriPagina(browser, server.url, {
      gestori: { app_leggi: () => ({}), ambiente: () => ambiente({ login: false }) },
    });
    try {
      await p.aspetta(() => window.VRK && window.VRK.stato.schermata === 'claude');
      await p.pagina.evaluate(() => {
        window.VIDEO_PASSI['passo-1-it'] = { secondi: 6 };
        window.VRK.vai('claude');
      });
      assert.equal(await p.testo('#guida-guarda'), 'Guarda come si fa (6 secondi)');
      assert.equal(await p.pagina.locator('#guida-copertina').getAttribute('src'), 'assets/video/passo-1-it.jpg');
      await p.pagina.click('#guida-video');
      const video = p.pagina.locator('#video-passo video');
      assert.equal(await video.getAttribute('data-video'), 'assets/video/passo-1-it.mp4');
      await p.aspetta(() => /^blob:/.test(document.querySelector('#video-passo video').getAttribute('src') || ''));
      await p.pagina.click('#video-passo .finestra-video button');
      assert.equal(await p.pagina.locator('#video-passo').count(), 0);
      // Dry run with the word video-passo opens it by itself, once.
      await p.pagina.evaluate(() => {
        Object.assign(window.VRK.stato.amb, { secco: true, auto: 'login, video-passo' });
        window.VRK.vai('claude');
      });
      await p.avanza(1300);
      assert.equal(await p.pagina.locator('#video-passo').count(), 1);
      await p.pagina.click('#video-passo', { position: { x: 5, y: 5 } });
      await p.pagina.evaluate(() => window.VRK.vai('claude'));
      await p.avanza(1300);
      assert.equal(await p.pagina.locator('#video-passo').count(), 0);
    } finally {
      await p.chiudi();
    }
  });

  test('links go through apri_link and a refusal shows in the chip', async () => {
    const p = await avvia({
      app_leggi: () => ({}),
      ambiente: () => ambiente({ piano_claude: 'team' }),
      apri_link: () => { throw new Rifiuto('no'); },
    });
    try {
      await p.pagina.click('#claude-chi-paga [data-link]');
      await p.aspetta(() => document.getElementById('stato-chip-testo').textContent === 'Link non aperto');
      assert.deepEqual(p.ultima('apri_link').argomenti, { url: 'https://claude.ai/upgrade' });
      assert.match(await p.pagina.locator('#stato-chip').getAttribute('class'), /errore/);
    } finally {
      await p.chiudi();
    }
  });
});
