// The path rules that the file tools and the shell rules share: resolution on the disk, the read
// rule, the write rule of one path, the links that lead out of the work folder and Git's search
// for its folder. The rules are written against tricks of path syntax (Git Bash forms, alternate
// data streams, trailing dots and spaces, administrative shares, drive-relative paths, letter
// case, links), so every path is resolved on the disk before it is compared.
#include "app/chat/regole/percorsi.hpp"

#include "app/chat/regole/interno.hpp"
#include "app/comune/log.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/testo.hpp"
#include "piattaforma/unicode.hpp"

#include <algorithm>
#include <array>
#include <deque>

namespace vrk::chat::regole {

namespace {

inline constexpr Testo titolo_file{"Claude vuole scrivere un file", "Claude wants to write a file"};
inline constexpr Testo testo_irrisolvibile{"Non riesco a capire dove finisce il file: decidi tu.", "I can’t tell where the file will end up: you decide."};
inline constexpr Testo titolo_fuori{"Claude vuole scrivere un file fuori dalla cartella del tuo sistema", "Claude wants to write a file outside your system’s folder"};
inline constexpr Testo spiegazione_fuori{"Di solito lavora solo nella cartella del sistema: dì di sì solo se gliel'hai chiesto tu.", "It usually works only in your system’s folder: say yes only if you asked for this."};
inline constexpr Testo rifiuto_piu_nomi{"Questo file ha anche un altro nome su questo computer (un collegamento fisso): scrivendolo cambierei anche l'altro, quindi dalla chat non si scrive.", "This file also has another name on this computer (a hard link): writing it would change the other one too, so the chat doesn’t write it."};
// A read whose names cannot all be looked at within the bounds: Claude can narrow it and try again.
inline constexpr Testo rifiuto_troppi{"Questa ricerca tocca troppi file o cartelle per controllarli tutti: dalla chat si legge solo indicando una cartella o un nome più preciso.", "This search touches too many files or folders to check them all: from the chat, read it by naming a more precise folder or name."};

// Names of the work folder whose letter case is folded in the first two parts of a target.
inline constexpr auto nomi_noti = std::to_array<std::string_view>({
    ".vrk", "impara", "impara_stato.json", "registro", "approvazioni.md", "memory", "regole_apprese.md", ".claude",
    "skills", "commands", "settings.local.json", "moduli", ".kit", ".git", "kit.mjs", "AGGIORNAMENTI.md",
});
static_assert(nomi_noti.size() == 16);

inline constexpr auto cartelle_del_kit = std::to_array<std::string_view>({".kit", ".git", "moduli"});
inline constexpr auto file_del_kit = std::to_array<std::string_view>({"kit.mjs", "AGGIORNAMENTI.md"});
inline constexpr auto nomi_powershell = std::to_array<std::string_view>({"powershell", "WindowsPowerShell"});

// Folders of the home from which nothing is attached and nothing is read outside the work folder.
inline constexpr auto riservate_allegati_windows = std::to_array<std::string_view>({
    ".config", ".ssh", ".gnupg", ".aws", ".claude", "AppData", "dorvanta/controllo", "dorvanta/telegram",
});
// AppData has no single POSIX twin: the settings, data and cache folders stand in for it.
inline constexpr auto riservate_allegati_posix = std::to_array<std::string_view>({
    ".config", ".ssh", ".gnupg", ".aws", ".claude", ".local", ".cache", "dorvanta/controllo", "dorvanta/telegram",
});

// Files that some program runs or obeys by itself, with no one asked: written from the chat,
// they would give whoever wrote them a command that runs later.
enum class FileAutomatico { Mcp, HookGit, ConfigGit, Envrc, Npmrc, Yarnrc, FileGit, TaskVsCode, ImpostazioniVsCode, Pnpmfile, Mise };
inline constexpr Testo titolo_automatico{"Claude vuole scrivere un file che un programma esegue da solo", "Claude wants to write a file that a program runs by itself"};
inline constexpr auto spiegazioni_automatici = std::to_array<Testo>({
    {"È l'elenco dei server che Claude Code avvia da solo quando si apre la chat in questa cartella: un comando scritto qui girerebbe con i tuoi permessi.", "It lists the servers that Claude Code starts by itself when the chat opens in this folder: a command written here would run with your permissions."},
    {"È un comando che Git esegue da solo, a ogni commit, push o cambio di ramo.", "It’s a command that Git runs by itself, on every commit, push or branch change."},
    {"Sono le impostazioni di Git di questo progetto: possono far eseguire a Git dei comandi da solo (hook, filtri, editor).", "These are this project’s Git settings: they can make Git run commands by itself (hooks, filters, editors)."},
    {"direnv lo esegue da solo ogni volta che si entra in questa cartella dal terminale.", "direnv runs it by itself every time someone enters this folder from a terminal."},
    {"npm lo segue da solo a ogni comando in questa cartella: può cambiare da dove arrivano i pacchetti e quali comandi partono.", "npm obeys it by itself on every command in this folder: it can change where packages come from and which commands run."},
    {"Yarn lo segue da solo a ogni comando in questa cartella: può cambiare da dove arrivano i pacchetti e quali programmi partono.", "Yarn obeys it by itself on every command in this folder: it can change where packages come from and which programs run."},
    {"Dice a Git dove tiene le impostazioni di questa cartella: da lì Git può eseguire dei comandi da solo (hook, filtri, editor).", "It tells Git where this folder’s settings are kept: from there Git can run commands by itself (hooks, filters, editors)."},
    {"VS Code esegue da solo le attività di questo file, anche solo aprendo la cartella.", "VS Code runs this file’s tasks by itself, even just on opening the folder."},
    {"Sono le impostazioni di VS Code per questa cartella: possono far partire dei programmi da soli (terminale, strumenti, estensioni).", "These are VS Code’s settings for this folder: they can start programs by themselves (terminal, tools, extensions)."},
    {"pnpm lo esegue da solo a ogni installazione di pacchetti in questa cartella.", "pnpm runs it by itself on every package install in this folder."},
    {"mise lo segue da solo ogni volta che si entra in questa cartella dal terminale: può far partire dei comandi.", "mise obeys it by itself every time someone enters this folder from a terminal: it can start commands."},
});
static_assert(spiegazioni_automatici.size() == static_cast<std::size_t>(FileAutomatico::Mise) + 1);
inline constexpr Testo chiusura_automatico{"Dì di sì solo se gliel'hai chiesto tu.", "Say yes only if you asked for this."};

// The names that make a folder Git's folder, or that Git finds in it; letter case ignored.
inline constexpr auto nomi_cartella_git = std::to_array<std::string_view>({
    "HEAD", "config", "config.worktree", "commondir", "packed-refs", "objects", "refs", "hooks", "info", "modules", "worktrees",
});

// Extensions and parts of names of keys and private files.
inline constexpr auto finali_segreti = std::to_array<std::string_view>({
    ".env", ".key", ".pem", ".p12", ".pfx", ".keychain", ".keychain-db", ".kdbx", ".mobileprovision",
});
inline constexpr auto parti_segrete = std::to_array<std::string_view>({
    "config.env", "id_rsa", "id_ed25519", "id_ecdsa", "credentials", "credential", "token", "secret", "segret", "password",
});

// A path text taken apart; the pieces are views into the text, which must outlive them.
struct Scomposto {
    std::string_view prefisso;           // Windows: "C:", "\\server\share", "\\?\C:" as written; POSIX: empty
    bool radice = false;
    std::vector<std::string_view> nomi;  // "." left out, ".." kept
    std::string_view condivisione;       // the share of a network path
    bool punto_iniziale = false;    // a relative path that begins with "."
};

std::vector<std::string_view> dividi_nomi(std::string_view t, std::string_view separatori, bool& punto_iniziale) {
    std::vector<std::string_view> nomi;
    nomi.reserve(12);
    bool primo = true;
    while (true) {
        // One separator is one memchr over the name; find_first_of would call it per character.
        const auto fine = std::min(separatori.size() == 1 ? t.find(separatori[0]) : t.find_first_of(separatori), t.size());
        const auto nome = t.substr(0, fine);
        if (primo && nome == ".") punto_iniziale = true;
        if (!nome.empty()) primo = false;
        if (!nome.empty() && nome != ".") nomi.push_back(nome);
        if (fine == t.size()) return nomi;
        t.remove_prefix(fine + 1);
    }
}

bool sep_windows(char c) { return c == '\\' || c == '/'; }

struct Windows {
    static constexpr char sep = '\\';
    static constexpr auto& riservate_home = percorsi::windows::cartelle_sensibili;
    static constexpr auto& riservate_allegati = riservate_allegati_windows;

