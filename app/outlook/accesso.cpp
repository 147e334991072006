// The Outlook sign-in: the Kit script runs its own loopback listener; the application checks and
// opens the Microsoft address that it prints, waits, and records the outcome.
#include "app/outlook/interno.hpp"
#include "app/outlook/outlook.hpp"

#include "app/chat/regole/regole.hpp"
#include "app/comune/cartella.hpp"
#include "app/comune/file.hpp"
#include "app/comune/programmi.hpp"
#include "app/comune/redazione.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/disco.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/percorsi.hpp"

namespace vrk::outlook {

namespace {

using fornitori::outlook;

constexpr collegamenti::RegoleAccesso regole_outlook{
    .non_parte = {"l'accesso non parte: ", "sign-in doesn’t start: "},
    .variabile_base = "DORVANTA_OUTLOOK_API",
    .inizio = inizio_microsoft,
    .riga_log = "accesso a Outlook: indirizzo del Microsoft finto seguito con curl (a secco: niente browser)",
    .raccogli_errori = true,
};

json da_riprovare(std::string_view motivo) { return {{"ok", false}, {"stato", "da-riprovare"}, {"motivo", motivo}}; }

}  // namespace

std::optional<json> esito_accesso(std::string_view uscita, int codice, std::string_view errori, std::string_view home) {
    const auto trovato = comune::leggi_json_uscita(uscita);
    const json* rapporto = evento_fatto(trovato);
    const auto dettaglio = comune::maschera_uscita(errori, home);
    if (rapporto && rapporto->contains("mancano")) return da_riprovare("permessi");
    if (rapporto && rapporto->contains("passo_successivo"))
        return valuta_stato_outlook(*rapporto, codice, dettaglio, chat::regole::interruttori_stop(home) == "tutto");
    if (rapporto || codice == 0) return std::nullopt;
    // A failed sign-in after an earlier one leaves the old sign-in to try again with.
    const std::string_view stato =
        disco::esiste_voce(file_accesso_outlook(home)) ? "da-riprovare" : "da-collegare";
    const std::string_view motivo = dettaglio.find("amministratore") != std::string::npos ? "consenso"
                                    : codice == 2                                         ? "annullato-browser"
                                    : codice == 4                                         ? "rete"
                                                                                          : "accesso";
    return json{{"ok", false}, {"stato", stato}, {"motivo", motivo}, {"dettaglio", dettaglio}};
}

Esito<json> outlook_accedi(Custodito<Accesso>& accesso, std::string cartella) {
    const auto home = percorsi::cartella_home();
    PROVA_ASSEGNA(valida, comune::valida_cartella(cartella, home, e_a_secco()));
    const auto script = fornitori::script_fornitore(valida, outlook);
    if (!script) return json{{"ok", false}, {"stato", "da-installare"}};
    if (!comune::strumenti_presenti()) return json{{"ok", false}, {"motivo", "strumenti-apple"}};
    if (!comune::freni_presenti(home, valida)) return json{{"ok", false}, {"stato", "servono-freni"}};

    const auto variabili = fornitori::variabili_prova_fornitore(outlook);
    const std::vector<std::string> argomenti = {"login", "--non-aprire", "--json", "--attesa", "300"};
    PROVA_ASSEGNA(esito, collegamenti::segui_accesso(collegamenti::con_posto(accesso),
                                                     collegamenti::comando_modulo(valida, *script, argomenti, variabili),
                                                     regole_outlook));
    switch (esito.fine) {
    case collegamenti::FineAccesso::Annullato: return json{{"ok", false}, {"annullato", true}};
    case collegamenti::FineAccesso::TempoScaduto: return da_riprovare("tempo");
    case collegamenti::FineAccesso::IndirizzoRifiutato: {
        auto risultato = da_riprovare("errore");
        risultato["dettaglio"] = tr("L'indirizzo di Microsoft non è quello atteso: per prudenza non lo apro.",
                                    "The Microsoft address isn’t the expected one: to be safe, I won’t open it.");
        return risultato;
    }
    case collegamenti::FineAccesso::IndirizzoTroppoLungo: {
        auto risultato = da_riprovare("errore");
        risultato["dettaglio"] = tr("L'indirizzo di accesso di Microsoft è troppo lungo per aprirlo qui: riprova.",
                                    "Microsoft’s sign-in address is too long to open here: try again.");
        return risultato;
    }
    case collegamenti::FineAccesso::Finito: break;
    }
    auto risultato = esito_accesso(esito.uscita, esito.codice, esito.errori, home);
    if (!risultato) return verifica_outlook(valida, home, variabili);
    fornitori::scrivi_collegamento(valida, outlook, *risultato);
    return *std::move(risultato);
}

Esito<void> outlook_annulla(Custodito<Accesso>& accesso) {
    collegamenti::annulla_figlio(collegamenti::con_posto(accesso));
    return {};
}

}  // namespace vrk::outlook
