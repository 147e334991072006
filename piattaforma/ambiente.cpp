#include "piattaforma/ambiente.hpp"

#include "piattaforma/testo.hpp"

#include <cstdlib>

namespace vrk {

std::optional<std::string> variabile(const std::string& nome) {
    const char* valore = std::getenv(nome.c_str());
    if (!valore || !testo::utf8_valido(valore)) return std::nullopt;
    return std::string(valore);
}

std::optional<std::string> variabile_non_vuota(const std::string& nome) {
    auto valore = variabile(nome);
    if (valore && valore->empty()) return std::nullopt;
    return valore;
}

bool e_a_secco() {
    const char* valore = std::getenv("VRK_INSTALLER_DRY_RUN");
    return valore && std::string_view(valore) == "1";
}

std::optional<std::string> variabile_di_prova(const std::string& nome) {
    if (!e_a_secco()) return std::nullopt;
    return variabile(nome);
}

std::vector<std::pair<std::string, std::string>> variabili_di_prova(const std::vector<std::string>& nomi) {
    std::vector<std::pair<std::string, std::string>> coppie;
    if (!e_a_secco()) return coppie;
    for (const auto& nome : nomi)
        if (auto valore = variabile(nome)) coppie.emplace_back(nome, std::move(*valore));
    return coppie;
}

}  // namespace vrk
