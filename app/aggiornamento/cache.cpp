#include "app/aggiornamento/interno.hpp"

#include "app/comune/impostazioni.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/testo.hpp"

#include <filesystem>

namespace vrk::aggiornamento {

std::string cartella_cache_aggiornamento() {
    const auto cartelle = percorsi::cerca_cartelle_programmi();
    if (e_a_secco()) return percorsi::unisci_percorso(cartelle.home, {".velandrino-cache", "aggiornamento"});
    return percorsi::unisci_percorso(cartelle.localappdata, {comune::identificativo_app, "cache", "aggiornamento"});
}

void pulisci_cache_aggiornamento() {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::directory_iterator voci(percorso_fs(cartella_cache_aggiornamento()), ec);
    if (ec) return;
    for (const fs::directory_iterator fine; voci != fine; voci.increment(ec)) {
        if (ec) return;
        const auto nome = testo::utf8_sostituisci(testo_fs(voci->path().filename()));
        if (!nome.starts_with(inizio_installatore) || !(nome.ends_with(".exe") || nome.ends_with(".part"))) continue;
        // A folder of that name is not an installer; remove() would take it only when empty anyway.
        std::error_code ignorato;
        if (!voci->is_directory(ignorato)) fs::remove(voci->path(), ignorato);
    }
}

}  // namespace vrk::aggiornamento
