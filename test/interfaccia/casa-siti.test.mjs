// The Higgsfield, social content, Vercel and Supabase cards: the monthly cap checked before any
// confirm box, the wait for the browser sign-in and its end, the Supabase link refused without its
// address, the actions switch and the proposals that can or cannot be approved.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { avviaBrowser, avviaServer, calma } from './supporto.mjs';
import { apriCasa, bottoni, CARTELLA, clicca, quieta, testiDi, testoEClasse } from './pannello-dati.mjs';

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

// The Higgsfield card shows on the Mac only.
const MAC = { amb: { sistema: 'macos' } };

test('Higgsfield: the cap is checked by the page and sent as typed; the social card follows the link', async () => {
  let hf = { stato: 'tetto', configurato: true, conto: { crediti: 1234.5, piano: 'pro' } };
  const p = await apriCasa(browser, server.url, {
    higgsfield_stato: () => hf,
    higgsfield_tetto: (a) => ({ ok: true, tetto: 1000, stato: { ...hf, stato: 'collegato', tetto_mese: 1000, usati_mese: 0, resta: 1000 }, _a: a }),
    social_stato: () => ({ modulo: true, piano: { settimana: '2025-03-03', post: 4 }, pronti: 1, post: [] }),
  }, undefined, MAC);
  try {
    assert.deepEqual(await testoEClasse(p, 'hf-etichetta'), ['Manca il tetto', 'etichetta giallo']);
    assert.equal(await p.pagina.evaluate(() => document.getElementById('hf-passo-tetto').className), 'attivo');
    // Words are refused with the cap message, and nothing is asked of the native side.
    for (const scritto of ['mille', '-5', '', '12a']) {
      await p.pagina.fill('#hf-tetto', scritto);
      await p.pagina.press('#hf-tetto', 'Enter');
      await calma(p);
      assert.deepEqual(await testoEClasse(p, 'hf-esito'), ['Scrivi un numero intero di crediti, da 1 a 100000.', 'aiuto errore'], scritto);
      assert.equal(await p.pagina.inputValue('#hf-tetto'), '');
    }
    assert.equal(p.quante('higgsfield_tetto'), 0);
    assert.deepEqual(await testiDi(p, '#casa-social .etichetta'), ['Serve Higgsfield']);

    // A point as thousands separator passes; the native side gets the text as typed.
    await p.pagina.fill('#hf-tetto', ' 1.000 ');
    await clicca(p, '#casa-higgsfield', 'Salva il tetto');
    await calma(p, 5);
    assert.deepEqual(p.ultima('higgsfield_tetto').argomenti, { cartella: CARTELLA, crediti: '1.000' });
    assert.deepEqual(await testoEClasse(p, 'hf-esito'), ['Tetto salvato: al massimo 1000 crediti al mese. La regola è anche nella mappa del tuo sistema.', 'aiuto ok']);
    assert.deepEqual(await testoEClasse(p, 'hf-etichetta'), ['Collegato', 'etichetta verde']);
    assert.deepEqual(await testiDi(p, '#casa-social .etichetta'), ['Pronto']);
    assert.ok((await testiDi(p, '#casa-higgsfield .voce')).includes('Crediti nel tuo account 1234,5 (pro)'));
    assert.deepEqual(p.errori, []);
  } finally {
    await p.chiudi();
  }
});

test('Higgsfield: the sign-in wait checks every 4 seconds and on focus, and gives up after 150 checks', async () => {
  let hf = { stato: 'login-in-corso', configurato: true };
  let controlla = () => ({ stato: { stato: 'login-in-corso', configurato: true } });
  const p = await apriCasa(browser, server.url, {
    higgsfield_stato: () => hf,
    higgsfield_controlla: () => controlla(),
  }, undefined, MAC);
  try {
    assert.ok((await testiDi(p, '#hf-passo-login p')).includes('Aspetto il login nel browser...'));
    await p.pagina.evaluate(() => window.dispatchEvent(new Event('focus')));
    await calma(p);
    assert.equal(p.quante('higgsfield_controlla'), 1);
    await p.avanza(4000);
    await calma(p);
    assert.equal(p.quante('higgsfield_controlla'), 2);

    // A changed state redraws the card with the good news and ends the wait.
    controlla = () => ({ stato: { stato: 'tetto', configurato: true } });
    await p.avanza(4000);
    await calma(p, 5);
    assert.equal(p.quante('higgsfield_controlla'), 3);
    assert.deepEqual(await testoEClasse(p, 'hf-esito'), ['Fatto: Higgsfield è collegato al tuo Claude.', 'aiuto ok']);
    assert.deepEqual(await testoEClasse(p, 'hf-etichetta'), ['Manca il tetto', 'etichetta giallo']);
    await p.avanza(20000);
    await calma(p);
    assert.equal(p.quante('higgsfield_controlla'), 3);

    // A sign-in that never ends: 150 checks, then no more.
    controlla = () => ({ stato: { stato: 'login-in-corso', configurato: true } });
    await p.pagina.evaluate(() => window.VRK.vai('casa'));
    await quieta(p);
    for (let i = 0; i < 160; i++) {
      await p.avanza(4000);
      await calma(p, 1);
    }
    assert.equal(p.quante('higgsfield_controlla'), 153);
    assert.deepEqual(p.errori, []);
  } finally {
    await p.chiudi();
  }
});

