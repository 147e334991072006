// Opening a file, a folder or an address with the system's own programs, and the short list of
// address forms that the application may open. Nothing waits for what was opened.
#pragma once

#include "piattaforma/esito.hpp"

#include <string_view>

namespace vrk::apri {

// Allowed: "https://", "mailto:", "http://127.0.0.1:" or "http://localhost:" at the start; at most
// 1999 bytes; no white space, control character, ", ' or `; a mailto: address without an
// attachment parameter (a page must not make the mail program attach a file of the customer's).
bool indirizzo_ammesso(std::string_view indirizzo);

// Hands a path or an address to the desktop's default handler (GIO), falling back to xdg-open.
// The error names what failed; callers show their own message.
Esito<> apri_con_sistema(std::string_view percorso_o_indirizzo);

// Checks the address, then apri_con_sistema. A refused address: Argomenti "IndirizzoNonAmmesso".
Esito<> apri_indirizzo(std::string_view indirizzo);

}  // namespace vrk::apri
