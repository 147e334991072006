#include "app/claude/claude.hpp"

#include "app/claude/interno.hpp"
#include "app/comune/log.hpp"
#include "app/comune/processo.hpp"
#include "app/comune/programmi.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/testo.hpp"

#include <unistd.h>

#include <filesystem>

namespace vrk::claude {

namespace {

namespace fs = std::filesystem;

// The vendor's install scripts: the PowerShell one that Windows runs, and the macOS one that the
// dry-run line names.
constexpr std::string_view script_powershell = "https://claude.ai/install.ps1";
constexpr std::string_view script_macos = "https://claude.ai/install.sh";
constexpr std::string_view pacchetto = "@anthropic-ai/claude-code";
// npm fetches a native program of a few hundred megabytes.
constexpr std::uint64_t secondi_installazione = 900;
constexpr std::uint64_t secondi_versione = 30;

std::string installato() { return std::string(tr("Claude Code installato.", "Claude Code installed.")); }

// npm beside the chosen Node (where Node's own installation puts it), else the first on the way
// the application looks for Node's tools.
std::optional<std::string> trova_npm(std::string_view home, const std::optional<comune::SceltaNode>& node) {
    if (node) {
        const auto accanto = percorsi::unisci_percorso(percorsi::testo_fs(percorsi::percorso_fs(node->percorso).parent_path()), {"npm"});
        if (processo::e_eseguibile(accanto)) return accanto;
    }
    return comune::trova_in_cartelle_node("npm", home);
}

bool risponde(const std::string& claude) {
    const processo::DescrizioneComando comando{.programma = claude, .argomenti = {"--version"}};
    const auto uscita = comune::esegui_processo(comando, std::nullopt, secondi_versione);
    return uscita && uscita->codice == 0 && uscita->uscita.find("Claude Code") != std::string::npos;
}

// The package's command is a stub until its install script puts the native program in its
// place; where npm runs no scripts the native program is still there, in the platform package.
void ripara_stub(std::string_view home) {
    const auto locale = percorsi::unisci_percorso(home, {".local"});
    const auto comando = percorsi::unisci_percorso(locale, {"bin", "claude"});
    if (risponde(comando)) return;
    const auto pacchetti = percorsi::unisci_percorso(locale, {"lib", "node_modules", "@anthropic-ai"});
    const std::string cartelle[] = {percorsi::unisci_percorso(pacchetti, {"claude-code", "node_modules", "@anthropic-ai"}),
                                    pacchetti};
    std::error_code ec;
    for (const auto& cartella : cartelle)
        for (const auto& voce : fs::directory_iterator(percorsi::percorso_fs(cartella), ec)) {
            const auto nome = percorsi::testo_fs(voce.path().filename());
            if (!nome.starts_with("claude-code-")) continue;
            const auto nativo = percorsi::testo_fs(voce.path() / "claude");
            if (!risponde(nativo)) continue;
            const auto temporaneo = comando + ".nativo.tmp";
            fs::remove(percorsi::percorso_fs(temporaneo), ec);
            fs::create_symlink(voce.path() / "claude", percorsi::percorso_fs(temporaneo), ec);
            if (!ec) fs::rename(percorsi::percorso_fs(temporaneo), percorsi::percorso_fs(comando), ec);
            return;
        }
}

Esito<std::string> installa_davvero(std::string_view home) {
    const auto node = comune::scegli_node(home);
    const auto npm = trova_npm(home, node);
    if (!npm)
        return errore(TipoErrore::Avvio, std::string(tr("npm non trovato: installa Node.js da nodejs.org.",
                                                        "npm not found: install Node.js from nodejs.org.")));
    auto comando = posix::comando_installa_claude(*npm, home);
    // npm is a Node script: the chosen Node leads the PATH that its first line looks in.
    if (node) {
        const auto path = variabile("PATH").value_or("");
        comando.imposta.emplace_back("PATH", percorsi::testo_fs(percorsi::percorso_fs(node->percorso).parent_path()) + (path.empty() ? "" : ":" + path));
    }
    auto uscita = comune::esegui_processo(comando, std::nullopt, secondi_installazione);
    if (!uscita && uscita.error().tipo == TipoErrore::TempoScaduto)
        return errore(TipoErrore::TempoScaduto,
                      std::string(tr("L'installazione di Claude Code ci ha messo troppo ed è stata fermata: riprova tra poco.",
                                     "Installing Claude Code took too long and was stopped: try again in a moment.")));
    if (!uscita) return std::unexpected(std::move(uscita).error());
    if (uscita->codice == 0) {
        ripara_stub(home);
        if (const auto claude = comune::trova_claude(home); claude && risponde(*claude)) return installato();
    }
    return errore(TipoErrore::Figlio, riga_errore_installazione(uscita->uscita, uscita->errori),
                  static_cast<int>(uscita->codice));
}

}  // namespace

namespace windows {

processo::DescrizioneComando comando_installa_claude(std::string_view systemroot) {
    return {
        .programma = percorsi::windows::unisci_percorso(systemroot.empty() ? "C:\\Windows" : systemroot,
                                                         {"System32", "WindowsPowerShell", "v1.0", "powershell.exe"}),
        .argomenti = {"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command",
                      "[Net.ServicePointManager]::SecurityProtocol = [Net.SecurityProtocolType]::Tls12; irm " +
                          std::string(script_powershell) + " | iex"},
        .togli = {"ANTHROPIC_API_KEY", "CLAUDE_CONFIG_DIR"},
        .console = processo::Console::Nascosta,
    };
}

}  // namespace windows

namespace posix {

processo::DescrizioneComando comando_installa_claude(std::string_view npm, std::string_view home) {
    return {
        .programma = std::string(npm),
        .argomenti = {"install", "--global", "--prefix", percorsi::posix::unisci_percorso(home, {".local"}),
                      "--no-audit", "--no-fund", "--no-update-notifier", "--loglevel=error", std::string(pacchetto)},
        .togli = {"ANTHROPIC_API_KEY", "CLAUDE_CONFIG_DIR"},
        .console = processo::Console::Nascosta,
    };
}

}  // namespace posix

std::string riga_errore_installazione(std::string_view uscita, std::string_view errori) {
    for (const auto flusso : {uscita, errori}) {
        const auto t = testo::utf8_sostituisci(flusso);
        const auto righe = testo::righe(t);
        for (auto riga = righe.rbegin(); riga != righe.rend(); ++riga)
            if (!testo::taglia(*riga).empty()) return std::string(*riga);
    }
    return std::string(tr("errore sconosciuto", "unknown error"));
}

Esito<json> installa_claude() {
    const auto home = percorsi::cartella_home();
    if (e_a_secco() && variabile_di_prova("VRK_PROVA_INSTALLA") != "1") {
        comune::scrivi_log_installer("/bin/bash -c \"curl -fsSL " + std::string(script_macos) + " | bash\" con HOME=" + home +
                                     " (scrive solo in ~/.local)");
        return "A secco: installazione di Claude Code simulata, niente toccato.";
    }
    PROVA_ASSEGNA(risposta, installa_davvero(home));
    return risposta;
}

}  // namespace vrk::claude
