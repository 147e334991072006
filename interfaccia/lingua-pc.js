// The phrases that name the Mac and take their PC wording on every other system: each Italian
// phrase and its English twin from the dictionary, with every "Mac" turned into "PC".
(function () {
  'use strict';
  const L = window.LINGUA;
  const FRASI = [
    'Claude sul tuo Mac',
    'Premi «Riprova». Se non va ancora, apri l\'accesso in una finestra a parte: è una finestra scura del Mac con il comando già scritto, non devi scrivere comandi. Segui la pagina di Claude nel browser (se ti mostra un codice, incollalo in quella finestra e premi Invio), poi chiudi la finestra e torna qui.',
    'Una cartella sul Mac con la memoria, le regole e lo stato del tuo lavoro. Tienila dove preferisci.',
    'I tuoi file restano sul tuo Mac. Claude legge solo ciò che serve per la richiesta, con il tuo permesso, e noi non vediamo mai i tuoi dati.',
    'I tuoi file restano sul tuo Mac. Claude legge solo ciò che serve per la richiesta, con il tuo permesso, e noi non vediamo mai i tuoi dati. Nelle impostazioni sulla privacy del sito di Claude puoi spegnere l\'uso delle conversazioni per addestrare i modelli.',
    'Controllo il Mac',
    'Questo Mac: {e}',
    'Claude non è installato su questo Mac.',
    'Mi fermo qui: questa azione va confermata sul Mac.',
    'Confermato sul Mac.',
    'Claude vuole eseguire un comando sul tuo Mac',
    'Claude non si trova sul Mac',
    'Il Mac si è spento o l\'app si è chiusa. Premi «Continua» per riprendere da dove eri.',
    'Le basi del tuo sistema lavorano nella sua cartella, sul tuo Mac.',
    'Il tuo sistema ti può scrivere sul telefono, e tu a lui. La chiave del bot resta in un file solo tuo sul Mac.',
    'Stripe è collegato in sola lettura. La chiave resta in un file solo tuo sul Mac.',
    'Chiave del bot salvata sul tuo Mac.',
    'La chiave resta in un file solo tuo sul Mac. Non la vediamo noi e non la mostra più nessuno.',
    'Solo lettura: niente rimborsi, niente pagamenti. La chiave resta in un file solo tuo sul Mac e non la mostra più nessuno.',
    'Chiave del progetto salvata sul tuo Mac, e tolta da Download.',
    'Chiave del progetto salvata sul tuo Mac.',
    'Salvato sul tuo Mac.',
    'Resta in un file solo tuo sul Mac. Non la vediamo noi e non la mostra più nessuno.',
    '{f} scollegato da questo Mac. Le tue scelte e i report su misura restano.',
    'Il token resta in un file solo tuo sul Mac. Non lo vediamo noi e non lo mostra più nessuno, nemmeno qui.',
    'La chiave resta in un file solo tuo sul Mac. Non la vediamo noi e non la mostra più nessuno, nemmeno qui.',
    'Scollegato: il token e l\'azienda non sono più sul Mac. Togli l\'app anche su Fatture in Cloud, in Applicazioni collegate.',
    'Scollegato: il token non è più sul Mac. Eliminalo anche su Vercel, in Account Settings, Tokens.',
    'Scollegato: chiavi e progetto non sono più sul Mac. Se era la chiave di servizio, rigenerala su Supabase.',
    'Scollegato: l\'accesso non è più sul Mac. Per togliere anche il permesso dall\'account Microsoft:',
    'Attenzione: la chiave di servizio salta le regole di sicurezza (RLS) del database. Chi la ha legge e cambia tutto. Resta solo su questo Mac e Claude scrive comunque solo con il tuo ok, ogni volta. Se ti basta leggere, usa la chiave pubblica.',
    'Il Mac ti chiede conferma per accenderli e per spegnerli.',
    'Il telefono ha scollegato questo Mac: serve un nuovo QR.',
    'Lo installo io: un pulsante e una conferma del Mac. Poi leggi l\'avvertenza, scarico le librerie e inquadri il QR.',
    'Lo installo io: un pulsante e una conferma del Mac.',
    'Ti chiedo la conferma in una finestra del Mac...',
    'Ti chiedo conferma in una finestra del Mac. Non cancello niente.',
  ];
  const voci = {};
  for (const frase of FRASI) {
    for (const chiave of [frase, L.EN.get(frase)]) {
      if (chiave) voci[chiave] = chiave.replace(/\bMac\b/g, 'PC');
    }
  }
  L.gruppoPC(voci);
  // The report's draft: on a PC it opens in the customer's own mail program, never in Mail.
  L.gruppoPC({
    'Prepara il messaggio in Mail': 'Prepara il messaggio',
    'Prepare the message in Mail': 'Prepare the message',
    'Preparo lo zip e il messaggio in Mail. Se il Mac ti chiede il permesso di usare Mail, premi «Consenti».':
      'Preparo lo zip e apro un messaggio nuovo nella tua posta.',
    'Preparing the zip and the message in Mail. If your Mac asks for permission to use Mail, press “Allow”.':
      'Preparing the zip and opening a new message in your email.',
  });
})();
