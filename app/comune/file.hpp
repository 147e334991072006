// Where the system's small files live under the home and the work folder, and how they are read
// and written: small JSON files never through a link nor beyond a bound, whole JSON files through
// a temporary sibling and a rename.
#pragma once

#include "piattaforma/esito.hpp"
#include "piattaforma/json.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vrk::comune {

inline constexpr std::size_t massimo_tetti = 262144;
inline constexpr std::size_t massimo_pannello = 65536;
inline constexpr std::string_view formato_pannello = "velandrino-collegamento/1";

// home/dorvanta/collegamenti/<nome>
std::string cartella_collegamento(std::string_view home, std::string_view nome);
// home/.config/dorvanta/segreti
std::string cartella_segreti(std::string_view home);
// cartella/.vrk/pannello/<chiave>.json, `chiave` being the Kit module's key.
std::string file_pannello_modulo(std::string_view cartella, std::string_view chiave);

// The largest file that leggi_testo reads.
inline constexpr std::size_t massimo_testo = 64 * 1024 * 1024;

// The whole file as text (links followed); nothing when it cannot be opened or read, or is no
// regular file (a FIFO, a device, a folder) or is larger than massimo_testo.
std::optional<std::string> leggi_testo(const std::string& percorso);

// Any JSON value of a regular file of at most `massimo` bytes; nothing for a link, a folder, a
// larger file, a read failure or text that is not JSON. The file is opened without following a
// link and checked on the opened descriptor, so nothing can be swapped in between.
std::optional<json> leggi_json_piccolo(const std::string& percorso, std::size_t massimo);

// The file's JSON object; an empty object for a missing or unreadable file, text that is not JSON
// or JSON that is not an object. Links are followed; there is no size bound.
json leggi_json(const std::string& percorso);

// The module's panel link record when it is an object of the format "velandrino-collegamento/1".
std::optional<json> leggi_pannello_modulo(std::string_view cartella, std::string_view chiave);

// Whether a linked service may act on its own, and how many actions a day.
struct Tetti {
    bool accese = false;
    std::uint64_t al_giorno = 0;  // 0 when accese is false
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Tetti, accese, al_giorno)

// The caps of service `chiave` from dorvanta/controllo/tetti.json: on only at level "L2" and
// without the service's azioni-spente marker; 5 a day when the file names no number.
Tetti leggi_tetti(std::string_view home, std::string_view chiave);

// Whether the brake script exists (and is not a folder) in dorvanta/controllo or in the Kit's
// autonomia module.
bool freni_presenti(std::string_view home, std::string_view kit);

// An account's display name: white space runs made one blank, control characters dropped, at most
// 60 characters; "(senza nome)" / "(no name)" when nothing is left.
std::string nome_o_senza_nome(std::string_view testo);

json testi_in_array_json(const std::vector<std::string>& testi);

// Writes the value as compact JSON through the sibling "<name without extension>.json.tmp" and a
// rename, making the target's folder first. Readers see the old file or the new one. The error's
// message is the system's description of what failed; what a failed rename does with the
// temporary file is privato::scrivi_file_privato's rule.
Esito<> scrivi_json_atomico(const std::string& percorso, const json& valore);

// Renames `da` over `a`, replacing a file already there (as POSIX rename does; Windows' own rename
// refuses an existing target, and one held open for a moment is tried again for about a second).
// 0, or the errno value of the failure.
int sostituisci_file(const std::string& da, const std::string& a);

// What tells one file from another that took its name on the same volume (the inode; Windows'
// file index), links followed; 0 when the path cannot be read.
std::uint64_t identita_file(const std::string& percorso);

// "mancante" (missing or not a folder), "vuota" (nothing but .localized and .DS_Store) or "ok"
// (also when the folder cannot be listed).
std::string stato_cartella(const std::string& percorso);

// Something exists there and is not a folder (a link is followed to its target).
bool e_file_esistente(const std::string& percorso);
// A folder exists there (a link to a folder counting).
bool e_cartella_esistente(const std::string& percorso);

}  // namespace vrk::comune
