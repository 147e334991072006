// Where the application keeps the user PATH it manages, and the record of what it added there.
#pragma once

#include "app/comune/log.hpp"
#include "piattaforma/path_utente.hpp"

#include <string>
#include <string_view>

namespace vrk::comune {

// One folder a line: what the terminal links added to the user PATH, for the clean-up to undo.
inline constexpr std::string_view nome_aggiunte_path = "path-utente-aggiunte.txt";
// The user PATH as the application found it before its first change, written once: "tipo "
// followed by the value's type number, or by `tipo_assente` when there was no value, a line feed,
// the value, a line feed.
inline constexpr std::string_view nome_path_prima = "path-utente-prima.txt";
inline constexpr std::string_view tipo_assente = "assente";

// On POSIX systems the PATH file lies in the support folder, so that dry-run mode keeps it inside
// the home like everything else.
inline path_utente::PostoPath posto_path_utente(std::string_view home) {
    return {std::string(home), cartella_supporto(home)};
}

}  // namespace vrk::comune
