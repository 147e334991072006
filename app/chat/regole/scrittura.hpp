// The path rules of the chat in two flavours, Windows and POSIX, over a file system behind an
// interface: where a file write may go, which reads outside the work folder are refused, and
// which paths hold keys or reserved folders. The grammar of each flavour is pure text logic; the
// disk is only asked for the canonical form of an existing path and for one file's text. The
// host's flavour is the inline namespace, used with the real disk by regole.hpp.
#pragma once

#include "app/chat/regole/regole.hpp"
#include "piattaforma/percorsi.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vrk::chat::regole {

enum class Presenza {
    Assente,        // nothing of that name
    Presente,       // exists, and `percorso` is its canonical form
    Irrisolvibile,  // exists but cannot be followed: a dangling or looping link, a folder not searchable
};

struct Canonico {
    Presenza presenza = Presenza::Assente;
    std::string percorso;
};

// What the path rules ask of the file system.
class Disco {
public:
    virtual ~Disco() = default;
    // The canonical form of the path, links followed. `probabile` says that the path is likely
    // to exist (a parent of a missing name), which lets the disk pick the cheaper query.
    virtual Canonico canonico(const std::string& percorso, bool probabile) const = 0;
    // The whole text of a file; nothing when it cannot be read.
    virtual std::optional<std::string> leggi(const std::string& percorso) const = 0;
};

// The host's own file system.
const Disco& disco_locale();

// Where one decision takes place.
struct Luoghi {
    std::string_view cartella;                       // the work folder, absolute
    std::string_view home;                           // the customer's home folder, absolute
    const Disco& disco;
    // The system's folders for that home, asked only when a write outside the home needs them.
    std::vector<std::string> (*cartelle_sistema)(std::string_view home);
};

// The places of a decision on this host: its own disk and system folders.
Luoghi luoghi_locali(std::string_view cartella, std::string_view home);

VRK_OSPITE_WINDOWS namespace windows {

// /c/Users/anna/a.txt and /cygdrive/c/Users/anna/a.txt -> C:\Users\anna\a.txt
std::string da_git_bash(std::string_view testo);
// Administrative shares, ":" in a name, names ending in a dot or a space, a drive without a root.
bool sintassi_riservata(std::string_view testo);
// "." dropped, ".." removing the part before it, then the longest existing leading part resolved
// on the disk and the rest appended unchanged; nothing when no leading part resolves, or when one
// exists but cannot be followed.
std::optional<std::string> risolvi_percorso(std::string_view percorso, const Disco& disco);
DecisionePermesso decidi_scrittura(std::string_view strumento, const json& ingresso, const Luoghi& luoghi);
// A refusal for a read-only tool whose path lies outside the work folder and looks like a key or
// lies in a reserved folder; nothing when the read may go ahead.
std::optional<Rifiuta> rifiuto_lettura(std::string_view strumento, const json& ingresso, const Luoghi& luoghi);
// The canonical path lies in one of the home's reserved folders, or has a component ".kit".
bool in_cartella_riservata(std::string_view canonico, std::string_view home_canonico);
// The home's reserved folders, relative to the home with "/" between names.
std::span<const std::string_view> cartelle_riservate() noexcept;
// The texts of a path's components: the prefix as written, "\" for the root, ".", "..", the names.
std::vector<std::string> testi_componenti(std::string_view percorso);
// The components of `percorso` after those of `cartella`, when it lies inside it (exact compare).
std::optional<std::vector<std::string>> parti_dentro(std::string_view percorso, std::string_view cartella);
// The text of `percorso` after the components of `cartella`, as it stands (separators included).
std::optional<std::string> resto_dentro(std::string_view percorso, std::string_view cartella);
// The last name of a path; empty when it ends at a root, a prefix or "..".
std::string ultimo_nome(std::string_view percorso);
std::string unisci(std::string_view base, std::string_view relativo);
inline constexpr char separatore = '\\';

}  // namespace windows

VRK_OSPITE_POSIX namespace posix {

std::optional<std::string> risolvi_percorso(std::string_view percorso, const Disco& disco);
DecisionePermesso decidi_scrittura(std::string_view strumento, const json& ingresso, const Luoghi& luoghi);
std::optional<Rifiuta> rifiuto_lettura(std::string_view strumento, const json& ingresso, const Luoghi& luoghi);
bool in_cartella_riservata(std::string_view canonico, std::string_view home_canonico);
std::span<const std::string_view> cartelle_riservate() noexcept;
std::vector<std::string> testi_componenti(std::string_view percorso);
std::optional<std::vector<std::string>> parti_dentro(std::string_view percorso, std::string_view cartella);
std::optional<std::string> resto_dentro(std::string_view percorso, std::string_view cartella);
std::string ultimo_nome(std::string_view percorso);
std::string unisci(std::string_view base, std::string_view relativo);
inline constexpr char separatore = '/';

}  // namespace posix

}  // namespace vrk::chat::regole
