// Files and folders readable by the customer alone. On POSIX systems private means mode 0600 for
// a file and 0700 for a folder, owned by the user, with no extra ACL entries. Private files are
// created private from the start: never written first and restricted afterwards.
#pragma once

#include "piattaforma/esito.hpp"
#include "piattaforma/fd.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vrk::privato {

// Makes an existing file (`ereditabile` false) or folder (true) private, without following a
// link; extra ACL entries are removed. The error is the system's.
Esito<> rendi_privato(const std::string& percorso, bool ereditabile);
inline Esito<> rendi_privata_cartella(const std::string& percorso) { return rendi_privato(percorso, true); }
inline Esito<> rendi_privato_file(const std::string& percorso) { return rendi_privato(percorso, false); }

// True unless the file is known to be the user's alone: a foreign owner, any group or other
// permission bit, extra ACL entries, or any failure to check all count as access.
bool altri_hanno_accesso(const std::string& percorso);

// Creates a new file for writing with mode 0600; refuses an existing file or link.
Esito<Fd> crea_file_privato(const std::string& percorso);

// Replaces `percorso` whole with `contenuto`: a private temporary sibling (a stale one is removed
// first) is written, flushed to the disk and renamed over the target, so readers see the old file
// or the new one. Without `temporaneo` the sibling is ".<name>.<pid>.tmp", and the ones left by
// writers that no longer run are removed first. A failed write removes the temporary file. A
// failed rename leaves it on POSIX systems; on Windows, where a replace refused for a moment (an
// antivirus, an indexer) is tried again for about a second first, it removes it.
Esito<> scrivi_file_privato(const std::string& percorso, std::string_view contenuto,
                            const std::optional<std::string>& temporaneo = std::nullopt);

namespace interno {
// The name of the temporary that writer `pid` uses for the file `nome`: ".<nome>.<pid>.tmp".
std::string nome_temporaneo(std::string_view nome, std::uint64_t pid);
// The pid in such a name, or 0 for any other entry.
std::uint64_t pid_del_temporaneo(std::string_view voce, std::string_view nome);
}  // namespace interno

// Makes the folder and its missing parents, each new one with mode 0700; an existing folder (or a
// link to one) is left as it is. An existing non-folder is an error.
Esito<> crea_cartella_privata(const std::string& percorso);

}  // namespace vrk::privato
