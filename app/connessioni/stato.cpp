// The link-state readers: the connections file and the Telegram bridge's files.
#include "app/connessioni/connessioni.hpp"

#include "app/comune/file.hpp"
#include "app/comune/log.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/testo.hpp"

#include <array>
#include <filesystem>
#include <system_error>

namespace vrk::connessioni {

namespace {

// The Python of the bridge's own environment, present once voice transcription is installed.
VRK_OSPITE_WINDOWS namespace windows {
constexpr std::array<std::string_view, 3> python_ponte{"venv", "Scripts", "python.exe"};
}
VRK_OSPITE_POSIX namespace posix {
constexpr std::array<std::string_view, 3> python_ponte{"venv", "bin", "python"};
}

// Any kind of entry, a dangling link included: a virtual environment's python is a link.
bool esiste_voce(const std::string& percorso) {
    std::error_code errore;
    return std::filesystem::symlink_status(percorso, errore).type() != std::filesystem::file_type::not_found && !errore;
}

std::string_view stato_vocali(bool ambiente, bool trascrivi, std::string_view stato) {
    if (ambiente && trascrivi) return stato == "in-corso" ? "in-preparazione" : "pronti";
    if (stato == "errore") return "errore";
    if (stato == "in-corso") return "in-preparazione";
    return "no";
}

}  // namespace

std::string percorso_collegamenti(std::string_view home) {
    return percorsi::unisci_percorso(comune::cartella_supporto(home), {"collegamenti.json"});
}

json leggi_collegamenti(std::string_view home) { return comune::leggi_json(percorso_collegamenti(home)); }

bool chiave_presente(std::string_view testo, std::string_view nome) {
    for (auto riga : testo::righe(testo)) {
        riga = testo::taglia(riga);
        if (!riga.starts_with(nome) || riga.substr(nome.size()).substr(0, 1) != "=") continue;
        auto valore = testo::taglia(riga.substr(nome.size() + 1));
        while (!valore.empty() && (valore.front() == '"' || valore.front() == '\'')) valore.remove_prefix(1);
        while (!valore.empty() && (valore.back() == '"' || valore.back() == '\'')) valore.remove_suffix(1);
        if (!valore.empty()) return true;
    }
    return false;
}

json stato_telegram(std::string_view home) { return stato_telegram(home, pannello::servizi_installati(home)); }

json stato_telegram(std::string_view home, pannello::ServiziInstallati servizi) {
    const auto cartella = percorsi::unisci_percorso(home, {"dorvanta", "telegram"});
    auto configurazione = comune::leggi_testo(percorsi::unisci_percorso(cartella, {"config.env"})).value_or("");
    if (!testo::utf8_valido(configurazione)) configurazione.clear();
    const bool chiave = chiave_presente(configurazione, "BOT_TOKEN");
    const bool chat = chiave_presente(configurazione, "CHAT_ID");


    const json preparazione = comune::leggi_json(percorsi::unisci_percorso(cartella, {"vocali-stato.json"}));
    const json* stato = membro(preparazione, "stato");
    const std::string_view parola = stato && stato->is_string() ? std::string_view(stato->get_ref<const std::string&>()) : "";
    const bool ambiente = esiste_voce(percorsi::unisci_percorso(cartella, python_ponte));

    return {
        {"chiave", chiave},
        {"chat", chat},
        {"collegato", chiave && chat},
        {"ponte", servizi.ponte},
        {"ascolto", servizi.ascolto},
        {"vocali", stato_vocali(ambiente, chiave_presente(configurazione, "TRASCRIVI"), parola)},
        {"attivo", chiave && chat && servizi.ponte && servizi.ascolto},
    };
}

}  // namespace vrk::connessioni
