// The configuration folder on Windows: the roaming application-data folder as the system knows it
// for this user (redirected or not), not whatever APPDATA says, joined with the application
// identifier.
#include "app/avvio/avvio.hpp"

#include "guscio/configurazione.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/windows/cartelle_note.hpp"

namespace vrk::avvio {

std::optional<std::string> cartella_configurazione() {
    const auto roaming = win::cartella_nota(win::CartellaNota::DatiRoaming);
    if (!roaming) return std::nullopt;
    return percorsi::unisci_percorso(*roaming, {guscio::configurazione::identificativo});
}

} // namespace vrk::avvio
