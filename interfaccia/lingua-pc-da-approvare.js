// PC wording still to be approved: the terminal instruction, which names the Windows terminal
// instead of the Mac's, the notes about the terminal command and Node.js for it, and the wait for
// its confirmation.
(function () {
  'use strict';
  const L = window.LINGUA;
  const voci = {
    'Apri l\'app «Terminale» del Mac, incolla una riga alla volta e premi Invio. Sono comandi tuoi: Claude e l\'app non li possono lanciare al posto tuo.':
      'Apri il «Terminale» di Windows (tasto Windows, scrivi Terminale), incolla una riga alla volta e premi Invio. Sono comandi tuoi: Claude e l\'app non li possono lanciare al posto tuo.',
    'Open the Mac’s “Terminal” app, paste one line at a time and press Return. These commands are yours: Claude and the app can’t run them for you.':
      'Open Windows “Terminal” (Windows key, type Terminal), paste one line at a time and press Enter. These commands are yours: Claude and the app can’t run them for you.',
  };
  for (const frase of [
    'Qui nell\'app funziona già. Se scrivi «claude» nel Terminale, il programma del Mac dove si scrivono i comandi, il Mac non lo trova ancora.',
    'Usi anche il Terminale, il programma del Mac dove si scrivono i comandi? Lì il comando «claude» non si trova ancora.',
    'Conferma nella finestra del Mac...',
    'Qui nell\'app non serve; nel Terminale i comandi del Kit lo cercano e sul tuo Mac non c\'è.',
    // The panel's STOPs, autonomy and bridge, and the Google card's native boxes.
    'Tutto fermo. Lo riprendi dalla casa, con una conferma del Mac.',
    'Azioni in pausa. Le riprendi dalla casa, con una conferma del Mac.',
    'Uno STOP è acceso («Pausa azioni» o «Ferma tutto»): la costruzione è ferma. Lo spegni dalla casa, con una conferma del Mac.',
    'Quando ti fidi puoi alzare il livello proposto dalle tue risposte. Te lo chiedo in una finestra del Mac, mai da questa pagina.',
    'Il bot è collegato. Attiva il ponte sul Mac: così il tuo sistema ti scrive e ti risponde anche ad app chiusa.',
    'Si apre la finestra del Mac...',
    'Nessun numero è già scritto: il tetto lo decidi tu. Il Mac ti chiede conferma.',
    // The home's cards: services that restart with the computer, confirmations, what stays on it.
    'Acceso: Claude ti risponde su Telegram anche ad app chiusa. Riparte da solo quando riaccendi il Mac.',
    'Il bot è collegato. Accendi il Velandrino: così Claude ti risponde su Telegram anche ad app chiusa e riparte da solo quando riaccendi il Mac.',
    'Ultimo passo: attiva Telegram sul Mac. Il ponte riceve i tuoi messaggi, l\'ascolto fa rispondere Claude anche ad app chiusa e i vocali diventano testo.',
    'Ti risponde anche ad app chiusa. I vocali diventano testo sul tuo Mac.',
    'Vocali trascritti sul Mac',
    'Cancella o toglie dati: ti chiedo due conferme del Mac.',
    'Dove si apre la finestra del Mac.',
    'Il collegamento non è ancora nella tua cartella. Lo installo io: un pulsante e una conferma del Mac, meno di un minuto.',
    'Lo installo io: un pulsante e una conferma del Mac. Poi colleghi il tuo account Higgsfield.',
    'Nessuna password passa da noi o da Claude: l\'accesso resta in un file solo tuo sul Mac. Con alcuni account di lavoro serve prima l\'ok dell\'amministratore.',
  ]) {
    for (const chiave of [frase, L.EN.get(frase)]) {
      if (chiave) voci[chiave] = chiave.replace(/\bMac\b/g, 'PC');
    }
  }
  L.gruppoPC(voci);
})();
