// The update banner: its pure decisions, every view it draws, the customer's actions, the reading
// schedule and the check from the footer's version.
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

const RILASCIO = { versione: '0.6.0', note_it: ['Chat più veloce', '  ', 'Nuovo aggiornamento'], note_en: ['Faster chat', 'New updater'], minimo_macos: '13.0' };

function statoAgg(altro = {}) {
  return { attuale: '0.5.13', esito: 'disponibile', rilascio: RILASCIO, fase: { fase: 'ferma' }, adesso: 1000, ...altro };
}

// The banner's own offers are those of a system whose releases it can install, Windows, unless a
// case names another system.
async function avvia(stato, amb = {}, altri = {}) {
  let attuale = stato;
  const p = await apriPagina(browser, server.url, {
    gestori: {
      app_leggi: () => ({}),
      ambiente: () => ambiente({ sistema: 'windows', ...amb }),
      aggiornamento_stato: () => (typeof attuale === 'function' ? attuale() : attuale),
      ...altri,
    },
  });
  p.cambiaStato = (s) => { attuale = s; };
  await p.aspetta(() => window.VRK && window.VRK.stato.schermata !== null);
  await calma(p);
  await p.avanza(2500);
  await calma(p);
  return p;
}

function banner(p) {
  return p.pagina.evaluate(() => {
    const b = document.getElementById('aggiorna');
    const q = (s) => b.querySelector(s);
    return {
      vista: b.dataset.vista,
      nascosto: b.hidden,
      classe: b.className,
      titolo: q('.aggiorna-titolo') ? q('.aggiorna-titolo').textContent : null,
      riga: q('.aggiorna-linea') ? q('.aggiorna-linea').textContent : null,
      tasti: [...b.querySelectorAll('.aggiorna-azioni button')].map((t) => t.id + ':' + t.textContent),
      msg: q('.aggiorna-msg') ? q('.aggiorna-msg').textContent : null,
      note: q('.aggiorna-note') ? [q('.aggiorna-note').open, [...b.querySelectorAll('.aggiorna-note li')].map((l) => l.textContent)] : null,
      barra: q('.barra') ? q('.barra span').style.width : null,
      gira: !!q('.aggiorna-icona .gira'),
      sporco: /\bnull\b|undefined/.test(b.textContent),
    };
  });
}

