// The one file operation of the rules that needs the platform: appending to a text file.
#pragma once

#include <string>
#include <string_view>

namespace vrk::chat::regole {

// Appends `riga` to the file, creating it when missing; a file created here gets `intestazione`
// first. A link in the file's place is not followed. Writes interrupted by a signal are
// repeated; any other failure ends the append silently.
void aggiungi_a_file(const std::string& percorso, std::string_view intestazione, std::string_view riga);

}  // namespace vrk::chat::regole
