// The configuration folder on Linux: the XDG config home joined with the application identifier.
#include "app/avvio/avvio.hpp"

#include "guscio/configurazione.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/percorsi.hpp"

namespace vrk::avvio {

std::optional<std::string> cartella_configurazione() {
    const auto cartelle = percorsi::cerca_cartelle_programmi();
    // With no home and no XDG config home the folder would be "/.config": not the user's.
    if (cartelle.home.empty() && !variabile_non_vuota("XDG_CONFIG_HOME")) return std::nullopt;
    if (!percorsi::e_assoluto(cartelle.appdata)) return std::nullopt;
    return percorsi::unisci_percorso(cartelle.appdata, {guscio::configurazione::identificativo});
}

}  // namespace vrk::avvio
