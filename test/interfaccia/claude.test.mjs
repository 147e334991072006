// The Claude screen: the check with its rows, help line and chip, the single repeat after a first
// failed test, stale answers, the sign-in with its polling and fallback, the code field, install.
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

async function avvia(gestori) {
  const p = await apriPagina(browser, server.url, { gestori: { app_leggi: () => ({}), ...gestori } });
  await p.aspetta(() => window.VRK && window.VRK.stato.schermata === 'claude');
  await calma(p);
  return p;
}

function schermo(p) {
  return p.pagina.evaluate(() => {
    const riga = (id) => {
      const r = document.getElementById(id);
      return r.querySelector('.spia').className.replace('spia ', '') + ' ' + r.querySelector('.dettaglio').textContent;
    };
    const aiuto = document.getElementById('claude-esito');
    return {
      claude: riga('riga-claude'),
      login: riga('riga-login'),
      piano: riga('riga-piano'),
      avanti: !document.getElementById('btn-avanti').disabled,
      aiuto: aiuto.className + ' | ' + aiuto.textContent,
      chip: document.getElementById('stato-chip').className + ' | ' + document.getElementById('stato-chip-testo').textContent,
      riprova: !document.getElementById('claude-riprova').hidden,
      termini: !document.getElementById('btn-termini-claude').hidden,
      installa: !document.getElementById('btn-installa-claude').hidden,
      accedi: document.getElementById('btn-accedi').hidden ? 'nascosto' : document.getElementById('btn-accedi').textContent,
      privacy: !document.getElementById('claude-privacy').hidden,
      chiPaga: !document.getElementById('claude-chi-paga').hidden,
    };
  });
}