    static Scomposto scomponi(std::string_view t) {
        Scomposto s;
        const auto fino_sep = [&](std::size_t da) {
            while (da < t.size() && !sep_windows(t[da])) ++da;
            return da;
        };
        std::size_t i = 0;
        const auto rete = [&](std::size_t server) {
            const auto fine_server = fino_sep(server);
            const auto condivisione = std::min(fine_server + 1, t.size());
            const auto fine = fino_sep(condivisione);
            s.condivisione = t.substr(condivisione, fine - condivisione);
            s.radice = true;
            return fine;
        };
        if (t.starts_with("\\\\?\\")) {
            const auto resto = t.substr(4);
            if (resto.starts_with("UNC\\"))
                i = rete(8);
            else if (resto.size() >= 2 && testo::e_lettera_ascii(resto[0]) && resto[1] == ':')
                i = 6;
            else
                i = fino_sep(4);
            s.radice = true;
        } else if (t.starts_with("\\\\.\\")) {
            i = fino_sep(4);
            s.radice = true;
        } else if (t.size() >= 2 && sep_windows(t[0]) && sep_windows(t[1])) {
            i = rete(2);
        } else if (t.size() >= 2 && testo::e_lettera_ascii(t[0]) && t[1] == ':') {
            i = 2;
            s.radice = t.size() > 2 && sep_windows(t[2]);
        } else {
            s.radice = !t.empty() && sep_windows(t[0]);
        }
        s.prefisso = t.substr(0, i);
        s.nomi = dividi_nomi(t.substr(i), "\\/", s.punto_iniziale);
        if (!s.prefisso.empty() || s.radice) s.punto_iniziale = false;
        return s;
    }
    static bool assoluto(const Scomposto& s) { return s.radice && !s.prefisso.empty(); }
    static bool assoluto_testo(std::string_view t) { return assoluto(scomponi(t)); }
    static std::string semplifica(std::string_view p) { return percorsi::windows::togli_prefisso_esteso(p); }
    static std::vector<std::string> parti(std::string_view p) { return percorsi::windows::componenti_percorso(p); }
    static std::string da_git_bash(std::string_view t);
    static bool sintassi_riservata(std::string_view t);
    static std::string radice_testo() { return "\\"; }
    static bool processo(const Scomposto&) { return false; }
    // A path that names a device or a server on the network: never a file of the customer's disk.
    static bool fuori_dal_disco(std::string_view t);
    // A drive without a root after it (C:x, C:..\x): relative to a folder of that drive that only
    // the process reading it knows.
    static bool relativo_al_disco(const Scomposto& s) { return s.prefisso.size() == 2 && s.prefisso[1] == ':' && !s.radice; }
    // The name that Windows opens for a name as written: cut at its first ":" (what follows names a
    // stream of the same file) and without trailing dots and spaces. Nothing for a name that would
    // be left empty, which Windows reads in ways of its own.
    static std::optional<std::string_view> nome_aperto(std::string_view nome);
};

struct Posix {
    static constexpr char sep = '/';
    static constexpr auto& riservate_home = percorsi::posix::cartelle_sensibili;
    static constexpr auto& riservate_allegati = riservate_allegati_posix;

