// Pictures of the panel's screens in both languages at the window's start size, and of the
// busiest ones at its minimum size, for a person to look at: the first message, the questions,
// the features, the build start, the live build, the connections with their guides, the Google
// card, and the home.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { avviaBrowser, avviaServer, calma, cartellaSchermate } from './supporto.mjs';
import { apri, costruzione, datiBenvenuto, funzione } from './pannello-dati.mjs';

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

const DATI = datiBenvenuto({
  nome: 'Maria Rossi',
  funzioni: [
    funzione('posta', { nome: 'Posta in ordine', una_riga: 'Claude legge la posta ogni mattina e prepara le risposte.', motivo: 'Mi hai detto che le email ti portano via due ore al giorno.', minuti_claude: 25, minuti_tuoi: 5, serve_da_te: ['La tua casella Gmail'] }),
    funzione('preventivi', { nome: 'Preventivi veloci', una_riga: 'Bozze di preventivo dai tuoi listini.', motivo: 'Prepari molti preventivi simili.', minuti_claude: 40, minuti_tuoi: 10, serve_da_te: ['Il listino in PDF'], uso_piano: 'alto', prerequisiti: ['posta'] }),
    funzione('agenda', { nome: 'Agenda del giorno', una_riga: 'Ogni mattina gli appuntamenti e le scadenze.', categoria: 'organizza', ordine: 1, minuti_claude: 10, minuti_tuoi: 2 }),
    funzione('fatture', { nome: 'Incassi sotto controllo', una_riga: 'Chi ha pagato e chi no, da Stripe.', categoria: 'organizza', ordine: 2, minuti_claude: 15, minuti_tuoi: 5, manca_strumento: true, se_manca: 'Serve Python: lo installa il Kit.' }),
    funzione('social', { nome: 'Post per i social', una_riga: 'Idee e bozze di post, con il tuo ok.', categoria: 'organizza', ordine: 3, disponibile: { ok: false, tipo: 'in-arrivo' } }),
  ],
  consigliate: ['posta', 'preventivi'],
  categorie: [{ id: 'lavoro', nome: 'Il lavoro', una_riga: '' }, { id: 'organizza', nome: 'Organizzazione', una_riga: 'Per tenere tutto in ordine' }],
  scelte: ['posta', 'preventivi', 'agenda'],
  collegamenti: [
    { id: 'telegram', nome: 'Telegram sul telefono', per: ['Agenda del giorno'], stato: 'da-fare', guida: 'telegram' },
    { id: 'stripe', nome: 'Stripe', per: ['Incassi sotto controllo'], stato: 'da-fare', guida: 'stripe' },
    { id: 'google', nome: 'Google Ads e Analytics', per: ['Preventivi veloci'], stato: 'fatto', guida: 'google' },
    { id: 'drive', nome: 'Google Drive', per: ['Preventivi veloci'], stato: 'con-claude' },
  ],
  piano: {
    passi: [
      { id: 'p1', titolo: 'Scrivo la mappa del tuo lavoro', chi: 'claude', stato: 'da-fare', minuti_claude: 20 },
      { id: 'p2', titolo: 'Colleghi la tua posta Gmail', chi: 'tu', stato: 'da-fare', minuti_tuoi: 3 },
      { id: 'p3', titolo: 'Carichi il listino dei prezzi', chi: 'tu', stato: 'da-fare', minuti_tuoi: 5 },
      { id: 'p4', titolo: 'Preparo le bozze dei preventivi', chi: 'claude', stato: 'da-fare', minuti_claude: 35 },
    ],
    riepilogo: { passi: 4, fatti: 1, da_te: [{ chi: 'tu', titolo: 'Carichi il listino dei prezzi' }] },
  },
  tetti: { confermati: false, sopra_l0: true, freni: true },
});

