// The Google authorisation: the module's step runs its own loopback listener; the application
// checks and opens the address that it prints, then waits for its report.
#include "app/collegamenti/collegamenti.hpp"
#include "app/collegamenti/google.hpp"

#include "app/comune/processo.hpp"
#include "piattaforma/lingua.hpp"

namespace vrk::collegamenti {

namespace {

constexpr RegoleAccesso regole_google{
    .non_parte = {"l'autorizzazione non parte: ", "authorization doesn’t start: "},
    .variabile_base = "DORVANTA_GOOGLE_API",
    .inizio = inizio_google,
    .riga_log = "autorizzazione di Google: indirizzo del Google finto seguito con curl (a secco: niente browser)",
};

json rapporto_finale(const EsitoAccesso& esito) {
    auto rapporto = comune::leggi_json_uscita(esito.uscita);
    json risultato;
    if (!rapporto || evento_apri(rapporto))
        risultato = {{"ok", esito.codice == 0}};
    else
        risultato = std::move(*rapporto);
    risultato["uscita"] = esito.codice;
    return risultato;
}

}  // namespace

Esito<json> collegamento_autorizza(Custodito<Autorizzazione>& autorizzazione, std::string cartella, std::string accesso) {
    if (accesso != "scrittura" && accesso != "lettura")
        return errore(TipoErrore::Argomenti, std::string(tr("Azione non permessa.", "Action not allowed.")));
    PROVA_ASSEGNA(controllo, controlla_modulo(cartella, "google"));
    if (const auto* presto = std::get_if<json>(&controllo)) return *presto;
    const auto& modulo = std::get<ModuloGoogle>(controllo);

    const std::vector<std::string> argomenti = {"autorizza", "--accesso", accesso, "--non-aprire", "--json"};
    PROVA_ASSEGNA(esito, segui_accesso(con_posto(autorizzazione), comando_google(modulo, argomenti), regole_google));
    switch (esito.fine) {
    case FineAccesso::Annullato:
        return json{{"ok", false},
                    {"annullato", true},
                    {"messaggio", tr("Autorizzazione annullata: niente è stato salvato.", "Authorization canceled: nothing was saved.")}};
    case FineAccesso::TempoScaduto:
        return risultato_errore(tr("Nessuna risposta dal browser in tempo: niente è stato salvato. Premi di nuovo «Autorizza».",
                                   "No answer from the browser in time: nothing was saved. Press “Authorize” again."));
    case FineAccesso::IndirizzoRifiutato:
        return risultato_errore(tr("L'indirizzo di Google non è quello atteso: per prudenza non lo apro.",
                                   "The Google address isn’t the expected one: to be safe, I won’t open it."));
    case FineAccesso::IndirizzoTroppoLungo:
        return risultato_errore(tr("L'indirizzo di accesso di Google è troppo lungo per aprirlo qui: niente è stato salvato. Premi di nuovo «Autorizza».",
                                   "Google’s sign-in address is too long to open here: nothing was saved. Press “Authorize” again."));
    case FineAccesso::Finito: break;
    }
    return rapporto_finale(esito);
}

Esito<void> collegamento_annulla(Custodito<Autorizzazione>& autorizzazione) {
    annulla_figlio(con_posto(autorizzazione));
    return {};
}

}  // namespace vrk::collegamenti