describe('decisions', () => {
  test('versions, sizes, percentages, notes and views', async () => {
    const p = await apriPagina(browser, server.url, { gestori: { app_leggi: () => ({}), ambiente: () => ambiente() } });
    try {
      const r = await p.pagina.evaluate(() => {
        const A = window.AGGIORNA_LOGICA;
        const stato = (x) => ({ attuale: '1.0.0', esito: 'disponibile', rilascio: { versione: '1.1.0' }, adesso: 100, ...x });
        return {
          confronti: [
            A.confronta('v1.2', '1.2.0.0'), A.confronta('1.2.0-beta', '1.2.0'), A.confronta('1.2.3.4.5', '1.0'),
            A.confronta('1.2+build7', '1.2'), A.confronta('1.10', '1.9'), A.confronta('1.0-alpha', '1.0-beta'),
            A.confronta('1.0-', '1.0'), A.confronta('1234567', '1'), A.confronta(' 2 ', '1.9.9.9'), A.confronta('', '1'),
          ],
          mb: [A.mb(2500000, 'it'), A.mb(2500000, 'en'), A.mb(12400000, 'it'), A.mb(3000000, 'it'), A.mb(-5, 'it'), A.mb('x', 'en'), A.mb(9960000, 'en')],
          percento: [
            A.percento({ fase: 'scarico', fatti: 50, totale: 200 }), A.percento({ fase: 'scarico', fatti: 5, totale: 0 }),
            A.percento({ fase: 'scarico', fatti: 900, totale: 200 }), A.percento({ fase: 'verifico', fatti: 1, totale: 2 }),
          ],
          note: [
            A.note({ note_it: ['a', ' b ', '', 'c', 'd', 'e', 'f', 'g', 'h', 'i'], note_en: [' ', ''] }, 'en'),
            A.note({ note_it: ['a'], note_en: ['x'] }, 'en'),
            A.note({ note_it: ['a'], note_en: ['x'] }, 'it'),
          ],
          viste: [
            A.vista(null, {}),
            A.vista(stato({ rilascio: { versione: '1.0.0' } }), {}),
            A.vista(stato({ rimandata: { versione: '1.1.0', fino: 200 } }), {}),
            A.vista(stato({ rimandata: { versione: '1.1.0', fino: 50 } }), {}),
            A.vista(stato({ rimandata: { versione: '1.0.9', fino: 200 } }), {}),
            A.vista(stato({}), { chiuso: '1.1.0' }),
            A.vista(stato({ dove: 'manuale' }), {}),
            A.vista(stato({ esito: 'non-compatibile' }), {}),
            A.vista(stato({ fase: { fase: 'scarico' } }), { chiuso: '1.1.0' }),
            A.vista(stato({ fase: { fase: 'errore', motivo: 'rete' } }), {}),
            A.vista(stato({ fase: { fase: 'errore', motivo: 'rete' } }), { erroreChiuso: true }),
            A.vista(stato({ appena_aggiornata: { da: '0.9', a: '1.0.0' } }), {}),
            A.vista(stato({ appena_aggiornata: { da: '0.9', a: '1.0.0' } }), { fattoVisto: true }),
            A.vista(stato({ esito: 'aggiornato' }), {}),
          ],
          motivi: [A.motivo('spazio', false), A.motivo('spazio', true), A.motivo('in-uso', false), A.motivo('boh', true)],
        };
      });
      assert.deepEqual(r.confronti, [0, -1, null, 0, 1, -1, null, null, 1, null]);
      assert.deepEqual(r.mb, ['2,5', '2.5', '12', '3', '0', '0', '10']);
      assert.deepEqual(r.percento, [25, 0, 100, 0]);
      assert.deepEqual(r.note, [['a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'], ['x'], ['a']]);
      assert.deepEqual(r.viste, [
        'nascosto', 'nascosto', 'nascosto', 'disponibile', 'disponibile', 'nascosto', 'manuale', 'non-compatibile',
        'lavoro', 'errore', 'disponibile', 'fatto', 'disponibile', 'nascosto',
      ]);
      assert.deepEqual(r.motivi, [
        'Sul Mac non c\'è abbastanza spazio libero: servono circa 400 MB.',
        'Sul PC non c\'è abbastanza spazio libero: servono circa 200 MB.',
        'Qualcosa non è andato.',
        'Qualcosa non è andato.',
      ]);
    } finally {
      await p.chiudi();
    }
  });
});

