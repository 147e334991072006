// The WhatsApp link: a local bridge that the customer's Kit provides. The application runs the
// Kit's script and reads its report, installs the bridge's libraries in the background, and shows
// the pairing code as data. What other modules see of it.
#pragma once

#include "guscio/guscio.hpp"
#include "piattaforma/esito.hpp"
#include "piattaforma/json.hpp"

#include <string>

namespace vrk::whatsapp {

// ---------------------------------------------------------------------------------------------
// The page's commands. Each error's message is the text the page shows.

// The bridge's state object.
Esito<json> whatsapp_stato(std::string cartella);
// The warning's lines, as the Kit's script prints them.
Esito<json> whatsapp_avvertenza(std::string cartella);
// Asks, then types the acceptance into the script's question.
Esito<json> whatsapp_accetta(guscio::Applicazione& app, std::string cartella);
// Asks, then downloads the bridge's libraries on a thread of its own.
Esito<json> whatsapp_installa(guscio::Applicazione& app, std::string cartella);
// Starts the bridge for pairing, starts it, stops it.
Esito<json> whatsapp_collega(std::string cartella);
Esito<json> whatsapp_avvia(std::string cartella);
Esito<json> whatsapp_ferma(std::string cartella);

}  // namespace vrk::whatsapp
