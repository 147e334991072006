#include "app/comune/ambiente_figli.hpp"

#include "app/comune/file.hpp"
#include "app/comune/processo.hpp"
#include "app/comune/programmi.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/cerca.hpp"
#include "piattaforma/disco.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/testo.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <mutex>

namespace vrk::comune {

namespace {

constexpr auto variabili_tolte =
    std::to_array<std::string_view>({"NODE_OPTIONS", "ANTHROPIC_API_KEY", "ANTHROPIC_BASE_URL", "ANTHROPIC_AUTH_TOKEN"});

std::optional<std::string> genitore(std::string_view percorso, std::string_view separatori, bool windows) {
    const auto taglio = percorso.find_last_of(separatori);
    if (taglio == std::string_view::npos) return std::nullopt;
    // The parent of C:\claude.exe is the drive's root, C:\, and that of /node is /.
    if (!windows && taglio == 0) return std::string(1, '/');
    std::string cartella(percorso.substr(0, taglio));
    if (windows && cartella.size() == 2 && cartella[1] == ':') cartella += '\\';
    return cartella;
}

template <class Genitore, class Componi>
std::string componi_path_figlio(std::span<const std::string> programmi, std::span<const std::string> extra,
                                std::string_view attuale, Genitore genitore_di, Componi componi) {
    std::vector<std::string> cartelle;
    for (const auto& programma : programmi)
        if (auto cartella = genitore_di(programma)) cartelle.push_back(std::move(*cartella));
    cartelle.insert(cartelle.end(), extra.begin(), extra.end());
    return componi(cartelle, attuale);
}

}  // namespace

namespace windows {

std::string path_figlio(std::span<const std::string> programmi, std::span<const std::string> extra,
                        std::string_view attuale) {
    return componi_path_figlio(
        programmi, extra, attuale, [](std::string_view p) { return genitore(p, "\\/", true); },
        cerca::windows::componi_path);
}

std::vector<std::string> cartelle_extra_claude(std::string_view risorse) {
    return {percorsi::windows::unisci_percorso(risorse, {"python"}),
            percorsi::windows::unisci_percorso(risorse, {"git", "cmd"})};
}

std::vector<std::string> candidati_git_bash(std::optional<std::string_view> risorse,
                                            const percorsi::AmbienteUtente& a) {
    namespace pw = percorsi::windows;
    std::vector<std::string> candidati;
    if (risorse) candidati.push_back(pw::unisci_percorso(*risorse, {"git", "bin", "bash.exe"}));
    candidati.push_back(pw::unisci_percorso(a.programfiles, {"Git", "bin", "bash.exe"}));
    candidati.push_back(pw::unisci_percorso(a.programfiles_x86, {"Git", "bin", "bash.exe"}));
    candidati.push_back(pw::unisci_percorso(a.localappdata, {"Programs", "Git", "bin", "bash.exe"}));
    return candidati;
}

}  // namespace windows

namespace posix {

namespace {

// "it_IT.UTF-8" and "it_IT.utf8" name the same locale; `locale -a` prints the second form.
std::string nome_normale(std::string_view nome) {
    std::string uscita;
    for (char c : testo::taglia(nome))
        if (c != '-') uscita += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return uscita;
}

std::vector<std::string> nomi_presenti(std::string_view elenco) {
    std::vector<std::string> presenti;
    for (auto riga : testo::righe(elenco)) presenti.push_back(nome_normale(riga));
    return presenti;
}

}  // namespace

std::string locale_da_elenco(std::string_view elenco, bool inglese) {
    const auto presenti = nomi_presenti(elenco);
    const auto c_e = [&](std::string_view nome) { return std::ranges::find(presenti, nome_normale(nome)) != presenti.end(); };
    const auto preferiti = inglese ? std::vector<std::string_view>{"en_US.UTF-8", "en_GB.UTF-8"}
                                   : std::vector<std::string_view>{"it_IT.UTF-8"};
    for (auto nome : preferiti)
        if (c_e(nome)) return std::string(nome);
    return "C.UTF-8";
}

std::vector<std::string> locali_assenti(std::span<const std::string> ambiente, std::string_view elenco) {
    auto presenti = nomi_presenti(elenco);
    presenti.push_back("c");
    presenti.push_back("posix");
    std::vector<std::string> assenti;
    for (std::string_view voce : ambiente) {
        const auto uguale = voce.find('=');
        if (uguale == std::string_view::npos) continue;
        const auto nome = voce.substr(0, uguale);
        const auto valore = voce.substr(uguale + 1);
        if (!nome.starts_with("LC_")) continue;
        // An empty value leaves the choice to LANG, as if it were not set.
        if (valore.empty() || std::ranges::find(presenti, nome_normale(valore)) != presenti.end()) continue;
        assenti.emplace_back(nome);
    }
    return assenti;
}

std::string path_figlio(std::span<const std::string> programmi, std::span<const std::string> extra,
                        std::string_view attuale) {
    return componi_path_figlio(
        programmi, extra, attuale, [](std::string_view p) { return genitore(p, "/", false); },
        cerca::posix::componi_path);
}

std::vector<std::string> cartelle_extra_claude(std::string_view risorse) {
    return {percorsi::posix::unisci_percorso(risorse, {"python"}),
            percorsi::posix::unisci_percorso(risorse, {"git", "cmd"})};
}

}  // namespace posix

namespace {

// At most this long for the list of locales; a machine that does not answer gets C.UTF-8.
constexpr std::uint64_t secondi_locale = 5;

// `locale -a` of this run, by program: asked once, as every child would otherwise ask again.
std::string elenco_locale() {
    const auto programma = variabile_di_prova("VRK_LOCALE").value_or("/usr/bin/locale");
    static std::mutex guardia;
    static std::map<std::string, std::string, std::less<>> elenchi;
    const std::lock_guard blocca(guardia);
    if (const auto trovato = elenchi.find(programma); trovato != elenchi.end()) return trovato->second;
    const processo::DescrizioneComando comando{.programma = programma, .argomenti = {"-a"}, .console = processo::Console::Nascosta};
    const auto uscita = esegui_processo(comando, std::nullopt, secondi_locale);
    return elenchi.emplace(programma, uscita && uscita->codice == 0 ? uscita->uscita : std::string()).first->second;
}

}  // namespace

namespace windows {
// The Kit's scripts print Italian texts; the interface language travels in VRK_LINGUA.
std::string locale_dei_figli() { return "it_IT.UTF-8"; }
}  // namespace windows

namespace posix {
std::string locale_dei_figli() { return locale_da_elenco(elenco_locale(), inglese()); }
std::vector<std::string> locali_da_togliere() { return locali_assenti(processo::ambiente_attuale(), elenco_locale()); }
}  // namespace posix

void togli_variabili_estranee(processo::DescrizioneComando& comando) {
    for (const auto& voce : processo::ambiente_attuale()) {
        const auto nome = std::string_view(voce).substr(0, voce.find('='));
        if (nome.starts_with("KIT_")) comando.togli.emplace_back(nome);
    }
    for (auto nome : variabili_tolte) comando.togli.emplace_back(nome);
}

void ambiente_base(processo::DescrizioneComando& comando, std::string_view home,
                   std::span<const std::string> programmi, std::span<const std::string> cartelle_extra) {
    togli_variabili_estranee(comando);

    const auto path = path_figlio(programmi, cartelle_extra, percorsi::cerca_cartelle_programmi().path);
    comando.imposta.emplace_back(variabile_home, home);
    comando.imposta.emplace_back("PATH", path);
    comando.imposta.emplace_back("NO_COLOR", "1");
    comando.imposta.emplace_back("LANG", locale_dei_figli());
    for (auto& nome : locali_da_togliere()) comando.togli.push_back(std::move(nome));
    // LANGUAGE was set for the application's own dialogs; a child keeps the customer's.
    if (traduzioni_di_sistema_cambiate()) {
        if (auto language = language_del_cliente())
            comando.imposta.emplace_back("LANGUAGE", std::move(*language));
        else
            comando.togli.emplace_back("LANGUAGE");
    }
    comando.imposta.emplace_back("PYTHONUTF8", "1");
    comando.console = processo::Console::Nascosta;
    comando.imposta.emplace_back("VRK_LINGUA", inglese() ? "en" : "it");
}

void ambiente_claude_code(processo::DescrizioneComando& comando, std::string_view home,
                          std::string_view percorso_claude) {
    auto node = scegli_node(home);
    ambiente_claude_code(comando, home, percorso_claude,
                         node ? std::optional(std::move(node->percorso)) : std::nullopt);
}

void ambiente_claude_code(processo::DescrizioneComando& comando, std::string_view home,
                          std::string_view percorso_claude, const std::optional<std::string>& node) {
    const auto risorse = cartella_risorse();
    std::vector<std::string> extra;
    if (risorse && e_cartella_esistente(*risorse))
        for (auto& cartella : cartelle_extra_claude(*risorse))
            if (disco::e_cartella_vera(cartella)) extra.push_back(std::move(cartella));
    std::vector<std::string> programmi = {std::string(percorso_claude)};
    if (node) programmi.push_back(*node);
    ambiente_base(comando, home, programmi, extra);

    const auto bash = trova_git_bash(risorse ? std::optional<std::string_view>(*risorse) : std::nullopt);
    comando.imposta.emplace_back("PYTHONUTF8", "1");
    if (bash) {
        comando.imposta.emplace_back("CLAUDE_CODE_GIT_BASH_PATH", *bash);
        comando.imposta.emplace_back("CLAUDE_CODE_USE_POWERSHELL_TOOL", "0");
    }
}

std::optional<std::string> trova_git_bash(std::optional<std::string_view> risorse) {
    if (risorse && !e_cartella_esistente(std::string(*risorse))) risorse.reset();
    for (auto& candidato : candidati_git_bash(risorse, percorsi::cerca_cartelle_programmi()))
        if (e_file_esistente(candidato)) return std::move(candidato);
    return std::nullopt;
}

}  // namespace vrk::comune