    static Scomposto scomponi(std::string_view t) {
        Scomposto s;
        s.radice = !t.empty() && t[0] == '/';
        s.nomi = dividi_nomi(t, "/", s.punto_iniziale);
        if (s.radice) s.punto_iniziale = false;
        return s;
    }
    static bool assoluto(const Scomposto& s) { return s.radice; }
    static bool assoluto_testo(std::string_view t) { return !t.empty() && t[0] == '/'; }
    static std::string semplifica(std::string_view p) { return std::string(p); }
    static std::vector<std::string> parti(std::string_view p) { return percorsi::posix::componenti_percorso(p); }
    // Git Bash forms and Windows name tricks mean nothing to a POSIX file system.
    static std::string da_git_bash(std::string_view t) { return std::string(t); }
    static bool sintassi_riservata(std::string_view) { return false; }
    static std::string radice_testo() { return "/"; }
    // The file system of the processes: its names mean something else in every process.
    static bool processo(const Scomposto& s) { return s.radice && !s.nomi.empty() && s.nomi[0] == "proc"; }
    static bool fuori_dal_disco(std::string_view) { return false; }
    static bool relativo_al_disco(const Scomposto&) { return false; }
    static std::optional<std::string_view> nome_aperto(std::string_view nome) { return nome; }
};

std::string Windows::da_git_bash(std::string_view t) {
    std::size_t lettera = std::string_view::npos;
    if (t.size() >= 12 && t.starts_with("/cygdrive/") && testo::e_lettera_ascii(t[10]) && t[11] == '/')
        lettera = 10;
    else if (t.size() >= 3 && t[0] == '/' && testo::e_lettera_ascii(t[1]) && t[2] == '/')
        lettera = 1;
    if (lettera == std::string_view::npos) return std::string(t);
    std::string uscita(1, static_cast<char>(t[lettera] >= 'a' && t[lettera] <= 'z' ? t[lettera] - 32 : t[lettera]));
    uscita += ':';
    for (char c : t.substr(lettera + 1)) uscita += c == '/' ? '\\' : c;
    return uscita;
}

bool Windows::sintassi_riservata(std::string_view t) {
    const auto s = scomponi(t);
    const auto& quota = s.condivisione;
    if (testo::uguale_ignora_maiuscole_ascii(quota, "admin$")) return true;
    if (quota.size() == 2 && testo::e_lettera_ascii(quota[0]) && quota[1] == '$') return true;
    for (const auto& nome : s.nomi) {
        if (nome == "..") continue;
        if (nome.find(':') != std::string::npos) return true;
        if (nome.back() == ' ' || nome.back() == '.') return true;
    }
    const bool disco = s.prefisso.size() == 2 && s.prefisso[1] == ':';
    return disco && !s.radice;
}

// The names that Windows takes for a device in any folder and with any extension.
// clang-format off
inline constexpr auto nomi_dispositivi = std::to_array<std::string_view>({
    "con", "prn", "aux", "nul", "conin$", "conout$", "clock$",
    "com0", "com1", "com2", "com3", "com4", "com5", "com6", "com7", "com8", "com9", "com\u00b9", "com\u00b2", "com\u00b3",
    "lpt0", "lpt1", "lpt2", "lpt3", "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9", "lpt\u00b9", "lpt\u00b2", "lpt\u00b3",
});
// clang-format on

bool nome_dispositivo(std::string_view nome) {
    // The device is what comes before the extension or a stream, trailing spaces dropped.
    auto radice = nome.substr(0, nome.find_first_of(".:"));
    while (!radice.empty() && radice.back() == ' ')
        radice.remove_suffix(1);
    const auto minuscolo = testo::minuscolo_ascii(radice);
    return std::find(nomi_dispositivi.begin(), nomi_dispositivi.end(), minuscolo) != nomi_dispositivi.end();
}

windows::Luogo luogo_windows(std::string_view t) {
    using windows::Luogo;
    if (t.size() >= 2 && sep_windows(t[0]) && sep_windows(t[1])) {
        if (t.size() < 4 || !(t[2] == '.' || t[2] == '?') || !sep_windows(t[3])) return Luogo::Rete;
        if (t[2] == '.') return Luogo::Dispositivo;
        const auto resto = t.substr(4);
        if (resto.size() >= 4 && testo::uguale_ignora_maiuscole_ascii(resto.substr(0, 3), "UNC") &&
            sep_windows(resto[3]))
            return Luogo::Rete;
        const bool unita = resto.size() >= 2 && testo::e_lettera_ascii(resto[0]) && resto[1] == ':' &&
                           (resto.size() == 2 || sep_windows(resto[2]));
        if (!unita) return Luogo::Dispositivo;
    } else if (t.size() >= 4 && sep_windows(t[0]) && t[1] == '?' && t[2] == '?' && sep_windows(t[3])) {
        // \??\ hands the rest to the system's object namespace as it stands.
        return Luogo::Dispositivo;
    }
    bool punto = false;
    for (auto nome : dividi_nomi(t, "\\/", punto))
        if (nome_dispositivo(nome)) return Luogo::Dispositivo;
    return Luogo::Disco;
}

template <class F>
std::string componi(const Scomposto& s, std::size_t quanti) {
    std::string uscita(s.prefisso);
    if (s.radice) uscita += F::sep;
    for (std::size_t i = 0; i < quanti; ++i) {
        if (i > 0) uscita += F::sep;
        uscita.append(s.nomi[i]);
    }
    return uscita;
}

template <class F>
void aggiungi_nome(std::string& percorso, std::string_view nome) {
    if (percorso.empty() || !(percorso.back() == F::sep || percorso.back() == '/')) percorso += F::sep;
    percorso.append(nome);
}

// "." dropped already; each ".." removes the name before it (never the root).
Scomposto normalizza(Scomposto s) {
    std::size_t tenuti = 0;
    for (std::size_t i = 0; i < s.nomi.size(); ++i) {
        const auto nome = s.nomi[i];
        if (nome != "..")
            s.nomi[tenuti++] = nome;
        else if (tenuti > 0 && s.nomi[tenuti - 1] != "..")
            --tenuti;
        else if (!s.radice && s.prefisso.empty())
            s.nomi[tenuti++] = nome;
    }
    s.nomi.resize(tenuti);
    return s;
}

bool Windows::fuori_dal_disco(std::string_view t) { return luogo_windows(t) != windows::Luogo::Disco; }

std::optional<std::string_view> Windows::nome_aperto(std::string_view nome) {
    if (nome == "." || nome == "..") return nome;
    nome = nome.substr(0, nome.find(':'));
    while (!nome.empty() && (nome.back() == '.' || nome.back() == ' ')) nome.remove_suffix(1);
    if (nome.empty()) return std::nullopt;
    return nome;
}

// A path resolved on the disk: its canonical form, or nothing when it cannot be followed;
// `processo` when it leads into the file system of the processes, which is never followed.
struct Risoluzione {
    std::optional<std::string> percorso{};
    bool processo = false;
    bool piu_nomi = false;  // the whole path exists and is a file with other names too
};

template <class F>
Risoluzione risolvi_t(std::string_view percorso, const Disco& disco) {
    const auto s = normalizza(F::scomponi(percorso));
    if (!F::assoluto(s)) return {};
    if (F::processo(s)) return {.percorso = {}, .processo = true};
    for (std::size_t k = s.nomi.size() + 1; k-- > 0;) {
        const auto esistente = disco.canonico(componi<F>(s, k), k < s.nomi.size());
        if (esistente.presenza == Presenza::Processo) return {.percorso = {}, .processo = true};
        if (esistente.presenza == Presenza::Irrisolvibile) return {};
        if (esistente.presenza == Presenza::Assente) continue;
        auto risolto = F::semplifica(esistente.percorso);
        if (F::processo(F::scomponi(risolto))) return {.percorso = {}, .processo = true};
        for (std::size_t i = k; i < s.nomi.size(); ++i) aggiungi_nome<F>(risolto, s.nomi[i]);
        return {.percorso = std::move(risolto), .piu_nomi = k == s.nomi.size() && esistente.piu_nomi};
    }
    return {};
}

template <class F>
std::optional<std::string> risolvi(std::string_view percorso, const Disco& disco) {
    return risolvi_t<F>(percorso, disco).percorso;
}

// The path as the disk has it, or its text with ".." taken out when it cannot be resolved.
template <class F>
std::string risolto_o_testo(std::string_view percorso, const Disco& disco) {
    if (auto risolto = risolvi<F>(percorso, disco)) return *std::move(risolto);
    const auto normale = normalizza(F::scomponi(percorso));
    return componi<F>(normale, normale.nomi.size());
}

bool inizia_con(const Scomposto& p, const Scomposto& c) {
    return p.prefisso == c.prefisso && p.radice == c.radice && p.nomi.size() >= c.nomi.size() &&
           std::equal(c.nomi.begin(), c.nomi.end(), p.nomi.begin());
}

template <class F>
std::optional<std::vector<std::string>> parti_dentro_t(std::string_view percorso, std::string_view cartella) {
    const auto p = F::scomponi(percorso);
    const auto c = F::scomponi(cartella);
    if (!inizia_con(p, c)) return std::nullopt;
    return std::vector<std::string>(p.nomi.begin() + static_cast<std::ptrdiff_t>(c.nomi.size()), p.nomi.end());
}

// Where a resolved target lies: its parts below the resolved work folder, or nothing outside it.
// Every leading part of a canonical path is canonical itself, so a work folder that the resolved
// target begins with needs no query of its own; only for a target elsewhere is the folder
// resolved on the disk, and `cartella_ignota` says when that fails (the folder's text, ".." taken
// out, then stands in for it).
struct Posizione {
    bool cartella_ignota = false;
    std::optional<std::vector<std::string>> dentro;
};

template <class F>
Posizione posizione(std::string_view risolto, const Luoghi& luoghi) {
    const auto p = F::scomponi(risolto);
    const auto w = normalizza(F::scomponi(luoghi.cartella));
    const auto sotto_a = [&](const Scomposto& c) {
        Posizione dove;
        if (inizia_con(p, c))
            dove.dentro.emplace(p.nomi.begin() + static_cast<std::ptrdiff_t>(c.nomi.size()), p.nomi.end());
        return dove;
    };
    if (F::assoluto(w) && inizia_con(p, w)) return sotto_a(w);
    const auto cartella = risolvi<F>(luoghi.cartella, luoghi.disco);
    if (!cartella) {
        auto dove = sotto_a(w);
        dove.cartella_ignota = true;
        return dove;
    }
    return sotto_a(F::scomponi(*cartella));
}

template <class F>
std::string unisci_t(std::string_view base, std::string_view relativo) {
    auto r = F::scomponi(relativo);
    if (F::assoluto(r) || !r.prefisso.empty()) return std::string(relativo);
    auto b = F::scomponi(base);
    if (r.radice)
        b.nomi = std::move(r.nomi);
    else
        b.nomi.insert(b.nomi.end(), r.nomi.begin(), r.nomi.end());
    return componi<F>(b, b.nomi.size());
}

// "~" alone or followed by a separator names the home, as the tools of Claude Code read it.
template <class F>
std::optional<std::string> da_tilde(std::string_view testo, std::string_view home) {
    if (testo == "~") return std::string(home);
    if (testo.size() >= 2 && testo[0] == '~' && (testo[1] == F::sep || testo[1] == '/'))
        return unisci_t<F>(home, testo.substr(2));
    return std::nullopt;
}

// The target of a path text: absolute as it is, "~" in the home, anything else below `base`.
template <class F>
std::string bersaglio(std::string_view testo, std::string_view base, std::string_view home) {
    if (F::assoluto_testo(testo)) return std::string(testo);
    if (auto in_home = da_tilde<F>(testo, home)) return *in_home;
    return unisci_t<F>(base, testo);
}

// The folder that relative paths are read from: the work folder, or a folder given from there.
template <class F>
std::string base_assoluta(std::string_view base, const Luoghi& luoghi) {
    if (base.empty()) return std::string(luoghi.cartella);
    return bersaglio<F>(F::da_git_bash(base), luoghi.cartella, luoghi.home);
}

template <class F>
std::string unisci_nomi(std::string_view base, std::string_view relativo_con_barre) {
    std::string uscita(base);
    for (auto nome : testo::dividi(relativo_con_barre, '/')) aggiungi_nome<F>(uscita, nome);
    return uscita;
}

bool prefisso_di(const std::vector<std::string>& base, const std::vector<std::string>& parti) {
    return parti.size() >= base.size() && std::equal(base.begin(), base.end(), parti.begin());
}

template <class F>
bool sotto(const std::vector<std::string>& parti, std::string_view cartella) {
    const auto base = F::parti(cartella);
    return !base.empty() && prefisso_di(base, parti);
}

// The resolved target as the question card shows it: the home (as received) written as "~".
template <class F>
std::string con_tilde(std::string_view percorso, std::string_view home) {
    if (home.empty() || !percorso.starts_with(home)) return std::string(percorso);
    const auto resto = percorso.substr(home.size());
    // Only a whole leading folder is the home: C:\Users\anna2 does not begin with C:\Users\anna.
    if (!resto.empty() && resto[0] != F::sep && resto[0] != '/' && home.back() != F::sep) return std::string(percorso);
    std::string uscita = "~";
    uscita.append(resto);
    return uscita;
}

std::string piega_nome_noto(std::string nome) {
    for (auto noto : nomi_noti)
        if (testo::uguale_ignora_maiuscole_ascii(nome, noto)) return std::string(noto);
    return nome;
}

bool tra(std::string_view nome, std::span<const std::string_view> elenco) {
    return std::find(elenco.begin(), elenco.end(), nome) != elenco.end();
}

bool tra_ignora_maiuscole(std::string_view nome, std::span<const std::string_view> elenco) {
    return std::any_of(elenco.begin(), elenco.end(),
                       [&](std::string_view voce) { return testo::uguale_ignora_maiuscole_ascii(nome, voce); });
}

std::optional<std::string> testo_del_file(const Disco& disco, const std::string& percorso) {
    auto contenuto = disco.leggi(percorso);
    if (!contenuto || !testo::utf8_valido(*contenuto)) return std::nullopt;
    return contenuto;
}

std::string ultimo_nome_di(const Scomposto& s) {
    return s.nomi.empty() || s.nomi.back() == ".." ? std::string() : std::string(s.nomi.back());
}

// ---------------------------------------------------------------------------------------------
// Writes.

// A write's verdict by its place; the folder's local permissions come back as their resolved path.
struct Posto {
    DecisionePermesso decisione;
    std::optional<std::string> permessi_locali;
};

Posto regole_dentro(std::vector<std::string> p, const std::string& risolto, const json& ingresso, const Disco& disco) {
    const auto n = p.size();
    if (n == 0) return {Rifiuta{rifiuto("kit")}, {}};
    p[0] = piega_nome_noto(std::move(p[0]));
    if (n > 1) p[1] = piega_nome_noto(std::move(p[1]));
    const auto relativo = [&] { return testo::unisci(p, "/"); };
    const auto skill = [&]() -> Posto {
        const auto attuale = testo_del_file(disco, risolto);
        return {chiedi_salva_skill(relativo(), ingresso, attuale ? std::optional<std::string_view>(*attuale) : std::nullopt), {}};
    };
    if (p[0] == ".claude") {
        // Nothing that is written to the local permissions is known here: refused unless the
        // caller, which knows it, judges it.
        if (n == 2 && p[1] == "settings.local.json") return {Rifiuta{rifiuto("locali")}, risolto};
        if (n == 3 && p[1] == "commands" && p[2].ends_with(".md") &&
            e_nome_mio(std::string_view(p[2]).substr(0, p[2].size() - 3)))
            return skill();
        if (n >= 4 && p[1] == "skills" && e_nome_mio(p[2]) && e_testo_istruzioni(p[n - 1])) return skill();
        return {Rifiuta{rifiuto("claude")}, {}};
    }
    if (p[0] == ".vrk") {
        if (n == 2 && p[1] == "impara_stato.json") return {Consenti{}, {}};
        if (n >= 2 && p[1] == "impara") return {Rifiuta{rifiuto("regole")}, {}};
        return {Rifiuta{rifiuto("kit")}, {}};
    }
    if (tra(p[0], cartelle_del_kit)) return {Rifiuta{rifiuto("kit")}, {}};
    if (n == 1 && tra(p[0], file_del_kit)) return {Rifiuta{rifiuto("kit")}, {}};
    if (n == 2 && p[0] == "registro" && p[1] == "approvazioni.md") return {Rifiuta{rifiuto("registro")}, {}};
    if (n == 2 && p[0] == "memory" && p[1] == "regole_apprese.md") return {Rifiuta{rifiuto("regole")}, {}};
    return {Consenti{}, {}};
}

template <class F>
DecisionePermesso regole_fuori(const std::string& risolto, const Luoghi& luoghi) {
    const auto home = risolvi<F>(luoghi.home, luoghi.disco).value_or(std::string(luoghi.home));
    const auto parti = F::parti(risolto);
    const auto in_home = [&](std::string_view relativo) { return unisci_nomi<F>(home, relativo); };
    const Chiedi fuori{std::string(titolo_fuori()), std::string(spiegazione_fuori()), con_tilde<F>(risolto, luoghi.home)};

    if (sotto<F>(parti, in_home("dorvanta/collegamenti/google/personalizzati"))) return Consenti{};
    const auto progetti = F::parti(in_home(".claude/projects"));
    if (sotto<F>(parti, in_home(".claude/projects")) && parti.size() >= progetti.size() + 2 &&
        testo::uguale_ignora_maiuscole_ascii(parti[progetti.size() + 1], "memory"))
        return Consenti{};
    if (sotto<F>(parti, in_home("dorvanta/controllo"))) return Rifiuta{rifiuto("freni")};
    if (sotto<F>(parti, in_home(".config/dorvanta"))) return Rifiuta{rifiuto("chiavi")};
    for (const auto& parte : parti)
        for (auto nome : nomi_powershell)
            if (testo::uguale_ignora_maiuscole_ascii(parte, nome)) return Rifiuta{rifiuto("riservata")};

    const auto parti_home = F::parti(home);
    if (sotto<F>(parti, home)) {
        for (auto riservata : F::riservate_home)
            if (sotto<F>(parti, in_home(riservata))) return Rifiuta{rifiuto("riservata")};
        // The shell's start files (.bashrc, .profile, .zshrc, ...) are among these.
        const bool diretto = parti.size() == parti_home.size() + 1;
        const auto nomi = F::scomponi(risolto).nomi;
        if (diretto && !nomi.empty() && nomi.back().starts_with(".")) return Rifiuta{rifiuto("riservata")};
        return fuori;
    }
    if (luoghi.cartelle_sistema)
        for (const auto& sistema : luoghi.cartelle_sistema(luoghi.home))
            if (sotto<F>(parti, sistema)) return Rifiuta{rifiuto("riservata")};
    return fuori;
}

bool uguale_nome(std::string_view a, std::string_view b) { return testo::uguale_ignora_maiuscole_ascii(a, b); }

// mise's settings: mise.toml and .mise.toml with their variants (mise.local.toml, mise.dev.toml),
// and config.toml in a mise or .mise folder or under .config/mise/conf.d.
bool file_mise(std::span<const std::string_view> nomi) {
    const auto nome = testo::minuscolo_ascii(nomi.back());
    const auto cartella = nomi.size() >= 2 ? testo::minuscolo_ascii(nomi[nomi.size() - 2]) : std::string();
    const auto sopra = nomi.size() >= 3 ? testo::minuscolo_ascii(nomi[nomi.size() - 3]) : std::string();
    if ((nome.starts_with("mise.") || nome.starts_with(".mise.")) && nome.ends_with(".toml")) return true;
    if (nome == "config.toml" && (cartella == "mise" || cartella == ".mise")) return true;
    return nome.ends_with(".toml") && cartella == "conf.d" && sopra == "mise";
}

// A file that some program runs or obeys by itself, named by its path's names; nothing for any
// other file. Letter case is ignored: on some disks .MCP.json is the same file.
std::optional<FileAutomatico> file_automatico(std::span<const std::string_view> nomi) {
    if (nomi.empty()) return std::nullopt;
    // Anything in a folder named .git is Git's own, and .git itself says where Git's folder is.
    for (std::size_t i = 0; i < nomi.size(); ++i) {
        if (!uguale_nome(nomi[i], ".git")) continue;
        if (i + 1 == nomi.size()) return FileAutomatico::FileGit;
        const bool hook = std::any_of(nomi.begin() + static_cast<std::ptrdiff_t>(i) + 1, nomi.end(),
                                      [](std::string_view nome) { return uguale_nome(nome, "hooks"); });
        return hook ? FileAutomatico::HookGit : FileAutomatico::ConfigGit;
    }
    const auto nome = testo::minuscolo_ascii(nomi.back());
    const auto cartella = nomi.size() >= 2 ? testo::minuscolo_ascii(nomi[nomi.size() - 2]) : std::string();
    if (nome == ".mcp.json") return FileAutomatico::Mcp;
    if (nome == ".envrc") return FileAutomatico::Envrc;
    if (nome == ".npmrc") return FileAutomatico::Npmrc;
    if (nome.starts_with(".yarnrc")) return FileAutomatico::Yarnrc;
    if (cartella == ".vscode" && nome == "tasks.json") return FileAutomatico::TaskVsCode;
    if (cartella == ".vscode" && nome == "settings.json") return FileAutomatico::ImpostazioniVsCode;
    if (nome == ".pnpmfile.cjs") return FileAutomatico::Pnpmfile;
    if (file_mise(nomi)) return FileAutomatico::Mise;
    return std::nullopt;
}

bool voce_di_tipo(const Disco& disco, const std::string& percorso, TipoVoce voluto) {
    const auto tipo = disco.tipo(percorso);
    return tipo && (*tipo == voluto || *tipo == TipoVoce::Collegamento);
}

// A folder that is, or is becoming, a Git folder: it holds a HEAD, or HEAD is what is written
// and it holds another piece of one. A Git folder is built a piece at a time, in any order, and
// is one only once it has its HEAD: whichever piece comes last, one write before that comes to
// the customer, while an ordinary folder with a "config" or an "objects" in it stays free.
template <class F>
bool pezzi_di_git(const std::string& cartella, const Disco& disco, std::string_view scritto) {
    struct Pezzo {
        std::string_view nome;
        TipoVoce tipo;
    };
    static constexpr Pezzo pezzi[] = {{"config", TipoVoce::File}, {"commondir", TipoVoce::File},
                                      {"objects", TipoVoce::Cartella}, {"refs", TipoVoce::Cartella}};
    const auto presente = [&](std::string_view nome, TipoVoce tipo) {
        std::string percorso = cartella;
        aggiungi_nome<F>(percorso, nome);
        return voce_di_tipo(disco, percorso, tipo);
    };
    if (!uguale_nome(scritto, "HEAD")) return presente("HEAD", TipoVoce::File);
    return std::any_of(std::begin(pezzi), std::end(pezzi), [&](const Pezzo& pezzo) { return presente(pezzo.nome, pezzo.tipo); });
}

// A write into a folder that is, or is becoming, a Git folder under another name than .git (one
// that a .git file's "gitdir:" names, or a repository with no checkout): its config and hooks
// make Git run commands.
template <class F>
std::optional<FileAutomatico> cartella_git(std::string_view risolto, const Disco& disco) {
    const auto s = F::scomponi(risolto);
    for (std::size_t i = 1; i < s.nomi.size(); ++i) {
        if (!tra_ignora_maiuscole(s.nomi[i], nomi_cartella_git)) continue;
        if (!pezzi_di_git<F>(componi<F>(s, i), disco, s.nomi[i])) continue;
        const bool hook = std::any_of(s.nomi.begin() + static_cast<std::ptrdiff_t>(i), s.nomi.end(),
                                      [](std::string_view nome) { return uguale_nome(nome, "hooks"); });
        return hook ? FileAutomatico::HookGit : FileAutomatico::ConfigGit;
    }
    return std::nullopt;
}

// A target and the place its path text names are both looked at: a link called notes.txt may
// lead to .git/config, and a write through .mcp.json lands wherever that link leads.
template <class F>
std::optional<FileAutomatico> automatico_t(std::string_view scritto, std::string_view risolto, const Disco& disco) {
    const auto testo = normalizza(F::scomponi(scritto));
    if (auto tipo = file_automatico(testo.nomi)) return tipo;
    if (auto tipo = file_automatico(F::scomponi(risolto).nomi)) return tipo;
    return cartella_git<F>(risolto, disco);
}

Chiedi chiedi_automatico(FileAutomatico tipo, std::string mostrato) {
    const auto& spiegazione = spiegazioni_automatici[static_cast<std::size_t>(tipo)];
    return Chiedi{std::string(titolo_automatico()), std::string(spiegazione()) + " " + std::string(chiusura_automatico()),
                  std::move(mostrato), true};
}

template <class F>
Posto posto_scrittura(std::string_view campo, std::string_view base, const json& ingresso, const Luoghi& luoghi) {
    const auto testo = F::da_git_bash(campo);
    if (F::sintassi_riservata(testo)) return {Rifiuta{rifiuto("riservata")}, {}};
    const auto scritto = bersaglio<F>(testo, base_assoluta<F>(base, luoghi), luoghi.home);
    const auto risolto = risolvi_t<F>(scritto, luoghi.disco);
    if (risolto.processo) return {Rifiuta{rifiuto("riservata")}, {}};
    auto dove = risolto.percorso ? posizione<F>(*risolto.percorso, luoghi) : Posizione{};
    if (!risolto.percorso || dove.cartella_ignota)
        return {Chiedi{std::string(titolo_file()), std::string(testo_irrisolvibile()),
                       std::string(testo::primi_caratteri(testo, 400))},
                {}};
    // The same file under another name, in the home or anywhere: a write here changes it there.
    if (risolto.piu_nomi) return {Rifiuta{std::string(rifiuto_piu_nomi())}, {}};
    const auto& percorso = *risolto.percorso;
    const auto automatico = automatico_t<F>(scritto, percorso, luoghi.disco);
    if (dove.dentro) {
        const auto relativo = testo::unisci(*dove.dentro, "/");
        auto posto = regole_dentro(std::move(*dove.dentro), percorso, ingresso, luoghi.disco);
        if (automatico && !std::holds_alternative<Rifiuta>(posto.decisione))
            return {chiedi_automatico(*automatico, relativo), {}};
        return posto;
    }
    auto verdetto = regole_fuori<F>(percorso, luoghi);
    if (automatico && !std::holds_alternative<Rifiuta>(verdetto))
        return {chiedi_automatico(*automatico, con_tilde<F>(percorso, luoghi.home)), {}};
    return {std::move(verdetto), {}};
}

// ---------------------------------------------------------------------------------------------
// Reads.

// The path text as the system opens it for reading, or nothing when a name has no such form.
template <class F>
std::optional<std::string> testo_aperto(std::string_view t) {
    const auto s = F::scomponi(t);
    std::string uscita(s.prefisso);
    if (s.radice) uscita += F::sep;
    else if (s.prefisso.empty() && s.punto_iniziale && s.nomi.empty()) uscita += '.';
    for (std::size_t i = 0; i < s.nomi.size(); ++i) {
        const auto aperto = F::nome_aperto(s.nomi[i]);
        if (!aperto) return std::nullopt;
        if (i > 0) uscita += F::sep;
        uscita.append(*aperto);
    }
    return uscita;
}

// One read judged: the places it is compared with are resolved once, on first need.
template <class F>
class GiudizioLettura {
public:
    GiudizioLettura(const Luoghi& luoghi, Lettura modo) : m_luoghi(luoghi), m_modo(modo) {}

