// Media link and social content plan: what other modules see of them. Claude Code reaches the
// media service as a remote MCP server that it registers and signs in to itself; the application
// finds the registration, hooks the Kit's spending check into the work folder, runs the sign-in,
// reads the credits, sets the monthly cap, and reads the social content plan of the work folder.
#pragma once

#include "guscio/guscio.hpp"
#include "piattaforma/esito.hpp"
#include "piattaforma/json.hpp"

#include <optional>
#include <string>

namespace vrk::higgsfield {

// ---------------------------------------------------------------------------------------------
// The page's commands. Each error's message is the text the page shows.

// The link's state object; `veloce` skips the live check through Claude Code.
Esito<json> higgsfield_stato(std::string cartella, bool veloce);
// The link steps of the Kit (or of the application's copy) in the interface language.
Esito<json> higgsfield_passi(std::string cartella);
// Asks, registers the server in the customer's Claude Code profile, hooks the folder, signs in.
Esito<json> higgsfield_collega(guscio::Applicazione& app, std::string cartella);
// Starts the sign-in of a registered server.
Esito<json> higgsfield_login(std::string cartella);
// The state with the live check, and the sign-in address while the sign-in runs. A finished
// sign-in brings the window back to the front.
Esito<json> higgsfield_controlla(guscio::Applicazione& app, std::string cartella);
// Asks, stops the sign-in, signs Claude Code out and removes the registration.
Esito<json> higgsfield_scollega(guscio::Applicazione& app, std::string cartella);
// Opens the running sign-in's address again.
Esito<json> higgsfield_riapri();
// Asks, then has the Kit's script store the monthly cap typed in `crediti`.
Esito<json> higgsfield_tetto(guscio::Applicazione& app, std::string cartella, std::string crediti);

// The summary of the folder's social content plan.
Esito<json> social_stato(std::string cartella);
// Makes the plan's folder and shows it in the file manager.
Esito<void> social_apri(std::string cartella);

// Ends the running sign-in, if any, killing and reaping its child: for the end of the application.
void ferma_accesso_higgsfield();

}  // namespace vrk::higgsfield
