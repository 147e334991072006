// What the roads of the process share: the end of the process, the single instance, the start
// test's switch. Apart from the main routine, which reaches the window's road: a program that
// only needs these (the headless runner, through the set-up step's helpers) links no window.
#include "app/avvio/interno.hpp"

#include "guscio/configurazione.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/testo.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace vrk::avvio {

namespace {

constexpr std::string_view switch_prova_avvio = "--prova-avvio";

}  // namespace

namespace interno {

void esci(int stato) {
    // Task threads may still be running: static destructors would pull their state from under
    // them, so the process ends here without running any.
    std::fflush(nullptr);
    std::_Exit(stato);
}

void fallimento_avvio(const std::string& causa) {
    std::fprintf(stderr, "errore nell'avvio dell'app: %s\n", causa.c_str());
    esci(1);
}

std::optional<guscio::IstanzaUnica> istanza_unica(const std::vector<std::string>& argomenti) {
    std::error_code ec;
    guscio::Richiamo richiamo{argomenti, percorsi::testo_fs(std::filesystem::current_path(ec))};
    auto istanza = guscio::IstanzaUnica::prendi(guscio::cartella_istanza(),
                                                guscio::configurazione::identificativo, richiamo);
    if (!istanza) {
        // Better two windows than none: the application still starts.
        std::fprintf(stderr, "guscio: no single-instance check: %s\n", istanza.error().messaggio.c_str());
        return std::nullopt;
    }
    if (!istanza->has_value()) {
        std::puts("Velandrino VRK77 è già aperto: porto avanti la sua finestra.");
        esci(0);
    }
    return std::move(*istanza);
}

std::optional<std::string> rapporto_prova_avvio(std::span<const std::string> argomenti) {
    if (argomenti.size() >= 3 && argomenti[1] == switch_prova_avvio && !testo::taglia(argomenti[2]).empty())
        return argomenti[2];
    return std::nullopt;
}

}  // namespace interno

}  // namespace vrk::avvio