const PRIMO = {
  ok: true,
  saluto: 'Ciao Maria! Hai uno studio di architettura e passi troppo tempo sulla posta e sui preventivi.',
  capito: [{ etichetta: 'Lavoro', valore: 'Studio di architettura, tre persone' }, { etichetta: 'Cosa ti pesa', valore: 'Email dei clienti e preventivi' }, { etichetta: 'Strumenti', valore: 'Gmail, Google Calendar, Stripe' }],
  origine: 'claude',
  domande: [
    { id: 'clienti', testo: 'Come ti scrivono di solito i clienti?', aiuto: 'Scegli tutti quelli che usi.', multi: true, opzioni: [{ id: 'email', etichetta: 'email' }, { id: 'telefono', etichetta: 'telefono e WhatsApp' }, { id: 'sito', etichetta: 'il modulo del sito' }], preselezionate: ['email'] },
    { id: 'squadra', testo: 'Lavori da sola?', multi: false, opzioni: [{ id: 'si', etichetta: 'sì' }, { id: 'no', etichetta: 'no, siamo in tre' }], preselezionate: [] },
  ],
};

const PEZZI = [
  { id: 'mappa', titolo: 'La mappa del tuo lavoro', stato: 'fatto' },
  { id: 'memoria', titolo: 'La memoria dello studio', stato: 'fatto' },
  { id: 'listino', titolo: 'Il listino dei prezzi', stato: 'serve-da-te', serve_da_te: {
    minuti: 5, dove: ['pannello', 'browser'], cosa: 'Carica il listino dei prezzi in PDF nella cartella «listini».',
    perche: 'Claude prepara i preventivi con i tuoi prezzi, non con prezzi inventati.',
    passi: ['Apri la cartella del sistema.', 'Metti il PDF in «listini».', 'Premi «Fatto, continua».'],
    azione: { tipo: 'guarda', cartella: 'listini' }, rimandabile: true,
  } },
  { id: 'preventivi', titolo: 'Le bozze dei preventivi', stato: 'in-attesa', messaggio: 'Dopo il listino' },
  { id: 'posta-1', titolo: 'La posta del mattino', stato: 'in-attesa', in_arrivo: { versione: '0.6.0' } },
];

const DOCUMENTO = {
  passi: [
    { id: 'progetto', titolo: 'Crea il progetto su Google Cloud', testo: ['Apri la console di Google Cloud ed entra con il tuo account.', 'Premi «Nuovo progetto», chiamalo «dorvanta» e premi «Crea».'], minuti: 3, link: { url: 'https://console.cloud.google.com/projectcreate', etichetta: 'Apri Google Cloud' } },
    { id: 'chiave', titolo: 'Scarica la chiave', testo: ['Scarica il file della chiave.'], azione: { tipo: 'scegli-file' } },
    { id: 'verifica', titolo: 'Controllo finale', testo: [], azione: { tipo: 'verifica' } },
  ],
  modifiche: {
    titolo: 'Modifiche (facoltative)',
    spiegazione: ['Claude può alzare o abbassare i budget delle campagne, dentro i tuoi tetti.'],
    campi: [{ id: 'livello', etichetta: 'Cosa può fare Claude', scelte: [{ valore: 'proporre', testo: 'Solo proporre, decidi tu' }, { valore: 'budget', testo: 'Cambiare i budget dentro i tetti' }] }],
    limite_di_spesa: { titolo: 'Il limite di spesa di Google', testo: ['Mettilo anche su Google Ads: è il freno di Google stesso.'], link: { url: 'https://ads.google.com/aw/billing', etichetta: 'Apri Google Ads' } },
    accendi: { conferma_nativa: { si: 'Accendi le modifiche' } },
  },
  proposte: { titolo: 'Proposte di Claude', approva: { conferma_nativa: { si: 'Approva' } } },
};

async function scatta(p, nome, prima) {
  await p.pagina.evaluate(() => {
    document.getElementById('scena').scrollTop = 0;
    document.activeElement.blur();
    return document.fonts.ready;
  });
  if (prima) await p.pagina.evaluate(prima);
  await calma(p);
  const file = join(cartellaSchermate(), nome + '.png');
  await p.pagina.screenshot({ path: file });
  return file;
}