describe('the Claude check', () => {
  const casi = [
    {
      nome: 'ready and the test passed',
      amb: {},
      attesa: {
        claude: 'ok installato', login: 'ok collegato', piano: 'ok Claude Pro', avanti: true,
        aiuto: 'aiuto ok | Tutto pronto: Claude è collegato.', chip: 'stato-chip ok | Claude collegato',
        riprova: false, termini: false, installa: false, accedi: 'nascosto', privacy: true, chiPaga: false,
      },
    },
    {
      nome: 'Claude Code missing',
      amb: { claude: null, login: false, piano_claude: '', prova_claude: null },
      attesa: {
        claude: 'no non c\'è ancora: lo installo io, ci vuole circa un minuto', login: 'boh dopo l\'installazione',
        piano: 'boh lo vedo dopo l\'accesso', avanti: false,
        aiuto: 'aiuto | Premi «Installa»: lo scarico dal sito ufficiale di Anthropic.', chip: 'stato-chip attesa | Claude da collegare',
        riprova: false, termini: false, installa: true, accedi: 'Accedi a Claude', privacy: false, chiPaga: true,
      },
    },
    {
      nome: 'sign-in expired',
      amb: { login: false, accesso_scaduto: true },
      attesa: {
        claude: 'ok installato', login: 'no l\'accesso è scaduto: va ricollegato, un minuto dal browser',
        piano: 'boh lo vedo dopo l\'accesso', avanti: false,
        aiuto: 'aiuto attesa | L\'accesso a Claude è scaduto. Premi «Ricollega Claude»: si apre il browser, entri con la tua email e torni qui.',
        chip: 'stato-chip attesa | Claude da ricollegare',
        riprova: false, termini: false, installa: false, accedi: 'Ricollega Claude', privacy: false, chiPaga: true,
      },
    },
    {
      nome: 'a plan without Pro or Max',
      amb: { piano_claude: 'team' },
      attesa: {
        claude: 'ok installato', login: 'ok collegato', piano: 'no il tuo account non ha Pro o Max', avanti: false,
        aiuto: 'aiuto attesa | Per andare avanti serve un abbonamento: Claude Pro, circa 18 € al mese più IVA (o Max, per chi lo usa di più). Fai l\'abbonamento sul sito di Claude con la stessa email, poi premi «Ricontrolla».',
        chip: 'stato-chip attesa | Claude da collegare',
        riprova: false, termini: false, installa: false, accedi: 'nascosto', privacy: true, chiPaga: true,
      },
    },
    {
      nome: 'terms to accept',
      amb: { piano_claude: 'max', prova_claude: { esito: 'termini', messaggio: 'Accetta i nuovi termini di Claude.' } },
      attesa: {
        claude: 'ok installato', login: 'ok collegato', piano: 'no Claude Max, Termini di Claude da accettare', avanti: true,
        aiuto: 'aiuto attesa | Accetta i nuovi termini di Claude.', chip: 'stato-chip attesa | Termini di Claude da accettare',
        riprova: true, termini: true, installa: false, accedi: 'nascosto', privacy: true, chiPaga: false,
      },
    },
    {
      nome: 'plan limit reached, no plan word',
      amb: { piano_claude: '', prova_claude: { esito: 'limiti', messaggio: 'Hai finito i messaggi.' } },
      attesa: {
        claude: 'ok installato', login: 'ok collegato', piano: 'no messaggi del piano finiti per ora', avanti: true,
        aiuto: 'aiuto attesa | Hai finito i messaggi. Puoi andare avanti lo stesso, oppure premi «Ricontrolla».',
        chip: 'stato-chip attesa | Claude da ricontrollare',
        riprova: true, termini: false, installa: false, accedi: 'nascosto', privacy: true, chiPaga: false,
      },
    },
  ];
  for (const caso of casi) {
    test(caso.nome, async () => {
      const p = await avvia({ ambiente: () => ambiente(caso.amb) });
      try {
        assert.deepEqual(await schermo(p), caso.attesa);
      } finally {
        await p.chiudi();
      }
    });
  }

  test('a first failed test is repeated once after 3 s, then shown', async () => {
    const p = await avvia({ ambiente: () => ambiente({ prova_claude: { esito: 'errore', messaggio: '' } }) });
    try {
      const primo = await schermo(p);
      assert.equal(primo.piano, 'attesa primo avvio di Claude: riprovo tra un attimo...');
      assert.equal(primo.avanti, false);
      const prima = p.quante('ambiente');
      await p.avanza(2900);
      assert.equal(p.quante('ambiente'), prima);
      await p.avanza(200);
      await p.aspetta(() => !document.getElementById('btn-avanti').disabled);
      const secondo = await schermo(p);
      assert.equal(p.quante('ambiente'), prima + 1);
      assert.equal(secondo.piano, 'no Claude Pro, Claude non ha risposto');
      assert.equal(secondo.aiuto, 'aiuto attesa | Claude non ha risposto alla prova. Spesso è solo il primo avvio: premi «Ricontrolla». Se non basta, puoi andare avanti lo stesso.');
      assert.equal(secondo.chip, 'stato-chip attesa | Claude da ricontrollare');
      await p.avanza(10000);
      assert.equal(p.quante('ambiente'), prima + 1, 'the second failure is not repeated');
    } finally {
      await p.chiudi();
    }
  });

  test('a language switch during the wait drops the pending repeat', async () => {
    const p = await avvia({ ambiente: () => ambiente({ prova_claude: { esito: 'errore', messaggio: '' } }) });
    try {
      const prima = p.quante('ambiente');
      await p.avanza(1000);
      await p.pagina.click('#btn-lingua-en');
      await p.aspetta(() => document.querySelector('#riga-piano .dettaglio').textContent.startsWith('Claude’s first start'));
      assert.equal(p.quante('ambiente'), prima + 1);
      await p.avanza(2100); // the first check's repeat would be due now
      await calma(p);
      assert.equal(p.quante('ambiente'), prima + 1);
      await p.avanza(1000); // the new check's own repeat
      await p.aspetta(() => !document.getElementById('btn-avanti').disabled);
      assert.equal(p.quante('ambiente'), prima + 2);
      assert.equal((await schermo(p)).chip, 'stato-chip attesa | Claude needs a recheck');
    } finally {
      await p.chiudi();
    }
  });

  test('a slow answer that a newer check overtook is dropped', async () => {
    let lento = null;
    const p = await avvia({ ambiente: () => ambiente() });
    try {
      // With a paid plan there is no «Ricontrolla» to press: the checks start as a redraw starts them.
      p.gestori.ambiente = () => new Promise((fatto) => { lento = fatto; });
      await p.pagina.evaluate(() => { window.VRK.quando.claude(); });
      await p.aspetta(() => document.querySelector('#riga-claude .dettaglio').textContent === 'controllo...');
      p.gestori.ambiente = () => ambiente({ claude: null, login: false, prova_claude: null });
      await p.pagina.evaluate(() => { window.VRK.quando.claude(); });
      await p.aspetta(() => document.querySelector('#riga-claude .spia').classList.contains('no'));
      lento(ambiente());
      await calma(p, 5);
      const dopo = await schermo(p);
      assert.equal(dopo.claude.startsWith('no '), true);
      assert.equal(dopo.avanti, false);
      assert.equal(await p.pagina.evaluate(() => window.VRK.stato.amb.claude), null);
    } finally {
      await p.chiudi();
    }
  });

  test('what I install: Apple\'s tools and where their window opens only off Linux', async () => {
    for (const [sistema, attese] of [
      ['linux', ['Claude Code.', 'Node.js.']],
      ['macos', ['Claude Code.', 'Node.js.', 'Gli strumenti di Apple, se il Mac te li propone.', 'Dove si apre la finestra del Mac.']],
    ]) {
      const p = await avvia({ ambiente: () => ambiente({ sistema }) });
      try {
        const r = await p.pagina.evaluate(() => ({
          voci: [...document.querySelectorAll('#claude-cosa li strong')].map((s) => s.textContent),
          nota: document.querySelector('#claude-cosa .nota').textContent,
        }));
        assert.deepEqual(r.voci, attese, sistema);
        assert.equal(/\bMac\b/.test(r.nota), sistema === 'macos', sistema);
      } finally {
        await p.chiudi();
      }
    }
  });

  test('a failed environment report shows the error and keeps Next off', async () => {
    const p = await avvia({ ambiente: () => { throw new Rifiuto('il processo non risponde'); } });
    try {
      await ricontrolla(p);
      await p.aspetta(() => document.getElementById('claude-esito').textContent.startsWith('Controllo non riuscito'));
      const s = await schermo(p);
      assert.equal(s.aiuto, 'aiuto errore | Controllo non riuscito: il processo non risponde');
      assert.equal(s.chip, 'stato-chip errore | Controllo non riuscito');
      assert.equal(s.avanti, false);
    } finally {
      await p.chiudi();
    }
  });

  test('a failed install stays readable after the check that follows', async () => {
    const p = await avvia({
      ambiente: () => ambiente({ claude: null, login: false, prova_claude: null }),
      installa_claude: () => { throw new Rifiuto('rete assente'); },
    });
    try {
      await p.pagina.click('#btn-installa-claude');
      await p.aspetta(() => document.querySelector('#riga-claude .spia').classList.contains('no') && document.getElementById('claude-esito').classList.contains('errore'));
      await calma(p);
      const s = await schermo(p);
      assert.equal(s.aiuto, 'aiuto errore | Installazione non riuscita: rete assente');
      assert.equal(s.installa, true);
      assert.equal(await p.pagina.locator('#btn-installa-claude').isDisabled(), false);
    } finally {
      await p.chiudi();
    }
  });
});

