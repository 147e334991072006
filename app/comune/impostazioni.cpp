#include "app/comune/impostazioni.hpp"

#include "app/comune/file.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/percorsi.hpp"

#include <mutex>

namespace vrk::comune {

namespace {
std::mutex g_impostazioni;
}  // namespace

Esito<> modifica_impostazioni(const std::string& file, const std::function<void(json&)>& cambia) {
    std::lock_guard blocco(g_impostazioni);
    auto impostazioni = leggi_json(file);
    cambia(impostazioni);
    return scrivi_json_atomico(file, impostazioni);
}

std::optional<std::string> percorso_app_json(const std::optional<std::string>& cartella_configurazione) {
    if (e_a_secco()) {
        // Tests never touch the real settings; without a home there is nowhere to put them.
        const auto home = percorsi::cartella_home();
        if (home.empty()) return std::nullopt;
        return percorsi::unisci_percorso(home, {".velandrino-app.json"});
    }
    if (!cartella_configurazione || cartella_configurazione->empty()) return std::nullopt;
    return percorsi::unisci_percorso(*cartella_configurazione, {"app.json"});
}

std::string modello_scelto(const std::optional<std::string>& file_impostazioni) {
    if (!file_impostazioni) return "sonnet";
    const auto impostazioni = leggi_json(*file_impostazioni);
    const json* modello = membro(impostazioni, "modello");
    if (modello && modello->is_string()) {
        const auto& nome = modello->get_ref<const std::string&>();
        if (nome == "sonnet" || nome == "haiku" || nome == "opus") return nome;
    }
    return "sonnet";
}

}  // namespace vrk::comune
