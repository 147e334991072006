// The shortcut to the work folder on the customer's desktop, and the record of it that the work
// folder keeps in .kit/scrivania.json. The shortcut carries a fixed mark, and a desktop item of
// the same name without that mark is never replaced.
#pragma once

#include "piattaforma/esito.hpp"
#include "piattaforma/json.hpp"
#include "piattaforma/percorsi.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace vrk::scrivania {

inline constexpr std::string_view nome_collegamento = "Velandrino VRK77 (cartella)";
inline constexpr std::string_view segno_collegamento = "Collegamento creato da Velandrino VRK77";

VRK_OSPITE_WINDOWS namespace windows {
inline constexpr std::string_view estensione = ".lnk";
inline constexpr std::string_view tipo_file = "lnk";

// What a shortcut file says, read through the system's own link object (Windows only).
struct Collegamento {
    std::string descrizione;  // where our mark is kept
    std::string destinazione;
    std::string argomenti;
    std::string icona;
    int indice_icona = 0;
};
// The customer's desktop folder as the system knows it (Windows only); in dry-run mode the
// home's own Desktop folder instead.
std::optional<std::string> cartella_scrivania();
// The shortcut at `file`; nothing when it cannot be read as one (Windows only).
std::optional<Collegamento> leggi_collegamento(const std::string& file);
}  // namespace windows

VRK_OSPITE_POSIX namespace posix {
// A desktop entry of type Link: file managers and desktops show it as the folder.
inline constexpr std::string_view estensione = ".desktop";
inline constexpr std::string_view tipo_file = "desktop";

// The desktop folder that ~/.config/user-dirs.dirs names (its text, if any), else home/Desktop.
std::string cartella_scrivania(std::optional<std::string_view> user_dirs, std::string_view home);
// The desktop entry for the folder, with the mark as its comment and `icona` (a path or a theme
// icon's name) as its icon.
std::string testo_collegamento(std::string_view cartella, std::string_view icona = "folder");
// The comment of a desktop entry's main group; nothing when it has none.
std::optional<std::string> commento_collegamento(std::string_view testo);
}  // namespace posix

struct EsitoScrivania {
    std::string esito;  // "creato", "aggiornato", "occupato", "spento", "errore" or "simulato"
    std::string riga;   // the line for the customer, in the interface language
    std::optional<std::string> tipo;  // the file's kind when a shortcut now exists by our doing
};
// esito, riga, avviso (always null), tipo: in this order.
json_ordinato in_json(const EsitoScrivania& esito);

// Creates, updates or leaves the shortcut, and records what it did. Fails only for a folder that
// is refused or does not exist; whatever goes wrong with the shortcut itself is an "errore".
Esito<EsitoScrivania> collegamento_scrivania(std::string_view cartella, bool attivo);

// The folder's desktop record; null when it is missing or not JSON.
json leggi_scrivania_kit(std::string_view cartella);

}  // namespace vrk::scrivania