    // Inside the work folder nothing is refused.
    bool dentro(const std::string& reale) {
        prepara_cartella();
        return prefisso_di(m_cartella, F::parti(reale));
    }

    // Outside the work folder: a place or a name that the read rule shuts. `nome_scritto` is the
    // path's last name as it was written (a link's own name).
    bool chiuso(const std::string& reale, std::string_view nome_scritto) {
        prepara_chiusi();
        const auto parti = F::parti(reale);
        if (!memoria_di_claude(parti)) {
            if (std::find(parti.begin(), parti.end(), ".kit") != parti.end()) return true;
            for (const auto& chiusa : m_chiuse)
                if (!chiusa.empty() && prefisso_di(chiusa, parti)) return true;
            // Every hidden file and folder of the home: settings and keys of the customer's
            // programs (.netrc, .docker, .kube, .claude.json, ...).
            if (prefisso_di(m_home, parti) && parti.size() > m_home.size() && parti[m_home.size()].starts_with('.'))
                return true;
        }
        return nome_segreto(ultimo_nome_di(F::scomponi(reale))) || nome_segreto(nome_scritto);
    }

    // A folder that holds the home or a place the read rule shuts: a search below it reads them.
    bool contiene_chiusa(const std::string& reale) {
        prepara_chiusi();
        const auto parti = F::parti(reale);
        if (prefisso_di(parti, m_home)) return true;
        return std::any_of(m_chiuse.begin(), m_chiuse.end(),
                           [&](const auto& chiusa) { return !chiusa.empty() && prefisso_di(parti, chiusa); });
    }

