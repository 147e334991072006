// The fixtures that need the system's own calls: a unique temporary folder, the process
// environment, a folder outside the temporary ones.
#include "supporto/supporto.hpp"

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace vrk::prova {

CartellaTemporanea::CartellaTemporanea() {
    std::string modello = (std::filesystem::temp_directory_path() / "vrk-prova-XXXXXX").string();
    if (!::mkdtemp(modello.data())) throw std::runtime_error("mkdtemp");
    m_percorso = std::filesystem::canonical(modello);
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

}  // namespace vrk::prova
