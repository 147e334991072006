// What the files of the Claude Code and Kit setup share among themselves; private to the module.
#pragma once

#include "piattaforma/esito.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/percorsi.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vrk::claude::interno {

// The application's Python among its resources: the folder a terminal needs, and the program
// that must be in it.
VRK_OSPITE_WINDOWS namespace windows {
inline constexpr std::string_view cartella_python[] = {"python"};
inline constexpr std::string_view programma_python = "python3.exe";
// A path as Claude Code's settings keep it: forward slashes only.
inline std::string per_impostazioni(std::string_view percorso) { return percorsi::windows::barre_avanti(percorso); }
}  // namespace windows
VRK_OSPITE_POSIX namespace posix {
inline constexpr std::string_view cartella_python[] = {"python", "bin"};
inline constexpr std::string_view programma_python = "python3";
inline std::string per_impostazioni(std::string_view percorso) { return std::string(percorso); }
}  // namespace posix

// The buttons of the boxes that make Claude Code or Node available in the terminal.
inline constexpr Testo etichetta_rendi{"Rendi disponibile", "Make it available"};
inline constexpr Testo etichetta_non_adesso{"Non adesso", "Not now"};

// The Node.js project's site, named where the application's Node is missing, and its download
// page in the customer's language.
inline constexpr std::string_view sito_node = "nodejs.org";
std::string_view pagina_node();


// The application's Python folder when the program is in it.
std::optional<std::string> cartella_python_app();

// The work folder as the page sent it, checked for the customer's home and dry-run mode.
Esito<std::string> cartella_accettata(std::string_view cartella);

// "Il Node dell'app non si trova: installa Node.js da nodejs.org." in the interface language.
std::string node_app_mancante();

// The support folder's bin, and the Node copy in it.
std::string bin_supporto(std::string_view home);
std::string node_supporto(std::string_view home);

// The whole file (links followed); the system's error when it cannot be opened or read.
Esito<std::string> leggi_file(const std::string& percorso);

// Makes a new folder for the user alone; false when anything is already there, a link included.
bool crea_cartella_nuova(const std::string& cartella);

using percorsi::percorso_fs;

// The system's description of an error number.
std::string testo_errno(int numero);

}  // namespace vrk::claude::interno