    bool rifiutato(const std::string& reale, std::string_view nome_scritto) {
        if (dentro(reale)) return false;
        if (chiuso(reale, nome_scritto)) return true;
        return m_modo == Lettura::Ricorsiva && contiene_chiusa(reale);
    }

    // A pattern from `reale` that can reach, by its names alone, one of the reserved folders.
    bool modello_raggiunge_chiusa(const std::string& reale, std::span<const std::string> modello) {
        prepara_chiusi();
        for (const auto& chiusa : m_chiuse_testo) {
            const auto dentro = parti_dentro_t<F>(chiusa, reale);
            if (dentro && modello_raggiunge(modello, *dentro)) return true;
        }
        return false;
    }

    // Counts the entries and the steps of a walk that ask the disk; false once past the bound.
    bool conta(std::size_t quante) {
        m_voci += quante;
        return m_voci <= massimo_voci_visitate;
    }
    std::size_t restanti() const { return m_voci >= massimo_voci_visitate ? 0 : massimo_voci_visitate - m_voci; }

    const Luoghi& luoghi() const { return m_luoghi; }
    const std::string& home_reale() {
        prepara_chiusi();
        return m_home_reale;
    }

private:
    void prepara_cartella() {
        if (m_cartella_pronta) return;
        m_cartella_pronta = true;
        m_cartella = F::parti(risolto_o_testo<F>(m_luoghi.cartella, m_luoghi.disco));
    }

