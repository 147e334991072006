#include "app/comune/impostazioni.hpp"

#include "app/comune/file.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/blocco.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/privato.hpp"

#include <filesystem>

namespace vrk::comune {

namespace {
// A writer holds the lock for one read and one rename; waiting longer means something is stuck.
constexpr std::chrono::seconds attesa_blocco{10};
}  // namespace

Esito<> modifica_impostazioni(const std::string& file, const std::function<void(json&)>& cambia) {
    // The lock is a sibling file that every process of the application takes (the window, the
    // headless runner, the clean-up), so a change made by one is never overwritten by another's
    // stale copy, and the temporary beside the file is never written by two at once.
    const auto bersaglio = percorsi::percorso_fs(file);
    if (bersaglio.has_parent_path()) PROVA(privato::crea_cartella_privata(percorsi::testo_fs(bersaglio.parent_path())));
    const auto file_blocco = file + ".lock";
    auto blocco = BloccoFile::prendi(file_blocco, attesa_blocco);
    if (!blocco) {
        // A lock file that is a link or a folder: the customer hears which file, in their words.
        if (blocco.error().tipo != TipoErrore::TempoScaduto)
            return std::unexpected(Errore::nel_fare(std::string(tr("a salvare le impostazioni dell'app (il file ",
                                                                   "save the app’s settings (the file ")) +
                                                        file_blocco + ")",
                                                    blocco.error().codice, "open " + file_blocco));
        return errore(TipoErrore::TempoScaduto, std::string(tr("Ci sta mettendo troppo: riprova tra poco.",
                                                   "It’s taking too long: try again in a moment.")));
    }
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
