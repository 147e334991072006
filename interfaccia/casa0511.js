// The social networks card of the connections screen, and the home's notice of recent errors.
// The social module wants the warning, the libraries, each network's login, who speaks and the
// caps done by the customer in their own terminal: the page reads the state and shows the
// commands to copy, one step at a time, and never runs them.
(function () {
  'use strict';

  const VRK = window.VRK;
  const P = window.PANNELLO;
  const C = window.CASA052;
  const A = window.CASA050;
  const { invoke, $, el, stato, testo } = VRK;
  const { oggetto, riempi, record, su, etichetta, tasto } = A;

  const S = {
    // The last answer of `social_collegati_stato` (a failed read: {illeggibile: true}).
    dati: null,
  };

  const RETI = [['instagram', 'Instagram'], ['linkedin', 'LinkedIn'], ['tiktok', 'TikTok'], ['youtube', 'YouTube']];
  const GRUPPI = { pubblicazioni: 'post', risposte: 'risposte', crescita: 'crescita' };
  const MODI = { spenta: 'spento', 'ok-titolare': 'con il tuo ok', autonomia: 'in autonomia' };

  // The next step by the module's common step: title, text, command lines shown.
  const PASSI = {
    accettazione: ['Primo passo: leggi e accetta l\'avvertenza', 'Il Terminale ti mostra l\'avvertenza in 8 punti: la leggi con calma e, se va bene, scrivi «accetto».', ['vai', 'avvertenza']],
    freni: ['Prima servono i freni', 'I freni tengono tutto in sola lettura finché non decidi tu. Li installi dalla casa, alla voce «I due STOP».', []],
    node: ['Serve Node per il Terminale', 'Lo trovi nella casa, alla voce «Node per il Terminale»: un pulsante, poi torna qui.', []],
    installazione: ['Secondo passo: le librerie del browser', 'Si scaricano una volta sola, circa 360 MB. Il primo comando ti fa vedere cosa scarica, il secondo lo fa.', ['vai', 'librerie_controlla', 'librerie']],
    social: ['Adesso collega i social che usi', 'Per ognuno: scrivi il tuo account, poi entra tu nella finestra del social (password e codice li scrivi solo lì). Al posto di <social> metti instagram, linkedin o tiktok. Per YouTube segui il file LEGGIMI del modulo (10 minuti nella console di Google).', ['vai', 'account', 'login', 'avvia']],
  };

  const { spin } = A;

  async function leggi() {
    try {
      const r = await invoke('social_collegati_stato', { cartella: stato.cartella });
      S.dati = r && typeof r === 'object' && !Array.isArray(r) ? r : { illeggibile: true };
    } catch (_) {
      S.dati = { illeggibile: true };
    }
    return S.dati;
  }

  function rigaRete(id, nome, p) {
    const [t, colore] = p.acceso === true ? ['Acceso', 'verde'] : (p.login === true ? ['Collegato, spento', 'giallo'] : ['Da collegare', 'arancio']);
    const chi = Object.entries(oggetto(p.chi_parla))
      .map(([gruppo, modo]) => tt(GRUPPI[gruppo] || gruppo) + ': ' + (MODI[modo] ? tt(MODI[modo]) : testo(modo)))
      .join(' · ');
    const account = testo(p.account);
    return el('div', { class: 'riga riga-social', id: 'social-' + id },
      el('span', { class: 'spia ' + (p.acceso === true ? 'ok' : 'no'), 'aria-hidden': 'true' }),
      el('div', null,
        el('p', { class: 'nome' }, nome, ' ', etichetta(tt(t), colore)),
        account ? el('p', { class: 'account' }, account) : null,
        chi ? el('p', { class: 'dettaglio' }, chi) : null),
      el('div', { class: 'riga-azioni' }));
  }

  function comando(linea) {
    const copia = tasto('link-testo', tt('Copia'), async () => {
      try {
        await navigator.clipboard.writeText(linea);
        copia.textContent = tt('Copiato');
        setTimeout(() => {
          copia.textContent = tt('Copia');
        }, 1500);
      } catch (_) {
        // A refused clipboard leaves the line to be selected by hand.
      }
    });
    return el('p', { class: 'riga-comando' }, el('code', { class: 'comando', translate: 'no' }, linea), ' ', copia);
  }

  function prossimoPasso(d) {
    const piattaforme = oggetto(d.piattaforme);
    let chiave = typeof d.passo_comune === 'string' && PASSI[d.passo_comune] ? d.passo_comune : null;
    if (!chiave) {
      const tutte = RETI.every(([id]) => oggetto(piattaforme[id]).passo === 'fatto');
      if (tutte) return el('p', { class: 'aiuto ok' }, tt('Tutti i social che hai collegato sono accesi.'));
      chiave = 'social';
    }
    const [titolo, spiegazione, chiavi] = PASSI[chiave];
    const comandi = oggetto(d.comandi);
    const linee = chiavi.map((k) => testo(comandi[k])).filter((l) => l !== '');
    return el('div', { class: 'riquadro passo-social' },
      el('h3', null, tt(titolo)),
      el('p', null, tt(spiegazione)),
      linee.length ? [
        el('p', { class: 'nota' }, tt('Apri l\'app «Terminale» del Mac, incolla una riga alla volta e premi Invio. Sono comandi tuoi: Claude e l\'app non li possono lanciare al posto tuo.')),
        linee.map(comando),
      ] : null);
  }

  function compila(scheda) {
    const d = oggetto(S.dati);
    if (!S.dati) {
      riempi(scheda, spin(tt('Controllo...')));
      return;
    }
    if (d.modulo === 'assente') {
      riempi(scheda, el('p', { class: 'aiuto attesa' }, tt('Il modulo dei social non è ancora nella tua cartella: arriva con il prossimo aggiornamento del Kit. Chiedi a Claude «aggiorna il Kit».')));
      return;
    }
    if (d.illeggibile === true) {
      riempi(scheda, el('p', { class: 'aiuto errore' }, tt('Non riesco a leggere lo stato dei social. Riprova tra poco.')));
      return;
    }
    const piattaforme = oggetto(d.piattaforme);
    riempi(scheda,
      el('div', { class: 'righe' }, RETI.map(([id, nome]) => rigaRete(id, nome, oggetto(piattaforme[id])))),
      prossimoPasso(d));
  }

  async function rileggi(scheda) {
    S.dati = null;
    compila(scheda);
    await leggi();
    if (scheda.isConnected) compila(scheda);
  }

  // The card of the social networks link: drawn at once, filled when the state arrives.
  function scheda() {
    const interna = el('div', { id: 'scheda-social' });
    const ricontrolla = tasto('secondario piccolo', tt('Ricontrolla'), () => rileggi(interna), { id: 'btn-social-ricontrolla' });
    const contenitore = el('div', { class: 'social-collegati' },
      ['Commenti, menzioni e messaggi arrivano a Claude appena scritti.',
        'Risponde da solo ai commenti semplici sui tuoi post, dentro i tuoi tetti; il resto passa da te.',
        'Ogni post parte solo con il tuo ok, uno per uno: un tocco sul telefono o SI nel Terminale.',
        'Chi parla lo scegli tu, social per social: spento, con il tuo ok oppure in autonomia.'].map((t) => el('p', null, tt(t))),
      el('div', { class: 'riquadro giallo' }, el('p', null, tt('Instagram, LinkedIn e TikTok si collegano con la sessione del tuo browser, come un dispositivo in più, senza le loro API ufficiali: funziona a ritmo di persona e il social potrebbe chiederti di rientrare. YouTube usa l\'API ufficiale di Google.'))),
      interna,
      el('p', { class: 'nota' }, tt('Chi parla e i tetti li cambi solo tu, dal tuo Terminale. Di base: ogni post con il tuo ok, risposte nei tetti, al massimo 5 follow e 8 commenti ad altri al giorno.')),
      el('div', { class: 'azioni stretti' },
        tasto('primario piccolo', tt('Chiedilo a Claude'), () => P.apriChat(tt('Aiutami a collegare i miei social, un passo alla volta.')), { id: 'btn-social-chiedi' }),
        ricontrolla));
    rileggi(interna);
    return contenitore;
  }

  // ---- Recent errors ----------------------------------------------------------------------------

  const LUOGHI = { telegram: 'Telegram', chat: 'la chat', claude: 'Claude' };

  async function avvisoErrori() {
    let r;
    try {
      r = oggetto(await invoke('errori_recenti'));
    } catch (_) {
      return;
    }
    const vecchio = $('casa-errori-recenti');
    if (vecchio) vecchio.remove();
    if (!su('casa') || !(typeof r.quanti === 'number' && r.quanti !== 0)) return;
    const luoghi = [];
    for (const v of record(r.voci)) {
      const luogo = tt(LUOGHI[v.dove] || 'l\'app');
      if (!luoghi.includes(luogo)) luoghi.push(luogo);
    }
    const rapporto = $('casa-rapporto');
    if (!rapporto) return;
    // Outside the report card, so that the card's redrawing keeps it.
    rapporto.before(el('div', { class: 'riquadro giallo', id: 'casa-errori-recenti', role: 'status' },
      el('p', null, tt('Negli ultimi giorni qualcosa non è andato ({dove}). Se vuoi, mandaci il rapporto: ci aiuta a sistemarlo. Vedi prima tutto quello che parte.', { dove: luoghi.join(', ') }))));
  }

  A.dopoCasa(avvisoErrori);

  S.scheda = scheda;
  S.leggi = leggi;
  window.SOCIAL0511 = S;
})();
