// Inside the desktop shortcut module: the part that touches the desktop, one per system.
#pragma once

#include <string>
#include <string_view>

namespace vrk::scrivania {

// Makes or updates the shortcut to `cartella` (validated, existing) and answers as the Windows
// script does: "fatto", "aggiornato", "occupato", or "errore: " and what went wrong.
std::string fai_collegamento(std::string_view cartella);

}  // namespace vrk::scrivania
