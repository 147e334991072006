// The work folder: whether a text names an acceptable folder to install into, and its one
// canonical spelling. The check is textual only (a folder that does not exist yet passes), so it
// comes in both path flavours; the host's flavour is the inline namespace.
#pragma once

#include "piattaforma/esito.hpp"
#include "piattaforma/percorsi.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace vrk::comune {

VRK_OSPITE_WINDOWS namespace windows {

// The accepted folder in normalised form (drive letter, backslashes only, no trailing separator),
// or an Argomenti error whose message is the user text to pass back unchanged. `ambiente` gives
// the system folders; the overload without it reads them afresh with the given home.
Esito<std::string> valida_cartella(std::string_view cartella, std::string_view home, bool a_secco,
                                   const percorsi::AmbienteUtente& ambiente);
Esito<std::string> valida_cartella(std::string_view cartella, std::string_view home, bool a_secco);

// The work folder saved under `cartella` in the settings file, when it is still acceptable;
// nothing for every other case (no file, unreadable, no text there, refused).
std::optional<std::string> cartella_salvata(const std::optional<std::string>& file_impostazioni,
                                            std::string_view home);

}  // namespace windows

VRK_OSPITE_POSIX namespace posix {

// The same rules over absolute "/" paths: the root and a folder directly under it, the home
// itself, the system folders and the home's reserved folders are refused; names compare exactly.
Esito<std::string> valida_cartella(std::string_view cartella, std::string_view home, bool a_secco,
                                   const percorsi::AmbienteUtente& ambiente);
Esito<std::string> valida_cartella(std::string_view cartella, std::string_view home, bool a_secco);

std::optional<std::string> cartella_salvata(const std::optional<std::string>& file_impostazioni,
                                            std::string_view home);

}  // namespace posix

}  // namespace vrk::comune
