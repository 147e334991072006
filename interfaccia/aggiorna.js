// The update banner under the header: reads the native update service's state, decides which
// view to show, follows an update while it runs and passes on the customer's choices. The
// decisions are pure functions (AGGIORNA_LOGICA) so that they can be checked without a page.
(function () {
  'use strict';

  function testo(valore) {
    return valore === null || valore === undefined ? '' : String(valore);
  }

  function numero(valore) {
    const n = Number(valore);
    return Number.isFinite(n) ? n : 0;
  }

  // ---- Pure logic -----------------------------------------------------------------------------

  function analizzaVersione(valore) {
    if (typeof valore !== 'string' && typeof valore !== 'number') return null;
    let t = String(valore).trim();
    if (t.startsWith('v')) t = t.slice(1);
    const piu = t.indexOf('+');
    if (piu >= 0) t = t.slice(0, piu);
    let tag = null;
    const meno = t.indexOf('-');
    if (meno >= 0) {
      tag = t.slice(meno + 1);
      t = t.slice(0, meno);
      if (!/^[A-Za-z0-9.]+$/.test(tag)) return null;
    }
    const parti = t.split('.');
    if (parti.length > 4 || !parti.every((p) => /^[0-9]{1,6}$/.test(p))) return null;
    const numeri = parti.map(Number);
    while (numeri.length < 4) numeri.push(0);
    return { numeri, tag };
  }

  // 1 when `a` is newer than `b`, -1 when older, 0 when equal, null when either is no version.
  function confronta(a, b) {
    const x = analizzaVersione(a);
    const y = analizzaVersione(b);
    if (!x || !y) return null;
    for (let i = 0; i < 4; i++) {
      if (x.numeri[i] !== y.numeri[i]) return x.numeri[i] > y.numeri[i] ? 1 : -1;
    }
    if (x.tag === y.tag) return 0;
    if (x.tag === null) return 1;
    if (y.tag === null) return -1;
    return x.tag > y.tag ? 1 : -1;
  }

  function righe(lista) {
    return Array.isArray(lista) ? lista.map((r) => testo(r).trim()).filter((r) => r !== '') : [];
  }

  function note(rilascio, lingua) {
    if (!rilascio || typeof rilascio !== 'object') return [];
    const inglesi = righe(rilascio.note_en);
    const scelte = lingua === 'en' && inglesi.length > 0 ? inglesi : righe(rilascio.note_it);
    return scelte.slice(0, 8);
  }

  const IN_CORSO = ['scarico', 'verifico', 'installo', 'riavvio'];

  function faseDi(stato) {
    const f = stato && stato.fase;
    if (typeof f === 'string') return f || 'ferma';
    return f && typeof f === 'object' && f.fase ? testo(f.fase) : 'ferma';
  }

  function vista(stato, ui) {
    if (!stato || typeof stato !== 'object') return 'nascosto';
    const scelte = ui || {};
    const fase = faseDi(stato);
    if (IN_CORSO.includes(fase)) return 'lavoro';
    if (fase === 'errore' && !scelte.erroreChiuso) return 'errore';
    const appena = stato.appena_aggiornata;
    if (appena && typeof appena === 'object' && appena.a !== undefined && appena.a !== null &&
        testo(appena.a) === testo(stato.attuale) && !scelte.fattoVisto) return 'fatto';
    const rilascio = stato.rilascio && typeof stato.rilascio === 'object' ? stato.rilascio : null;
    if (!rilascio) return 'nascosto';
    const versione = testo(rilascio.versione);
    if (scelte.chiuso !== null && scelte.chiuso !== undefined && scelte.chiuso === versione) return 'nascosto';
    const rimandata = stato.rimandata;
    if (rimandata && typeof rimandata === 'object' && testo(rimandata.versione) === versione &&
        numero(rimandata.fino) > numero(stato.adesso)) return 'nascosto';
    const nuova = confronta(versione, testo(stato.attuale)) === 1;
    if (stato.esito === 'disponibile' && nuova) return stato.dove === 'manuale' ? 'manuale' : 'disponibile';
    if (stato.esito === 'non-compatibile' && nuova) return 'non-compatibile';
    return 'nascosto';
  }

  function mb(byte, lingua) {
    const n = Math.max(0, numero(byte)) / 1e6;
    const t = n >= 10 ? String(Math.round(n)) : String(Math.round(n * 10) / 10);
    return lingua === 'en' ? t : t.replace('.', ',');
  }

  function percento(fase) {
    if (!fase || typeof fase !== 'object' || fase.fase !== 'scarico') return 0;
    const totale = numero(fase.totale);
    if (totale <= 0) return 0;
    return Math.min(100, Math.max(0, Math.round((numero(fase.fatti) * 100) / totale)));
  }

  const MOTIVI = {
    rete: 'La connessione si è interrotta mentre scaricavo.',
    spazio: 'Sul Mac non c\'è abbastanza spazio libero: servono circa 400 MB.',
    sha256: 'Il file scaricato non è quello pubblicato da VRK77.',
    firma: 'L\'app scaricata non ha la firma di VRK77: non la installo.',
    notarizzazione: 'Apple non conferma la verifica dell\'app scaricata: non la installo.',
    versione: 'Il file scaricato non è la versione annunciata.',
    montaggio: 'Non riesco ad aprire il file scaricato.',
    copia: 'Non riesco a copiare la versione nuova.',
    permessi: 'Il Mac non mi lascia sostituire l\'app in questa cartella.',
    scambio: 'Non sono riuscito a mettere la versione nuova al suo posto.',
    annullato: 'Aggiornamento annullato.',
  };
  const MOTIVI_PC = {
    spazio: 'Sul PC non c\'è abbastanza spazio libero: servono circa 200 MB.',
    firma: 'L\'installer scaricato non ha la firma di VRK77: non lo installo.',
    versione: 'L\'installer scaricato non è la versione annunciata.',
    permessi: 'Windows non ha lasciato partire l\'installazione.',
    'in-uso': 'Un programma usa ancora i file dell\'app, di solito una sessione di Claude aperta nel Terminale: chiudila e premi di nuovo «Aggiorna».',
  };
  // On Linux the application never installs a release itself: these words only explain a failure
  // left over, without naming a program that this system does not run.
  const MOTIVI_LINUX = {
    spazio: 'Sul computer non c\'è abbastanza spazio libero per la versione nuova.',
    firma: 'Il file scaricato non ha la firma di VRK77: non lo uso.',
    versione: 'Il file scaricato non è la versione annunciata.',
    permessi: 'Il sistema non ha lasciato partire l\'installazione.',
    'in-uso': 'Un programma usa ancora i file dell\'app, di solito una sessione di Claude aperta nel terminale: chiudila.',
  };

  function motivo(parola, suWindows, suLinux) {
    const chiave = testo(parola);
    const su = (tabella) => Object.prototype.hasOwnProperty.call(tabella, chiave);
    if (suLinux && su(MOTIVI_LINUX)) return MOTIVI_LINUX[chiave];
    if (suWindows && su(MOTIVI_PC)) return MOTIVI_PC[chiave];
    if (su(MOTIVI)) return MOTIVI[chiave];
    return 'Qualcosa non è andato.';
  }

  window.AGGIORNA_LOGICA = { confronta, note, vista, mb, percento, motivo, MOTIVI, MOTIVI_PC, MOTIVI_LINUX };

  // ---- The banner -----------------------------------------------------------------------------

  const VRK = window.VRK;
  if (!VRK) return;
  const { el, $ } = VRK;

  const A = {
    stato: null,
    ui: { chiuso: null, erroreChiuso: false, fattoVisto: false, noteAperte: null },
    messaggio: '',
    timer: null,
    giro: null,
  };
  // The page's own messages are kept as their Italian source, so a language switch redraws them.
  let fonteMessaggio = null;
  let autoPremuto = false;
  let letture = 0;
  let ultimaLettura = 0;

  function suWindows() {
    return document.documentElement.classList.contains('su-pc');
  }

  // The releases publish a Windows installer only: on Linux the banner announces a new version and
  // what changes, and never offers an update or a download that could only fail here.
  function suLinux() {
    const amb = VRK.stato && VRK.stato.amb;
    return !!amb && testo(amb.sistema) === 'linux';
  }

  function lingua() {
    return window.LINGUA && window.LINGUA.attiva === 'en' ? 'en' : 'it';
  }

  function imposta(messaggio, daTradurre) {
    fonteMessaggio = daTradurre ? messaggio : null;
    A.messaggio = daTradurre ? tt(messaggio) : testo(messaggio);
  }

  function testoErrore(errore) {
    if (typeof errore === 'string') return tts(errore);
    if (errore && typeof errore.message === 'string') return tts(errore.message);
    return tts(testo(errore));
  }

  function tasto(id, classe, etichetta, gestore) {
    return el('button', { type: 'button', id, class: classe, onclick: gestore }, etichetta);
  }

  function icona(vistaAttuale) {
    if (vistaAttuale === 'lavoro') return el('span', { class: 'aggiorna-icona' }, el('span', { class: 'gira', 'aria-hidden': 'true' }));
    const segno = vistaAttuale === 'fatto' ? '✓' : vistaAttuale === 'errore' || vistaAttuale === 'non-compatibile' ? '!' : '↓';
    return el('span', { class: 'aggiorna-icona', 'aria-hidden': 'true' }, segno);
  }

  function disclosureNote(rilascio, aperta) {
    const lista = note(rilascio, lingua());
    if (lista.length === 0) return null;
    const sommario = el('summary', null, tt('Cosa cambia'));
    const dettagli = el('details', { class: 'aggiorna-note', open: aperta }, sommario,
      el('ul', null, lista.map((r) => el('li', null, r))));
    sommario.addEventListener('click', () => {
      A.ui.noteAperte = !dettagli.open;
    });
    return dettagli;
  }

  function noteAperteOra() {
    if (A.ui.noteAperte !== null) return A.ui.noteAperte;
    return VRK.stato.schermata === 'casa';
  }

  function disegna() {
    const box = $('aggiorna');
    if (!box) return;
    if (fonteMessaggio) A.messaggio = tt(fonteMessaggio);
    const v = vista(A.stato, A.ui);
    box.dataset.vista = v;
    const attivo = document.activeElement && box.contains(document.activeElement) ? document.activeElement.id : '';
    if (v === 'nascosto') {
      box.hidden = true;
      box.className = 'aggiorna';
      box.replaceChildren();
      return;
    }
    box.className = 'aggiorna' + (v === 'errore' || v === 'non-compatibile' ? ' giallo' : v === 'fatto' ? ' verde' : '');

    const st = A.stato;
    const rilascio = st.rilascio && typeof st.rilascio === 'object' ? st.rilascio : {};
    const versione = testo(rilascio.versione);
    const attuale = testo(st.attuale);
    const win = suWindows();
    const linux = suLinux();
    const scarica = (classe) => tasto('btn-aggiorna-scarica', classe,
      tt(win ? 'Scarica l\'installer' : 'Scarica il DMG'), premiScarica);
    const dopo = () => tasto('btn-aggiorna-dopo', 'link', tt('Più tardi'), premiDopo);

    let titolo = '';
    let riga = '';
    let azioni = [];
    let sotto = null;
    if (linux && (v === 'disponibile' || v === 'manuale')) {
      titolo = tt('Versione {v} disponibile', { v: versione });
      riga = tt('Tu hai la {a}. Su questo sistema la versione nuova si installa fuori dall\'app, come gli altri programmi: la cartella del tuo sistema e i collegamenti restano come sono.', { a: attuale });
      azioni = [dopo()];
      sotto = disclosureNote(rilascio, A.ui.noteAperte !== null ? A.ui.noteAperte : true);
    } else if (v === 'disponibile') {
      titolo = tt('Versione {v} disponibile', { v: versione });
      riga = A.messaggio || tt('Tu hai la {a}. Si aggiorna con un clic: la cartella del tuo sistema e i collegamenti restano come sono.', { a: attuale });
      azioni = [tasto('btn-aggiorna', 'primario piccolo', tt('Aggiorna'), premiAggiorna), scarica('link'), dopo()];
      sotto = disclosureNote(rilascio, noteAperteOra());
    } else if (v === 'manuale') {
      titolo = tt('Versione {v} disponibile', { v: versione });
      const perche = st.motivo_manuale === 'sviluppo'
        ? tt('questa copia dell\'app non è in una cartella di applicazioni')
        : tt('il tuo utente del Mac non può cambiare le app in questa cartella');
      riga = tt('Da qui non posso sostituire l\'app: {perche}. Scarica la versione nuova e trascinala in Applicazioni (il Mac può chiederti la password di un amministratore).', { perche });
      azioni = [scarica('primario piccolo'), dopo()];
      sotto = disclosureNote(rilascio, noteAperteOra());
    } else if (v === 'lavoro') {
      const fase = st.fase && typeof st.fase === 'object' ? st.fase : { fase: faseDi(st) };
      titolo = tt('Aggiorno alla versione {v}', { v: versione });
      if (fase.fase === 'scarico') {
        riga = tt('Scarico: {a} di {b} MB', { a: mb(fase.fatti, lingua()), b: mb(fase.totale, lingua()) });
        azioni = [tasto('btn-aggiorna-annulla', 'link', tt('Annulla'), premiAnnulla)];
      } else if (fase.fase === 'verifico') {
        riga = tt(win ? 'Controllo che sia firmata da VRK77...' : 'Controllo che sia firmata da VRK77 e verificata da Apple...');
      } else if (fase.fase === 'installo') {
        riga = tt(win ? 'Installo la versione nuova: l\'app si chiude e si riapre da sola...' : 'Metto la versione nuova al posto di questa...');
      } else {
        riga = tt('Fatto. Riapro l\'app...');
      }
      const quanto = fase.fase === 'scarico' ? percento(fase) : 100;
      sotto = el('div', { class: 'barra', role: 'progressbar', 'aria-valuemin': '0', 'aria-valuemax': '100', 'aria-valuenow': String(quanto) },
        el('span', { style: 'width: ' + quanto + '%' }));
    } else if (v === 'errore') {
      const parola = st.fase && typeof st.fase === 'object' ? testo(st.fase.motivo) : '';
      titolo = tt('Aggiornamento non riuscito');
      riga = tt(motivo(parola, win, linux)) + (parola === 'annullato' ? '' : ' ' + tt('La versione di adesso resta com\'è.'));
      if (st.esito === 'disponibile' && !linux) azioni.push(tasto('btn-aggiorna-riprova', 'primario piccolo', tt('Riprova'), premiAggiorna));
      if (!linux) azioni.push(scarica('link'));
      azioni.push(tasto('btn-aggiorna-chiudi', 'link', tt('Chiudi'), premiChiudi));
    } else if (v === 'fatto') {
      const da = st.appena_aggiornata && st.appena_aggiornata.da ? testo(st.appena_aggiornata.da) : '';
      titolo = tt('Fatto: ora hai la versione {v}', { v: attuale });
      riga = da ? tt('Aggiornata dalla {da}. Il tuo sistema è dove l\'avevi lasciato.', { da }) : '';
      azioni = [tasto('btn-aggiorna-ok', 'primario piccolo', tt('Ok'), premiOk)];
      if (versione && confronta(versione, attuale) === 0) sotto = disclosureNote(rilascio, true);
    } else if (v === 'non-compatibile') {
      titolo = tt('Versione {v} disponibile', { v: versione });
      riga = linux
        ? tt('Chiede un sistema più recente di questo: resti con la versione di adesso, che continua a funzionare.')
        : win
        ? tt('Chiede una versione più recente di Windows: aggiorna prima Windows, da Impostazioni, Windows Update.')
        : tt('Chiede macOS {m} o più recente: aggiorna prima macOS, da Impostazioni di Sistema, Generali, Aggiornamento software.', { m: testo(rilascio.minimo_macos) });
      azioni = [dopo()];
    }

    const messaggio = v !== 'disponibile' && v !== 'lavoro' && A.messaggio
      ? el('p', { class: 'aggiorna-msg' }, A.messaggio) : null;
    box.replaceChildren(...[
      el('div', { class: 'aggiorna-riga' },
        icona(v),
        el('div', { class: 'aggiorna-testi' },
          el('p', { class: 'aggiorna-titolo' }, titolo),
          riga ? el('p', { class: 'aggiorna-linea' }, riga) : null),
        el('div', { class: 'aggiorna-azioni' }, azioni)),
      messaggio,
      sotto].filter((parte) => parte !== null));
    box.hidden = false;
    if (attivo && $(attivo)) $(attivo).focus();

    if (v === 'disponibile' && !autoPremuto && VRK.autoSecco('aggiorna')) {
      autoPremuto = true;
      setTimeout(() => {
        const b = $('btn-aggiorna');
        if (b && !b.disabled) b.click();
      }, 2500);
    }
  }

  function segui() {
    if (A.giro !== null) clearTimeout(A.giro);
    A.giro = null;
    if (vista(A.stato, A.ui) === 'lavoro') A.giro = setTimeout(() => leggi(false), 400);
  }

  async function leggi(forza) {
    const mia = ++letture;
    try {
      const risposta = await VRK.invoke('aggiornamento_stato', { forza: !!forza });
      // Readings overlap (hourly, follow-up, the customer): an older answer never wins.
      if (mia > ultimaLettura && risposta && typeof risposta === 'object') {
        ultimaLettura = mia;
        A.stato = risposta;
      }
    } catch (_) {
      // An unreachable service keeps the last state and view.
    }
    disegna();
    segui();
    return vista(A.stato, A.ui);
  }

  async function premiAggiorna(evento) {
    if (evento && evento.currentTarget) evento.currentTarget.disabled = true;
    imposta('', false);
    A.ui.erroreChiuso = false;
    if (VRK.stato.inCorso) {
      imposta('Sto lavorando a un passo dell\'installazione: aggiorni appena ho finito.', true);
      disegna();
      return;
    }
    try {
      const r = await VRK.invoke('aggiornamento_installa');
      if (r && r.occupato) imposta('Claude sta rispondendo in chat: aggiorni appena ha finito.', true);
      else if (r && r.annullato) imposta('Va bene: aggiorni quando vuoi.', true);
    } catch (errore) {
      imposta(testoErrore(errore), false);
    }
    await leggi(false);
  }

  function premiAnnulla() {
    VRK.invoke('aggiornamento_annulla').catch(() => {});
  }

  async function premiScarica() {
    try {
      await VRK.invoke('aggiornamento_scarica');
      imposta(suWindows()
        ? 'L\'installer si scarica nel browser: aprilo e segui i passi. Il tuo sistema resta com\'è.'
        : 'Il DMG si scarica nel browser: aprilo e trascina il Velandrino in Applicazioni, al posto di quello di adesso.', true);
    } catch (errore) {
      imposta(testoErrore(errore), false);
    }
    disegna();
  }

  function premiDopo() {
    const rilascio = A.stato && A.stato.rilascio;
    const versione = rilascio ? testo(rilascio.versione) : '';
    A.ui.chiuso = versione;
    VRK.invoke('aggiornamento_rimanda', { versione }).catch(() => {});
    disegna();
  }

  function premiOk() {
    A.ui.fattoVisto = true;
    VRK.invoke('aggiornamento_visto').catch(() => {});
    disegna();
  }

  function premiChiudi() {
    A.ui.erroreChiuso = true;
    disegna();
  }

  async function controllaOra() {
    const chiusoPrima = A.ui.chiuso;
    A.ui.chiuso = null;
    const v = await leggi(true);
    if (v !== 'nascosto' && v !== 'fatto') return;
    A.ui.chiuso = chiusoPrima;
    disegna();
    const st = A.stato || {};
    if (st.esito === 'aggiornato') VRK.chip(tt('Hai l\'ultima versione ({v})', { v: testo(st.attuale) }), 'ok');
    else if (st.esito === 'offline' || st.esito === 'errore') VRK.chip(tt('Non riesco a controllare gli aggiornamenti: sei collegato a internet?'), 'errore');
    else if (st.esito === 'spento') VRK.chip(tt('Prova a secco: niente aggiornamenti'));
  }

  // The footer's version checks for updates on a click, Enter or Space.
  const versione = $('versione');
  if (versione) {
    versione.classList.add('cliccabile');
    versione.setAttribute('role', 'button');
    versione.setAttribute('tabindex', '0');
    versione.setAttribute('title', 'Controlla gli aggiornamenti');
    versione.addEventListener('click', controllaOra);
    versione.addEventListener('keydown', (evento) => {
      if (evento.key === 'Enter' || evento.key === ' ') {
        evento.preventDefault();
        controllaOra();
      }
    });
  }

  // Every language change redraws the banner, notes included.
  const impostaPrima = window.LINGUA.imposta;
  window.LINGUA.imposta = function (codice) {
    impostaPrima.call(window.LINGUA, codice);
    disegna();
  };

  A.leggi = leggi;
  A.disegna = disegna;
  window.AGGIORNA = A;

  setTimeout(() => leggi(false), 2500);
  A.timer = setInterval(() => {
    if (vista(A.stato, A.ui) !== 'lavoro') leggi(false);
  }, 3600 * 1000);
})();
