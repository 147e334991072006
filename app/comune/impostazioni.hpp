// The application settings file app.json: where it is, and the Claude model chosen in it.
#pragma once

#include "piattaforma/esito.hpp"
#include "piattaforma/json.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vrk::comune {

inline constexpr std::string_view identificativo_app = "eu.quarnetolvide.velandrino";

// The settings file: the shell's configuration folder joined with "app.json"; in dry-run mode
// home/.velandrino-app.json whatever the shell says. Nothing when the shell has no folder.
std::optional<std::string> percorso_app_json(const std::optional<std::string>& cartella_configurazione);

// Reads the settings file, lets `cambia` change it and writes it whole (temporary and rename),
// under the lock file "<file>.lock" that every writer in every process takes, so that no change is
// lost to another; a lock held past 10 seconds gives the time-out message.
Esito<> modifica_impostazioni(const std::string& file, const std::function<void(json&)>& cambia);

// "sonnet", "haiku" or "opus" as the settings file's `modello` says exactly; "sonnet" otherwise.
std::string modello_scelto(const std::optional<std::string>& file_impostazioni);

}  // namespace vrk::comune