test('Supabase: the key without the address is refused by the page; a linked card and its proposals', async () => {
  let supa = { stato: 'da-collegare' };
  const p = await apriCasa(browser, server.url, {
    vercel_stato: () => ({ stato: 'da-installare' }),
    supabase_stato: () => supa,
    supabase_collega: () => ({ ok: true, stato: 'collegato', tabelle: 3 }),
    supabase_proposta: () => ({ ok: true }),
    supabase_azioni: () => ({ ok: true }),
  });
  try {
    assert.deepEqual(await bottoni(p, '#casa-vercel'), ['Installa il collegamento']);
    await p.pagina.fill('#supabase-chiave', 'sb_publishable_abc');
    await clicca(p, '#casa-supabase', 'Collega');
    await calma(p);
    assert.equal(p.quante('supabase_collega'), 0);
    assert.equal(await p.pagina.inputValue('#supabase-chiave'), '');
    assert.deepEqual(await testoEClasse(p, 'supabase-esito'), ['L\'indirizzo del progetto è fatto così: https://, un codice di 20 lettere e .supabase.co. Lo trovi in Project Settings, Data API. Niente è stato salvato.', 'aiuto attesa']);

    // The service key shows its warning; the link sends the address, the key and the choice.
    await p.pagina.fill('#supabase-url', ' https://abcdefghijklmnopqrst.supabase.co ');
    await p.pagina.fill('#supabase-chiave', 'sb_secret_xyz');
    await p.pagina.check('#supabase-servizio');
    assert.equal(await p.visibile('.avviso-servizio'), true);
    supa = {
      stato: 'collegato',
      account: { progetto: 'prenota', servizio: true, schema: true, tabelle: 3 },
      azioni: { accese: true, al_giorno: 5 },
      proposte: [
        { id: 'p1', testo: 'Aggiorna la riga 4', distruttiva: false },
        { id: 'p2', testo: 'Cancella le prove', distruttiva: true },
        { id: 'p3', testo: 'Una vecchia', scaduta: true },
      ],
    };
    await clicca(p, '#casa-supabase', 'Collega');
    await calma(p, 5);
    assert.deepEqual(p.ultima('supabase_collega').argomenti,
      { cartella: CARTELLA, url: 'https://abcdefghijklmnopqrst.supabase.co', chiave: 'sb_secret_xyz', servizio: true });
    assert.deepEqual(await testoEClasse(p, 'supabase-esito'), ['Fatto: Supabase è collegato (3 tabelle). Chiedi a Claude «quante righe ha ogni tabella?».', 'aiuto ok']);
    assert.deepEqual(await testiDi(p, '#supabase-proposte .proposta p'), [
      'Aggiorna la riga 4',
      'Cancella le prove', 'Cancella o toglie dati: ti chiedo due conferme del PC.',
      'Una vecchia', 'Ha più di 24 ore: chiedi a Claude di rifarla, così vedi lo stato di adesso.']);
    // An expired proposal cannot be approved even with the writes on; it can be discarded.
    assert.deepEqual(await bottoni(p, '#supabase-proposte'),
      ['Approva e fai', 'Scarta', 'Approva e fai', 'Scarta', 'Approva e fai (spento)', 'Scarta']);
    await p.pagina.locator('#supabase-proposte .proposta').nth(2).locator('button', { hasText: 'Scarta' }).click();
    await calma(p, 5);
    assert.deepEqual(p.ultima('supabase_proposta').argomenti, { cartella: CARTELLA, id: 'p3', scelta: 'scarta' });

    // With the writes off, nothing can be approved; under the pause they cannot be switched on.
    supa = { ...supa, azioni: { accese: false }, pausa: true };
    await p.pagina.evaluate(() => window.VRK.vai('casa'));
    await quieta(p);
    assert.deepEqual(await bottoni(p, '#supabase-azioni'), ['Accendi le scritture (spento)']);
    assert.deepEqual(await bottoni(p, '#supabase-proposte'),
      ['Approva e fai (spento)', 'Scarta', 'Approva e fai (spento)', 'Scarta', 'Approva e fai (spento)', 'Scarta']);
    assert.deepEqual(p.errori, []);
  } finally {
    await p.chiudi();
  }
});
