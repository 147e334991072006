// Diagnostics: whether something went wrong lately, and where, without any message text.
#pragma once

#include "piattaforma/esito.hpp"
#include "piattaforma/json.hpp"

#include <optional>
#include <string>

namespace vrk::diagnosi {

// A short code from a JSON value: a text's ASCII letters, digits, "-" and "_", at most 24 of
// them; nothing for a value that is not a text or leaves nothing.
std::optional<std::string> pulisci_codice(const json* valore);

// The application's last error and the remote listener's, each when written in the last three
// days: {quanti, voci: [{dove, motivo}]}. Never fails.
Esito<json> errori_recenti();

}  // namespace vrk::diagnosi
