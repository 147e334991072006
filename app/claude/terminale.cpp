#include "app/claude/claude.hpp"

#include "app/comune/log.hpp"
#include "app/comune/path_app.hpp"
#include "app/comune/programmi.hpp"
#include "piattaforma/path_utente.hpp"
#include "piattaforma/processo.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <memory>

namespace vrk::claude {

namespace {

// The application's Python: the folder a terminal needs, and the program that must be in it.
VRK_OSPITE_WINDOWS namespace windows {
constexpr std::string_view cartella_python[] = {"python"};
constexpr std::string_view programma_python = "python3.exe";
}  // namespace windows
VRK_OSPITE_POSIX namespace posix {
constexpr std::string_view cartella_python[] = {"python", "bin"};
constexpr std::string_view programma_python = "python3";
}  // namespace posix

bool e_file(const std::string& percorso) {
    struct stat info{};
    return ::stat(percorso.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<std::string> canonico(const std::string& percorso) {
    std::unique_ptr<char, decltype(&std::free)> reale(::realpath(percorso.c_str(), nullptr), &std::free);
    if (!reale) return std::nullopt;
    return std::string(reale.get());
}

std::string genitore(std::string_view percorso) {
    const auto taglio = percorso.find_last_of(percorsi::separatore == '/' ? "/" : "\\/");
    return std::string(taglio == std::string_view::npos ? std::string_view() : percorso.substr(0, taglio));
}

}  // namespace

std::optional<std::string> node_di_sistema(std::string_view) {
    const auto trovato = processo::cerca_nel_path("node", percorsi::cerca_cartelle_programmi().path);
    if (!trovato) return std::nullopt;
    if (const auto incorporato = comune::percorso_node_incorporato()) {
        const auto a = canonico(*trovato), b = canonico(*incorporato);
        if (a && b && *a == *b) return std::nullopt;
    }
    auto versione = comune::versione_node(*trovato);
    if (!versione || versione->empty() || !comune::node_abbastanza_recente(*versione)) return std::nullopt;
    return std::move(*versione);
}

std::optional<std::string> node_dell_app(std::string_view) { return comune::percorso_node_incorporato(); }

std::vector<std::string> cartelle_per_terminale(std::string_view home, const std::optional<std::string>& claude) {
    std::vector<std::string> cartelle;
    const auto locale = percorsi::unisci_percorso(home, {".local", "bin"});
    if (claude && percorsi::componenti_percorso(genitore(*claude)) == percorsi::componenti_percorso(locale))
        cartelle.push_back(locale);
    if (const auto risorse = comune::cartella_risorse()) {
        const auto python = percorsi::unisci_percorso(*risorse, cartella_python);
        if (e_file(percorsi::unisci_percorso(python, {programma_python}))) cartelle.push_back(python);
    }
    if (!node_di_sistema(home) && comune::percorso_node_incorporato())
        cartelle.push_back(percorsi::unisci_percorso(comune::cartella_supporto(home), {"bin"}));
    return cartelle;
}

std::string stato_serve_fatto(std::string_view home, const std::optional<std::string>& claude) {
    if (!claude) return "";
    const auto cartelle = cartelle_per_terminale(home, claude);
    if (cartelle.empty()) return "";
    const auto valore = path_utente::leggi_path_utente(comune::posto_path_utente(home));
    if (!valore) return "";
    const auto testo_path = *valore ? (*valore)->testo : std::string();
    const auto ambiente = percorsi::cartelle_con_home(std::string(home));
    return path_utente::voci_mancanti(testo_path, cartelle, ambiente).empty() ? "fatto" : "serve";
}

}  // namespace vrk::claude
