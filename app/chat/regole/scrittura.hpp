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
    // Leads into the file system of the processes (/proc), where a name means something else in
    // every process: /proc/self/cwd is the application's folder here and Claude Code's there.
    // Never followed, so never judged as the place it seems to be.
    Processo,
};

struct Canonico {
    Presenza presenza = Presenza::Assente;
    std::string percorso;
    // A file other than a folder that has more names than this one (hard links): writing it
    // changes the file under every name, wherever the others lie.
    bool piu_nomi = false;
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

// Glob patterns, one path component at a time, letter case ignored.
// The texts of a pattern with its braces expanded ("{a,b}/x" -> "a/x", "b/x"); nothing when that
// gives more than `limite` texts.
std::optional<std::vector<std::string>> espandi_graffe(std::string_view modello, std::size_t limite);
// The name holds a character that makes it a pattern.
bool ha_jolly(std::string_view nome) noexcept;
// One component of a pattern takes the name.
bool nome_corrisponde(std::string_view modello, std::string_view nome);
// The pattern's components ("**" any number of names) can match `nomi` or a path below them.
bool modello_raggiunge(std::span<const std::string> modello, std::span<const std::string> nomi);

VRK_OSPITE_WINDOWS namespace windows {

// /c/Users/anna/a.txt and /cygdrive/c/Users/anna/a.txt -> C:\Users\anna\a.txt
std::string da_git_bash(std::string_view testo);
// Administrative shares, ":" in a name, names ending in a dot or a space, a drive without a root.
bool sintassi_riservata(std::string_view testo);
// What a path text names before any disk is asked. A device (the \\.\ and \\?\ namespaces other
// than a drive or a share, or a name such as NUL, CON or COM1 that Windows takes for a device in
// any folder) means something else than a file, like the POSIX /proc; a server on the network is
// never queried on Claude's word, for the query itself would sign the customer in to it.
enum class Luogo { Disco, Dispositivo, Rete };
Luogo luogo_del_testo(std::string_view percorso);
// "." dropped, ".." removing the part before it, then the longest existing leading part resolved
// on the disk and the rest appended unchanged; nothing when no leading part resolves, when one
// exists but cannot be followed, or when the path leads into /proc.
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
