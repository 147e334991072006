// Linux's own wording, beside the PC table: on Linux "PC" stands for "Mac" as everywhere but macOS,
// while what is true only on Windows (the Windows key, its terminal) is said the Linux way. Keys are
// the Italian phrases and their English twins as the dictionary holds them; a Linux wording wins
// over the PC one.
(function () {
  'use strict';
  const L = window.LINGUA;
  L.gruppoLinux({
    'Apri l\'app «Terminale» del Mac, incolla una riga alla volta e premi Invio. Sono comandi tuoi: Claude e l\'app non li possono lanciare al posto tuo.':
      'Apri il terminale (lo trovi tra le applicazioni cercando «Terminale»), incolla una riga alla volta e premi Invio. Sono comandi tuoi: Claude e l\'app non li possono lanciare al posto tuo.',
    'Open the Mac’s “Terminal” app, paste one line at a time and press Return. These commands are yours: Claude and the app can’t run them for you.':
      'Open the terminal (find it among your applications by searching for “Terminal”), paste one line at a time and press Enter. These commands are yours: Claude and the app can’t run them for you.',
    // Claude Code and Node.js come from their makers' official sources; no system seal is checked.
    'Sono programmi ufficiali e gratuiti, con la firma digitale (il sigillo che dice chi li ha fatti) che il Mac controlla prima di aprirli. git, Python e Node.js sono usati da decine di milioni di persone nel mondo.':
      'Sono programmi ufficiali e gratuiti, scaricati dai siti di chi li fa. git, Python e Node.js sono usati da decine di milioni di persone nel mondo.',
    'They’re free official programs, with the digital signature (the seal that says who made them) that your Mac checks before opening them. git, Python and Node.js are used by tens of millions of people around the world.':
      'They’re free official programs, downloaded from the websites of the people who make them. git, Python and Node.js are used by tens of millions of people around the world.',
  });
})();