for (const lingua of ['it', 'en']) {
  for (const [larghezza, altezza, tutte] of [[1120, 760, true], [980, 680, false]]) {
    const misura = larghezza + 'x' + altezza;
    test(`panel screens in ${lingua} at ${misura}`, async () => {
      let costr = costruzione();
      const p = await apri(browser, server.url, 'racconto', {
        benvenuto: (a) => {
          const verbo = a.argomenti[0];
          if (verbo === 'primo-messaggio') return { ...PRIMO, dati: DATI };
          if (verbo === 'risposta') return { ok: true, domande: PRIMO.domande.slice(1), dati: DATI };
          if (verbo === 'conferma-pannello') return { ok: true, nuove: [] };
          return { ok: true, dati: DATI };
        },
        costruzione: () => costr,
        collegamento: (a) => ({
          passi: { passi: DOCUMENTO },
          stato: { ok: true, voci: { account: { stato: 'ok', messaggio: 'Account: Studio Rossi (123-456-7890).' } } },
          'modifiche-stato': { modifiche: 'spente' },
          proposte: { ok: true, proposte: [{ id: 'p1', testo: 'Alza il budget della campagna «Ristrutturazioni» da 20 a 25 euro al giorno: porta il 40 % dei contatti.', scade: '2025-03-12T18:00' }] },
        }[a.azione] || { ok: false }),
        node_terminale: () => ({ serve: false }),
      }, { larghezza, altezza, lingua });
      try {
        const file = [];
        const prendi = async (nome, prima) => file.push(await scatta(p, `pannello-${nome}-${lingua}-${misura}`, prima));
        await p.pagina.fill('#testo-racconto', 'Ho uno studio di architettura con due colleghi. Passo ore a rispondere alle email dei clienti e a preparare preventivi quasi uguali.');
        if (tutte) await prendi('racconto');
        await p.pagina.click('#btn-invia-racconto');
        await p.aspetta(() => window.VRK.stato.schermata === 'domande');
        if (tutte) await prendi('domande');
        await p.pagina.evaluate(() => window.VRK.vai('scelte'));
        await calma(p, 4);
        await p.pagina.locator('.funzione', { hasText: 'Incassi' }).click();
        await prendi('scelte');
        await p.pagina.evaluate(() => window.VRK.vai('avvio'));
        await calma(p, 4);
        if (tutte) await prendi('avvio');
        costr = costruzione({ stato: 'in-attesa', adesso: '', pezzi: PEZZI });
        await p.pagina.evaluate(() => window.VRK.vai('costruzione'));
        await calma(p, 4);
        await prendi('costruzione');
        await p.pagina.evaluate(() => window.PANNELLO.apriCollegamenti('casa', null));
        await calma(p, 6);
        await prendi('collegamenti');
        // The way on stays in view on a strip that reaches the bottom of the scroll area, so no
        // card text shows between it and the footer.
        const [fondoStriscia, fondoScena] = await p.pagina.evaluate(() => [
          document.querySelector('[data-schermata="collegamenti"] > .azioni').getBoundingClientRect().bottom,
          document.getElementById('scena').getBoundingClientRect().bottom,
        ]);
        assert.ok(Math.abs(fondoStriscia - fondoScena) < 1, `strip ends at ${fondoStriscia}, the scroll area at ${fondoScena}`);
        await prendi('google', () => document.getElementById('coll-google').scrollIntoView({ block: 'start' }));
        costr = costruzione({ stato: 'in-corso', in_esecuzione: true, pezzi: PEZZI.map((x) => (x.stato === 'serve-da-te' ? { ...x, stato: 'fatto' } : x)) });
        await p.pagina.evaluate(() => window.VRK.vai('casa'));
        await calma(p, 6);
        await prendi('casa');
        assert.ok(file.length >= 4);
        assert.deepEqual(p.errori, []);
      } finally {
        await p.chiudi();
      }
    });
  }
}
