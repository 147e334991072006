// Handing an address or a folder to the system's opener, outside the window.
#pragma once

#include "piattaforma/esito.hpp"

#include <chrono>
#include <functional>
#include <string>

namespace vrk::guscio::gtk {

// Told once how the opening went: nothing, or a failure in the customer's words.
using AperturaFatta = std::move_only_function<void(Esito<>)>;

// Through GIO's default handler, else xdg-open found on PATH, watched for apri::attesa_esito_apertura
// (a quick failure is reported, an opener still running counts as done). Never waits on the UI
// thread: the outcome comes to `fatta` later, on the UI thread. In dry-run mode nothing is opened (unless
// VRK_APRI_VERO is set, for the opener's own tests): one line on standard error says what would
// have been.
void apri_fuori(const std::string& indirizzo, AperturaFatta fatta);
// Opens the folder that holds `percorso` (an absolute path), the same way.
void mostra_nella_cartella(const std::string& percorso, AperturaFatta fatta);

}  // namespace vrk::guscio::gtk
