// Opening a file, a folder or an address with the system's own programs, and the short list of
// address forms that the application may open. Nothing waits for what was opened.
#pragma once

#include "piattaforma/esito.hpp"

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace vrk::apri {

// How long the opener is watched after the start: a failure it shows at once (no program for the
// address) is reported; one still running by then has found a program, and the open counts as done.
// Some of xdg-open's back-ends wait for the program they started, so waiting longer would only
// hold the caller.
inline constexpr std::chrono::milliseconds attesa_esito_apertura{500};

// The longest address the opener takes. A sign-in that checks its address first uses the same
// bound, so that an address it lets through is one that opens.
inline constexpr std::size_t massimo_indirizzo = 1999;

// A provider's sign-in address carries a long query (scopes, state, challenge): it may be up to 4000
// bytes long, as far as this system's opener takes one (Windows' shell copies an address into a
// buffer of 2083 characters; the desktop's opener here has no bound of its own).
std::size_t massimo_indirizzo_accesso() noexcept;

// Allowed: "https://", "mailto:", "http://127.0.0.1:" or "http://localhost:" at the start; at most
// `massimo` bytes (the opener's own bound unless said); no white space, control character, ", ' or `;
// a mailto: address without an attachment parameter (a page must not make the mail program attach
// a file of the customer's).
bool indirizzo_ammesso(std::string_view indirizzo, std::size_t massimo = massimo_indirizzo);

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
// The same for a sign-in address that its caller has checked, under massimo_indirizzo_accesso().
Esito<> apri_indirizzo_accesso(std::string_view indirizzo);

}  // namespace vrk::apri
