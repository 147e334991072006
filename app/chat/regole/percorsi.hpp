// The path rules that every tool and every command of the chat shares: where a path that Claude
// writes leads on the disk, which reads are refused, what a write of a path gets, which links lead
// out of the work folder and which Git folder a Git command would read. The file tools (Read,
// Glob, Grep, Write, ...) and the shell rules both judge their paths here, and only here.
//
// Two flavours, Windows and POSIX, over a file system behind an interface: the grammar of each
// flavour is pure text logic, the disk is only asked what a path is, what a folder holds and one
// small file's text. The host's flavour is the inline namespace, so an unqualified call is the
// rule of the running program.
//
// Every rule is bounded on the disk: a pattern's expansion, a walk below a folder and the climb
// of Git's search stop at the caps below, and past a cap the answer is the cautious one (a read
// is refused with its own text, a walk says it was not complete).
#pragma once

#include "app/chat/regole/regole.hpp"
#include "piattaforma/percorsi.hpp"

#include <cstddef>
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

// What an entry is, its link not followed (on Windows a link is any reparse point).
enum class TipoVoce { File, Cartella, Collegamento, Altro };

struct Voce {
    std::string nome;
    TipoVoce tipo = TipoVoce::Altro;
};

// A folder's entries, "." and ".." left out, in no particular order.
struct Elenco {
    std::vector<Voce> voci;
    bool completo = true;  // false: the folder holds more than were asked for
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
    // What the entry at the path is, a link at its end not followed; nothing when there is none.
    virtual std::optional<TipoVoce> tipo(const std::string& percorso) const = 0;
    // At most `massimo` entries of a folder; nothing when it cannot be listed.
    virtual std::optional<Elenco> elenca(const std::string& cartella, std::size_t massimo) const = 0;
};

// The host's own file system.
const Disco& disco_locale();

// Where one decision takes place. It holds views: the texts it names must outlive it.
struct Luoghi {
    std::string_view cartella;  // the work folder, absolute
    std::string_view home;      // the customer's home folder, absolute
    const Disco& disco;
    // The system's folders for that home, asked only when a write outside the home needs them.
    std::vector<std::string> (*cartelle_sistema)(std::string_view home) = nullptr;
    // The folders where the system's programs keep settings and data for that home (the roaming
    // and local application data, the application's support folder), closed to reads wherever
    // they lie; asked only for a read outside the work folder. May be null.
    std::vector<std::string> (*cartelle_dati)(std::string_view home) = nullptr;
};

// The places of a decision on this host: its own disk, system folders and data folders.
Luoghi luoghi_locali(std::string_view cartella, std::string_view home);
// This host's data folders for a home (see Luoghi::cartelle_dati).
std::vector<std::string> cartelle_dati_locali(std::string_view home);

// Bounds of the rules on the disk.
// Entries that one pattern's expansion or one walk may list, and the steps of it that ask the
// disk, in all.
inline constexpr std::size_t massimo_voci_visitate = 10'000;
// Texts that a pattern's braces may stand for.
inline constexpr std::size_t massimo_alternative = 64;
// Folders that Git's search for its folder climbs at most.
inline constexpr std::size_t massimo_livelli_git = 64;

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

// The title of every question about a file write (current language).
std::string titolo_scrittura();

// How a path is read: the file or folder itself, or everything below a folder (Grep, grep -r).
enum class Lettura { Semplice, Ricorsiva };

// Where a link below the work folder leads, once it leaves it.
enum class Uscita {
    Home,       // to the home or a folder that holds it: every reserved folder lies below
    Riservata,  // to a place that the read rules shut (keys, settings, a reserved folder)
    Fuori,      // anywhere else outside the work folder
};

struct CollegamentoUscente {
    std::string percorso;      // the link, relative to the work folder, "/" between names
    std::string destinazione;  // where it leads, resolved
    Uscita dove = Uscita::Fuori;
};

// A file tool's write of one path: the verdict by its place and, when the target is the folder's
// local Claude Code permissions, their resolved path: that verdict depends on what the request
// writes, which the caller judges.
struct ScritturaStrumento {
    DecisionePermesso decisione;
    std::optional<std::string> permessi_locali;
};

struct CollegamentiUscenti {
    std::vector<CollegamentoUscente> collegamenti;  // in the walk's order, nearest first
    bool completo = true;  // false: the walk stopped at its cap, there may be more
};

// The functions of each flavour take paths as Claude writes them. `base` is the folder a relative
// path is read from: the work folder, or where a command's `cd` left it; a relative `base` lies in
// the work folder, and "~" stands for the home in both.
VRK_OSPITE_WINDOWS namespace windows {

// The read rule for one path: nothing inside the work folder is refused; outside it, the home's
// hidden files and folders, secret-looking names, the reserved and data folders, devices and
// servers on the network are. A pattern (* ? [...] {...}) is judged by every name it matches on
// the disk, links followed; past the bounds it is refused. `Ricorsiva` also refuses a folder that
// holds a reserved one.
std::optional<Rifiuta> rifiuto_lettura_percorso(std::string_view percorso, std::string_view base, const Luoghi& luoghi,
                                                Lettura modo = Lettura::Semplice);
// The verdict that a file write of that path gets, whatever it writes: the folder's local
// permissions, whose new content is not known here, are refused; a skill gets its card.
DecisionePermesso decidi_scrittura_percorso(std::string_view percorso, std::string_view base, const Luoghi& luoghi);
// The same for a file tool's request, relative to the work folder: a skill's card shows what the
// request writes.
ScritturaStrumento giudica_scrittura(std::string_view percorso, const json& ingresso, const Luoghi& luoghi);
// The links below `base` (links not followed on the way) that lead out of the work folder.
CollegamentiUscenti collegamenti_uscenti(std::string_view base, const Luoghi& luoghi);
// The Git folder that a Git command started in `base` would read, when it is not the work
// folder's own ordinary .git (a .git file's "gitdir:", a nested repository, a folder that is a
// repository itself, one above the work folder), as a card shows it: relative to the work folder,
// or "~/..." in the home.
std::optional<std::string> git_da_mostrare(std::string_view base, const Luoghi& luoghi);
// The same for a Git folder named outright (GIT_DIR=x, --git-dir=x), read from `base`.
std::optional<std::string> git_da_mostrare(std::string_view base, const Luoghi& luoghi, std::string_view cartella_git);

// "." dropped, ".." removing the part before it, then the longest existing leading part resolved
// on the disk and the rest appended unchanged; nothing when no leading part resolves, when one
// exists but cannot be followed, or when the path leads into /proc.
std::optional<std::string> risolvi_percorso(std::string_view percorso, const Disco& disco);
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

}  // namespace windows

// The same rules over POSIX paths.
VRK_OSPITE_POSIX namespace posix {

std::optional<Rifiuta> rifiuto_lettura_percorso(std::string_view percorso, std::string_view base, const Luoghi& luoghi,
                                                Lettura modo = Lettura::Semplice);
DecisionePermesso decidi_scrittura_percorso(std::string_view percorso, std::string_view base, const Luoghi& luoghi);
ScritturaStrumento giudica_scrittura(std::string_view percorso, const json& ingresso, const Luoghi& luoghi);
CollegamentiUscenti collegamenti_uscenti(std::string_view base, const Luoghi& luoghi);
std::optional<std::string> git_da_mostrare(std::string_view base, const Luoghi& luoghi);
std::optional<std::string> git_da_mostrare(std::string_view base, const Luoghi& luoghi, std::string_view cartella_git);

std::optional<std::string> risolvi_percorso(std::string_view percorso, const Disco& disco);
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
