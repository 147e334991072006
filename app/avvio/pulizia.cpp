#include "app/avvio/avvio.hpp"

#include "app/claude/claude.hpp"
#include "app/comune/cartella.hpp"
#include "app/comune/file.hpp"
#include "app/comune/impostazioni.hpp"
#include "app/comune/log.hpp"
#include "app/comune/path_app.hpp"
#include "app/comune/programmi.hpp"
#include "app/pannello/pannello.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/disco.hpp"
#include "piattaforma/path_utente.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/privato.hpp"
#include "piattaforma/testo.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace vrk::avvio {

namespace {

using percorsi::percorso_fs;

std::string riga_servizi() {
    const std::string azione[] = {"togli-per-disinstallazione"};
    const auto risposta = pannello::avvia_servizi_windows(azione);
    const json* ok = risposta ? membro(*risposta, "ok") : nullptr;
    return std::string("servizi del Velandrino tolti: ") + (ok && *ok == true ? "si" : "no o non c'erano");
}

// Whether the snapshot taken before the application's first change says there was no value.
bool path_assente_prima(std::string_view cartella_supporto) {
    const auto istantanea = comune::leggi_testo(percorsi::unisci_percorso(cartella_supporto, {comune::nome_path_prima}));
    if (!istantanea) return false;
    const auto righe = testo::righe(*istantanea);
    return !righe.empty() && righe.front() == "tipo " + std::string(comune::tipo_assente);
}

// The entries that the terminal links added, taken out of the user PATH again. A value that the
// application made and that holds nothing else afterwards goes altogether, as it was before.
std::optional<std::string> riga_path(std::string_view home) {
    const auto cartella_supporto = comune::cartella_supporto(home);
    const auto registro = percorsi::unisci_percorso(cartella_supporto, {comune::nome_aggiunte_path});
    const auto testo_registro = comune::leggi_testo(registro);
    if (!testo_registro) return std::nullopt;
    std::vector<std::string> aggiunte;
    for (auto riga : testo::righe(*testo_registro))
        if (const auto cartella = testo::taglia(riga); !cartella.empty()) aggiunte.emplace_back(cartella);

    const auto posto = comune::posto_path_utente(home);
    const auto valore = path_utente::leggi_path_utente(posto);
    if (!valore) return "PATH dell'utente non cambiato: " + valore.error().messaggio;
    if (*valore) {
        std::vector<std::string> voci;
        for (auto voce : testo::dividi((*valore)->testo, percorsi::separatore_path)) voci.emplace_back(voce);
        const auto tenute = path_utente::voci_da_tenere(voci, aggiunte, percorsi::cartelle_con_home(std::string(home)));
        if (tenute.size() != voci.size()) {
            const bool vuoto =
                std::ranges::all_of(tenute, [](std::string_view voce) { return testo::taglia(voce).empty(); });
            const auto scritto =
                vuoto && path_assente_prima(cartella_supporto)
                    ? path_utente::togli_path_utente(posto)
                    : path_utente::scrivi_path_utente(
                          posto, testo::unisci(tenute, std::string(1, percorsi::separatore_path)), (*valore)->tipo);
            if (!scritto) return "PATH dell'utente non cambiato: " + scritto.error().messaggio;
            path_utente::avvisa_cambio_ambiente();
        }
    }
    // The record goes only once the PATH is right, so a failed write leaves it for a later try.
    std::error_code ignorato;
    std::filesystem::remove(percorso_fs(registro), ignorato);
    return "PATH dell'utente: tolte le voci dell'app (" + std::to_string(aggiunte.size()) + ")";
}

std::optional<std::string> riga_node(std::string_view home) {
    const auto bin = percorsi::unisci_percorso(comune::cartella_supporto(home), {"bin"});
    const auto node = percorsi::unisci_percorso(bin, {comune::node_incorporato});
    const auto voce = disco::stato_voce(node);
    if (!voce) return std::nullopt;
    std::error_code ec;
    // Only a file goes, as unlinking it would: a folder under that name stays and is reported.
    if (voce->tipo == disco::Tipo::Cartella)
        ec = std::make_error_code(std::errc::is_a_directory);
    else
        std::filesystem::remove(percorso_fs(node), ec);
    std::string riga = "Node per il terminale tolto";
    if (ec) riga = "Node per il terminale non tolto: " + ec.message();
    if (disco::e_cartella_vera(bin)) {
        std::error_code ignorato;
        std::filesystem::remove(percorso_fs(bin), ignorato);  // only when empty
    }
    return riga;
}

// The application's own Git, which the folder's Claude settings name, taken out of them.
std::optional<std::string> riga_git(std::string_view home, const std::optional<std::string>& cartella_programma) {
    const auto file = comune::percorso_app_json(cartella_configurazione());
    if (!file || !cartella_programma) return std::nullopt;
    const auto impostazioni = comune::leggi_json(*file);
    const json* voce = membro(impostazioni, "cartella");
    if (!voce || !voce->is_string()) return std::nullopt;
    const auto cartella = comune::valida_cartella(voce->get_ref<const std::string&>(), home, false);
    if (!cartella) return std::nullopt;
    const auto percorso = percorsi::unisci_percorso(*cartella, {".claude", "settings.json"});
    auto claude = claude::leggi_impostazioni_claude(percorso);
    if (!claude || !*claude) return std::nullopt;
    json& valore = **claude;
    json* ambiente = valore.contains("env") && valore["env"].is_object() ? &valore["env"] : nullptr;
    const json* bash = ambiente ? membro(*ambiente, "CLAUDE_CODE_GIT_BASH_PATH") : nullptr;
    if (!bash || !bash->is_string() || !percorsi::dentro_cartella(bash->get_ref<const std::string&>(), *cartella_programma))
        return std::nullopt;
    ambiente->erase("CLAUDE_CODE_GIT_BASH_PATH");
    ambiente->erase("CLAUDE_CODE_USE_POWERSHELL_TOOL");
    if (auto scritto = claude::scrivi_impostazioni_claude(percorso, valore); !scritto)
        return "Impostazioni di Claude non cambiate: " + scritto.error().messaggio;
    return "Impostazioni di Claude della cartella: tolto il Git dell'app";
}

}  // namespace

std::vector<std::string> pulisci() {
    const auto cartella_programma = comune::cartella_eseguibile();
    const auto home = percorsi::cartella_home();
    std::vector<std::string> righe = {riga_servizi()};
    for (auto riga : {riga_path(home), riga_node(home), riga_git(home, cartella_programma)})
        if (riga) righe.push_back(std::move(*riga));
    return righe;
}

void esegui_pulizia() {
    const auto righe = pulisci();
    const auto file = file_rapporto_pulizia();
    // The report is the user's: private, in a folder of theirs, never written through a link.
    const auto cartella = file.substr(0, file.size() - nome_rapporto_pulizia.size() - 1);
    (void)privato::crea_cartella_privata(cartella);
    (void)privato::scrivi_file_privato(file, testo::unisci(righe, "\n") + "\n");
    std::fflush(nullptr);
    std::_Exit(0);
}

}  // namespace vrk::avvio
