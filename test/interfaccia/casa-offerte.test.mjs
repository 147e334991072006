// The home offers only what can happen: the cards of the Kit's links say, before any press, when
// the installation cannot run in this app; an error line can be closed; and the cards flow into
// their columns without holes, in both window sizes and both languages.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { ambiente, avviaBrowser, avviaServer, calma, registrata, Rifiuto } from './supporto.mjs';
import { apri, apriCasa, clicca, costruzione, datiBenvenuto, funzione, quieta, rientraCasa } from './pannello-dati.mjs';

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

// Every card of a Kit link in the state the native side gives without the Kit's modules.
const SENZA_MODULI = {
  fatture_stato: () => registrata('fatture_stato'),
  whatsapp_stato: () => registrata('whatsapp_stato'),
  higgsfield_stato: () => registrata('higgsfield_stato'),
  social_stato: () => registrata('social_stato'),
  vercel_stato: () => registrata('vercel_stato'),
  supabase_stato: () => registrata('supabase_stato'),
  outlook_stato: () => registrata('outlook_stato'),
  risposte_facili_stato: () => registrata('risposte_facili_stato'),
};
const CARTE = ['casa-fatture', 'casa-whatsapp', 'casa-higgsfield', 'casa-social', 'casa-vercel', 'casa-supabase', 'casa-outlook'];

function carte(p) {
  return p.pagina.evaluate((ids) => ids.map((id) => {
    const c = document.getElementById(id);
    const bottoni = [...c.querySelectorAll('button')].filter((b) => b.offsetParent !== null).map((b) => b.textContent.trim());
    return {
      id,
      etichetta: (c.querySelector('.etichetta') || {}).textContent,
      bottoni,
      avviso: !!c.querySelector('.senza-installatore'),
      testo: c.textContent,
    };
  }), CARTE);
}

test('without the Kit\'s installer no card offers an installation, and each says what to do', async () => {
  const p = await apriCasa(browser, server.url, {
    ...SENZA_MODULI,
    ambiente: () => ambiente({ installatore: false }),
    installa_modulo: () => registrata('installa_modulo', 'motivo'),
  });
  try {
    for (const c of await carte(p)) {
      assert.equal(c.avviso, true, c.id);
      assert.equal(c.etichetta, 'In arrivo', c.id);
      assert.deepEqual(c.bottoni.filter((b) => /^Installa/.test(b)), [], c.id);
      assert.doesNotMatch(c.testo, /\.mjs|\.py|Lo installo io/, c.id);
      assert.match(c.testo, /arriva con un aggiornamento del Kit/, c.id);
      assert.match(c.testo, /Intanto il resto funziona/, c.id);
    }
    // The English says the same.
    await p.pagina.click('#btn-lingua-en');
    await quieta(p);
    for (const c of await carte(p)) {
      assert.equal(c.etichetta, 'Coming soon', c.id);
      assert.match(c.testo, /comes with an update of the Kit: for now this app can’t install it\./, c.id);
    }
    assert.deepEqual(p.errori, []);
  } finally {
    await p.chiudi();
  }

  // Where the installer can run, the same cards offer it, and a press that fails leaves a line
  // that can be closed.
  const q = await apriCasa(browser, server.url, {
    ...SENZA_MODULI,
    ambiente: () => ambiente({ installatore: true }),
    installa_modulo: () => { throw new Rifiuto('Il modulo non si è installato.'); },
  });
  try {
    for (const c of await carte(q)) {
      assert.equal(c.avviso, false, c.id);
      assert.ok(c.bottoni.some((b) => /^Installa/.test(b)), c.id);
    }
    await clicca(q, '#casa-fatture', 'Installa il collegamento');
    await calma(q, 5);
    assert.deepEqual(await q.pagina.evaluate(() => [document.getElementById('casa-esito').textContent, document.getElementById('casa-esito').className]),
      ['Il modulo non si è installato.', 'aiuto errore']);
    await q.pagina.click('#casa-esito .chiudi-esito');
    assert.deepEqual(await q.pagina.evaluate(() => [document.getElementById('casa-esito').textContent, document.getElementById('casa-esito').className]),
      ['', 'aiuto']);
    assert.deepEqual(q.errori, []);
  } finally {
    await q.chiudi();
  }
});

// A long home: every card shown, some long, some short, so that a grid of rows would leave holes.
function datiLunghi() {
  return datiBenvenuto({
    nome: 'Anna Rossi',
    funzioni: [funzione('posta'), funzione('fatture', { disponibile: { ok: false, tipo: 'in-arrivo' } })],
    scelte: ['posta'],
    collegamenti: [
      { id: 'telegram', nome: 'Telegram sul telefono', per: ['Segretario su Telegram'], stato: 'da-fare', guida: 'telegram' },
      { id: 'stripe', nome: 'Stripe, in sola lettura', per: ['Fatture e incassi'], stato: 'a-meta', guida: 'stripe' },
    ],
    piano: { passi: [], riepilogo: { passi: 7, fatti: 3, da_te: [{ chi: 'tu', titolo: 'Collega la posta' }, { chi: 'tu', titolo: 'Collega il calendario' }] } },
    tetti: { confermati: false, sopra_l0: true, freni: true },
  });
}

