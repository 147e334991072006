#include "app/claude/claude.hpp"

#include "app/chat/regole/regole.hpp"
#include "app/claude/interno.hpp"
#include "app/comune/ambiente_figli.hpp"
#include "app/comune/file.hpp"
#include "app/comune/programmi.hpp"
#include "piattaforma/disco.hpp"
#include "piattaforma/fd.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/privato.hpp"

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <utility>
#include <vector>

namespace vrk::claude {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view nome_copia = "settings.json.prima-0.5.0";
constexpr std::string_view nome_temporaneo = ".settings.json.app-tmp";

std::string percorso_impostazioni(std::string_view cartella) {
    return percorsi::unisci_percorso(cartella, {".claude", "settings.json"});
}

// Windows takes "/" between names as well as its own "\\".
constexpr std::string_view separatori = percorsi::separatore == '/' ? "/" : "\\/";

std::string cartella_di(const std::string& percorso) {
    const auto taglio = percorso.find_last_of(separatori);
    return taglio == std::string::npos ? std::string(".") : percorso.substr(0, taglio == 0 ? 1 : taglio);
}

std::string nome_di(const std::string& percorso) {
    const auto taglio = percorso.find_last_of(separatori);
    return taglio == std::string::npos ? percorso : percorso.substr(taglio + 1);
}

// The variables Claude Code needs for its tools: UTF-8 Python always, the application's Git Bash
// where there is one.
std::vector<std::pair<std::string, std::string>> voci_ambiente_claude() {
    std::vector<std::pair<std::string, std::string>> voci = {{"PYTHONUTF8", "1"}};
    const auto risorse = comune::cartella_risorse();
    if (auto bash = comune::trova_git_bash(risorse ? std::optional<std::string_view>(*risorse) : std::nullopt)) {
        voci.emplace_back("CLAUDE_CODE_GIT_BASH_PATH", std::move(*bash));
        voci.emplace_back("CLAUDE_CODE_USE_POWERSHELL_TOOL", "0");
    }
    return voci;
}

std::atomic<unsigned> g_copie{0};

Esito<> copia_contenuto(const std::string& sorgente, const std::string& destinazione) {
    PROVA_ASSEGNA(da, disco::apri_lettura(sorgente));
    const auto info = disco::stato_aperto(da.get());
    if (!info) return errore_errno("fstat", errno);
    PROVA_ASSEGNA(a, disco::crea_nuovo(destinazione, info->permessi & 0777));
    char blocco[65536];
    for (;;) {
        const ssize_t letti = ::read(da.get(), blocco, sizeof blocco);
        if (letti < 0) {
            if (errno == EINTR) continue;
            return errore_errno("read", errno);
        }
        if (letti == 0) break;
        PROVA(scrivi_tutto(a.get(), std::string_view(blocco, static_cast<std::size_t>(letti))));
    }
    // The copy carries the source's time, or the next comparison would find them different.
    auto fatto = disco::imposta_permessi(a.get(), info->permessi & 0777);
    if (fatto) fatto = disco::copia_tempi(a.get(), *info);
    if (fatto) fatto = disco::sincronizza(a.get());
    if (!fatto) return errore_errno("copia", fatto.error().codice);
    if (::close(a.rilascia()) != 0) return errore_errno("close", errno);
    return {};
}

}  // namespace

Esito<std::optional<json>> leggi_impostazioni_claude(const std::string& percorso) {
    auto fd = disco::apri_lettura(percorso);
    if (!fd) {
        if (fd.error().codice == ENOENT) return std::optional<json>{};
        return errore_errno("", fd.error().codice);
    }
    // A FIFO or a device in the file's place is not read (the open did not wait for it).
    const auto info = disco::stato_aperto(fd->get());
    if (!info) return errore_errno("", errno);
    if (info->tipo == disco::Tipo::Cartella) return errore_errno("", EISDIR);
    if (info->tipo != disco::Tipo::File || info->dimensione > comune::massimo_testo)
        return errore(TipoErrore::Formato,
                      std::string(tr("le impostazioni di Claude nella cartella non si leggono: lasciate com'erano",
                                     "Claude’s settings in the folder can’t be read: left as they were")));
    auto dati = leggi_tutto(fd->get());
    if (!dati) return errore_errno("", dati.error().codice);
    auto valore = analizza_json(*dati);
    if (!valore || !valore->is_object())
        return errore(TipoErrore::Formato,
                      std::string(tr("le impostazioni di Claude nella cartella non si leggono: lasciate com'erano",
                                     "Claude’s settings in the folder can’t be read: left as they were")));
    return std::optional<json>(std::move(*valore));
}

