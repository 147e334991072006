// The invoicing link: the page's commands of the invoicing card. The Kit's script talks to the
// invoicing service and stores the token; these commands check the pasted token, hand it to the
// script on its standard input, turn the script's report into the card's state, keep the state
// file of the last verification and remove the link. Each error's message is the text the page shows.
#pragma once

#include "guscio/guscio.hpp"
#include "piattaforma/esito.hpp"
#include "piattaforma/json.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace vrk::fatture {

Esito<json> fatture_stato(std::string cartella);
Esito<json> fatture_collega(std::string cartella, std::string token);
// Only a number from 1 to 999 is a company of the list.
Esito<json> fatture_verifica(std::string cartella, std::optional<std::uint32_t> azienda);
Esito<json> fatture_scollega(guscio::Applicazione& app, std::string cartella);

}  // namespace vrk::fatture
