// The interface language as files: the choice kept in the settings file, the small `lingua`
// files that the Kit's scripts read, and the translation of a Kit document's texts.
#pragma once

#include "piattaforma/json.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace vrk::comune {

// "it" or "en" from the settings file's `lingua` (trimmed); nothing for anything else.
std::optional<std::string> leggi_lingua(const std::optional<std::string>& file_impostazioni);

// Writes the code and a line feed to `lingua` in the work folder's `.vrk` folder, through
// `.lingua.tmp`. Nothing happens when the folder is missing (it is never created), when the code
// is not "it" or "en", or when the file already holds the code. Failures are silent.
void salva_lingua(std::string_view cartella, std::string_view codice);
// The same in the data folder `dorvanta` of the home.
void salva_lingua_file(std::string_view home, std::string_view codice);

// With English on, a document holding a `testi_en` dictionary comes back with every text that is
// a key of it replaced by its English text (members named `testi_en` and object keys are kept).
// Every other document comes back unchanged.
json scegli_testi_lingua(const json& documento, bool inglese);

// Whether a folder lies in a temporary location (inside the user's temporary folder, but not that
// folder itself); links are resolved when the folder exists, else its text is judged.
bool e_cartella_temporanea(std::string_view percorso);

}  // namespace vrk::comune
