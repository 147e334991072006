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
// Runs once on the UI thread after the loop has started, before the page's first command.
void preparazione(guscio::Finestra& finestra, guscio::Applicazione& app, std::span<const std::string> argomenti);

// The configuration folder: the XDG config home joined with the application identifier.
std::optional<std::string> cartella_configurazione();

}  // namespace vrk::avvio
