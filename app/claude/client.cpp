#include "app/claude/claude.hpp"

#include "app/comune/ambiente_figli.hpp"
#include "app/comune/file.hpp"
#include "app/comune/kit.hpp"
#include "app/comune/programmi.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/processo.hpp"
#include "piattaforma/testo.hpp"


#include <charconv>
#include <chrono>

namespace vrk::claude {

namespace {

using namespace std::chrono_literals;

// The client has no time limit of its own; this only keeps a hung Node from holding its command
// for ever (an update of the Kit takes a few minutes at most). Tests shorten it with
// VRK_LIMITE_KIT (seconds) in dry-run mode.
constexpr auto limite_client = 600s;

std::chrono::seconds limite() {
    const auto prova = variabile_di_prova("VRK_LIMITE_KIT");
    if (!prova) return limite_client;
    unsigned secondi = 0;
    const auto t = testo::taglia(*prova);
    const auto [fine, esito] = std::from_chars(t.data(), t.data() + t.size(), secondi);
    if (esito != std::errc() || fine != t.data() + t.size() || secondi == 0) return limite_client;
    return std::chrono::seconds(secondi);
}

}  // namespace

Esito<std::string> percorso_client_kit() {
    if (auto prova = comune::variabile_di_prova_piena("VRK_KIT_CLIENT")) {
        if (comune::e_file_esistente(*prova)) return std::move(*prova);
        return errore(TipoErrore::Argomenti, "VRK_KIT_CLIENT non trovato: " + *prova);
    }
    PROVA_ASSEGNA(percorso, comune::percorso_risorsa("resources/kit.mjs"));
    if (comune::e_file_esistente(percorso)) return percorso;
    return errore(TipoErrore::Sistema, "client kit.mjs non trovato in " + percorso);
}

Esito<RisultatoClient> lancia_client_kit(std::string_view cartella, std::string_view home,
                                         std::span<const std::string> argomenti) {
    // The client is found before Node is: an absent one is said as such, with no run.
    auto client = percorsi::unisci_percorso(cartella, {"kit.mjs"});
    if (!comune::e_file_esistente(client)) {
        PROVA_ASSEGNA(dell_app, percorso_client_kit());
        client = std::move(dell_app);
    }
    const auto node = comune::scegli_node(home);
    if (!node)
        return errore(TipoErrore::Avvio, std::string(tr("Node.js non trovato, né sul Mac né dentro l'app.",
                                                        "Node.js not found, neither on the Mac nor inside the app.")));

    processo::DescrizioneComando comando{
        .programma = node->percorso,
        .argomenti = {client},
        .cartella_lavoro = std::string(cartella),
        .console = processo::Console::Nascosta,
    };
    comando.argomenti.insert(comando.argomenti.end(), argomenti.begin(), argomenti.end());
    comune::togli_variabili_estranee(comando);
    comando.imposta.emplace_back(comune::variabile_home, home);
    comando.imposta.emplace_back("NO_COLOR", "1");

    auto uscita = processo::esegui(comando, {.limite = limite()});
    if (!uscita) {
        if (uscita.error().tipo == TipoErrore::TempoScaduto)
            return errore(TipoErrore::TempoScaduto,
                          std::string(tr("Il client del Kit ci ha messo troppo e l'ho fermato: riprova tra poco.",
                                         "The Kit client took too long and I stopped it: try again in a moment.")));
        if (uscita.error().tipo != TipoErrore::Avvio) return std::unexpected(std::move(uscita).error());
        return errore(TipoErrore::Avvio, std::string(tr("Non riesco a lanciare il client: ", "I can’t start the client: ")) +
                                             uscita.error().messaggio);
    }
    RisultatoClient risultato{uscita->codice, testo::utf8_sostituisci(uscita->uscita)};
    const auto errori = testo::utf8_sostituisci(uscita->errori);
    if (const auto tagliato = testo::taglia(errori); !tagliato.empty()) {
        risultato.testo += '\n';
        risultato.testo += tagliato;
    }
    return risultato;
}

}  // namespace vrk::claude