    void prepara_chiusi() {
        if (m_chiusi_pronti) return;
        m_chiusi_pronti = true;
        m_home_reale = risolvi<F>(m_luoghi.home, m_luoghi.disco).value_or(std::string(m_luoghi.home));
        m_home = F::parti(m_home_reale);
        for (auto riservata : F::riservate_allegati) m_chiuse_testo.push_back(unisci_nomi<F>(m_home_reale, riservata));
        if (m_luoghi.cartelle_dati)
            for (const auto& dati : m_luoghi.cartelle_dati(m_luoghi.home))
                if (F::assoluto_testo(dati)) m_chiuse_testo.push_back(risolto_o_testo<F>(dati, m_luoghi.disco));
        for (const auto& chiusa : m_chiuse_testo) m_chiuse.push_back(F::parti(chiusa));
    }

    // Claude Code's memory of a project, which the write rules leave open as well.
    bool memoria_di_claude(const std::vector<std::string>& parti) const {
        const auto h = m_home.size();
        return prefisso_di(m_home, parti) && parti.size() >= h + 4 && uguale_nome(parti[h], ".claude") &&
               uguale_nome(parti[h + 1], "projects") && uguale_nome(parti[h + 3], "memory");
    }

    const Luoghi& m_luoghi;
    Lettura m_modo;
    bool m_cartella_pronta = false;
    bool m_chiusi_pronti = false;
    std::vector<std::string> m_cartella;
    std::string m_home_reale;
    std::vector<std::string> m_home;
    std::vector<std::string> m_chiuse_testo;
    std::vector<std::vector<std::string>> m_chiuse;
    std::size_t m_voci = 0;
};

enum class Verdetto { Libero, Chiuso, Troppi };

// What a folder entry leads to: its canonical path, or nothing when it leads nowhere.
struct Meta {
    std::string reale;
    bool processo = false;
};

template <class F>
std::optional<Meta> segui_voce(const std::string& cartella, const Voce& voce, const Disco& disco) {
    std::string percorso = cartella;
    aggiungi_nome<F>(percorso, voce.nome);
    // The processes' own files are never walked: /*/*/environ would read every process's environment.
    if (F::processo(F::scomponi(percorso))) return Meta{{}, true};
    if (voce.tipo != TipoVoce::Collegamento) return Meta{std::move(percorso)};
    const auto trovato = disco.canonico(percorso, false);
    if (trovato.presenza == Presenza::Processo) return Meta{{}, true};
    if (trovato.presenza != Presenza::Presente) return std::nullopt;
    auto reale = F::semplifica(trovato.percorso);
    if (F::processo(F::scomponi(reale))) return Meta{{}, true};
    return Meta{std::move(reale)};
}

// A pattern's names matched on the disk from `reale`, links followed, every name matched judged
// by the read rule. The walk keeps its own stack: a "**" through a link that leads back up would
// otherwise recurse as deep as the bound lets it.
template <class F>
Verdetto cammina_modello(GiudizioLettura<F>& giudizio, std::string reale, std::span<const std::string> modello,
                       std::string nome_iniziale) {
    struct Passo {
        std::string reale;
        std::size_t indice;
        std::string nome;  // the name that led here, as the folder lists it
        // Reached from inside the work folder through no link: inside, and free, for certain.
        bool dentro = false;
    };
    const auto& disco = giudizio.luoghi().disco;
    std::vector<Passo> da_fare;
    const bool dentro = giudizio.dentro(reale);
    da_fare.push_back({std::move(reale), 0, std::move(nome_iniziale), dentro});
    while (!da_fare.empty()) {
        auto passo = std::move(da_fare.back());
        da_fare.pop_back();
        if (passo.indice == modello.size()) {
            if (!passo.dentro && giudizio.rifiutato(passo.reale, passo.nome)) return Verdetto::Chiuso;
            continue;
        }
        // Each step below asks the disk at least once.
        if (!giudizio.conta(1)) return Verdetto::Troppi;
        const auto& componente = modello[passo.indice];
        if (componente != "**" && !ha_jolly(componente)) {
            const auto voce = segui_voce<F>(passo.reale, Voce{componente, TipoVoce::Collegamento}, disco);
            if (voce && voce->processo) return Verdetto::Chiuso;
            if (voce) da_fare.push_back({voce->reale, passo.indice + 1, componente, giudizio.dentro(voce->reale)});
            continue;
        }
        const bool ricorsivo = componente == "**";
        if (ricorsivo) da_fare.push_back({passo.reale, passo.indice + 1, passo.nome, passo.dentro});
        const auto elenco = disco.elenca(passo.reale, giudizio.restanti() + 1);
        if (!elenco) continue;
        if (!elenco->completo || !giudizio.conta(elenco->voci.size())) return Verdetto::Troppi;
        for (const auto& voce : elenco->voci) {
            if (ricorsivo ? voce.tipo == TipoVoce::File || voce.tipo == TipoVoce::Altro : !nome_corrisponde(componente, voce.nome))
                continue;
            const auto meta = segui_voce<F>(passo.reale, voce, disco);
            if (!meta) continue;
            if (meta->processo) return Verdetto::Chiuso;
            da_fare.push_back({meta->reale, ricorsivo ? passo.indice : passo.indice + 1, voce.nome,
                               passo.dentro && voce.tipo != TipoVoce::Collegamento});
        }
    }
    return Verdetto::Libero;
}

template <class F>
std::vector<std::string> nomi_modello(std::string_view testo) {
    std::vector<std::string> nomi;
    bool punto = false;
    for (auto nome : dividi_nomi(testo, F::sep == '\\' ? "\\/" : "/", punto)) nomi.emplace_back(nome);
    return nomi;
}

// One path without braces: a plain path, or a pattern from the folder in front of its first name
// with a wildcard.
template <class F>
Verdetto giudica_alternativa(GiudizioLettura<F>& giudizio, std::string_view alternativa, std::string_view base) {
    const auto& luoghi = giudizio.luoghi();
    const auto separatori = F::sep == '\\' ? "\\/" : "/";
    std::size_t inizio_modello = std::string_view::npos;
    for (std::size_t pos = 0; pos <= alternativa.size();) {
        const auto fine = std::min(alternativa.find_first_of(separatori, pos), alternativa.size());
        if (ha_jolly(alternativa.substr(pos, fine - pos))) {
            inizio_modello = pos;
            break;
        }
        pos = fine + 1;
    }
    const auto fisso = inizio_modello == std::string_view::npos ? alternativa : alternativa.substr(0, inizio_modello);
    const auto modello = inizio_modello == std::string_view::npos ? std::vector<std::string>()
                                                                  : nomi_modello<F>(alternativa.substr(inizio_modello));
    // A pattern that climbs out of the folders it matched may end anywhere.
    if (std::find(modello.begin(), modello.end(), "..") != modello.end()) return Verdetto::Chiuso;

    const auto scritto = bersaglio<F>(fisso.empty() ? std::string_view(".") : fisso, base, luoghi.home);
    const auto trovato = risolvi_t<F>(scritto, luoghi.disco);
    if (trovato.processo) return Verdetto::Chiuso;
    // Unresolvable: judged by its text, ".." taken out, so it cannot pass for a path inside.
    const auto normale = normalizza(F::scomponi(scritto));
    const auto reale = trovato.percorso.value_or(componi<F>(normale, normale.nomi.size()));
    const auto nome_scritto = modello.empty() ? ultimo_nome_di(normale) : modello.back();
    if (modello.empty()) return giudizio.rifiutato(reale, nome_scritto) ? Verdetto::Chiuso : Verdetto::Libero;
    if (!giudizio.dentro(reale) &&
        (giudizio.chiuso(reale, nome_scritto) || giudizio.modello_raggiunge_chiusa(reale, modello)))
        return Verdetto::Chiuso;
    return cammina_modello<F>(giudizio, reale, modello, ultimo_nome_di(normale));
}

template <class F>
std::optional<Rifiuta> rifiuto_lettura_t(std::string_view percorso, std::string_view base, const Luoghi& luoghi, Lettura modo) {
    const auto chiuso = [] { return Rifiuta{rifiuto("lettura")}; };
    // The extended-length form of a drive path (\\?\C:\...) names the same file as the plain one.
    const auto testo = F::semplifica(F::da_git_bash(percorso));
    // A device means something else than a file, and a server is never asked on Claude's word.
    if (F::fuori_dal_disco(testo)) return chiuso();
    if (F::relativo_al_disco(F::scomponi(testo))) return chiuso();
    const auto alternative = espandi_graffe(testo, massimo_alternative);
    if (!alternative) return Rifiuta{std::string(rifiuto_troppi())};
    GiudizioLettura<F> giudizio(luoghi, modo);
    const auto da = base_assoluta<F>(base, luoghi);
    for (const auto& alternativa : *alternative) {
        // Braces may join the pieces of a device's or a server's name.
        if (F::fuori_dal_disco(alternativa) || F::relativo_al_disco(F::scomponi(alternativa))) return chiuso();
        const auto aperto = testo_aperto<F>(alternativa);
        if (!aperto) return chiuso();
        switch (giudica_alternativa<F>(giudizio, *aperto, da)) {
        case Verdetto::Libero: break;
        case Verdetto::Chiuso: return chiuso();
        case Verdetto::Troppi: return Rifiuta{std::string(rifiuto_troppi())};
        }
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Links that lead out of the work folder.

template <class F>
CollegamentiUscenti collegamenti_uscenti_t(std::string_view base, const Luoghi& luoghi) {
    CollegamentiUscenti trovati;
    const auto inizio = risolvi<F>(base_assoluta<F>(base, luoghi), luoghi.disco);
    if (!inizio) return trovati;
    GiudizioLettura<F> giudizio(luoghi, Lettura::Ricorsiva);
    const auto cartella = risolto_o_testo<F>(luoghi.cartella, luoghi.disco);
    const auto dentro = parti_dentro_t<F>(*inizio, cartella);
    struct Passo {
        std::string reale;
        std::string relativo;
    };
    std::deque<Passo> da_fare;
    da_fare.push_back({*inizio, dentro ? testo::unisci(*dentro, "/") : *inizio});
    while (!da_fare.empty()) {
        auto passo = std::move(da_fare.front());
        da_fare.pop_front();
        const auto elenco = luoghi.disco.elenca(passo.reale, giudizio.restanti() + 1);
        if (!elenco) continue;
        const bool ultimo = !elenco->completo || !giudizio.conta(elenco->voci.size());
        for (const auto& voce : elenco->voci) {
            auto relativo = passo.relativo.empty() ? voce.nome : passo.relativo + "/" + voce.nome;
            std::string reale = passo.reale;
            aggiungi_nome<F>(reale, voce.nome);
            if (voce.tipo == TipoVoce::Cartella) {
                da_fare.push_back({std::move(reale), std::move(relativo)});
                continue;
            }
            if (voce.tipo != TipoVoce::Collegamento) continue;
            const auto meta = segui_voce<F>(passo.reale, voce, luoghi.disco);
            if (!meta) continue;
            if (meta->processo) {
                trovati.collegamenti.push_back({std::move(relativo), std::move(reale), Uscita::Riservata});
                continue;
            }
            if (giudizio.dentro(meta->reale)) continue;
            Uscita dove = Uscita::Fuori;
            if (prefisso_di(F::parti(meta->reale), F::parti(giudizio.home_reale())))
                dove = Uscita::Home;
            else if (giudizio.chiuso(meta->reale, voce.nome) || giudizio.contiene_chiusa(meta->reale))
                dove = Uscita::Riservata;
            trovati.collegamenti.push_back({std::move(relativo), meta->reale, dove});
        }
        if (ultimo) {
            trovati.completo = false;
            break;
        }
    }
    return trovati;
}

// ---------------------------------------------------------------------------------------------
// The Git folder that a Git command would read.

template <class F>
bool e_cartella_git(const std::string& cartella, const Disco& disco) {
    const auto voce = [&](std::string_view nome, TipoVoce tipo) {
        std::string percorso = cartella;
        aggiungi_nome<F>(percorso, nome);
        return voce_di_tipo(disco, percorso, tipo);
    };
    if (!voce("HEAD", TipoVoce::File)) return false;
    return voce("config", TipoVoce::File) || voce("objects", TipoVoce::Cartella) || voce("refs", TipoVoce::Cartella) ||
           voce("commondir", TipoVoce::File);
}

// The folder that a .git file names after "gitdir:", as Git reads it; nothing without that line.
std::optional<std::string_view> riga_gitdir(std::string_view contenuto) {
    const auto riga = testo::taglia(contenuto.substr(0, contenuto.find('\n')));
    if (!riga.starts_with("gitdir:")) return std::nullopt;
    const auto cartella = testo::taglia(riga.substr(7));
    if (cartella.empty()) return std::nullopt;
    return cartella;
}

template <class F>
class GitMostrato {
public:
    explicit GitMostrato(const Luoghi& luoghi)
        : m_luoghi(luoghi), m_cartella(risolto_o_testo<F>(luoghi.cartella, luoghi.disco)),
          m_home(risolvi<F>(luoghi.home, luoghi.disco).value_or(std::string(luoghi.home))) {
        m_propria = m_cartella;
        aggiungi_nome<F>(m_propria, ".git");
    }

    // The Git folder as a card shows it; nothing for the work folder's own .git.
    std::optional<std::string> mostra(std::string_view cartella_git) const {
        const auto reale = risolto_o_testo<F>(cartella_git, m_luoghi.disco);
        if (F::parti(reale) == F::parti(m_propria)) return std::nullopt;
        if (const auto dentro = parti_dentro_t<F>(reale, m_cartella)) return testo::unisci(*dentro, "/");
        if (const auto in_home = parti_dentro_t<F>(reale, m_home))
            return in_home->empty() ? "~" : "~" + std::string(1, F::sep) + testo::unisci(*in_home, std::string(1, F::sep));
        return reale;
    }

    // Git's own search from `cartella` upwards: in each folder a .git (a file naming the folder,
    // a link, a folder), then the folder itself as a repository without a checkout.
    std::optional<std::string> cerca(std::string cartella) const {
        const auto& disco = m_luoghi.disco;
        for (std::size_t livello = 0; livello < massimo_livelli_git; ++livello) {
            std::string punto_git = cartella;
            aggiungi_nome<F>(punto_git, ".git");
            if (const auto tipo = disco.tipo(punto_git)) {
                if (*tipo == TipoVoce::File) {
                    const auto contenuto = disco.leggi(punto_git);
                    const auto gitdir = contenuto ? riga_gitdir(*contenuto) : std::nullopt;
                    // A .git file that Git cannot read stops it with an error; it is named all the same.
                    if (!gitdir) return mostra(punto_git);
                    return mostra(bersaglio<F>(F::da_git_bash(*gitdir), cartella, m_home));
                }
                if (*tipo == TipoVoce::Collegamento) return mostra(punto_git);
                if (*tipo == TipoVoce::Cartella && e_cartella_git<F>(punto_git, disco)) return mostra(punto_git);
            }
            if (e_cartella_git<F>(cartella, disco)) return mostra(cartella);
            auto s = normalizza(F::scomponi(cartella));
            if (s.nomi.empty()) return std::nullopt;
            cartella = componi<F>(s, s.nomi.size() - 1);
        }
        return std::nullopt;
    }

private:
    const Luoghi& m_luoghi;
    std::string m_cartella;
    std::string m_home;
    std::string m_propria;
};

template <class F>
std::optional<std::string> git_da_mostrare_t(std::string_view base, const Luoghi& luoghi) {
    const auto inizio = risolvi<F>(base_assoluta<F>(base, luoghi), luoghi.disco);
    if (!inizio) return std::nullopt;
    return GitMostrato<F>(luoghi).cerca(*inizio);
}

template <class F>
std::optional<std::string> git_nominato_t(std::string_view base, const Luoghi& luoghi, std::string_view cartella_git) {
    const auto da = base_assoluta<F>(base, luoghi);
    return GitMostrato<F>(luoghi).mostra(bersaglio<F>(F::da_git_bash(cartella_git), da, luoghi.home));
}

template <class F>
std::optional<std::string> resto_dentro_t(std::string_view percorso, std::string_view cartella) {
    const auto p = F::scomponi(percorso);
    const auto dentro = parti_dentro_t<F>(percorso, cartella);
    if (!dentro) return std::nullopt;
    // Walk past the folder's names in the text itself, so the rest keeps its own separators.
    const auto e_sep = [](char c) { return c == F::sep || c == '/'; };
    auto quanti = p.nomi.size() - dentro->size();
    std::size_t pos = p.prefisso.size();
    while (quanti > 0 && pos < percorso.size()) {
        while (pos < percorso.size() && e_sep(percorso[pos])) ++pos;
        const auto inizio = pos;
        while (pos < percorso.size() && !e_sep(percorso[pos])) ++pos;
        if (percorso.substr(inizio, pos - inizio) != ".") --quanti;
    }
    while (pos < percorso.size() && e_sep(percorso[pos])) ++pos;
    return std::string(percorso.substr(pos));
}

template <class F>
bool in_cartella_riservata_t(std::string_view canonico, std::string_view home_canonico) {
    const auto nomi = F::scomponi(canonico).nomi;
    if (std::find(nomi.begin(), nomi.end(), ".kit") != nomi.end()) return true;
    for (auto riservata : F::riservate_allegati)
        if (parti_dentro_t<F>(canonico, unisci_nomi<F>(home_canonico, riservata))) return true;
    return false;
}

template <class F>
std::vector<std::string> testi_componenti_t(std::string_view percorso) {
    const auto s = F::scomponi(percorso);
    std::vector<std::string> testi;
    if (!s.prefisso.empty()) testi.push_back(testo::utf8_sostituisci(s.prefisso));
    if (s.radice) testi.push_back(F::radice_testo());
    if (s.punto_iniziale) testi.emplace_back(".");
    for (const auto& nome : s.nomi) testi.push_back(testo::utf8_sostituisci(nome));
    return testi;
}

}  // namespace

// Both flavours answer through the same templates.
#define VRK_PERCORSI_FLAVOUR(F)                                                                                  \
    std::optional<Rifiuta> rifiuto_lettura_percorso(std::string_view percorso, std::string_view base,           \
                                                    const Luoghi& luoghi, Lettura modo) {                        \
        return rifiuto_lettura_t<F>(percorso, base, luoghi, modo);                                               \
    }                                                                                                            \
    DecisionePermesso decidi_scrittura_percorso(std::string_view percorso, std::string_view base,               \
                                                const Luoghi& luoghi) {                                          \
        return posto_scrittura<F>(percorso, base, json::object(), luoghi).decisione;                             \
    }                                                                                                            \
    ScritturaStrumento giudica_scrittura(std::string_view percorso, const json& ingresso, const Luoghi& luoghi) { \
        auto posto = posto_scrittura<F>(percorso, luoghi.cartella, ingresso, luoghi);                           \
        return {std::move(posto.decisione), std::move(posto.permessi_locali)};                                   \
    }                                                                                                            \
    CollegamentiUscenti collegamenti_uscenti(std::string_view base, const Luoghi& luoghi) {                     \
        return collegamenti_uscenti_t<F>(base, luoghi);                                                          \
    }                                                                                                            \
    std::optional<std::string> git_da_mostrare(std::string_view base, const Luoghi& luoghi) {                   \
        return git_da_mostrare_t<F>(base, luoghi);                                                               \
    }                                                                                                            \
    std::optional<std::string> git_da_mostrare(std::string_view base, const Luoghi& luoghi,                     \
                                               std::string_view cartella_git) {                                  \
        return git_nominato_t<F>(base, luoghi, cartella_git);                                                    \
    }                                                                                                            \
    std::optional<std::string> risolvi_percorso(std::string_view percorso, const Disco& disco) {                \
        return risolvi<F>(percorso, disco);                                                                      \
    }                                                                                                            \
    bool in_cartella_riservata(std::string_view canonico, std::string_view home_canonico) {                     \
        return in_cartella_riservata_t<F>(canonico, home_canonico);                                              \
    }                                                                                                            \
    std::span<const std::string_view> cartelle_riservate() noexcept { return F::riservate_allegati; }            \
    std::vector<std::string> testi_componenti(std::string_view percorso) { return testi_componenti_t<F>(percorso); } \
    std::optional<std::vector<std::string>> parti_dentro(std::string_view percorso, std::string_view cartella) { \
        return parti_dentro_t<F>(percorso, cartella);                                                            \
    }                                                                                                            \
    std::optional<std::string> resto_dentro(std::string_view percorso, std::string_view cartella) {             \
        return resto_dentro_t<F>(percorso, cartella);                                                            \
    }                                                                                                            \
    std::string ultimo_nome(std::string_view percorso) { return ultimo_nome_di(F::scomponi(percorso)); }        \
    std::string unisci(std::string_view base, std::string_view relativo) { return unisci_t<F>(base, relativo); }

namespace windows {
VRK_PERCORSI_FLAVOUR(Windows)
std::string da_git_bash(std::string_view testo) { return Windows::da_git_bash(testo); }
bool sintassi_riservata(std::string_view testo) { return Windows::sintassi_riservata(testo); }
Luogo luogo_del_testo(std::string_view percorso) { return luogo_windows(percorso); }
}  // namespace windows

namespace posix {
VRK_PERCORSI_FLAVOUR(Posix)
}  // namespace posix

#undef VRK_PERCORSI_FLAVOUR

bool nome_segreto(std::string_view nome) {
    const auto minuscolo = unicode::minuscolo_completo(nome);
    const std::string_view n(minuscolo);
    if (n.starts_with('.')) return true;
    if (std::any_of(finali_segreti.begin(), finali_segreti.end(), [&](std::string_view fine) { return n.ends_with(fine); }))
        return true;
    return std::any_of(parti_segrete.begin(), parti_segrete.end(),
                       [&](std::string_view parte) { return n.find(parte) != std::string_view::npos; });
}

bool e_nome_mio(std::string_view t) noexcept {
    if (t.size() < 5 || t.size() > 64 || !t.starts_with("mia-")) return false;
    return std::all_of(t.begin() + 4, t.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
}

bool e_testo_istruzioni(std::string_view nome) noexcept {
    return (nome.size() > 2 && nome.ends_with(".md")) || (nome.size() > 3 && nome.ends_with(".txt"));
}

std::string testo_di_os(std::string_view nome) { return testo::utf8_sostituisci(nome); }

std::string titolo_scrittura() { return std::string(titolo_file()); }

std::vector<std::string> cartelle_dati_locali(std::string_view home) {
    const auto cartelle = percorsi::cartelle_con_home(std::string(home));
    return {cartelle.appdata, cartelle.localappdata, comune::cartella_supporto(home)};
}

Luoghi luoghi_locali(std::string_view cartella, std::string_view home) {
    const auto cartelle_sistema = [](std::string_view casa) {
        return percorsi::cartelle_sistema(percorsi::cartelle_con_home(std::string(casa)));
    };
    return Luoghi{cartella, home, disco_locale(), cartelle_sistema, cartelle_dati_locali};
}

}  // namespace vrk::chat::regole
