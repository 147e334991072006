// The application settings file app.json: where it is, and the Claude model chosen in it.
#pragma once

#include "piattaforma/esito.hpp"
#include "piattaforma/json.hpp"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vrk::comune {

inline constexpr std::string_view identificativo_app = "eu.quarnetolvide.velandrino";

// The settings file: the shell's configuration folder joined with "app.json"; in dry-run mode
// home/.velandrino-app.json whatever the shell says. Nothing when the shell has no folder.
std::optional<std::string> percorso_app_json(const std::optional<std::string>& cartella_configurazione);

// A writer holds the lock for one read and one rename; waiting longer means something is stuck.
inline constexpr std::chrono::milliseconds attesa_impostazioni{10000};

// Reads the settings file, lets `cambia` change it and writes it whole (temporary and rename),
// under the lock file "<file>.lock" that every writer in every process takes, so that no change is
// lost to another. It may wait for the lock up to `attesa`, so it never runs on the window's
// thread. A failure says plainly that the settings were not saved, and why (a lock held too long:
// TempoScaduto).
Esito<> modifica_impostazioni(const std::string& file, const std::function<void(json&)>& cambia,
                              std::chrono::milliseconds attesa = attesa_impostazioni);

// "sonnet", "haiku" or "opus" as the settings file's `modello` says exactly; "sonnet" otherwise.
std::string modello_scelto(const std::optional<std::string>& file_impostazioni);

}  // namespace vrk::comune
