// The user's own PATH: the folders the application adds so that a terminal finds `claude`, Node
// and the Kit's tools, and removes again at uninstall. The rules over the PATH text (when two
// entries are the same folder, which candidates are missing, where new entries go, which entries
// a removal keeps) are pure text in two flavours; the host's is the inline namespace.
//
// Where the value lives is the backend's business. On Windows it is the registry value
// HKCU\Environment\Path. On POSIX systems it is a small shell file that the application owns,
// `path.sh` in the application's folder, sourced by one marked block in ~/.profile and ~/.bashrc;
// the value is the folder list in that file, and an empty value is no file and no block at all.
#pragma once

#include "piattaforma/esito.hpp"
#include "piattaforma/percorsi.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vrk::path_utente {

using percorsi::AmbienteUtente;

// The registry type of the value, kept as it was found. A POSIX file has no type: it reads as
// Espandibile and the type given to a write is ignored.
enum class TipoValore : std::uint32_t { Semplice = 1, Espandibile = 2 };

struct ValorePath {
    std::string testo;
    TipoValore tipo = TipoValore::Espandibile;
};

VRK_OSPITE_WINDOWS namespace windows {

inline constexpr char separatore = ';';

// %NAME% references to the record's folders (USERPROFILE, HOME, LOCALAPPDATA, APPDATA,
// PROGRAMFILES, PROGRAMFILES(X86), PROGRAMDATA, SYSTEMROOT; names in any ASCII case) replaced by
// their values; an unknown name, or one whose value is empty, stays as it is written.
std::string espandi_variabili(std::string_view testo, const AmbienteUtente& ambiente);
// Trimmed, outer double quotes dropped, expanded, "/" made "\", trailing "\" dropped, lower-cased.
std::string chiave_voce_path(std::string_view voce, const AmbienteUtente& ambiente);
// The candidates, in order, whose key is the key of no non-blank entry of `path`.
std::vector<std::string> voci_mancanti(std::string_view path, std::span<const std::string> candidati,
                                       const AmbienteUtente& ambiente);
// The entries, in order, that are blank or whose key is the key of none of `da_togliere`.
std::vector<std::string> voci_da_tenere(std::span<const std::string> voci, std::span<const std::string> da_togliere,
                                        const AmbienteUtente& ambiente);
// The text with the missing candidates inserted in front of the Store's Python aliases (else
// after the last non-empty entry), everything else unchanged; nothing when none is missing.
std::optional<std::string> con_voci_aggiunte(std::string_view path, std::span<const std::string> candidati,
                                             const AmbienteUtente& ambiente);

}  // namespace windows

VRK_OSPITE_POSIX namespace posix {

inline constexpr char separatore = ':';

// The POSIX file holds its folders literally (a shell never expands what the application writes
// there in single quotes), so there is nothing to expand: the text comes back as it is.
std::string espandi_variabili(std::string_view testo, const AmbienteUtente& ambiente);
// Trimmed, outer double quotes dropped, trailing "/" dropped; names are case-sensitive.
std::string chiave_voce_path(std::string_view voce, const AmbienteUtente& ambiente);
std::vector<std::string> voci_mancanti(std::string_view path, std::span<const std::string> candidati,
                                       const AmbienteUtente& ambiente);
std::vector<std::string> voci_da_tenere(std::span<const std::string> voci, std::span<const std::string> da_togliere,
                                        const AmbienteUtente& ambiente);
std::optional<std::string> con_voci_aggiunte(std::string_view path, std::span<const std::string> candidati,
                                             const AmbienteUtente& ambiente);

// The shell file that holds the value: it appends the folders to PATH unless they are there
// already (a nested shell inherits them), and exports it.
std::string testo_file_path(std::string_view valore);
// The value written in such a file; nothing when the file has no value line that reads back.
std::optional<std::string> valore_da_file_path(std::string_view testo_file);

// How a start file sources the PATH file: the marked block, added at the end. `a_capo` is set
// when the file did not end with a line feed (one is put before the block), `nuovo` when the file
// did not exist; the block's closing line remembers either, so that taking it out gives back the
// file byte for byte.
std::string con_blocco(std::string_view file, std::string_view file_path, bool nuovo);
bool ha_blocco(std::string_view file);
struct SenzaBlocco {
    std::string testo;
    bool era_nuovo = false;  // the block had made the file, and nothing else is left in it
};
// The file without any of its complete blocks; nothing when it holds none.
std::optional<SenzaBlocco> senza_blocco(std::string_view file);

}  // namespace posix

// Where the value lives on this system: on POSIX systems the home (for its start files) and the
// folder that holds path.sh. Windows ignores both.
struct PostoPath {
    std::string home;
    std::string cartella;
};

// The value; nothing when there is none; a Sistema error (or Formato, for a POSIX file that does
// not read back) otherwise.
Esito<std::optional<ValorePath>> leggi_path_utente(const PostoPath& posto);
// Stores the value. On POSIX systems a value without any non-blank entry removes the file and the
// blocks; another value writes the file (privately, through a rename) and adds the blocks where
// they are missing.
Esito<> scrivi_path_utente(const PostoPath& posto, std::string_view testo, TipoValore tipo);
// Removes the value altogether (on POSIX systems the file and the blocks, as an empty value does);
// a value that is not there is no error.
Esito<> togli_path_utente(const PostoPath& posto);
// Tells running programs that the environment changed (Windows' broadcast; POSIX systems have
// none: only shells started afterwards read the start files).
void avvisa_cambio_ambiente();
// Adds the missing candidates: reads (an absent value is an empty Espandibile one), inserts,
// writes with the type found and announces the change. True when the value changed.
Esito<bool> aggiungi_al_path_utente(const PostoPath& posto, const AmbienteUtente& ambiente,
                                    std::span<const std::string> candidati);

}  // namespace vrk::path_utente
