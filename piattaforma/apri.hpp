// Opening a file, a folder or an address with the system's own programs, and the short list of
// address forms that the application may open. Nothing waits for what was opened.
#pragma once

#include "piattaforma/esito.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace vrk::apri {

// The longest address the opener takes. A sign-in that checks its address first uses the same
// bound, so that an address it lets through is one that opens.
inline constexpr std::size_t massimo_indirizzo = 1999;

// Allowed: "https://", "mailto:", "http://127.0.0.1:" or "http://localhost:" at the start; at most
// 1999 bytes; no white space, control character, ", ' or `; a mailto: address without an
// attachment parameter (a page must not make the mail program attach a file of the customer's).
bool indirizzo_ammesso(std::string_view indirizzo);

// What the customer reads when nothing could open a path or an address.
std::string testo_non_aperto();

// What the opener of this system would be asked, for the test log of dry-run mode, where nothing
// opens: "xdg-open '<cosa>'" (Windows: "ShellExecute open '<cosa>'").
std::string riga_apertura(std::string_view cosa);

// Hands a path or an address to the desktop's default handler (GIO), falling back to xdg-open.
// The error names what failed; callers show their own message.
Esito<> apri_con_sistema(std::string_view percorso_o_indirizzo);

// Checks the address, then apri_con_sistema. A refused address: Argomenti, with a text for the
// customer.
Esito<> apri_indirizzo(std::string_view indirizzo);

}  // namespace vrk::apri
