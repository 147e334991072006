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

// The absolute path on this host's disk (POSIX: "/..."; Windows: drive-absolute, reparse points
// counting as links) with its links followed (its longest existing leading part resolved, the rest
// appended); nothing when a name on the way exists but leads nowhere, or the path is not absolute.
std::optional<std::string> risolvi_collegamenti(std::string_view percorso);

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
// Textual only, as the Windows flavour.
Esito<std::string> valida_cartella(std::string_view cartella, std::string_view home, bool a_secco,
                                   const percorsi::AmbienteUtente& ambiente);
// The same, and then the place the folder really is, through `risolvi` (links followed in the
// folder and in the home), is judged again: a folder that is a link into ~/.ssh or to the home
// is refused like ~/.ssh or the home, and so is a folder that holds the home. The accepted text
// stays the one given.
Esito<std::string> valida_cartella(std::string_view cartella, std::string_view home, bool a_secco,
                                   const percorsi::AmbienteUtente& ambiente,
                                   std::optional<std::string> (*risolvi)(std::string_view));
// With the system folders of the given home and this host's disk.
Esito<std::string> valida_cartella(std::string_view cartella, std::string_view home, bool a_secco);

std::optional<std::string> cartella_salvata(const std::optional<std::string>& file_impostazioni,
                                            std::string_view home);

}  // namespace posix

}  // namespace vrk::comune
