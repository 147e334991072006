// The fixtures that need the system's own calls, in their Windows form: a unique temporary
// folder, the process environment, a folder outside the temporary ones.
#include "supporto/supporto.hpp"

#include <windows.h>

#include <cstdlib>
#include <stdexcept>

namespace vrk::prova {

namespace {

std::string pid_testo() {
    return std::to_string(::GetCurrentProcessId());
}

} // namespace

CartellaTemporanea::CartellaTemporanea() {
    static unsigned contatore = 0;
    const auto base = std::filesystem::temp_directory_path();
    for (int tentativo = 0; tentativo < 100; ++tentativo) {
        auto candidato = base / ("vrk-prova-" + pid_testo() + "-" + std::to_string(++contatore));
        std::error_code errore;
        if (std::filesystem::create_directory(candidato, errore)) {
            m_percorso = std::filesystem::canonical(candidato);
            return;
        }
    }
    throw std::runtime_error("create_directory");
}

VariabileTemporanea::VariabileTemporanea(std::string nome, std::optional<std::string> valore)
    : m_nome(std::move(nome)) {
    if (const char* vecchio = std::getenv(m_nome.c_str())) m_vecchio = vecchio;
    // An empty value after "=" removes the variable in the C runtime's environment.
    ::_putenv_s(m_nome.c_str(), valore ? valore->c_str() : "");
    ::SetEnvironmentVariableA(m_nome.c_str(), valore ? valore->c_str() : nullptr);
}

VariabileTemporanea::~VariabileTemporanea() {
    ::_putenv_s(m_nome.c_str(), m_vecchio ? m_vecchio->c_str() : "");
    ::SetEnvironmentVariableA(m_nome.c_str(), m_vecchio ? m_vecchio->c_str() : nullptr);
}

std::filesystem::path cartella_non_temporanea(std::string_view nome) {
    const char* pubblica = std::getenv("PUBLIC");
    auto base = std::filesystem::path(pubblica ? pubblica : "C:\\Users\\Public");
    auto cartella = base / ("vrk-" + std::string(nome) + "-" + pid_testo());
    std::filesystem::remove_all(cartella);
    std::filesystem::create_directories(cartella);
    return cartella;
}

} // namespace vrk::prova