Esito<> scrivi_impostazioni_claude(const std::string& percorso, const json& valore) {
    const auto cartella = cartella_di(percorso);
    std::error_code ec;
    fs::create_directories(interno::percorso_fs(cartella), ec);
    if (ec) return std::unexpected(Errore::da_codice("mkdir", ec));

    const auto copia = percorsi::unisci_percorso(cartella, {nome_copia});
    const auto prima = disco::stato_voce(percorso);
    const bool esisteva = prima && prima->tipo == disco::Tipo::File;
    if (esisteva && !disco::esiste_voce(copia)) {
        fs::copy_file(interno::percorso_fs(percorso), interno::percorso_fs(copia), fs::copy_options::none,
                      ec);
        if (ec) return std::unexpected(Errore::da_codice("copia", ec));
    }
    PROVA(privato::scrivi_file_privato(percorso, testo_json(valore, 2) + "\n",
                                       percorsi::unisci_percorso(cartella, {nome_temporaneo})));
    if (!esisteva) return {};
    // A merge changes the content only: whoever may read the file the customer or the Kit made
    // keeps reading it. The new file is opened without following a link before its mode is set.
    auto fd = disco::apri_lettura(percorso, disco::Collegamenti::Rifiuta);
    if (!fd) return errore_errno("chmod", fd.error().codice);
    return disco::imposta_permessi(fd->get(), prima->permessi);
}

Esito<int> unisci_permessi_claude(std::string_view cartella) {
    const auto percorso = percorso_impostazioni(cartella);
    PROVA_ASSEGNA(letto, leggi_impostazioni_claude(percorso));
    json impostazioni = letto.value_or(json::object());
    int aggiunte = 0;

    json& permessi = impostazioni["permissions"];
    if (permessi.is_null()) permessi = json::object();
    if (!permessi.is_object())
        return errore(TipoErrore::Formato,
                      std::string(tr("permissions nelle impostazioni non è un oggetto: lasciate com'erano",
                                     "permissions in the settings isn’t an object: left as they were")));
    json& consentiti = permessi["allow"];
    if (consentiti.is_null()) consentiti = json::array();
    if (!consentiti.is_array())
        return errore(TipoErrore::Formato, "permissions.allow non è un elenco: lasciate com'erano");
    for (auto& regola : chat::regole::regole_stato_kit()) {
        bool presente = false;
        for (const auto& voce : consentiti) presente = presente || (voce.is_string() && voce == regola);
        if (presente) continue;
        consentiti.push_back(std::move(regola));
        ++aggiunte;
    }

    json& ambiente = impostazioni["env"];
    if (ambiente.is_null()) ambiente = json::object();
    if (!ambiente.is_object())
        return errore(TipoErrore::Formato, std::string(tr("env nelle impostazioni non è un oggetto: lasciate com'erano",
                                                          "env in the settings isn’t an object: left as they were")));
    for (auto& [nome, valore] : voci_ambiente_claude()) {
        const auto voce = ambiente.find(nome);
        if (voce != ambiente.end() && !voce->is_null()) continue;
        ambiente[nome] = std::move(valore);
        ++aggiunte;
    }

    if (aggiunte == 0) return 0;
    PROVA(scrivi_impostazioni_claude(percorso, impostazioni));
    return aggiunte;
}

Esito<> copia_se_diverso(const std::string& destinazione, const std::string& sorgente) {
    const auto info_da = disco::stato(sorgente), info_a = disco::stato(destinazione);
    if (info_da && info_a && info_da->dimensione == info_a->dimensione &&
        info_da->modifica_ns == info_a->modifica_ns)
        return {};

    // Each copy its own temporary, so that two refreshes at once never write into one file.
    const auto temporaneo = percorsi::unisci_percorso(
        cartella_di(destinazione), {"." + nome_di(destinazione) + "." + std::to_string(::getpid()) + "." +
                                    std::to_string(g_copie.fetch_add(1)) + ".tmp"});
    std::error_code ec;
    ::unlink(temporaneo.c_str());
    // A hard link costs nothing and is the same file; another volume or file system needs a copy.
    if (!disco::collega_fisso(sorgente, temporaneo)) {
        if (auto copiato = copia_contenuto(sorgente, temporaneo); !copiato) {
            ::unlink(temporaneo.c_str());
            return copiato;
        }
    }
    // Over an existing file on Windows too, where the C runtime's rename refuses to replace one.
    fs::rename(interno::percorso_fs(temporaneo), interno::percorso_fs(destinazione), ec);
    if (ec) {
        ::unlink(temporaneo.c_str());
        return errore_errno("rename", ec.value());
    }
    return {};
}

}  // namespace vrk::claude