describe('sign-in', () => {
  test('polling, two failures, the separate window, then success resets the count', async () => {
    let fase = 'attesa';
    let collegato = false;
    const p = await avvia({
      ambiente: () => ambiente({ login: collegato, prova_claude: null, piano_claude: collegato ? 'pro' : '' }),
      accesso_stato: () => ({ fase, messaggio: fase === 'errore' ? 'OAuth scaduto' : '' }),
    });
    try {
      assert.equal((await schermo(p)).accedi, 'Accedi a Claude');
      await p.pagina.click('#btn-accedi');
      await p.aspetta(() => !document.getElementById('accesso-attesa').hidden);
      let s = await schermo(p);
      assert.equal(s.login, 'attesa aspetto la pagina di Claude nel browser');
      assert.equal(s.chip, 'stato-chip lavoro | Accesso in corso');
      assert.equal(await p.pagina.locator('#btn-accedi').isDisabled(), true);
      assert.equal(p.quante('accesso_stato'), 0);
      await p.avanza(1500);
      await calma(p);
      assert.equal(p.quante('accesso_stato'), 1);
      assert.equal(await p.visibile('#accesso-attesa'), true);

      // Coming back to the window polls at once.
      await p.pagina.evaluate(() => window.dispatchEvent(new Event('focus')));
      await calma(p);
      assert.equal(p.quante('accesso_stato'), 2);

      fase = 'errore';
      await p.avanza(1500);
      await p.aspetta(() => !document.getElementById('accesso-ripiego').hidden);
      s = await schermo(p);
      assert.equal(s.login, 'no non completato');
      assert.equal(s.aiuto, 'aiuto errore | Claude dice: OAuth scaduto');
      assert.equal(s.chip, 'stato-chip attesa | Accesso da completare');
      assert.equal(await p.visibile('#btn-finestra-accesso'), false);
      const dopoPrimo = p.quante('accesso_stato');
      await p.avanza(6000);
      assert.equal(p.quante('accesso_stato'), dopoPrimo, 'polling stops at a final phase');

      fase = 'attesa';
      await p.pagina.click('#btn-riprova-accesso');
      await p.aspetta(() => !document.getElementById('accesso-attesa').hidden);
      assert.equal(await p.visibile('#accesso-ripiego'), false);
      fase = 'annullato';
      await p.avanza(1500);
      await p.aspetta(() => !document.getElementById('accesso-ripiego').hidden);
      assert.equal(await p.visibile('#btn-finestra-accesso'), true);
      assert.equal((await schermo(p)).aiuto, 'aiuto errore | L\'accesso non si è completato.');

      fase = 'fatto';
      collegato = true;
      await p.pagina.click('#btn-riprova-accesso');
      await p.avanza(1500);
      await p.aspetta(() => !document.getElementById('btn-avanti').disabled);
      assert.equal(await p.pagina.evaluate(() => window.VRK.stato.accesso.tentativi), 0);
      assert.equal((await schermo(p)).login, 'ok collegato');
      assert.equal(p.quante('accesso_avvia'), 3);
    } finally {
      await p.chiudi();
    }
  });

  test('the code leaves the field before the command sees it', async () => {
    let nelCampo = null;
    let rifiuta = false;
    const p = await avvia({
      ambiente: () => ambiente({ login: false, prova_claude: null }),
      accesso_stato: () => ({ fase: 'attesa' }),
    });
    p.gestori.accesso_codice = async () => {
      nelCampo = await p.pagina.evaluate(() => document.getElementById('codice-claude').value);
      if (rifiuta) throw new Rifiuto('Codice non valido.');
      return null;
    };
    try {
      await p.pagina.click('#btn-accedi');
      await p.aspetta(() => !document.getElementById('accesso-attesa').hidden);
      assert.equal(await p.visibile('#codice-claude'), false);
      await p.pagina.click('#btn-mostra-codice');
      assert.equal(await p.pagina.evaluate(() => document.activeElement.id), 'codice-claude');
      await p.pagina.fill('#codice-claude', '  abc-123#XYZ  ');
      await p.pagina.keyboard.press('Enter');
      await p.aspetta(() => document.getElementById('claude-esito').classList.contains('ok'));
      assert.deepEqual(p.ultima('accesso_codice').argomenti, { codice: 'abc-123#XYZ' });
      assert.equal(nelCampo, '');
      assert.equal(await p.testo('#claude-esito'), 'Codice inviato: controllo l\'accesso.');
      assert.equal(await p.pagina.evaluate(() => window.VRK.stato.schermata), 'claude', 'Enter in the code field is not Next');

      rifiuta = true;
      await p.pagina.fill('#codice-claude', 'sbagliato');
      await p.pagina.click('#btn-invia-codice');
      await p.aspetta(() => document.getElementById('claude-esito').classList.contains('errore'));
      assert.equal(await p.testo('#claude-esito'), 'Codice non valido.');
      assert.equal(nelCampo, '');
      assert.equal(await p.pagina.inputValue('#codice-claude'), '');
      // Polling goes on while the code is sent.
      const prima = p.quante('accesso_stato');
      await p.avanza(1500);
      await calma(p);
      assert.equal(p.quante('accesso_stato'), prima + 1);

      // Cancel stops polling and checks again.
      await p.pagina.click('#btn-annulla-accesso');
      await calma(p);
      assert.equal(p.quante('accesso_annulla'), 1);
      const dopo = p.quante('accesso_stato');
      await p.avanza(5000);
      assert.equal(p.quante('accesso_stato'), dopo);
      assert.equal(await p.visibile('#accesso-attesa'), false);
    } finally {
      await p.chiudi();
    }
  });

  test('switching account signs in again through accesso_cambia', async () => {
    const p = await avvia({ ambiente: () => ambiente(), accesso_stato: () => ({ fase: 'attesa' }) });
    try {
      assert.equal(await p.testo('#login-account-testo'), 'Account: m***o@esempio.it.');
      await p.pagina.click('#btn-cambia-account');
      assert.equal(await p.pagina.evaluate(() => document.activeElement.id), 'btn-conferma-cambio');
      await p.pagina.click('#btn-conferma-cambio');
      await p.aspetta(() => !document.getElementById('accesso-attesa').hidden);
      assert.equal(p.quante('accesso_cambia'), 1);
      assert.equal(p.quante('accesso_avvia'), 0);
      const s = await schermo(p);
      assert.equal(s.avanti, false);
      assert.equal(await p.visibile('#login-account'), false);
      assert.equal(await p.visibile('#cambio-account'), false);
    } finally {
      await p.chiudi();
    }
  });

  test('dry run presses Sign in by itself once', async () => {
    const p = await avvia({
      ambiente: () => ambiente({ secco: true, auto: 'login', login: false, prova_claude: null }),
      accesso_stato: () => ({ fase: 'attesa' }),
    });
    try {
      await p.aspetta(() => !document.getElementById('accesso-attesa').hidden);
      await p.pagina.click('#btn-annulla-accesso');
      await calma(p, 5);
      assert.equal(p.quante('accesso_avvia'), 1);
    } finally {
      await p.chiudi();
    }
  });
});
