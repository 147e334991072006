#include "supporto/supporto.hpp"

#include <cstdlib>
#include <unistd.h>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vrk::prova {

CartellaTemporanea::CartellaTemporanea() {
    std::string modello = (std::filesystem::temp_directory_path() / "vrk-prova-XXXXXX").string();
    if (!::mkdtemp(modello.data())) throw std::runtime_error("mkdtemp");
    m_percorso = std::filesystem::canonical(modello);
}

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

VariabileTemporanea::VariabileTemporanea(std::string nome, std::optional<std::string> valore)
    : m_nome(std::move(nome)) {
    if (const char* vecchio = std::getenv(m_nome.c_str())) m_vecchio = vecchio;
    if (valore)
        ::setenv(m_nome.c_str(), valore->c_str(), 1);
    else
        ::unsetenv(m_nome.c_str());
}

VariabileTemporanea::~VariabileTemporanea() {
    if (m_vecchio)
        ::setenv(m_nome.c_str(), m_vecchio->c_str(), 1);
    else
        ::unsetenv(m_nome.c_str());
}

std::filesystem::path cartella_non_temporanea(std::string_view nome) {
    auto cartella = std::filesystem::path("/var/tmp") / ("vrk-" + std::string(nome) + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(cartella);
    std::filesystem::create_directories(cartella);
    return cartella;
}

void scrivi_file(const std::filesystem::path& percorso, std::string_view contenuto) {
    std::filesystem::create_directories(percorso.parent_path());
    std::ofstream file(percorso, std::ios::binary | std::ios::trunc);
    file.write(contenuto.data(), static_cast<std::streamsize>(contenuto.size()));
}

std::optional<std::string> leggi_file(const std::filesystem::path& percorso) {
    std::ifstream file(percorso, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream testo;
    testo << file.rdbuf();
    return testo.str();
}

}  // namespace vrk::prova
