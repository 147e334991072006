// Markup and script text fed through every data field the page shows stays text: no element is
// made from it and no script of it runs, whether it comes in an answer or in a rejection.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { ambiente, apriPagina, avviaBrowser, avviaServer, calma, MALE, osservatoreMarkup, Rifiuto, ricontrolla } from './supporto.mjs';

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

const rifiuta = () => { throw new Rifiuto(MALE); };

test('no element and no script comes out of any data field', async () => {
  // A Windows machine first, where the update banner offers every button it has.
  let amb = ambiente({
    sistema: 'windows',
    account: MALE,
    piano_claude: 'pro' + MALE,
    versione_app: MALE,
    cartella_proposta: MALE,
    prova_claude: { esito: 'termini', messaggio: MALE },
    claude_terminale: 'serve',
  });
  const aggiornamento = {
    attuale: '0.5.13',
    esito: 'disponibile',
    rilascio: { versione: '9.0.0', note_it: [MALE, MALE], note_en: [MALE], minimo_macos: MALE },
    fase: { fase: 'errore', motivo: MALE },
  };
  const p = await apriPagina(browser, server.url, {
    gestori: {
      app_leggi: () => ({ cartella: MALE, fase: MALE, cartella_stato: 'ok' }),
      ambiente: () => amb,
      aggiornamento_stato: () => aggiornamento,
      aggiornamento_installa: rifiuta,
      aggiornamento_scarica: rifiuta,
      apri_cartella: rifiuta,
      apri_link: rifiuta,
      installa_claude: () => MALE,
      accesso_avvia: () => null,
      accesso_stato: () => ({ fase: 'errore', messaggio: MALE }),
      accesso_codice: rifiuta,
      accesso_terminale: () => MALE,
      claude_termini_apri: () => MALE,
      claude_terminale_collega: rifiuta,
      scegli_cartella: () => MALE,
      prepara_cartella: () => [MALE, MALE],
      collegamento_scrivania: () => ({ riga: MALE }),
      motore_kit: () => MALE,
      questo_mac: rifiuta,
      esegui_kit: () => ({ codice: 1, testo: MALE }),
    },
  });
  await p.contesto.addInitScript(osservatoreMarkup);
  await p.pagina.reload();
  try {
    await p.aspetta(() => window.VRK && window.VRK.stato.schermata === 'claude');
    await calma(p);
    // The update banner, its notes and its failures.
    await p.avanza(2500);
    await calma(p);
    await p.pagina.click('#btn-aggiorna-scarica');
    await calma(p);
    aggiornamento.fase = { fase: 'ferma' };
    await p.pagina.evaluate(() => window.AGGIORNA.leggi(false));
    await p.pagina.click('#btn-aggiorna');
    await calma(p);
    aggiornamento.appena_aggiornata = { da: MALE, a: '9.0.0' };
    aggiornamento.attuale = '9.0.0';
    await p.pagina.evaluate(() => window.AGGIORNA.leggi(false));
    aggiornamento.esito = 'non-compatibile';
    aggiornamento.attuale = '0.5.13';
    await p.pagina.evaluate(() => window.AGGIORNA.leggi(false));

    // The Claude screen's texts from the native side.
    await p.pagina.click('#btn-termini-claude');
    await calma(p);
    await p.pagina.click('#btn-claude-terminale');
    await calma(p);
    await p.pagina.click('#btn-privacy-claude');
    await calma(p);
    amb = ambiente({ claude: null, login: false, prova_claude: null });
    await ricontrolla(p);
    await calma(p);
    await p.pagina.click('#btn-installa-claude');
    await calma(p);
    amb = ambiente({ login: false, prova_claude: null, account: MALE });
    await ricontrolla(p);
    await calma(p);
    await p.pagina.click('#btn-accedi');
    await calma(p);
    await p.pagina.click('#btn-mostra-codice');
    await p.pagina.fill('#codice-claude', MALE);
    await p.pagina.click('#btn-invia-codice');
    await calma(p);
    await p.avanza(1500);
    await calma(p);
    await p.pagina.click('#btn-riprova-accesso');
    await p.avanza(1500);
    await calma(p);
    await p.pagina.click('#btn-finestra-accesso');
    await calma(p);
    p.gestori.ambiente = rifiuta;
    await ricontrolla(p);
    await calma(p);

    // The folder screen: every log line, the chosen folder, the footer's folder link.
    p.gestori.ambiente = () => ambiente({ cartella_proposta: MALE, versione_app: MALE });
    // The saved folder made the page count as installed: show the form again.
    await p.pagina.evaluate(() => { window.VRK.stato.installato = false; window.VRK.vai('cartella'); });
    await p.pagina.click('#btn-scegli');
    await p.pagina.fill('#nome', MALE);
    await p.pagina.click('#btn-avanti');
    await p.aspetta(() => !window.VRK.stato.inCorso && document.getElementById('registro').textContent !== '');
    await p.pagina.evaluate(() => { window.VRK.stato.cartella = document.getElementById('cartella').value; window.VRK.vai('racconto'); });
    await p.pagina.click('#btn-apri-cartella');
    await calma(p);

    const esito = await p.pagina.evaluate((male) => ({
      sospetti: window.__sospetti,
      preso: window.__preso,
      iniettati: document.querySelectorAll('.iniettato, script:not([src]), [onerror]').length,
      scritto: {
        registro: document.getElementById('registro').textContent.includes(male),
        banner: document.getElementById('aggiorna').textContent.includes(male),
        chip: document.getElementById('stato-chip-testo').textContent.includes(male),
        cartella: document.getElementById('cartella').value === male,
      },
    }), MALE);
    assert.deepEqual(esito.sospetti, []);
    assert.equal(esito.preso, undefined);
    assert.equal(esito.iniettati, 0);
    assert.deepEqual(esito.scritto, { registro: true, banner: true, chip: true, cartella: true });
    assert.ok(p.quante('accesso_codice') >= 1 && p.quante('prepara_cartella') === 1);
    assert.deepEqual(p.errori, []);
  } finally {
    await p.chiudi();
  }
});
