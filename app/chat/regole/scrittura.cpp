// Where a file write of the chat may go, and which reads outside the work folder are refused.
// The rules are written against tricks of path syntax (Git Bash forms, alternate data streams,
// trailing dots and spaces, administrative shares, drive-relative paths, letter case, links), so
// every path is resolved on the disk before it is compared.
#include "app/chat/regole/scrittura.hpp"

#include "app/chat/regole/interno.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/testo.hpp"
#include "piattaforma/unicode.hpp"

#include <algorithm>
#include <array>

namespace vrk::chat::regole {

namespace {

inline constexpr Testo titolo_file{"Claude vuole scrivere un file", "Claude wants to write a file"};
inline constexpr Testo testo_irrisolvibile{"Non riesco a capire dove finisce il file: decidi tu.", "I can’t tell where the file will end up: you decide."};
inline constexpr Testo titolo_fuori{"Claude vuole scrivere un file fuori dalla cartella del tuo sistema", "Claude wants to write a file outside your system’s folder"};
inline constexpr Testo spiegazione_fuori{"Di solito lavora solo nella cartella del sistema: dì di sì solo se gliel'hai chiesto tu.", "It usually works only in your system’s folder: say yes only if you asked for this."};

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

// The path fields of the file-writing tools.
inline constexpr auto campi_scrittura = std::to_array<std::string_view>({"file_path", "notebook_path"});

inline constexpr Testo rifiuto_piu_nomi{"Questo file ha anche un altro nome su questo computer (un collegamento fisso): scrivendolo cambierei anche l'altro, quindi dalla chat non si scrive.", "This file also has another name on this computer (a hard link): writing it would change the other one too, so the chat doesn’t write it."};

// Files that some program runs or obeys by itself, with no one asked: written from the chat,
// they would give whoever wrote them a command that runs later.
enum class FileAutomatico { Mcp, HookGit, ConfigGit, Envrc, Npmrc, Yarnrc };
inline constexpr Testo titolo_automatico{"Claude vuole scrivere un file che un programma esegue da solo", "Claude wants to write a file that a program runs by itself"};
inline constexpr auto spiegazioni_automatici = std::to_array<Testo>({
    {"È l'elenco dei server che Claude Code avvia da solo quando si apre la chat in questa cartella: un comando scritto qui girerebbe con i tuoi permessi.", "It lists the servers that Claude Code starts by itself when the chat opens in this folder: a command written here would run with your permissions."},
    {"È un comando che Git esegue da solo, a ogni commit, push o cambio di ramo.", "It’s a command that Git runs by itself, on every commit, push or branch change."},
    {"Sono le impostazioni di Git di questo progetto: possono far eseguire a Git dei comandi da solo (hook, filtri, editor).", "These are this project’s Git settings: they can make Git run commands by itself (hooks, filters, editors)."},
    {"direnv lo esegue da solo ogni volta che si entra in questa cartella dal terminale.", "direnv runs it by itself every time someone enters this folder from a terminal."},
    {"npm lo segue da solo a ogni comando in questa cartella: può cambiare da dove arrivano i pacchetti e quali comandi partono.", "npm obeys it by itself on every command in this folder: it can change where packages come from and which commands run."},
    {"Yarn lo segue da solo a ogni comando in questa cartella: può cambiare da dove arrivano i pacchetti e quali programmi partono.", "Yarn obeys it by itself on every command in this folder: it can change where packages come from and which programs run."},
});
// The same files for Claude Code's own rules, where the chat cannot be asked first: in its
// automatic mode, and in the listener's runs, which have nobody to ask.
inline constexpr auto modelli_automatici = std::to_array<std::string_view>({
    "./**/.mcp.json", "./**/.git/hooks/**", "./**/.git/config", "./**/.envrc", "./**/.npmrc", "./**/.yarnrc*",
});
inline constexpr Testo chiusura_automatico{"Dì di sì solo se gliel'hai chiesto tu.", "Say yes only if you asked for this."};

// The path fields that the read-only tools take.
inline constexpr auto campi_percorso = std::to_array<std::string_view>({"file_path", "notebook_path", "path"});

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
        const auto fine = std::min(t.find_first_of(separatori), t.size());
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

// The target of a path text: absolute as it is, "~" in the home, anything else in the work folder.
template <class F>
std::string bersaglio(std::string_view testo, const Luoghi& luoghi) {
    if (F::assoluto_testo(testo)) return std::string(testo);
    if (auto in_home = da_tilde<F>(testo, luoghi.home)) return *in_home;
    return unisci_t<F>(luoghi.cartella, testo);
}

template <class F>
std::string unisci_nomi(std::string_view base, std::string_view relativo_con_barre) {
    std::string uscita(base);
    for (auto nome : testo::dividi(relativo_con_barre, '/')) aggiungi_nome<F>(uscita, nome);
    return uscita;
}

template <class F>
bool sotto(const std::vector<std::string>& parti, std::string_view cartella) {
    const auto base = F::parti(cartella);
    return !base.empty() && parti.size() >= base.size() && std::equal(base.begin(), base.end(), parti.begin());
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

std::optional<std::string> testo_del_file(const Disco& disco, const std::string& percorso) {
    auto contenuto = disco.leggi(percorso);
    if (!contenuto || !testo::utf8_valido(*contenuto)) return std::nullopt;
    return contenuto;
}

DecisionePermesso regole_dentro(std::vector<std::string> p, const std::string& risolto, std::string_view strumento,
                                const json& ingresso, const Disco& disco) {
    const auto n = p.size();
    if (n == 0) return Rifiuta{rifiuto("kit")};
    p[0] = piega_nome_noto(std::move(p[0]));
    if (n > 1) p[1] = piega_nome_noto(std::move(p[1]));
    const auto relativo = [&] { return testo::unisci(p, "/"); };
    if (p[0] == ".claude") {
        if (n == 2 && p[1] == "settings.local.json")
            return valuta_permessi_locali(testo_del_file(disco, risolto).value_or(""), strumento, ingresso);
        if (n == 3 && p[1] == "commands" && p[2].ends_with(".md") &&
            e_nome_mio(std::string_view(p[2]).substr(0, p[2].size() - 3)))
            return chiedi_salva_skill(relativo(), ingresso);
        if (n >= 4 && p[1] == "skills" && e_nome_mio(p[2]) && e_testo_istruzioni(p[n - 1]))
            return chiedi_salva_skill(relativo(), ingresso);
        return Rifiuta{rifiuto("claude")};
    }
    if (p[0] == ".vrk") {
        if (n == 2 && p[1] == "impara_stato.json") return Consenti{};
        if (n >= 2 && p[1] == "impara") return Rifiuta{rifiuto("regole")};
        return Rifiuta{rifiuto("kit")};
    }
    if (tra(p[0], cartelle_del_kit)) return Rifiuta{rifiuto("kit")};
    if (n == 1 && tra(p[0], file_del_kit)) return Rifiuta{rifiuto("kit")};
    if (n == 2 && p[0] == "registro" && p[1] == "approvazioni.md") return Rifiuta{rifiuto("registro")};
    if (n == 2 && p[0] == "memory" && p[1] == "regole_apprese.md") return Rifiuta{rifiuto("regole")};
    return Consenti{};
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
        const bool diretto = parti.size() == parti_home.size() + 1;
        const auto nomi = F::scomponi(risolto).nomi;
        if (diretto && !nomi.empty() && nomi.back().starts_with(".")) return Rifiuta{rifiuto("riservata")};
        return fuori;
    }
    for (const auto& sistema : luoghi.cartelle_sistema(luoghi.home))
        if (sotto<F>(parti, sistema)) return Rifiuta{rifiuto("riservata")};
    return fuori;
}

// A file that some program runs or obeys by itself, named by its path's names; nothing for any
// other file. Letter case is ignored: on some disks .MCP.json is the same file.
std::optional<FileAutomatico> file_automatico(std::span<const std::string_view> nomi) {
    if (nomi.empty()) return std::nullopt;
    const auto uguale = [](std::string_view a, std::string_view b) { return testo::uguale_ignora_maiuscole_ascii(a, b); };
    for (std::size_t i = 0; i + 1 < nomi.size(); ++i) {
        if (!uguale(nomi[i], ".git")) continue;
        if (uguale(nomi[i + 1], "hooks")) return FileAutomatico::HookGit;
        if (i + 2 == nomi.size() && uguale(nomi[i + 1], "config")) return FileAutomatico::ConfigGit;
    }
    const auto nome = testo::minuscolo_ascii(nomi.back());
    if (nome == ".mcp.json") return FileAutomatico::Mcp;
    if (nome == ".envrc") return FileAutomatico::Envrc;
    if (nome == ".npmrc") return FileAutomatico::Npmrc;
    if (nome.starts_with(".yarnrc")) return FileAutomatico::Yarnrc;
    return std::nullopt;
}

// A target and the place its path text names are both looked at: a link called notes.txt may
// lead to .git/config, and a write through .mcp.json lands wherever that link leads.
template <class F>
std::optional<FileAutomatico> automatico_t(std::string_view scritto, std::string_view risolto) {
    const auto testo = normalizza(F::scomponi(scritto));
    if (auto tipo = file_automatico(testo.nomi)) return tipo;
    return file_automatico(F::scomponi(risolto).nomi);
}

Chiedi chiedi_automatico(FileAutomatico tipo, std::string mostrato) {
    const auto& spiegazione = spiegazioni_automatici[static_cast<std::size_t>(tipo)];
    return Chiedi{std::string(titolo_automatico()), std::string(spiegazione()) + " " + std::string(chiusura_automatico()),
                  std::move(mostrato), true};
}

template <class F>
DecisionePermesso decidi_percorso(std::string_view campo, std::string_view strumento, const json& ingresso,
                                  const Luoghi& luoghi) {
    const auto testo = F::da_git_bash(campo);
    if (F::sintassi_riservata(testo)) return Rifiuta{rifiuto("riservata")};
    const auto scritto = bersaglio<F>(testo, luoghi);
    const auto risolto = risolvi_t<F>(scritto, luoghi.disco);
    if (risolto.processo) return Rifiuta{rifiuto("riservata")};
    auto dove = risolto.percorso ? posizione<F>(*risolto.percorso, luoghi) : Posizione{};
    if (!risolto.percorso || dove.cartella_ignota)
        return Chiedi{std::string(titolo_file()), std::string(testo_irrisolvibile()),
                      std::string(testo::primi_caratteri(testo, 400))};
    // The same file under another name, in the home or anywhere: a write here changes it there.
    if (risolto.piu_nomi) return Rifiuta{std::string(rifiuto_piu_nomi())};
    const auto& percorso = *risolto.percorso;
    const auto automatico = automatico_t<F>(scritto, percorso);
    if (dove.dentro) {
        const auto relativo = testo::unisci(*dove.dentro, "/");
        auto verdetto = regole_dentro(std::move(*dove.dentro), percorso, strumento, ingresso, luoghi.disco);
        if (automatico && !std::holds_alternative<Rifiuta>(verdetto)) return chiedi_automatico(*automatico, relativo);
        return verdetto;
    }
    auto verdetto = regole_fuori<F>(percorso, luoghi);
    if (automatico && !std::holds_alternative<Rifiuta>(verdetto))
        return chiedi_automatico(*automatico, con_tilde<F>(percorso, luoghi.home));
    return verdetto;
}

// Every path that the input carries is judged (a NotebookEdit may carry two): a refusal of any
// of them refuses the write, a question for any of them is asked, and only when every one is
// free does the write go ahead.
template <class F>
DecisionePermesso decidi_scrittura_t(std::string_view strumento, const json& ingresso, const Luoghi& luoghi) {
    std::optional<DecisionePermesso> domanda;
    bool uno = false;
    for (auto nome : campi_scrittura) {
        const auto campo = campo_testo(ingresso, nome);
        if (!campo) continue;
        uno = true;
        auto verdetto = decidi_percorso<F>(*campo, strumento, ingresso, luoghi);
        if (std::holds_alternative<Rifiuta>(verdetto)) return verdetto;
        if (!domanda && std::holds_alternative<Chiedi>(verdetto)) domanda = std::move(verdetto);
    }
    if (!uno) return Chiedi{std::string(titolo_file()), "", ""};
    return domanda.value_or(Consenti{});
}

std::string ultimo_nome_di(const Scomposto& s) {
    return s.nomi.empty() || s.nomi.back() == ".." ? std::string() : std::string(s.nomi.back());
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

// One of the home's reserved folders lies inside the canonical folder (or is it): a search of its
// contents from there would also read the reserved one.
template <class F>
bool contiene_cartella_riservata_t(std::string_view canonico, std::string_view home_canonico) {
    for (auto riservata : F::riservate_allegati)
        if (parti_dentro_t<F>(unisci_nomi<F>(home_canonico, riservata), canonico)) return true;
    return false;
}

// What a read-only tool reads: a path, or with a pattern the folder in front of its first
// wildcard and the pattern's names from there on.
struct Letto {
    std::string percorso;
    std::vector<std::string> modello;  // empty for a plain path
};

// More alternatives than this in one pattern's braces are not worth judging one by one.
constexpr std::size_t massimo_alternative = 64;

template <class F>
std::vector<std::string> nomi_modello(std::string_view testo) {
    std::vector<std::string> nomi;
    bool punto = false;
    for (auto nome : dividi_nomi(testo, F::sep == '\\' ? "\\/" : "/", punto)) nomi.emplace_back(nome);
    return nomi;
}

// A relative pattern lies under the tool's own path, or under the work folder without one.
template <class F>
std::string sotto_la_base(std::string_view testo, const json& ingresso, const Luoghi& luoghi) {
    auto cartella = F::da_git_bash(testo);
    if (F::assoluto_testo(cartella) || da_tilde<F>(cartella, luoghi.home)) return cartella;
    const auto base = campo_testo(ingresso, "path");
    return unisci_t<F>(base ? bersaglio<F>(F::da_git_bash(*base), luoghi) : std::string(luoghi.cartella), cartella);
}

// One alternative of a Glob pattern: the folder in front of the first name with a wildcard and
// the names from there on, or a plain path without any wildcard.
template <class F>
Letto letto_da_modello(std::string_view alternativa, const json& ingresso, const Luoghi& luoghi) {
    const auto separatori = F::sep == '\\' ? "\\/" : "/";
    for (std::size_t pos = 0; pos <= alternativa.size();) {
        const auto fine = std::min(alternativa.find_first_of(separatori, pos), alternativa.size());
        if (ha_jolly(alternativa.substr(pos, fine - pos)))
            return Letto{sotto_la_base<F>(alternativa.substr(0, pos), ingresso, luoghi), nomi_modello<F>(alternativa.substr(pos))};
        pos = fine + 1;
    }
    return Letto{sotto_la_base<F>(alternativa, ingresso, luoghi), {}};
}

// Nothing when a pattern has too many alternatives to judge.
template <class F>
std::optional<std::vector<Letto>> percorsi_letti(std::string_view strumento, const json& ingresso, const Luoghi& luoghi) {
    std::vector<Letto> letti;
    for (auto nome : campi_percorso)
        if (auto valore = campo_testo(ingresso, nome)) letti.push_back({F::da_git_bash(*valore), {}});
    if (strumento != "Glob") return letti;
    const auto modello = campo_testo(ingresso, "pattern");
    if (!modello) return letti;
    const auto alternative = espandi_graffe(*modello, massimo_alternative);
    if (!alternative) return std::nullopt;
    for (const auto& alternativa : *alternative) letti.push_back(letto_da_modello<F>(alternativa, ingresso, luoghi));
    return letti;
}

// A pattern from `cartella` that can reach one of the home's reserved folders (or list it).
template <class F>
bool modello_raggiunge_riservata(std::string_view cartella, std::span<const std::string> modello, std::string_view home) {
    for (auto riservata : F::riservate_allegati) {
        const auto dentro = parti_dentro_t<F>(unisci_nomi<F>(home, riservata), cartella);
        if (dentro && modello_raggiunge(modello, *dentro)) return true;
    }
    return false;
}

template <class F>
bool lettura_riservata(std::string_view strumento, const Letto& letto, const Luoghi& luoghi) {
    const auto scritto = bersaglio<F>(letto.percorso, luoghi);
    const auto trovato = risolvi_t<F>(scritto, luoghi.disco);
    if (trovato.processo) return true;
    // A pattern that climbs out of its folder may end anywhere.
    if (std::find(letto.modello.begin(), letto.modello.end(), "..") != letto.modello.end()) return true;
    // Unresolvable: judged by its text, ".." taken out, so it cannot pass for a path inside.
    const auto normale = normalizza(F::scomponi(scritto));
    const auto risolto = trovato.percorso.value_or(componi<F>(normale, normale.nomi.size()));
    if (posizione<F>(risolto, luoghi).dentro) return false;
    const auto home = risolvi<F>(luoghi.home, luoghi.disco).value_or(std::string(luoghi.home));
    const auto ultimo = letto.modello.empty() ? ultimo_nome_di(normale) : letto.modello.back();
    if (nome_segreto(ultimo) || nome_segreto(ultimo_nome_di(F::scomponi(risolto))) ||
        in_cartella_riservata_t<F>(risolto, home))
        return true;
    // Grep reads every file below its folder: from the home or above it would read the keys.
    if (strumento == "Grep" && contiene_cartella_riservata_t<F>(risolto, home)) return true;
    return !letto.modello.empty() && modello_raggiunge_riservata<F>(risolto, letto.modello, home);
}

template <class F>
std::optional<Rifiuta> rifiuto_lettura_t(std::string_view strumento, const json& ingresso, const Luoghi& luoghi) {
    const auto letti = percorsi_letti<F>(strumento, ingresso, luoghi);
    if (!letti) return Rifiuta{rifiuto("lettura")};
    for (const auto& letto : *letti)
        if (lettura_riservata<F>(strumento, letto, luoghi)) return Rifiuta{rifiuto("lettura")};
    return std::nullopt;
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

namespace windows {
std::string da_git_bash(std::string_view testo) { return Windows::da_git_bash(testo); }
bool sintassi_riservata(std::string_view testo) { return Windows::sintassi_riservata(testo); }
Luogo luogo_del_testo(std::string_view percorso) { return luogo_windows(percorso); }
std::optional<std::string> risolvi_percorso(std::string_view percorso, const Disco& disco) {
    return risolvi<Windows>(percorso, disco);
}
DecisionePermesso decidi_scrittura(std::string_view strumento, const json& ingresso, const Luoghi& luoghi) {
    return decidi_scrittura_t<Windows>(strumento, ingresso, luoghi);
}
std::optional<Rifiuta> rifiuto_lettura(std::string_view strumento, const json& ingresso, const Luoghi& luoghi) {
    return rifiuto_lettura_t<Windows>(strumento, ingresso, luoghi);
}
bool in_cartella_riservata(std::string_view canonico, std::string_view home_canonico) {
    return in_cartella_riservata_t<Windows>(canonico, home_canonico);
}
std::span<const std::string_view> cartelle_riservate() noexcept { return Windows::riservate_allegati; }
std::vector<std::string> testi_componenti(std::string_view percorso) { return testi_componenti_t<Windows>(percorso); }
std::optional<std::vector<std::string>> parti_dentro(std::string_view percorso, std::string_view cartella) {
    return parti_dentro_t<Windows>(percorso, cartella);
}
std::optional<std::string> resto_dentro(std::string_view percorso, std::string_view cartella) {
    return resto_dentro_t<Windows>(percorso, cartella);
}
std::string ultimo_nome(std::string_view percorso) { return ultimo_nome_di(Windows::scomponi(percorso)); }
std::string unisci(std::string_view base, std::string_view relativo) { return unisci_t<Windows>(base, relativo); }
}  // namespace windows

namespace posix {
std::optional<std::string> risolvi_percorso(std::string_view percorso, const Disco& disco) {
    return risolvi<Posix>(percorso, disco);
}
DecisionePermesso decidi_scrittura(std::string_view strumento, const json& ingresso, const Luoghi& luoghi) {
    return decidi_scrittura_t<Posix>(strumento, ingresso, luoghi);
}
std::optional<Rifiuta> rifiuto_lettura(std::string_view strumento, const json& ingresso, const Luoghi& luoghi) {
    return rifiuto_lettura_t<Posix>(strumento, ingresso, luoghi);
}
bool in_cartella_riservata(std::string_view canonico, std::string_view home_canonico) {
    return in_cartella_riservata_t<Posix>(canonico, home_canonico);
}
std::span<const std::string_view> cartelle_riservate() noexcept { return Posix::riservate_allegati; }
std::vector<std::string> testi_componenti(std::string_view percorso) { return testi_componenti_t<Posix>(percorso); }
std::optional<std::vector<std::string>> parti_dentro(std::string_view percorso, std::string_view cartella) {
    return parti_dentro_t<Posix>(percorso, cartella);
}
std::optional<std::string> resto_dentro(std::string_view percorso, std::string_view cartella) {
    return resto_dentro_t<Posix>(percorso, cartella);
}
std::string ultimo_nome(std::string_view percorso) { return ultimo_nome_di(Posix::scomponi(percorso)); }
std::string unisci(std::string_view base, std::string_view relativo) { return unisci_t<Posix>(base, relativo); }
}  // namespace posix

bool e_nome_mio(std::string_view t) noexcept {
    if (t.size() < 5 || t.size() > 64 || !t.starts_with("mia-")) return false;
    return std::all_of(t.begin() + 4, t.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
}

bool e_testo_istruzioni(std::string_view nome) noexcept {
    return (nome.size() > 2 && nome.ends_with(".md")) || (nome.size() > 3 && nome.ends_with(".txt"));
}

std::string testo_di_os(std::string_view nome) { return testo::utf8_sostituisci(nome); }

Luoghi luoghi_locali(std::string_view cartella, std::string_view home) {
    const auto cartelle_sistema = [](std::string_view casa) {
        return percorsi::cartelle_sistema(percorsi::cartelle_con_home(std::string(casa)));
    };
    return Luoghi{cartella, home, disco_locale(), cartelle_sistema};
}

std::vector<std::string> regole_vietate_aggiunte() {
    auto regole = regole_vietate_lettura();
    // The processes' own files: there Claude Code would read its own environment, or the
    // application's, by a name that means something else in every process.
    regole.emplace_back("Read(//proc/**)");
    for (auto modello : modelli_automatici)
        for (std::string_view strumento : {"Edit", "Write"})
            regole.push_back(std::string(strumento) + "(" + std::string(modello) + ")");
    return regole;
}

DecisionePermesso decidi_scrittura(std::string_view strumento, const json& ingresso, std::string_view cartella,
                                   std::string_view home) {
    return decidi_scrittura(strumento, ingresso, luoghi_locali(cartella, home));
}

}  // namespace vrk::chat::regole
