#include "app/claude/interno.hpp"

#include "piattaforma/privato.hpp"

#include <filesystem>
#include <system_error>

namespace vrk::claude::interno {

// The folder is made under the user's own temporary folder, whose list it inherits until its own
// private list replaces it; a folder that cannot be made private is not used.
bool crea_cartella_nuova(const std::string& cartella) {
    std::error_code ec;
    if (!std::filesystem::create_directory(percorso_fs(cartella), ec) || ec) return false;
    if (privato::rendi_privata_cartella(cartella)) return true;
    std::filesystem::remove(percorso_fs(cartella), ec);
    return false;
}

} // namespace vrk::claude::interno
