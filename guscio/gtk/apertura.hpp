// Handing an address or a folder to the system's opener, outside the window.
#pragma once

#include "piattaforma/esito.hpp"

#include <string>

namespace vrk::guscio::gtk {

// Through GIO's default handler, else xdg-open found on PATH. In dry-run mode nothing is opened:
// one line on standard error says what would have been.
Esito<> apri_fuori(const std::string& indirizzo);
// Opens the folder that holds `percorso` (an absolute path).
Esito<> mostra_nella_cartella(const std::string& percorso);

}  // namespace vrk::guscio::gtk
