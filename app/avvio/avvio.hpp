// The process start: which of its three lives the process leads, decided from the command line,
// and the desktop application's build and run.
#pragma once

#include "guscio/finestra.hpp"
#include "guscio/guscio.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vrk::avvio {

enum class Strada {
    Pulizia,        // "--pulisci": the uninstaller's clean-up, no window
    ProvaAutonoma,  // a windowless self-test
    Applicazione,   // anything else: the desktop application
};

// `argomenti` as the process got them, the program's own path first. Only the entry right after
// it decides, and only by exact match.
Strada scegli_strada(std::span<const std::string> argomenti) noexcept;

// The process's main routine: never returns, every road ends in an exit with its status.
[[noreturn]] void principale(std::vector<std::string> argomenti);

// The application-menu item's event to the page, when the item has one.
std::optional<std::string_view> evento_menu(std::string_view voce) noexcept;

// The road bodies.
[[noreturn]] void esegui_pulizia();
[[noreturn]] void esegui_prova(std::span<const std::string> argomenti);
// Runs once on the UI thread after the loop has started, before the page's first command: the
// start test when asked for, the interface language, the window fitted to the screen, and the
// four background jobs of every start.
void preparazione(guscio::Finestra& finestra, guscio::Applicazione& app, std::span<const std::string> argomenti);

// The interface language of the run: VRK_LINGUA in dry-run mode ("it" or "en" once trimmed), else
// the one saved in the settings file, else Italian.
std::string lingua_di_avvio(const std::optional<std::string>& file_impostazioni);

// The window made to fit the work area of its monitor with a margin, then centred in it.
void adatta_finestra(guscio::Finestra& finestra);

// The uninstaller's clean-up without its exit: removes the services, the application's user PATH
// entries, the Node link for the terminal and the application's Git in the work folder's Claude
// settings; answers the report's lines, the services line first.
std::vector<std::string> pulisci();
// Where the clean-up's report goes: the user's runtime folder, else ~/.cache (on Windows the
// user's temporary folder), under this name.
inline constexpr std::string_view nome_rapporto_pulizia = "velandrino-vrk77-pulizia.txt";
std::string file_rapporto_pulizia();

// Whether the self-tests may run: dry-run mode and a temporary home.
bool prove_permesse();
// The start test inside the built application: the resources, the chosen Node and the Kit
// client's help, written as a JSON report to `rapporto`. Answers the exit status (0, 1 or 2).
int prova_avvio(const std::string& rapporto);

// The configuration folder: the XDG config home (on Windows the user's roaming application-data
// folder as the system knows it) joined with the application identifier.
std::optional<std::string> cartella_configurazione();

}  // namespace vrk::avvio
