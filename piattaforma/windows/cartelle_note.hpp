// The user's known folders as the system resolves them (a redirected desktop or a roaming profile
// moved elsewhere included), for the Windows roads that name the folder itself rather than an
// environment variable: the application's configuration folder as the desktop shell places it
// and the desktop a shortcut goes on. The support folder and the home are read from the
// environment instead (percorsi::cerca_cartelle_programmi), as their rules say.
#pragma once

#include <optional>
#include <string>

namespace vrk::win {

enum class CartellaNota { Profilo, DatiRoaming, DatiLocali, Scrivania };

// The folder's path as UTF-8 text, without a trailing separator; nothing when the system does not
// know it for this user (a service account has no desktop).
std::optional<std::string> cartella_nota(CartellaNota cartella);

} // namespace vrk::win
