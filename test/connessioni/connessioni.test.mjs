// The connection commands through velandrino-comando in dry-run mode, where VRK_CONNESSIONI and
// VRK_LETTURA stand in for Claude Code's connectors and no Claude Code session runs.
import { after, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { pulisciTemporanee } from '../contratto/sessione.mjs';
import { FINTI, preparaCasa } from './casa.mjs';

after(() => pulisciTemporanee());

const PAGINA = 'https://claude.ai/customize/connectors';
const CAMPIONE = 'https://claude.ai/api/organizations/finta/mcp/start-auth/finto';
const ok = (r) => { assert.ok(r.risposta && 'ok' in r.risposta, `no reply ok: ${JSON.stringify(r.risposta)} ${r.stderr.slice(-500)}`); return r.risposta.ok; };

describe('connessioni_stato', () => {
  test('quick form at the first start: unknown connectors, the Telegram state, no file', async () => {
    const casa = preparaCasa();
    const stato = ok(await casa.comando('connessioni_stato', { cartella: casa.cartella, veloce: true }));
    assert.deepEqual(stato.gmail, { stato: 'sconosciuto' });
    assert.deepEqual(stato.calendario, { stato: 'sconosciuto' });
    assert.deepEqual(stato.telegram, { ascolto: false, attivo: false, chat: false, chiave: false, collegato: false, ponte: false, vocali: 'no' });
    assert.ok(!('piano_allineato' in stato));
    assert.equal(casa.collegamenti(), null, 'the quick form writes nothing');
  });

  test('full form from VRK_CONNESSIONI, read tests from VRK_LETTURA; the file keeps only the connectors', async () => {
    const casa = preparaCasa({ extra: { VRK_CONNESSIONI: 'calendario=collegato', VRK_LETTURA: 'calendario=Anna@Esempio.it' } });
    casa.scrivi('.velandrino-supporto/collegamenti.json', { errore: 'vecchio', gmail: { stato: 'collegato' } });
    casa.scrivi('dorvanta/telegram/config.env', 'BOT_TOKEN=1:abc\nCHAT_ID=42\n');
    // Without "veloce" the full form runs.
    const stato = ok(await casa.comando('connessioni_stato', { cartella: casa.cartella }));
    assert.equal(stato.gmail.stato, 'da-collegare');
    assert.equal(stato.gmail.server, 'claude.ai gmail');
    assert.equal(stato.calendario.stato, 'collegato');
    assert.equal(stato.calendario.lettura, 'ok');
    assert.equal(stato.calendario.account, 'Anna@Esempio.it');
    assert.equal(stato.piano_allineato, false);
    assert.equal(stato.telegram.collegato, true);
    const salvato = casa.collegamenti();
    assert.deepEqual(Object.keys(salvato).sort(), ['calendario', 'gmail']);
    assert.equal(fs.statSync(casa.file('.velandrino-supporto', 'collegamenti.json')).mode & 0o777, 0o600);
    assert.equal(casa.avviiClaude().length, 0, 'dry-run mode starts no Claude Code');
  });

  test('a veloce that is not a boolean, and a folder that is refused', async () => {
    const casa = preparaCasa();
    const r = await casa.comando('connessioni_stato', { cartella: casa.cartella, veloce: 'si' });
    assert.match(r.risposta.errore, /invalid args `veloce` for command `connessioni_stato`/);
    const relativa = await casa.comando('connessioni_stato', { cartella: 'sistema', veloce: true });
    assert.equal(relativa.risposta.errore, 'La cartella deve essere un percorso completo.');
  });
});

describe('connessione_controlla', () => {
  test('a linked calendar: state, account and reading; the window comes forward', async () => {
    const casa = preparaCasa({ extra: { VRK_CONNESSIONI: 'gmail=da-collegare,calendario=collegato' } });
    const r = await casa.comando('connessione_controlla', { cartella: casa.cartella, quale: 'calendario' });
    assert.deepEqual(ok(r), { account: null, lettura: 'ok', stato: 'collegato' });
    assert.match(r.stderr, /finestra: portata avanti/);
    const salvato = casa.collegamenti();
    assert.deepEqual(Object.keys(salvato), ['calendario'], 'only the checked connector is written');
    assert.equal(salvato.calendario.server, 'claude.ai calendario');
    assert.match(salvato.calendario.letto_quando, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d{4}$/);
  });

  test('a read refused turns the state to errore, and nothing comes forward', async () => {
    const casa = preparaCasa({ extra: { VRK_CONNESSIONI: 'gmail=collegato', VRK_LETTURA: 'gmail=errore' } });
    const r = await casa.comando('connessione_controlla', { cartella: casa.cartella, quale: 'gmail' });
    assert.deepEqual(ok(r), { account: null, lettura: 'errore', stato: 'errore' });
    assert.doesNotMatch(r.stderr, /finestra/);
    assert.equal(casa.collegamenti().gmail.stato, 'errore');
  });

  test('without VRK_CONNESSIONI a connector is da-collegare; a key with a capital letter is unknown', async () => {
    const casa = preparaCasa();
    assert.deepEqual(ok(await casa.comando('connessione_controlla', { cartella: casa.cartella, quale: 'gmail' })),
      { account: null, lettura: null, stato: 'da-collegare' });
    const r = await casa.comando('connessione_controlla', { cartella: casa.cartella, quale: 'Gmail' });
    assert.equal(r.risposta.errore, 'Collegamento sconosciuto.');
    const en = await casa.comando('connessione_controlla', { cartella: casa.cartella, quale: 'x' }, { env: { VRK_LINGUA: 'en' } });
    assert.equal(en.risposta.errore, 'Unknown connection.');
  });
});

describe('connessione_avvia', () => {
  const casi = [
    { nome: 'the sample sign-in address', connessioni: undefined, modo: 'connettore', indirizzo: CAMPIONE },
    { nome: 'the connectors page', connessioni: 'gmail=pagina', modo: 'pagina', indirizzo: PAGINA },
  ];
  for (const caso of casi) {
    test(`opens ${caso.nome} in dry-run mode, noted in the installer log`, async () => {
      const casa = preparaCasa({ extra: caso.connessioni ? { VRK_CONNESSIONI: caso.connessioni } : {} });
      assert.deepEqual(ok(await casa.comando('connessione_avvia', { cartella: casa.cartella, quale: 'gmail' })),
        { modo: caso.modo, stato: 'in-corso' });
      const log = casa.logInstaller();
      assert.equal(log.length, 1);
      assert.ok(log[0].endsWith(` AVREBBE ESEGUITO: xdg-open '${caso.indirizzo}' (collegamento)`), log[0]);
      assert.equal(casa.collegamenti(), null);
    });
  }
});

describe('telegram_attiva', () => {
  const conKit = (extra = {}) => preparaCasa({
    extra: {
      VRK_PANNELLO_AIUTO: `${FINTI}/pannello.mjs`, VRK_INSTALLA: `${FINTI}/installa.mjs`, VRK_STRUMENTI_APPLE: '1', ...extra,
    },
  });

  test('without the pairing code: collega-prima, and no box is asked', async () => {
    const casa = conKit({ VRK_AUTO: 'conferma-si' });
    casa.scrivi('dorvanta/telegram/config.env', 'BOT_TOKEN=1:abc\n');
    assert.deepEqual(ok(await casa.comando('telegram_attiva', { cartella: casa.cartella })),
      { messaggio: 'Prima collega il tuo bot: chiave e codice di abbinamento.', motivo: 'collega-prima', ok: false });
    assert.equal(casa.logInstaller().length, 0);
  });

  test('a declined box installs nothing', async () => {
    const casa = conKit({ VRK_AUTO: 'conferma-no' });
    casa.scrivi('dorvanta/telegram/config.env', 'BOT_TOKEN=1:abc\nCHAT_ID=42\n');
    assert.deepEqual(ok(await casa.comando('telegram_attiva', { cartella: casa.cartella })), { annullato: true, ok: false });
    const [riga] = casa.logInstaller();
    assert.ok(riga.endsWith('conferma nativa «Attivo Telegram?»: risposta automatica NO'), riga);
    assert.equal(casa.json('dorvanta/ascolto/config.json'), null);
  });

  test('confirmed: bridge and listener installed, the listener configured, voice notes already there', async () => {
    const casa = conKit({ VRK_AUTO: 'conferma-si' });
    const registro = casa.file('kit-registro.jsonl');
    casa.ambiente.VRK_FINTO_REGISTRO = registro;
    casa.scrivi('dorvanta/telegram/config.env', 'BOT_TOKEN=1:abc\nCHAT_ID=42\nTRASCRIVI=1\n');
    casa.scrivi('dorvanta/telegram/venv/bin/python', '');
    const risposta = ok(await casa.comando('telegram_attiva', { cartella: casa.cartella }));
    assert.deepEqual(risposta, {
      messaggio: 'Telegram è attivo: scrivi al tuo bot, Claude ti risponde anche ad app chiusa.', ok: true,
      righe: ['Modulo telegram installato.', 'Modulo ascolto installato.'], vocali: 'pronti',
    });
    const corse = fs.readFileSync(registro, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l));
    assert.deepEqual(corse.filter((c) => c.programma === 'installa.mjs').map((c) => c.argv[0]), ['telegram', 'ascolto']);
    const configurazione = casa.json('dorvanta/ascolto/config.json');
    assert.equal(configurazione.formato, 'velandrino-ascolto/1');
    assert.equal(configurazione.cartella, casa.cartella);
  });
});