describe('views', () => {
  const NOTE_CHIUSE = [false, ['Chat più veloce', 'Nuovo aggiornamento']];
  const casi = [
    {
      nome: 'available',
      stato: statoAgg(),
      attesa: {
        vista: 'disponibile', classe: 'aggiorna', titolo: 'Versione 0.6.0 disponibile',
        riga: 'Tu hai la 0.5.13. Si aggiorna con un clic: la cartella del tuo sistema e i collegamenti restano come sono.',
        tasti: ['btn-aggiorna:Aggiorna', 'btn-aggiorna-scarica:Scarica l\'installer', 'btn-aggiorna-dopo:Più tardi'],
        msg: null, note: NOTE_CHIUSE, barra: null, gira: false,
      },
    },
    {
      nome: 'manual, development copy',
      stato: statoAgg({ dove: 'manuale', motivo_manuale: 'sviluppo' }),
      attesa: {
        vista: 'manuale', classe: 'aggiorna', titolo: 'Versione 0.6.0 disponibile',
        riga: 'Da qui non posso sostituire l\'app: questa copia dell\'app non è in una cartella di applicazioni. Scarica la versione nuova e trascinala in Applicazioni (il Mac può chiederti la password di un amministratore).',
        tasti: ['btn-aggiorna-scarica:Scarica l\'installer', 'btn-aggiorna-dopo:Più tardi'],
        msg: null, note: NOTE_CHIUSE, barra: null, gira: false,
      },
    },
    {
      nome: 'downloading',
      stato: statoAgg({ fase: { fase: 'scarico', fatti: 2500000, totale: 10000000 } }),
      attesa: {
        vista: 'lavoro', classe: 'aggiorna', titolo: 'Aggiorno alla versione 0.6.0', riga: 'Scarico: 2,5 di 10 MB',
        tasti: ['btn-aggiorna-annulla:Annulla'], msg: null, note: null, barra: '25%', gira: true,
      },
    },
    {
      nome: 'checking the signature on a PC',
      stato: statoAgg({ fase: { fase: 'verifico' } }),
      attesa: {
        vista: 'lavoro', classe: 'aggiorna', titolo: 'Aggiorno alla versione 0.6.0', riga: 'Controllo che sia firmata da VRK77...',
        tasti: [], msg: null, note: null, barra: '100%', gira: true,
      },
    },
    {
      nome: 'installing on a Mac',
      stato: statoAgg({ fase: { fase: 'installo' } }),
      amb: { sistema: 'macos' },
      attesa: {
        vista: 'lavoro', classe: 'aggiorna', titolo: 'Aggiorno alla versione 0.6.0', riga: 'Metto la versione nuova al posto di questa...',
        tasti: [], msg: null, note: null, barra: '100%', gira: true,
      },
    },
    {
      nome: 'restarting',
      stato: statoAgg({ fase: { fase: 'riavvio' } }),
      attesa: {
        vista: 'lavoro', classe: 'aggiorna', titolo: 'Aggiorno alla versione 0.6.0', riga: 'Fatto. Riapro l\'app...',
        tasti: [], msg: null, note: null, barra: '100%', gira: true,
      },
    },
    {
      nome: 'failed, can try again',
      stato: statoAgg({ fase: { fase: 'errore', motivo: 'firma' } }),
      attesa: {
        vista: 'errore', classe: 'aggiorna giallo', titolo: 'Aggiornamento non riuscito',
        riga: 'L\'installer scaricato non ha la firma di VRK77: non lo installo. La versione di adesso resta com\'è.',
        tasti: ['btn-aggiorna-riprova:Riprova', 'btn-aggiorna-scarica:Scarica l\'installer', 'btn-aggiorna-chiudi:Chiudi'],
        msg: null, note: null, barra: null, gira: false,
      },
    },
    {
      nome: 'cancelled',
      stato: statoAgg({ esito: 'aggiornato', fase: { fase: 'errore', motivo: 'annullato' } }),
      attesa: {
        vista: 'errore', classe: 'aggiorna giallo', titolo: 'Aggiornamento non riuscito', riga: 'Aggiornamento annullato.',
        tasti: ['btn-aggiorna-scarica:Scarica l\'installer', 'btn-aggiorna-chiudi:Chiudi'],
        msg: null, note: null, barra: null, gira: false,
      },
    },
    {
      nome: 'done after the restart',
      stato: statoAgg({ attuale: '0.6.0', esito: 'aggiornato', appena_aggiornata: { da: '0.5.13', a: '0.6.0' } }),
      attesa: {
        vista: 'fatto', classe: 'aggiorna verde', titolo: 'Fatto: ora hai la versione 0.6.0',
        riga: 'Aggiornata dalla 0.5.13. Il tuo sistema è dove l\'avevi lasciato.',
        tasti: ['btn-aggiorna-ok:Ok'], msg: null, note: [true, ['Chat più veloce', 'Nuovo aggiornamento']], barra: null, gira: false,
      },
    },
    {
      nome: 'needs a newer macOS',
      stato: statoAgg({ esito: 'non-compatibile' }),
      amb: { sistema: 'macos' },
      attesa: {
        vista: 'non-compatibile', classe: 'aggiorna giallo', titolo: 'Versione 0.6.0 disponibile',
        riga: 'Chiede macOS 13.0 o più recente: aggiorna prima macOS, da Impostazioni di Sistema, Generali, Aggiornamento software.',
        tasti: ['btn-aggiorna-dopo:Più tardi'], msg: null, note: null, barra: null, gira: false,
      },
    },
    {
      nome: 'needs a newer Windows',
      stato: statoAgg({ esito: 'non-compatibile' }),
      attesa: {
        vista: 'non-compatibile', classe: 'aggiorna giallo', titolo: 'Versione 0.6.0 disponibile',
        riga: 'Chiede una versione più recente di Windows: aggiorna prima Windows, da Impostazioni, Windows Update.',
        tasti: ['btn-aggiorna-dopo:Più tardi'], msg: null, note: null, barra: null, gira: false,
      },
    },
    // Linux: the releases carry a Windows installer only, so nothing is offered that can only fail.
    {
      nome: 'available on Linux',
      stato: statoAgg(),
      amb: { sistema: 'linux' },
      attesa: {
        vista: 'disponibile', classe: 'aggiorna', titolo: 'Versione 0.6.0 disponibile',
        riga: 'Tu hai la 0.5.13. Su questo sistema la versione nuova si installa fuori dall\'app, come gli altri programmi: la cartella del tuo sistema e i collegamenti restano come sono.',
        tasti: ['btn-aggiorna-dopo:Più tardi'], msg: null, note: [true, ['Chat più veloce', 'Nuovo aggiornamento']], barra: null, gira: false,
      },
    },
    {
      nome: 'manual on Linux',
      stato: statoAgg({ dove: 'manuale' }),
      amb: { sistema: 'linux' },
      attesa: {
        vista: 'manuale', classe: 'aggiorna', titolo: 'Versione 0.6.0 disponibile',
        riga: 'Tu hai la 0.5.13. Su questo sistema la versione nuova si installa fuori dall\'app, come gli altri programmi: la cartella del tuo sistema e i collegamenti restano come sono.',
        tasti: ['btn-aggiorna-dopo:Più tardi'], msg: null, note: [true, ['Chat più veloce', 'Nuovo aggiornamento']], barra: null, gira: false,
      },
    },
    {
      nome: 'failed on Linux',
      stato: statoAgg({ fase: { fase: 'errore', motivo: 'permessi' } }),
      amb: { sistema: 'linux' },
      attesa: {
        vista: 'errore', classe: 'aggiorna giallo', titolo: 'Aggiornamento non riuscito',
        riga: 'Il sistema non ha lasciato partire l\'installazione. La versione di adesso resta com\'è.',
        tasti: ['btn-aggiorna-chiudi:Chiudi'], msg: null, note: null, barra: null, gira: false,
      },
    },
    {
      nome: 'needs a newer system on Linux',
      stato: statoAgg({ esito: 'non-compatibile' }),
      amb: { sistema: 'linux' },
      attesa: {
        vista: 'non-compatibile', classe: 'aggiorna giallo', titolo: 'Versione 0.6.0 disponibile',
        riga: 'Chiede un sistema più recente di questo: resti con la versione di adesso, che continua a funzionare.',
        tasti: ['btn-aggiorna-dopo:Più tardi'], msg: null, note: null, barra: null, gira: false,
      },
    },
  ];
  for (const caso of casi) {
    test(caso.nome, async () => {
      const p = await avvia(caso.stato, caso.amb);
      try {
        assert.deepEqual(await banner(p), { nascosto: false, sporco: false, ...caso.attesa });
      } finally {
        await p.chiudi();
      }
    });
  }

  test('on Linux no state names Windows or an installer, in either language', async () => {
    const stati = [statoAgg(), statoAgg({ esito: 'non-compatibile' }),
      ...['permessi', 'firma', 'versione', 'spazio', 'in-uso', 'rete'].map((motivo) => statoAgg({ fase: { fase: 'errore', motivo } }))];
    for (const stato of stati) {
      const p = await avvia(stato, { sistema: 'linux' });
      try {
        for (const lingua of ['it', 'en']) {
          const t = await p.pagina.evaluate((l) => {
            window.LINGUA.imposta(l);
            return document.getElementById('aggiorna').textContent;
          }, lingua);
          assert.ok(t.length > 0);
          assert.doesNotMatch(t, /Windows|installer|Mac\b|Aggiorna\b|Update\b|Scarica|Download/, `${lingua}: ${t}`);
        }
      } finally {
        await p.chiudi();
      }
    }
  });

  test('hidden when up to date, equal, or postponed until later', async () => {
    for (const stato of [statoAgg({ esito: 'aggiornato' }), statoAgg({ rilascio: { ...RILASCIO, versione: '0.5.13' } }),
      statoAgg({ rimandata: { versione: '0.6.0', fino: 2000 } })]) {
      const p = await avvia(stato);
      try {
        const b = await banner(p);
        assert.deepEqual([b.vista, b.nascosto, b.titolo], ['nascosto', true, null]);
      } finally {
        await p.chiudi();
      }
    }
  });
});

