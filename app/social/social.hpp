// The social networks' link state, as the Kit's social module reports it, with the command lines
// of the steps that the customer carries out in a terminal. What other modules see of it.
#pragma once

#include "piattaforma/esito.hpp"
#include "piattaforma/json.hpp"

#include <string>

namespace vrk::social {

// Runs the module's verification and reduces its report to the panel's fixed shape.
Esito<json> social_collegati_stato(std::string cartella);

}  // namespace vrk::social
