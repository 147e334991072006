#include "app/claude/claude.hpp"

#include "app/claude/interno.hpp"
#include "app/comune/file.hpp"
#include "app/pannello/pannello.hpp"
#include "piattaforma/lingua.hpp"

#include <algorithm>
#include <array>

namespace vrk::claude {

namespace {

// What the page may ask of the client: reading the state, updating, restoring and the engine's
// configuration; nothing else of what it can do.
constexpr auto comandi_kit = std::to_array<std::string_view>({"stato", "aggiorna", "ripristina", "motore-config"});

}  // namespace

Esito<json> esegui_kit(std::string cartella, std::vector<std::string> argomenti) {
    PROVA_ASSEGNA(accettata, interno::cartella_accettata(cartella));
    if (!comune::e_cartella_esistente(accettata))
        return errore(TipoErrore::Argomenti, std::string(tr("La cartella non esiste ancora.", "The folder doesn’t exist yet.")));
    if (argomenti.empty() || std::ranges::find(comandi_kit, argomenti.front()) == comandi_kit.end())
        return errore(TipoErrore::Argomenti, std::string(tr("Comando del kit non permesso: ", "Kit command not allowed: ")) +
                                                 (argomenti.empty() ? std::string() : argomenti.front()));
    PROVA_ASSEGNA(risultato, lancia_client_kit(accettata, percorsi::cartella_home(), argomenti));
    return json{{"codice", risultato.codice}, {"testo", std::move(risultato.testo)}};
}

Esito<json> motore_kit(std::string cartella) {
    PROVA_ASSEGNA(accettata, interno::cartella_accettata(cartella));
    auto client = percorsi::unisci_percorso(accettata, {"kit.mjs"});
    if (!comune::e_file_esistente(client)) {
        PROVA_ASSEGNA(dell_app, percorso_client_kit());
        client = std::move(dell_app);
    }
    const auto testo_client = interno::leggi_file(client);
    if (!testo_client) return errore(TipoErrore::Lettura, "client kit.mjs: " + testo_client.error().messaggio);
    const auto timbro = pannello::leggi_timbro(*testo_client);
    if (!timbro) return errore(TipoErrore::Formato, std::string(tr("timbro del client non leggibile", "client stamp not readable")));
    if (!timbro->prova) return timbro->server;
    return timbro->server + std::string(tr(" (client di prova)", " (test client)"));
}

}  // namespace vrk::claude