describe('actions and schedule', () => {
  test('Update: busy chat, refusal, failure, then the follow-up while it runs', async () => {
    let risposta = { occupato: true };
    const p = await avvia(statoAgg(), {}, {
      aggiornamento_installa: () => {
        if (risposta instanceof Rifiuto) throw risposta;
        return risposta;
      },
    });
    try {
      await p.pagina.click('#btn-aggiorna');
      await p.aspetta(() => document.querySelector('#aggiorna .aggiorna-linea').textContent.startsWith('Claude sta'));
      assert.equal((await banner(p)).riga, 'Claude sta rispondendo in chat: aggiorni appena ha finito.');
      risposta = { annullato: true };
      await p.pagina.click('#btn-aggiorna');
      await p.aspetta(() => document.querySelector('#aggiorna .aggiorna-linea').textContent.startsWith('Va bene'));
      risposta = new Rifiuto('Un aggiornamento è già in corso.');
      await p.pagina.click('#btn-aggiorna');
      await p.aspetta(() => document.querySelector('#aggiorna .aggiorna-linea').textContent.startsWith('Un aggiornamento'));

      risposta = { avviato: true };
      let fatti = 0;
      p.cambiaStato(() => statoAgg({ fase: { fase: 'scarico', fatti: (fatti += 1000000), totale: 4000000 } }));
      await p.pagina.click('#btn-aggiorna');
      await p.aspetta(() => document.getElementById('aggiorna').dataset.vista === 'lavoro');
      const letture = p.quante('aggiornamento_stato');
      await p.avanza(400);
      await calma(p);
      await p.avanza(400);
      await calma(p);
      assert.equal(p.quante('aggiornamento_stato'), letture + 2);
      assert.equal((await banner(p)).barra, '75%');
      await p.pagina.click('#btn-aggiorna-annulla');
      await calma(p);
      assert.equal(p.quante('aggiornamento_annulla'), 1);
      p.cambiaStato(statoAgg({ fase: { fase: 'errore', motivo: 'annullato' } }));
      await p.avanza(400);
      await p.aspetta(() => document.getElementById('aggiorna').dataset.vista === 'errore');
      const ferme = p.quante('aggiornamento_stato');
      await p.avanza(5000);
      assert.equal(p.quante('aggiornamento_stato'), ferme, 'no follow-up once the update stopped');
      await p.pagina.click('#btn-aggiorna-chiudi');
      assert.equal((await banner(p)).vista, 'disponibile');
    } finally {
      await p.chiudi();
    }
  });

  test('Update during the folder installation only shows the waiting message', async () => {
    const p = await avvia(statoAgg());
    try {
      await p.pagina.evaluate(() => { window.VRK.stato.inCorso = true; });
      await p.pagina.click('#btn-aggiorna');
      assert.equal((await banner(p)).riga, 'Sto lavorando a un passo dell\'installazione: aggiorni appena ho finito.');
      assert.equal(p.quante('aggiornamento_installa'), 0);
    } finally {
      await p.chiudi();
    }
  });

  test('Later postpones the release; Ok forgets the update; the download says where it went', async () => {
    const p = await avvia(statoAgg());
    try {
      await p.pagina.click('#btn-aggiorna-scarica');
      await p.aspetta(() => document.querySelector('#aggiorna .aggiorna-linea').textContent.startsWith('L\'installer si scarica'));
      await p.pagina.click('#btn-aggiorna-dopo');
      assert.deepEqual(p.ultima('aggiornamento_rimanda').argomenti, { versione: '0.6.0' });
      assert.equal((await banner(p)).nascosto, true);
      await p.avanza(3600 * 1000);
      await calma(p);
      assert.equal((await banner(p)).nascosto, true, 'closed for this page session');

      p.cambiaStato(statoAgg({ attuale: '0.6.0', esito: 'aggiornato', appena_aggiornata: { da: '0.5.13', a: '0.6.0' } }));
      await p.pagina.evaluate(() => window.AGGIORNA.leggi(false));
      assert.equal((await banner(p)).vista, 'fatto');
      await p.pagina.click('#btn-aggiorna-ok');
      assert.equal(p.quante('aggiornamento_visto'), 1);
      assert.equal((await banner(p)).nascosto, true);
    } finally {
      await p.chiudi();
    }
  });

  test('the schedule: first read after 2.5 s, then hourly; a failed read keeps the view', async () => {
    const p = await apriPagina(browser, server.url, {
      gestori: { app_leggi: () => ({}), ambiente: () => ambiente(), aggiornamento_stato: () => statoAgg() },
    });
    try {
      await p.aspetta(() => window.VRK && window.VRK.stato.schermata !== null);
      await p.avanza(2400);
      assert.equal(p.quante('aggiornamento_stato'), 0);
      await p.avanza(100);
      await p.aspetta(() => document.getElementById('aggiorna').dataset.vista === 'disponibile');
      assert.deepEqual(p.ultima('aggiornamento_stato').argomenti, { forza: false });
      p.gestori.aggiornamento_stato = () => { throw new Rifiuto('servizio fermo'); };
      await p.avanza(3600 * 1000);
      await calma(p);
      assert.equal(p.quante('aggiornamento_stato'), 2);
      assert.equal((await banner(p)).vista, 'disponibile');
    } finally {
      await p.chiudi();
    }
  });

  test('the footer version checks now and reports through the chip', async () => {
    const casi = [
      ['aggiornato', 'Hai l\'ultima versione (0.5.13)', 'stato-chip ok'],
      ['offline', 'Non riesco a controllare gli aggiornamenti: sei collegato a internet?', 'stato-chip errore'],
      ['spento', 'Prova a secco: niente aggiornamenti', 'stato-chip'],
    ];
    const p = await avvia(statoAgg({ esito: 'aggiornato' }));
    try {
      assert.equal(await p.pagina.getAttribute('#versione', 'role'), 'button');
      for (const [esito, testo, classe] of casi) {
        p.cambiaStato(statoAgg({ esito }));
        await p.pagina.focus('#versione');
        await p.pagina.keyboard.press('Enter');
        await p.aspetta((t) => document.getElementById('stato-chip-testo').textContent === t, testo);
        assert.equal(await p.pagina.getAttribute('#stato-chip', 'class'), classe);
        assert.deepEqual(p.ultima('aggiornamento_stato').argomenti, { forza: true });
      }
      assert.equal(await p.pagina.evaluate(() => window.VRK.stato.schermata), 'claude', 'Enter on the version is not Next');
      // A release closed with Later shows again when found by a check now, and stays closed otherwise.
      p.cambiaStato(statoAgg());
      await p.pagina.evaluate(() => window.AGGIORNA.leggi(false));
      await p.pagina.click('#btn-aggiorna-dopo');
      await p.pagina.click('#versione');
      await p.aspetta(() => document.getElementById('aggiorna').dataset.vista === 'disponibile');
    } finally {
      await p.chiudi();
    }
  });

  test('in English every view redraws with its English and nothing is missing', async () => {
    const p = await avvia(statoAgg());
    try {
      await p.pagina.click('#btn-lingua-en');
      await p.aspetta(() => document.querySelector('#aggiorna .aggiorna-titolo').textContent === 'Version 0.6.0 is available');
      assert.deepEqual((await banner(p)).note, [false, ['Faster chat', 'New updater']]);
      const stati = [
        statoAgg({ dove: 'manuale', motivo_manuale: 'sviluppo' }),
        statoAgg({ dove: 'manuale', motivo_manuale: 'permessi' }),
        statoAgg({ fase: { fase: 'scarico', fatti: 1, totale: 2 } }),
        statoAgg({ fase: { fase: 'verifico' } }),
        statoAgg({ fase: { fase: 'installo' } }),
        statoAgg({ fase: { fase: 'riavvio' } }),
        statoAgg({ esito: 'non-compatibile' }),
        statoAgg({ attuale: '0.6.0', appena_aggiornata: { da: '0.5.13', a: '0.6.0' } }),
        ...['rete', 'spazio', 'sha256', 'firma', 'notarizzazione', 'versione', 'montaggio', 'copia', 'permessi', 'scambio', 'annullato', 'in-uso', 'altro']
          .map((motivo) => statoAgg({ fase: { fase: 'errore', motivo } })),
      ];
      for (const s of stati) {
        p.cambiaStato(s);
        await p.pagina.evaluate(() => window.AGGIORNA.leggi(false));
      }
      p.cambiaStato(statoAgg());
      await p.pagina.evaluate(() => window.AGGIORNA.leggi(false));
      await p.pagina.click('#btn-aggiorna-scarica');
      await calma(p);
      assert.equal((await banner(p)).riga, 'The installer downloads in the browser: open it and follow the steps. Your system stays as it is.');
      await p.pagina.click('#btn-lingua-it');
      await p.aspetta(() => window.LINGUA.attiva === 'it');
      assert.equal((await banner(p)).riga, 'L\'installer si scarica nel browser: aprilo e segui i passi. Il tuo sistema resta com\'è.');
      assert.deepEqual(await p.pagina.evaluate(() => [...window.LINGUA.mancanti]), []);
    } finally {
      await p.chiudi();
    }
  });
});
