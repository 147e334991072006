// Claude Code's trust question, answered by the application for the customer's work folder: the
// folder's entry in ~/.claude.json gets `hasTrustDialogAccepted` true, whatever else the file
// holds staying as it was. Failures never reach the customer: they go to the warning log.
#pragma once

#include "piattaforma/percorsi.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace vrk::comune {

VRK_OSPITE_WINDOWS namespace windows {
// The key of a canonical folder in ~/.claude.json: "\" made "/" and, from 4 bytes on, no trailing "/".
std::string chiave_cartella_claude(std::string_view canonica);
}  // namespace windows

VRK_OSPITE_POSIX namespace posix {
// The canonical path itself (a "\" is a character of a POSIX name, not a separator).
std::string chiave_cartella_claude(std::string_view canonica);
}  // namespace posix

// What the marking learns from the text of ~/.claude.json before it writes anything.
enum class LetturaFidata {
    Fidata,             // the folder's entry has `hasTrustDialogAccepted` true
    DaSegnare,          // the entry, or `projects`, is missing, null, or not marked
    NonValido,          // the text is not a JSON object
    ProgettiNonOggetto, // `projects` is there but is not an object
    VoceNonOggetto,     // the folder's entry is there but is not an object
};

// From the whole parsed text: how the marking reads a file it is about to change.
LetturaFidata leggi_fidata_intera(std::string_view testo, std::string_view chiave);

// The same answer from a strict scan that parses only the folder's entry, as a child start needs
// with a file of many megabytes; nothing when the scan cannot be sure (parse it all then).
std::optional<LetturaFidata> leggi_fidata_scorrendo(std::string_view testo, std::string_view chiave);

// Marks the folder trusted in home/.claude.json. A file that is not a JSON object, or whose
// `projects` or folder entry is not an object, is left alone; a file that another program changes
// while it is edited is read again, three times at most. One marking at a time in the process.
// In dry-run mode with a home that is not temporary, only the test log hears of it.
void segna_cartella_fidata(std::string_view home, std::string_view cartella);

// At start: the folder saved in the settings file, when it passes the validation and exists, is
// marked trusted and gets the interface language in its `lingua` file.
void prepara_cartella_salvata(const std::string& file_impostazioni);

}  // namespace vrk::comune