// The empty space below each card down to the next card of its column, in pixels; the last card
// of a column has none below it.
function buchi(p) {
  return p.pagina.evaluate(() => {
    const griglia = document.querySelector('[data-schermata="casa"] .casa-griglia');
    const carte = [...griglia.children].filter((c) => !c.hidden && getComputedStyle(c).display !== 'none')
      .map((c) => ({ id: c.id, r: c.getBoundingClientRect() }));
    const fuori = [];
    for (const a of carte) {
      const sotto = carte.filter((b) => b !== a && b.r.top >= a.r.bottom - 1 && b.r.left < a.r.right - 1 && b.r.right > a.r.left + 1);
      if (!sotto.length) continue;
      const vicino = Math.min(...sotto.map((b) => b.r.top));
      fuori.push({ id: a.id, buco: Math.round(vicino - a.r.bottom) });
      for (const b of carte) {
        const sovrapposte = b !== a && b.r.left < a.r.right - 1 && b.r.right > a.r.left + 1 && b.r.top < a.r.bottom - 1 && b.r.bottom > a.r.top + 1;
        if (sovrapposte) fuori.push({ id: a.id + '/' + b.id, buco: -1 });
      }
    }
    return { carte: carte.length, fuori, altezza: Math.round(griglia.getBoundingClientRect().height) };
  });
}

test('the home\'s cards flow into their columns: no hole taller than a card\'s padding, in both sizes and languages', async () => {
  for (const [larghezza, altezza, colonne] of [[1120, 760, 3], [980, 680, 2]]) {
    for (const lingua of ['it', 'en']) {
      const stato = { dati: datiLunghi() };
      const p = await apriCasa(browser, server.url, SENZA_MODULI, stato, { larghezza, altezza, lingua });
      try {
        const r = await buchi(p);
        const dove = `${larghezza}×${altezza} ${lingua}`;
        assert.ok(r.carte >= 15, dove + ': ' + r.carte + ' cards');
        // A card's padding (20px) plus the gap between two cards (14px).
        for (const x of r.fuori) assert.ok(x.buco >= 0 && x.buco <= 34, `${dove}: ${x.id} leaves ${x.buco}px`);
        const righe = await p.pagina.evaluate(() => new Set([...document.querySelectorAll('[data-schermata="casa"] .casa-griglia > .scheda')]
          .filter((c) => !c.hidden && getComputedStyle(c).display !== 'none').map((c) => Math.round(c.getBoundingClientRect().left))).size);
        assert.equal(righe, colonne, dove);
        // The operational home, its first cards across the whole width: still no hole.
        await p.pagina.evaluate(() => document.querySelector('[data-schermata="casa"]').classList.add('operativa'));
        await calma(p);
        for (const x of (await buchi(p)).fuori) assert.ok(x.buco >= 0 && x.buco <= 34, `${dove} operativa: ${x.id} leaves ${x.buco}px`);
        assert.deepEqual(p.errori, []);
      } finally {
        await p.chiudi();
      }
    }
  }
});

test('a card that grows or hides moves the cards below it', async () => {
  const p = await apriCasa(browser, server.url, SENZA_MODULI, { dati: datiLunghi() });
  try {
    const sotto = () => p.pagina.evaluate(() => {
      const a = document.getElementById('casa-serve').getBoundingClientRect();
      const carte = [...document.querySelectorAll('[data-schermata="casa"] .casa-griglia > .scheda')].filter((c) => !c.hidden)
        .map((c) => c.getBoundingClientRect()).filter((b) => b.top >= a.bottom - 1 && Math.abs(b.left - a.left) < 2);
      return carte.length ? Math.round(Math.min(...carte.map((b) => b.top)) - a.bottom) : null;
    });
    const prima = await sotto();
    await p.pagina.evaluate(() => {
      const ul = document.querySelector('#casa-serve ul');
      for (let i = 0; i < 8; i++) ul.appendChild(document.createElement('li')).textContent = 'Un passo in più ' + i;
    });
    await calma(p);
    assert.equal(await sotto(), prima);
    await rientraCasa(p);
    assert.deepEqual(p.errori, []);
  } finally {
    await p.chiudi();
  }
});

test('without the installer the build\'s pieces and the phone card offer no installation either', async () => {
  const pezzo = (id, modulo) => ({
    id, titolo: 'Pezzo ' + id, stato: 'serve-da-te',
    serve_da_te: { minuti: 2, dove: ['pannello'], cosa: 'Installa', perche: 'Serve', passi: [], azione: { tipo: 'installa-modulo', modulo }, rimandabile: false },
  });
  for (const [installatore, atteso] of [[false, []], [true, ['Installa i freni', 'Attiva il ponte di Telegram']]]) {
    const p = await apri(browser, server.url, 'costruzione', {
      costruzione: () => costruzione({ stato: 'in-attesa', pezzi: [pezzo('freni', 'autonomia'), pezzo('ponte', 'telegram')] }),
    }, { amb: { installatore } });
    try {
      await calma(p, 5);
      const bottoni = await p.pagina.evaluate(() => [...document.querySelectorAll('#serve-te button')].map((b) => b.textContent.trim()).filter((t) => /^(Installa|Attiva)/.test(t)));
      assert.deepEqual(bottoni, atteso, String(installatore));
      if (!installatore) assert.equal(await p.pagina.locator('#serve-te .etichetta', { hasText: 'Arriva nell\'app con un aggiornamento' }).count(), 2);
      assert.deepEqual(p.errori, []);
    } finally {
      await p.chiudi();
    }
  }
});
