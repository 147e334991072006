// The one reader of the stop switches: marker files in the control folder of the data folder.
#include "app/chat/regole/regole.hpp"

#include "piattaforma/percorsi.hpp"

#include <filesystem>
#include <system_error>

namespace vrk::chat::regole {

namespace {

// A regular file, or a link to one; a folder, a missing name or an error count as off.
bool acceso(std::string_view home, std::string_view marcatore) {
    std::error_code errore;
    return std::filesystem::is_regular_file(percorsi::percorso_fs(percorsi::unisci_percorso(home, {"dorvanta", "controllo", marcatore})), errore);
}

}  // namespace

std::string interruttori_stop(std::string_view home) {
    // Stop everything wins over pause actions when both markers exist.
    if (acceso(home, "FERMA-TUTTO")) return std::string(stop_tutto);
    if (acceso(home, "STOP")) return std::string(stop_azioni);
    return {};
}

}  // namespace vrk::chat::regole
