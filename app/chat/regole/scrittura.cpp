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

template <class F>
std::optional<std::string> risolvi(std::string_view percorso, const Disco& disco) {
    const auto s = normalizza(F::scomponi(percorso));
    if (!F::assoluto(s)) return std::nullopt;
    for (std::size_t k = s.nomi.size() + 1; k-- > 0;) {
        const auto esistente = disco.canonico(componi<F>(s, k), k < s.nomi.size());
        if (esistente.presenza == Presenza::Irrisolvibile) return std::nullopt;
        if (esistente.presenza == Presenza::Assente) continue;
        auto risolto = F::semplifica(esistente.percorso);
        for (std::size_t i = k; i < s.nomi.size(); ++i) aggiungi_nome<F>(risolto, s.nomi[i]);
        return risolto;
    }
    return std::nullopt;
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

template <class F>
DecisionePermesso decidi_scrittura_t(std::string_view strumento, const json& ingresso, const Luoghi& luoghi) {
    auto campo = campo_testo(ingresso, "file_path");
    if (!campo) campo = campo_testo(ingresso, "notebook_path");
    if (!campo) return Chiedi{std::string(titolo_file()), "", ""};
    const auto testo = F::da_git_bash(*campo);
    if (F::sintassi_riservata(testo)) return Rifiuta{rifiuto("riservata")};
    const auto risolto = risolvi<F>(bersaglio<F>(testo, luoghi), luoghi.disco);
    auto dove = risolto ? posizione<F>(*risolto, luoghi) : Posizione{};
    if (!risolto || dove.cartella_ignota)
        return Chiedi{std::string(titolo_file()), std::string(testo_irrisolvibile()),
                      std::string(testo::primi_caratteri(testo, 400))};
    if (dove.dentro) return regole_dentro(std::move(*dove.dentro), *risolto, strumento, ingresso, luoghi.disco);
    return regole_fuori<F>(*risolto, luoghi);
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

// The fixed folder in front of a glob pattern's first wildcard; empty when there is none.
template <class F>
std::string_view cartella_del_modello(std::string_view modello) {
    const auto jolly = modello.find_first_of("*?[{");
    if (jolly == std::string_view::npos) return modello;
    const auto testa = modello.substr(0, jolly);
    const auto ultimo_sep = F::sep == '\\' ? testa.find_last_of("\\/") : testa.find_last_of('/');
    if (ultimo_sep == std::string_view::npos) return {};
    return testa.substr(0, ultimo_sep == 0 ? 1 : ultimo_sep);
}

template <class F>
std::vector<std::string> percorsi_letti(std::string_view strumento, const json& ingresso, const Luoghi& luoghi) {
    std::vector<std::string> percorsi;
    for (auto nome : campi_percorso)
        if (auto valore = campo_testo(ingresso, nome)) percorsi.push_back(F::da_git_bash(*valore));
    if (strumento != "Glob") return percorsi;
    const auto modello = campo_testo(ingresso, "pattern");
    if (!modello) return percorsi;
    const auto cartella = F::da_git_bash(cartella_del_modello<F>(*modello));
    if (cartella.empty()) return percorsi;
    // A relative pattern lies under the tool's own path, or under the work folder without one.
    const auto base = campo_testo(ingresso, "path");
    const bool proprio = F::assoluto_testo(cartella) || da_tilde<F>(cartella, luoghi.home);
    if (proprio || !base)
        percorsi.push_back(cartella);
    else
        percorsi.push_back(unisci_t<F>(bersaglio<F>(F::da_git_bash(*base), luoghi), cartella));
    return percorsi;
}

template <class F>
std::optional<Rifiuta> rifiuto_lettura_t(std::string_view strumento, const json& ingresso, const Luoghi& luoghi) {
    const auto letti = percorsi_letti<F>(strumento, ingresso, luoghi);
    if (letti.empty()) return std::nullopt;
    for (const auto& letto : letti) {
        const auto scritto = bersaglio<F>(letto, luoghi);
        const auto trovato = risolvi<F>(scritto, luoghi.disco);
        // Unresolvable: judged by its text, ".." taken out, so it cannot pass for a path inside.
        const auto normale = normalizza(F::scomponi(scritto));
        const auto risolto = trovato.value_or(componi<F>(normale, normale.nomi.size()));
        if (posizione<F>(risolto, luoghi).dentro) continue;
        const auto home = risolvi<F>(luoghi.home, luoghi.disco).value_or(std::string(luoghi.home));
        if (nome_segreto(ultimo_nome_di(normale)) ||
            nome_segreto(ultimo_nome_di(F::scomponi(risolto))) || in_cartella_riservata_t<F>(risolto, home))
            return Rifiuta{rifiuto("lettura")};
        // Grep reads every file below its folder: from the home or above it would read the keys.
        if (strumento == "Grep" && contiene_cartella_riservata_t<F>(risolto, home)) return Rifiuta{rifiuto("lettura")};
    }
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

DecisionePermesso decidi_scrittura(std::string_view strumento, const json& ingresso, std::string_view cartella,
                                   std::string_view home) {
    return decidi_scrittura(strumento, ingresso, luoghi_locali(cartella, home));
}

}  // namespace vrk::chat::regole
