#include "supporto/supporto.hpp"

#include <fstream>
#include <sstream>

namespace vrk::prova {

CartellaTemporanea::~CartellaTemporanea() {
    std::error_code ignorato;
    // Tests make folders read-only on purpose; give the rights back so that removal succeeds.
    for (auto it = std::filesystem::recursive_directory_iterator(m_percorso, ignorato);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignorato))
        if (it->is_directory(ignorato) && !it->is_symlink(ignorato))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignorato);
    std::filesystem::remove_all(m_percorso, ignorato);
}

void scrivi_file(const std::filesystem::path& percorso, std::string_view contenuto) {
    std::filesystem::create_directories(percorso.parent_path());
    std::ofstream file(percorso, std::ios::binary | std::ios::trunc);
    file.write(contenuto.data(), static_cast<std::streamsize>(contenuto.size()));
}

void scrivi_log_oltre(const std::filesystem::path& percorso, std::uintmax_t vuoti, std::string_view coda) {
    scrivi_file(percorso, "");
    std::filesystem::resize_file(percorso, vuoti);
    std::ofstream file(percorso, std::ios::binary | std::ios::app);
    file << '\n' << coda;
}

std::optional<std::string> leggi_file(const std::filesystem::path& percorso) {
    std::ifstream file(percorso, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream testo;
    testo << file.rdbuf();
    return testo.str();
}

}  // namespace vrk::prova