describe('collega', () => {
  test('the bot key reaches the panel script on its standard input only', async () => {
    const casa = preparaCasa({ extra: { VRK_PANNELLO_AIUTO: `${FINTI}/pannello.mjs` } });
    const registro = casa.file('kit-registro.jsonl');
    const chiave = '123456789:AAE-chiave-del-bot';
    const r = await casa.comando('collega', { azione: 'telegram-chiave', segreto: ` ${chiave}\n` }, { env: { VRK_FINTO_REGISTRO: registro } });
    assert.deepEqual(ok(r), { ok: true });
    const [corsa] = fs.readFileSync(registro, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l));
    assert.deepEqual(corsa.argv, ['telegram-chiave']);
    assert.equal(corsa.ingresso, `${chiave}\n`);
    assert.ok(!r.stderr.includes(chiave), 'the runner noted nothing of the key');
  });

  test('an action outside the list, a key with a tab', async () => {
    const casa = preparaCasa({ extra: { VRK_PANNELLO_AIUTO: `${FINTI}/pannello.mjs` } });
    assert.equal((await casa.comando('collega', { azione: 'Telegram-chiave' })).risposta.errore, 'Azione non permessa.');
    assert.equal((await casa.comando('collega', { azione: 'telegram-chiave', segreto: 'ab\tcd' })).risposta.errore,
      'La chiave contiene caratteri strani: copiala di nuovo.');
  });
});
