// The panel: the screens after the installation (first message, questions, features, build
// start, live build, connections, home) and the panel state `window.PANNELLO` that the later
// scripts read and extend. Everything the panel knows about features, questions, plan and links
// comes from the welcome command `benvenuto`; the page only draws it and sends choices back.
//
// Nothing here builds markup from data: every element comes from `el` and every text is a text
// node. Every change of the customer's system is asked for natively; the page never asks itself.
//
// What this script calls on the other half of the links (`window.CASA052`, loaded later), each
// only when present:
//   leggiStato(veloce) -> Promise of the link state; firma() -> text; vecchio(secondi) -> boolean;
//   collegato(id) -> boolean; collega(id, rigaEsito, seguito); attivaTelegram(rigaEsito, seguito);
//   completaElenco(collegamenti, tutti) -> list; schedaConnettore(id, ridisegna) -> element;
//   passoAttiva(ridisegna) -> element; casa(costruzione, dati) (the operational home).
// `rigaEsito` is the result line element, `seguito` a function run once the link is made.
(function () {
  'use strict';

  const VRK = window.VRK;
  const { invoke, $, el, vai, chip, esito, stato, quando, testo, testoErrore } = VRK;

  // ---- The panel state and its shared functions ------------------------------------------------

  const P = {
    // The latest welcome data (`benvenuto` with `dati`), null until an answer carries it.
    dati: null,
    // The first message's result, kept until the page reloads.
    primo: null,
    // The pending extra questions (null while none is held), how many were answered or skipped,
    // and the highest total shown, which only grows.
    domande: null,
    fatte: 0,
    totaleDomande: 0,
    // The ids ticked on the dashboard and those confirmed before (add mode only).
    scelte: new Set(),
    confermate: new Set(),
    // Add mode: the dashboard and the build add features to an existing system.
    modoAggiungi: false,
    // The ids that the last confirmation added.
    nuove: [],
    // Where the connections screen returns to (`casa`, `costruzione` or null), and the link whose
    // card it scrolls to when it opens.
    ritornaA: null,
    apriCollegamento: null,
    // Whether the build has finished: null until known.
    costrFinita: null,
    // The notice under the features summary (prerequisites added by themselves).
    avviso: '',
    // Interval handles: the build polling and the reading phases of the first message.
    timerCostr: null,
    timerLettura: null,
    // Set when the home's result line must survive the next drawing of the home.
    tieniEsito: false,
  };

  // The link states of the welcome data: label and tag colour.
  const STATI_COLL = {
    'da-fare': { testo: 'Da fare', colore: 'arancio' },
    'a-meta': { testo: 'Quasi fatto', colore: 'giallo' },
    fatto: { testo: 'Collegato', colore: 'verde' },
    'con-claude': { testo: 'Durante la costruzione', finita: 'Con Claude, in chat', colore: '' },
  };

  // `benvenuto` with the work folder; an answer that carries `dati` replaces the panel's data.
  async function bvn(argomenti, t) {
    return null;
  }

  // Saves the screen to resume at the next start; a failure never matters.
  function salvaFase(fase) {
  }

  // The build state, normalised into one record; never fails.
  async function leggiCostruzione() {
    return null;
  }

  // The STOP level in force: "nessuno", "azioni" or "tutto" ("nessuno" when it cannot be read).
  async function leggiStop() {
    return 'nessuno';
  }

  // The title and text of a build stop reason.
  function fermata(motivo, messaggio) {
    return { titolo: '', testo: '' };
  }

  // Installs a native module (the native side asks first); with a piece id the build continues
  // with that piece once installed. Reports in the home's result line on the home, else the build's.
  async function installaModulo(modulo, pezzo, tasto) {
  }

  // The yellow box that offers Apple's tools; `dopo` runs once a re-check finds them.
  function riquadroStrumenti(dopo) {
    return el('div');
  }

  // Switches a STOP on (`azioni` or `tutto`), reporting in the result line `idRiga`; answers the
  // command's answer.
  async function accendiStop(livello, idRiga) {
    return {};
  }

  // Opens the chat with the text written in, never sent.
  function apriChat(t) {
  }

  // Opens the connections screen, coming back to `ritorno`, scrolled to the link `id`.
  function apriCollegamenti(ritorno, id) {
  }

  // Redraws the connections list.
  function disegnaCollegamenti() {
  }

  // A masked field with its "Verifica" button and its own result line (id + "-esito"): the value
  // leaves the field before `collega` is called with `azione`; `seguito(risposta, riga)` runs on
  // success.
  function campoSegreto(id, segnaposto, azione, vuoto, seguito) {
    return el('div');
  }

  // Redraws the home in place (the whole chain of entry steps), when the page is on it.
  function ridisegnaCasa() {
  }

  // Language hook: redraws a screen without reading again when it can; true when it did.
  function ridisegna(schermata) {
    return false;
  }

  Object.assign(P, {
    bvn,
    salvaFase,
    leggiCostruzione,
    leggiStop,
    fermata,
    installaModulo,
    riquadroStrumenti,
    accendiStop,
    apriChat,
    apriCollegamenti,
    disegnaCollegamenti,
    campoSegreto,
    ridisegnaCasa,
    ridisegna,
    STATI_COLL,
  });
  window.PANNELLO = P;

  // Entry hooks of the panel's screens. Later scripts wrap an entry: the wrapper awaits the
  // earlier one, then adds its own drawing (the home's chain of cards works this way).
  quando.racconto = () => {};
  quando.domande = async () => {};
  quando.scelte = async () => {};
  quando.collegamenti = async () => {};
  quando.avvio = async () => {};
  quando.costruzione = () => {};
  quando.casa = async () => {};
})();
