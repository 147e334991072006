// The application shell's own commands: its settings (the work folder, the first-run step, the
// interface language, Claude's working mode) and the folder, link and environment commands.
#pragma once

#include "guscio/guscio.hpp"
#include "piattaforma/esito.hpp"
#include "piattaforma/json.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace vrk::applicazione {

// The stored settings for the page's start: `lingua` as the process has it, `cartella_stato` for
// a stored folder. On the way the saved folder gets the application's Claude permissions, and
// the support folder's copy of the application's Node is refreshed off this thread. Never fails.
Esito<json> app_leggi(guscio::Applicazione& app);
// Records the work folder (validated) and the first-run step reached.
Esito<void> app_salva(guscio::Applicazione& app, std::string cartella, std::string fase);
// Switches the interface language for the process and stores it; answers the code.
Esito<json> lingua_salva(guscio::Applicazione& app, std::string lingua);
// Reads and changes Claude's working mode: `auto` and the model.
Esito<json> impostazioni_app(guscio::Applicazione& app, std::optional<bool> automatico, std::optional<std::string> modello);

// The system's folder picker; the chosen folder as text, or null.
Esito<json> scegli_cartella(guscio::Applicazione& app);
// Whether the text names an acceptable work folder, before anything is made there:
// {ok: true, cartella: <its normal form>} or {ok: false, messaggio: <why not>}.
Esito<json> cartella_controlla(std::string cartella);
// Shows a work folder in the file manager (in dry-run mode only the test log hears of it).
Esito<void> apri_cartella(std::string cartella);
// Opens an address of the allow-list in the default program.
Esito<void> apri_link(std::string url);
// The environment report, with `installatore`: whether the Kit's module installer can run here.
Esito<json> ambiente(guscio::Applicazione& app);

}  // namespace vrk::applicazione
