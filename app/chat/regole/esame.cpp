// The judgement of a shell command. The reader (shell.hpp) gives its structure; here every simple
// command is followed to the program it really starts, through the wrappers that run the rest of
// their words (env, nice, xargs, sh -c, find -exec, ...), and judged by that program and by the
// paths it names: the command's words are never searched for names, so `grep -n su note.txt` is
// grep reading note.txt and nothing more.
#include "app/chat/regole/esame.hpp"

#include "app/chat/regole/interno.hpp"
#include "app/chat/regole/programmi.hpp"
#include "app/chat/regole/shell.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/testo.hpp"
#include "piattaforma/unicode.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <deque>
#include <span>
#include <unordered_map>
#include <unordered_set>

namespace vrk::chat::regole {

namespace {

using namespace programmi;
using shell::Forma;
using shell::Lettura;
using shell::Parola;
using shell::Segno;

// ---------------------------------------------------------------------------------------------
// Texts.

inline constexpr Testo rifiuto_password{"Questo comando chiede la password del Mac: dalla chat non si fa.", "This command asks for the Mac password: it can’t be done from the chat."};
inline constexpr Testo rifiuto_collegamento{"Nella cartella c'è un collegamento che porta fuori («{}»): dalla chat non si legge seguendo i collegamenti. Togli l'opzione che li segue (come -R, -L, -h o --follow).", "The folder holds a link that leads outside (“{}”): the chat doesn’t read by following links. Drop the option that follows them (such as -R, -L, -h or --follow)."};
inline constexpr Testo avviso_git{"Attenzione: qui Git legge anche la cartella Git «{}», che non è quella del tuo sistema; le sue impostazioni possono far partire dei comandi da sole.", "Careful: here Git also reads the Git folder “{}”, which isn’t your system’s; its settings can start commands by themselves."};

std::string testo_rifiuto(std::string_view chiave) {
    if (chiave == "password") return std::string(rifiuto_password());
    return rifiuto(chiave);
}

// ---------------------------------------------------------------------------------------------
// Characters that hide what a command does.

// Invisible in a program name: zero-width and joining characters, fillers, tags, selectors.
bool invisibile(char32_t c) {
    return c == 0xAD || c == 0x34F || c == 0x61C || c == 0x115F || c == 0x1160 || c == 0x17B4 || c == 0x17B5 ||
           (c >= 0x180B && c <= 0x180F) || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2060 && c <= 0x206F) || c == 0x3164 || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || c == 0xFFA0 ||
           (c >= 0xE0000 && c <= 0xE0FFF);
}
// Anywhere in a word: the controls that reorder what is shown.
bool cambia_verso(char32_t c) { return c == 0x61C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069); }

template <class Prova>
bool ha_carattere(std::string_view t, Prova prova) {
    for (std::size_t pos = 0; pos < t.size();) {
        if (static_cast<unsigned char>(t[pos]) < 0x80) {
            ++pos;
            continue;
        }
        const auto c = testo::leggi_carattere(t, pos);
        if (c && prova(*c)) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// The path rules, as the command rules use them.

enum class Uso {
    Legge,         // reads the file, or lists the folder
    LeggeTutto,    // reads everything below the folder
    Scrive,        // writes, makes or removes it
    ScriveTutto,   // moves, removes or changes everything below it
};

// The devices that are streams, not files.
bool flusso(std::string_view p) {
    static constexpr auto flussi = std::to_array<std::string_view>({"/dev/null", "/dev/zero", "/dev/stdin", "/dev/stdout", "/dev/stderr", "/dev/tty", "/dev/random", "/dev/urandom", "/dev/full"});
    return tra(p, flussi) || p.starts_with("/dev/fd/");
}

bool ha_jolly_libero(std::string_view testo, std::string_view segni) {
    const auto libero = [&](std::size_t i) { return segni[i] == static_cast<char>(Segno::Libero); };
    for (std::size_t i = 0; i < testo.size(); ++i) {
        if (!libero(i)) continue;
        if (testo[i] == '*' || testo[i] == '?') return true;
        // A bracket is a wildcard only with its closing one: `[` alone is the test command.
        if (testo[i] == '[')
            for (std::size_t k = i + 1; k < testo.size(); ++k)
                if (testo[k] == ']' && libero(k)) return true;
    }
    return false;
}

// A pattern's components against a place's, by the host's path rules: whether what the pattern
// stands for may be the place or lie below it (`sotto`), or hold it (`sopra`).
bool radice(std::string_view parte) { return parte == "/" || parte == "\\"; }
bool stesse_iniziali(std::span<const std::string> modello, std::span<const std::string> luogo, std::size_t quante) {
    for (std::size_t i = 0; i < quante; ++i) {
        const bool jolly = !radice(modello[i]) && ha_jolly(modello[i]);
        const bool uguale = jolly ? nome_corrisponde(modello[i], luogo[i]) : modello[i] == luogo[i];
        if (!uguale) return false;
    }
    return true;
}
bool modello_sotto(std::string_view modello, std::string_view luogo) {
    const auto m = testi_componenti(modello), l = testi_componenti(luogo);
    return m.size() >= l.size() && stesse_iniziali(m, l, l.size());
}
bool modello_sopra(std::string_view modello, std::string_view luogo) {
    const auto m = testi_componenti(modello), l = testi_componenti(luogo);
    return m.size() <= l.size() && stesse_iniziali(m, l, m.size());
}
// The folder `cartella` followed by one component of a path: its prefix, its root or a name.
std::string con_parte(const std::string& cartella, const std::string& parte) {
    if (cartella.empty()) return parte;
    if (radice(parte)) return cartella + parte;
    return unisci(cartella, parte);
}

// The places the guard rails name, as a path a command names them, read or written: the Kit's
// keys, the stop switches, the learned rules, the approvals register, the Kit's folder, Claude's
// settings and hooks, the modules' installer. Compared by the path's own names, in lower case,
// in this order; words that are not paths (a pattern, a message) are never looked at.
// A text that cannot name any of those places: none of their names stands in it, in any case.
bool senza_nomi_delle_guardie(std::string_view t) {
    static constexpr auto nomi = std::to_array<std::string_view>({"dorvanta", "regole_apprese", ".vrk", "approvazioni.md", ".kit", ".claude", "installa.mjs"});
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char c = testo::minuscola_ascii(t[i]);
        if (c != 'd' && c != 'r' && c != '.' && c != 'a' && c != 'i') continue;
        for (auto nome : nomi)
            if (nome[0] == c && i + nome.size() <= t.size() && testo::uguale_ignora_maiuscole_ascii(t.substr(i, nome.size()), nome)) return false;
    }
    return true;
}

std::optional<std::string_view> luogo_delle_guardie(std::string_view percorso) {
    if (senza_nomi_delle_guardie(percorso)) return std::nullopt;
    // A Windows path names the same places with backslashes.
    auto minuscolo = testo::minuscolo_ascii(percorso);
    std::replace(minuscolo.begin(), minuscolo.end(), '\\', '/');
    std::vector<std::string_view> nomi;
    for (auto nome : testo::dividi(minuscolo, '/'))
        if (!nome.empty()) nomi.push_back(nome);
    const bool barra_finale = minuscolo.ends_with('/');
    const auto seguito = [&](std::size_t i) { return i + 1 < nomi.size() || barra_finale; };
    const auto coppia = [&](std::string_view primo, auto secondo) {
        for (std::size_t i = 0; i + 1 < nomi.size(); ++i)
            if (nomi[i] == primo && secondo(nomi[i + 1])) return true;
        return false;
    };
    const auto ogni = [&](auto prova) { return std::any_of(nomi.begin(), nomi.end(), prova); };
    if (coppia(".config", [](std::string_view n) { return n.starts_with("dorvanta"); })) return "chiavi";
    if (coppia("dorvanta", [](std::string_view n) { return n.starts_with("controllo"); })) return "freni";
    if (ogni([](std::string_view n) { return n.find("regole_apprese") != std::string_view::npos; })) return "regole";
    for (std::size_t i = 0; i + 1 < nomi.size(); ++i)
        if (nomi[i] == ".vrk" && nomi[i + 1] == "impara" && seguito(i + 1)) return "regole";
    if (ogni([](std::string_view n) { return n.find("approvazioni.md") != std::string_view::npos; })) return "registro";
    for (std::size_t i = 0; i < nomi.size(); ++i)
        if (nomi[i] == ".kit" && seguito(i)) return "kit";
    if (coppia(".claude", [](std::string_view n) { return n.starts_with("settings") || n.starts_with("hooks"); })) return "claude";
    if (ogni([](std::string_view n) { return n == "installa.mjs"; })) return "moduli";
    return std::nullopt;
}

// Where the relative paths of a command are read from.
struct Basi {
    std::vector<std::string> cartelle;
    bool ignota = false;  // a `cd` to a place not known
    // Changes whenever the folders do: a path already judged from one version needs no new look.
    std::uint64_t versione = 0;
};

std::uint64_t nuova_versione() {
    static std::atomic<std::uint64_t> ultima{0};
    return ++ultima;
}

constexpr std::size_t massime_basi = 4;

void unisci_basi(Basi& a, const Basi& b) {
    a.versione = nuova_versione();
    a.ignota = a.ignota || b.ignota;
    for (const auto& c : b.cartelle)
        if (std::find(a.cartelle.begin(), a.cartelle.end(), c) == a.cartelle.end()) a.cartelle.push_back(c);
    if (a.cartelle.size() > massime_basi) {
        a.cartelle.resize(1);
        a.ignota = true;
    }
}

// A path of a command with the text, ".." taken out, as far as its own names go.
std::string normale(std::string_view percorso) {
    const bool assoluto = percorso.starts_with('/');
    std::vector<std::string_view> nomi;
    for (auto nome : testo::dividi(percorso, '/')) {
        if (nome.empty() || nome == ".") continue;
        if (nome == ".." && !nomi.empty() && nomi.back() != "..") {
            nomi.pop_back();
            continue;
        }
        if (nome == ".." && assoluto) continue;
        nomi.push_back(nome);
    }
    std::string uscita = assoluto ? "/" : "";
    for (std::size_t i = 0; i < nomi.size(); ++i) {
        if (i > 0) uscita += '/';
        uscita.append(nomi[i]);
    }
    return uscita.empty() ? std::string(assoluto ? "/" : ".") : uscita;
}


// The disk as one decision sees it: each question is put to the real disk once. The path rules
// ask about the same folders (the work folder, the home, the parents of every path) for each
// path a command names; one decision is one moment, so the first answer holds for all of them.
class DiscoRicordato : public Disco {
public:
    explicit DiscoRicordato(const Disco& vero) : m_vero(vero) {}

    Canonico canonico(const std::string& percorso, bool probabile) const override {
        if (const auto trovato = m_canonici.find(percorso); trovato != m_canonici.end()) return trovato->second;
        // Nothing lies below a folder that is not there: the names of a new tree cost one query.
        for (auto barra = percorso.rfind('/'); barra != std::string::npos && barra > 0; barra = percorso.rfind('/', barra - 1)) {
            const auto sopra = m_canonici.find(percorso.substr(0, barra));
            if (sopra == m_canonici.end()) continue;
            if (sopra->second.presenza == Presenza::Assente) return Canonico{};
            break;
        }
        return m_canonici.emplace(percorso, m_vero.canonico(percorso, probabile)).first->second;
    }
    // File texts are not kept: they may be large, and the rules read at most one or two.
    std::optional<std::string> leggi(const std::string& percorso) const override { return m_vero.leggi(percorso); }
    std::optional<TipoVoce> tipo(const std::string& percorso) const override {
        if (const auto trovato = m_tipi.find(percorso); trovato != m_tipi.end()) return trovato->second;
        return m_tipi.emplace(percorso, m_vero.tipo(percorso)).first->second;
    }
    std::optional<Elenco> elenca(const std::string& cartella, std::size_t massimo) const override {
        const auto trovato = m_elenchi.find(cartella);
        // A listing cut short answers only a question for no more than it holds.
        if (trovato != m_elenchi.end() && (!trovato->second || trovato->second->completo || trovato->second->voci.size() >= massimo)) {
            if (!trovato->second || trovato->second->voci.size() <= massimo) return trovato->second;
            Elenco parte{{trovato->second->voci.begin(), trovato->second->voci.begin() + static_cast<std::ptrdiff_t>(massimo)}, false};
            return parte;
        }
        auto elenco = m_vero.elenca(cartella, massimo);
        m_elenchi.insert_or_assign(cartella, elenco);
        return elenco;
    }

private:
    const Disco& m_vero;
    mutable std::unordered_map<std::string, Canonico> m_canonici;
    mutable std::unordered_map<std::string, std::optional<TipoVoce>> m_tipi;
    mutable std::unordered_map<std::string, std::optional<Elenco>> m_elenchi;
};

// What a stdin holds for the program that reads it.
struct Entrata {
    enum Tipo { Terminale, Tubo, Testo, File } tipo = Terminale;
    std::string_view testo;  // Testo: the here-document's body or the here-string
    bool noto = true;        // Testo: every byte of it is known when the command is read
};

constexpr std::size_t massima_profondita_esame = 8;
// The name that stands for files a program makes inside a folder with names of their own.
constexpr std::string_view nome_nuovo = "nuovo-file";
constexpr std::size_t massimi_percorsi = 128;

class Esaminatore {
public:
    Esaminatore(const Luoghi* luoghi, EsameComando& esito) : m_luoghi(luoghi), m_esito(esito) {}

    void esamina(std::string_view comando, Basi& basi, std::size_t profondita) {
        if (fatto()) return;
        if (profondita > massima_profondita_esame) return rifiuta(rifiuto("troppo"));
        controlla_windows(comando);
        if (fatto()) return;
        const auto lettura = shell::leggi(comando);
        if (lettura.problema) {
            const bool troppo = *lettura.problema != shell::Problema::Sintassi;
            return rifiuta(rifiuto(troppo ? "troppo" : "illeggibile"));
        }
        std::unordered_set<Vista, HashVista> viste;
        const Contesto contesto{lettura, profondita, viste};
        nodo(contesto, lettura.radice, basi, Entrata{});
    }

private:
    // A word's value already judged for a use from the same folders, in one reading.
    struct Vista {
        std::string_view testo, segni;
        Uso uso;
        std::uint64_t versione;
        bool operator==(const Vista&) const = default;
    };
    struct HashVista {
        std::size_t operator()(const Vista& v) const noexcept {
            return std::hash<std::string_view>{}(v.testo) ^ (std::hash<std::string_view>{}(v.segni) << 1) ^
                   (static_cast<std::size_t>(v.uso) << 3) ^ static_cast<std::size_t>(v.versione * 0x9E3779B97F4A7C15ull);
        }
    };
    struct Contesto {
        const Lettura& l;
        std::size_t profondita;
        std::unordered_set<Vista, HashVista>& viste;
    };
    using Parole = std::span<const Parola* const>;

    bool fatto() const { return m_esito.rifiuto.has_value(); }
    void rifiuta(std::string testo) {
        if (!m_esito.rifiuto) m_esito.rifiuto = std::move(testo);
    }
    void rifiuta_chiave(std::string_view chiave) { rifiuta(testo_rifiuto(chiave)); }

    // The Windows forms of the protected places, written with their backslashes outside quotes,
    // where a Windows program reads them as paths; inside quotes the text is a program's data (a
    // sed expression), and a quoted path is judged as a path.
    void controlla_windows(std::string_view comando) {
        if (comando.find('\\') == std::string_view::npos) return;
        std::string fuori;
        fuori.reserve(comando.size());
        char citazione = 0;
        for (char ch : comando) {
            if (citazione) {
                if (ch == citazione) citazione = 0;
                fuori += ' ';
            } else if (ch == '\'' || ch == '"') {
                citazione = ch;
                fuori += ' ';
            } else {
                fuori += testo::minuscola_ascii(ch);
            }
        }
        windows_nel_testo(fuori);
    }

    void windows_nel_testo(std::string_view minuscolo) {
        for (const auto& [letterale, chiave] : letterali_windows)
            if (minuscolo.find(letterale) != std::string::npos) return rifiuta_chiave(chiave);
    }

    // --- The tree ----------------------------------------------------------------------------
    void nodo(const Contesto& c, std::uint32_t indice, Basi& basi, const Entrata& entrata) {
        if (fatto()) return;
        const auto& n = c.l.nodi[indice];
        sostituzioni(c, n.sostituzioni, basi);
        auto propria = entrata;
        redirezioni(c, n.redirezioni, basi, propria);
        switch (n.tipo) {
        case shell::Tipo::Semplice: {
            const auto& s = c.l.semplici[n.indice];
            redirezioni(c, s.redirezioni, basi, propria);
            return semplice(c, s, basi, propria);
        }
        case shell::Tipo::Lista: return lista(c, n, basi, propria);
        case shell::Tipo::Pipeline:
            for (std::uint32_t i = 0; i < n.figli.quanti; ++i) {
                // Every part of a pipeline runs in a shell of its own: its `cd` stays there.
                auto sue = basi;
                nodo(c, c.l.figli[n.figli.inizio + i], sue, i == 0 ? propria : Entrata{Entrata::Tubo, {}, true});
            }
            return;
        case shell::Tipo::Subshell:
        case shell::Tipo::Funzione: {
            auto sue = basi;
            for (std::uint32_t i = 0; i < n.figli.quanti; ++i) nodo(c, c.l.figli[n.figli.inizio + i], sue, propria);
            return;
        }
        case shell::Tipo::Gruppo:
            for (std::uint32_t i = 0; i < n.figli.quanti; ++i) nodo(c, c.l.figli[n.figli.inizio + i], basi, propria);
            return;
        case shell::Tipo::Composto: {
            // A loop's list is what its body runs on: judged as read.
            for (std::uint32_t i = 0; i < n.parole.quanti; ++i)
                percorso(c, c.l.parole[n.parole.inizio + i], Uso::Legge, basi);
            // Its parts may run or not, and more than once: a `cd` in them may hold after it or not.
            const auto prima = basi;
            for (std::uint32_t i = 0; i < n.figli.quanti; ++i) nodo(c, c.l.figli[n.figli.inizio + i], basi, propria);
            unisci_basi(basi, prima);
            return;
        }
        }
    }

    void lista(const Contesto& c, const shell::Nodo& n, Basi& basi, const Entrata& entrata) {
        std::optional<Basi> da_riunire;
        for (std::uint32_t i = 0; i < n.figli.quanti && !fatto(); ++i) {
            const auto figlio = c.l.figli[n.figli.inizio + i];
            const auto connettore = c.l.nodi[figlio].connettore;
            // Past the end of a chain of &&, the commands run whether its `cd` worked or not.
            if (connettore != shell::Connettore::E && da_riunire) {
                unisci_basi(basi, *da_riunire);
                da_riunire.reset();
            }
            const bool seguito_da_e = i + 1 < n.figli.quanti &&
                                      c.l.nodi[c.l.figli[n.figli.inizio + i + 1]].connettore == shell::Connettore::E &&
                                      c.l.nodi[figlio].tipo == shell::Tipo::Semplice;
            const auto prima = basi;
            const auto salvato = std::exchange(m_cd_sostituisce, seguito_da_e);
            nodo(c, figlio, basi, entrata);
            m_cd_sostituisce = salvato;
            if (seguito_da_e && basi.cartelle != prima.cartelle) {
                if (!da_riunire) da_riunire = prima;
            }
        }
        if (da_riunire) unisci_basi(basi, *da_riunire);
    }

    void sostituzioni(const Contesto& c, shell::Intervallo s, const Basi& basi) {
        for (std::uint32_t i = 0; i < s.quanti && !fatto(); ++i) {
            auto sue = basi;
            nodo(c, c.l.figli[s.inizio + i], sue, Entrata{});
        }
    }

    void redirezioni(const Contesto& c, shell::Intervallo r, const Basi& basi, Entrata& entrata) {
        for (std::uint32_t i = 0; i < r.quanti && !fatto(); ++i) {
            const auto& red = c.l.redirezioni[r.inizio + i];
            const bool ingresso = red.descrittore <= 0;
            switch (red.verso) {
            case shell::Verso::Legge:
                percorso(c, c.l.parole[red.parola], Uso::Legge, basi);
                if (ingresso) entrata = Entrata{Entrata::File, {}, true};
                break;
            case shell::Verso::Scrive:
            case shell::Verso::Aggiunge: percorso(c, c.l.parole[red.parola], Uso::Scrive, basi); break;
            case shell::Verso::LeggeScrive:
                percorso(c, c.l.parole[red.parola], Uso::Legge, basi);
                percorso(c, c.l.parole[red.parola], Uso::Scrive, basi);
                break;
            case shell::Verso::Duplica: break;
            case shell::Verso::Documento:
                sostituzioni(c, red.sostituzioni, basi);
                if (ingresso) entrata = Entrata{Entrata::Testo, c.l.corpo(red), true};
                break;
            case shell::Verso::Stringa: {
                const auto testo = shell::letterale(c.l, c.l.parole[red.parola]);
                if (ingresso) entrata = Entrata{Entrata::Testo, testo.value_or(""), testo.has_value()};
                break;
            }
            }
        }
    }

    // --- A simple command --------------------------------------------------------------------
    void semplice(const Contesto& c, const shell::Semplice& s, Basi& basi, const Entrata& entrata) {
        for (std::uint32_t i = 0; i < s.assegnazioni.quanti && !fatto(); ++i) {
            const auto& a = c.l.assegnazioni[s.assegnazioni.inizio + i];
            for (std::uint32_t k = 0; k < a.valori.quanti; ++k)
                assegnazione(c, c.l.testo_di(a.nome), c.l.parole[a.valori.inizio + k], basi);
        }
        std::vector<const Parola*> parole;
        parole.reserve(s.parole.quanti);
        for (std::uint32_t i = 0; i < s.parole.quanti; ++i) parole.push_back(&c.l.parole[s.parole.inizio + i]);
        // What direction-changing characters do to the card is the same in any word.
        for (const auto* p : parole)
            for (std::uint32_t k = 0; k < p->forme.quanti; ++k)
                if (ha_carattere(c.l.testo_di(c.l.forme[p->forme.inizio + k]), cambia_verso))
                    return rifiuta(rifiuto("invisibili"));
        esegui(c, parole, basi, entrata);
    }

    // NAME=value, before a command or in export, declare, env: each value the word may take.
    void assegnazione(const Contesto& c, std::string_view nome, const Parola& valore, const Basi& basi) {
        if (valore.troppe) return rifiuta(rifiuto("troppo"));
        for (std::uint32_t k = 0; k < valore.forme.quanti && !fatto(); ++k) {
            const auto forma = c.l.forme[valore.forme.inizio + k];
            assegnazione_forma(c, nome, c.l.testo_di(forma), c.l.segni_di(forma), basi);
        }
    }

    void assegnazione_forma(const Contesto& c, std::string_view nome, std::string_view testo, std::string_view segni, const Basi& basi) {
        if (tra(nome, variabili_vietate) ||
            std::any_of(inizi_vietati.begin(), inizi_vietati.end(), [&](std::string_view i) { return nome.starts_with(i); }))
            return rifiuta(rifiuto("esegue"));
        const bool noto = segni.find(static_cast<char>(Segno::Ignoto)) == std::string_view::npos;
        if (nome == "PATH") return percorso_di_ricerca(testo, segni);
        if (nome == "GIT_DIR" || nome == "GIT_WORK_TREE" || nome == "GIT_COMMON_DIR")
            m_cartella_git = noto ? con_luoghi(testo, segni, "") : std::string("?");
        if (tra(nome, variabili_comando)) {
            if (!noto) return rifiuta(rifiuto("ignoto"));
            auto sue = basi;
            return esamina_testo(con_luoghi(testo, segni, ""), sue, c.profondita + 1);
        }
        // A value may name a path that a later command reads through the variable.
        forma_percorso(testo, segni, Uso::Legge, basi);
    }

    // A search path that names a folder by a relative or empty entry finds programs in the folder
    // the command runs in: `ls` would be whatever file of that name is there.
    void percorso_di_ricerca(std::string_view testo, std::string_view segni) {
        std::size_t inizio = 0;
        for (std::size_t i = 0; i <= testo.size(); ++i) {
            if (i < testo.size() && !(testo[i] == ':' && segni[i] != static_cast<char>(Segno::Ignoto))) continue;
            const auto voce = testo.substr(inizio, i - inizio);
            const auto segno = segni.substr(inizio, i - inizio);
            const bool assoluta = !voce.empty() && (voce[0] == '/' || segno[0] == static_cast<char>(Segno::Casa) ||
                                                    segno[0] == static_cast<char>(Segno::Ignoto));
            if (!assoluta) return rifiuta(rifiuto("esegue"));
            inizio = i + 1;
        }
    }

    // The name of a NAME=value word (env, export): the plain name before its first "=".
    static std::optional<std::string_view> nome_assegnato(const Contesto& c, const Parola& p) {
        if (p.forme.quanti == 0) return std::nullopt;
        const auto forma = c.l.forme[p.forme.inizio];
        const auto testo = c.l.testo_di(forma);
        const auto segni = c.l.segni_di(forma);
        const auto uguale = testo.find('=');
        if (uguale == std::string_view::npos || uguale == 0) return std::nullopt;
        for (std::size_t i = 0; i < uguale; ++i) {
            const bool lettera = std::isalnum(static_cast<unsigned char>(testo[i])) || testo[i] == '_';
            if (!lettera || segni[i] == static_cast<char>(Segno::Ignoto)) return std::nullopt;
        }
        if (std::isdigit(static_cast<unsigned char>(testo[0]))) return std::nullopt;
        return testo.substr(0, uguale);
    }

    void assegnazione_in_parola(const Contesto& c, const Parola& p, const Basi& basi) {
        for (std::uint32_t k = 0; k < p.forme.quanti && !fatto(); ++k) {
            const auto forma = c.l.forme[p.forme.inizio + k];
            const auto testo = c.l.testo_di(forma);
            const auto segni = c.l.segni_di(forma);
            const auto uguale = testo.find('=');
            if (uguale == std::string_view::npos) continue;
            assegnazione_forma(c, testo.substr(0, uguale), testo.substr(uguale + 1), segni.substr(uguale + 1), basi);
        }
    }

    void esamina_testo(std::string_view testo, Basi& basi, std::size_t profondita) {
        // The text is read as a command of its own; its views must outlive the reading, which
        // they do, since the reading ends here.
        esamina(testo, basi, profondita);
    }

    // Every value of the word is known (the home and the folder count as known).
    static bool parola_nota(const Contesto& c, const Parola& p) {
        if (p.troppe) return false;
        for (std::uint32_t k = 0; k < p.forme.quanti; ++k)
            if (c.l.segni_di(c.l.forme[p.forme.inizio + k]).find(static_cast<char>(Segno::Ignoto)) != std::string_view::npos) return false;
        return true;
    }

    // The texts of a word, when it has known ones.
    std::optional<std::string_view> noto(const Contesto& c, const Parola* p) const { return shell::letterale(c.l, *p); }

    // --- The program -------------------------------------------------------------------------
    std::optional<std::string> nome_programma(const Contesto& c, const Parola& p) {
        if (p.troppe) {
            rifiuta(rifiuto("troppo"));
            return std::nullopt;
        }
        std::vector<std::string> nomi;
        for (std::uint32_t k = 0; k < p.forme.quanti; ++k) {
            const auto forma = c.l.forme[p.forme.inizio + k];
            const auto testo = c.l.testo_di(forma);
            const auto segni = c.l.segni_di(forma);
            if (segni.find(static_cast<char>(Segno::Ignoto)) != std::string_view::npos || ha_jolly_libero(testo, segni)) {
                rifiuta(rifiuto("ignoto"));
                return std::nullopt;
            }
            if (ha_carattere(testo, invisibile) || testo.find('\0') != std::string_view::npos) {
                rifiuta(rifiuto("invisibili"));
                return std::nullopt;
            }
            nomi.push_back(nome_di(testo));
        }
        // A word with several values ({sudo,ls}) may start any of them.
        for (std::size_t k = 1; k < nomi.size(); ++k) {
            if (tra(nomi[k], programmi_password)) rifiuta(std::string(rifiuto_password()));
            if (tra(nomi[k], programmi_servizi)) rifiuta_chiave("moduli");
        }
        if (nomi.empty() || fatto()) return std::nullopt;
        return nomi[0];
    }

    // The name a program is known by: its last name, full-width letters folded (some systems run
    // them as their ASCII twins), lower case (some file systems ignore case), without ".exe".
    static std::string nome_di(std::string_view testo) {
        const auto barra = testo.find_last_of("/\\");
        if (barra != std::string_view::npos) testo.remove_prefix(barra + 1);
        auto nome = unicode::minuscolo_completo(piega_larghezza(testo));
        if (nome.ends_with(".exe")) nome.resize(nome.size() - 4);
        return nome;
    }

    void esegui(const Contesto& c, Parole parole, Basi& basi, const Entrata& entrata) {
        if (fatto() || parole.empty()) return;
        const auto nome = nome_programma(c, *parole[0]);
        if (!nome || fatto()) return;
        programma_(c, *nome, parole, basi, entrata);
    }

    void programma_(const Contesto& c, const std::string& nome, Parole parole, Basi& basi, const Entrata& entrata) {
        if (tra(nome, programmi_password)) return rifiuta(std::string(rifiuto_password()));
        if (tra(nome, programmi_servizi) || nome.find("scheduledtask") != std::string::npos) return rifiuta_chiave("moduli");
        if (tra(nome, programmi_chiavi)) return rifiuta_chiave("chiavi");
        if (nome == "cd" || nome == "pushd") return cd(c, parole, basi);
        if (nome == "popd") {
            basi.ignota = true;
            basi.versione = nuova_versione();
            return;
        }
        for (const auto& involucro : involucri)
            if (involucro.nome == nome) return avvolto(c, involucro, parole, basi, entrata);
        if (nome == "env") return env(c, parole, basi, entrata);
        if (nome == "xargs") return xargs(c, parole, basi);
        if (nome == "time") return tempo(c, parole, basi, entrata);
        if (nome == "command") return comando(c, parole, basi, entrata);
        if (nome == "flock") return flock(c, parole, basi, entrata);
        if (nome == "watch") return watch(c, parole, basi);
        if (nome == "eval") return eval(c, parole, basi);
        if (nome == "alias") return alias(c, parole, basi);
        if (nome == "trap") return trap(c, parole, basi);
        if (nome == "source" || nome == ".") return sorgente(c, parole, basi);
        if (nome == "hash" || nome == "enable") return opzione_esegue(c, parole, nome == "hash" ? "p" : "f");
        if (nome == "export" || nome == "declare" || nome == "typeset" || nome == "local" || nome == "readonly")
            return dichiara(c, parole, basi);
        if (tra(nome, programmi_shell)) return shell_(c, parole, basi, entrata);
        if (tra(nome, programmi_codice) || nome.starts_with("python3.")) return codice(c, nome, parole, basi, entrata);
        if (nome == "cmd") {
            // cmd /c and its words: a command line of another shell, read as code.
            for (std::size_t i = 1; i < parole.size() && !fatto(); ++i) {
                const auto testo = noto(c, parole[i]);
                if (!testo) return rifiuta(rifiuto("ignoto"));
                codice_scritto(*testo);
            }
            return;
        }
        if (nome == "git") return git(c, parole, basi);
        if (nome == "find") return find(c, parole, basi);
        if (nome == "claude") return claude(c, parole, 1);
        if (nome == "npx" || nome == "bunx") return npx(c, parole, basi);
        if (tra(nome, programmi_bus)) return bus(c, parole);
        if (nome == "security" || nome == "secret-tool") return portachiavi(c, nome, parole);
        if (nome == "reg") return registro_windows(c, parole);
        if (nome == "tar") return tar(c, parole, basi);
        if (nome == "dd") return dd(c, parole, basi);
        operandi(c, nome, parole, basi);
    }

    // --- Wrappers ----------------------------------------------------------------------------
    // The index of the first word after a wrapper's options and its own words.
    std::size_t dopo_opzioni(const Contesto& c, Parole parole, std::size_t da, std::string_view valori,
                             std::span<const std::string_view> lunghe, std::size_t posizionali) const {
        std::size_t i = da;
        while (i < parole.size()) {
            const auto testo = noto(c, parole[i]);
            if (!testo) break;
            if (*testo == "--") {
                ++i;
                break;
            }
            if (testo->size() < 2 || (*testo)[0] != '-') break;
            if (testo->starts_with("--")) {
                const auto nome = testo->substr(2, testo->find('=') - 2);
                const bool valore = testo->find('=') == std::string_view::npos &&
                                    std::any_of(lunghe.begin(), lunghe.end(), [&](std::string_view l) { return !l.empty() && l == nome; });
                i += valore ? 2 : 1;
                continue;
            }
            bool salta = false;
            for (std::size_t k = 1; k < testo->size(); ++k)
                if (valori.find((*testo)[k]) != std::string_view::npos) {
                    salta = k + 1 == testo->size();
                    break;
                }
            i += salta ? 2 : 1;
        }
        return std::min(i + posizionali, parole.size());
    }

    void avvolto(const Contesto& c, const Involucro& involucro, Parole parole, Basi& basi, const Entrata& entrata) {
        // strace -o and ltrace -o write their log.
        if (involucro.nome == "strace" || involucro.nome == "ltrace") valori_scritti_con(c, parole, basi, "o");
        const auto i = dopo_opzioni(c, parole, 1, involucro.valori, involucro.lunghe, involucro.posizionali);
        esegui(c, parole.subspan(i), basi, entrata);
    }

    void env(const Contesto& c, Parole parole, Basi& basi, const Entrata& entrata) {
        auto sue = basi;
        std::size_t i = 1;
        while (i < parole.size() && !fatto()) {
            if (nome_assegnato(c, *parole[i])) {
                assegnazione_in_parola(c, *parole[i], sue);
                ++i;
                continue;
            }
            const auto testo = noto(c, parole[i]);
            if (!testo) break;
            if (*testo == "--") {
                ++i;
                break;
            }
            if (!testo->starts_with('-')) break;
            // -S and --split-string: the string is split into the command's words.
            if (*testo == "-S" || testo->starts_with("--split-string") || (testo->starts_with("-S") && testo->size() > 2)) {
                std::string resto;
                if (*testo == "-S" || *testo == "--split-string") {
                    const auto stringa = i + 1 < parole.size() ? noto(c, parole[i + 1]) : std::nullopt;
                    if (!stringa) return rifiuta(rifiuto("ignoto"));
                    resto = std::string(*stringa);
                    i += 2;
                } else {
                    resto = std::string(testo->substr(testo->starts_with("--") ? testo->find('=') + 1 : 2));
                    ++i;
                }
                for (; i < parole.size(); ++i) {
                    const auto parola = noto(c, parole[i]);
                    if (!parola) return rifiuta(rifiuto("ignoto"));
                    resto += " " + std::string(*parola);
                }
                return esamina_testo(resto, sue, c.profondita + 1);
            }
            if (*testo == "-C" || *testo == "--chdir" || testo->starts_with("--chdir=")) {
                const bool attaccato = testo->starts_with("--chdir=");
                const auto cartella = attaccato ? std::optional(testo->substr(8)) : (i + 1 < parole.size() ? noto(c, parole[i + 1]) : std::nullopt);
                cambia_cartella(cartella, sue, true);
                i += attaccato ? 1 : 2;
                continue;
            }
            const bool valore = *testo == "-u" || *testo == "--unset" || *testo == "-P";
            i += valore ? 2 : 1;
        }
        esegui(c, parole.subspan(std::min(i, parole.size())), sue, entrata);
    }

    void dichiara(const Contesto& c, Parole parole, const Basi& basi) {
        for (std::size_t i = 1; i < parole.size() && !fatto(); ++i)
            if (nome_assegnato(c, *parole[i])) assegnazione_in_parola(c, *parole[i], basi);
    }

    void xargs(const Contesto& c, Parole parole, Basi& basi) {
        static constexpr std::array<std::string_view, 11> lunghe = {"arg-file", "delimiter", "eof", "replace", "max-lines", "max-args", "max-procs", "max-chars", "process-slot-var"};
        // -a FILE and --arg-file: the arguments come from a file, which is read.
        for (std::size_t i = 1; i + 1 < parole.size(); ++i)
            if (noto(c, parole[i]) == "-a") percorso(c, *parole[i + 1], Uso::Legge, basi);
        const auto i = dopo_opzioni(c, parole, 1, "adEeIiLlnPs", lunghe, 0);
        if (i >= parole.size()) return;
        // The arguments it adds come from its input: not known, and judged by the program alone.
        auto sue = basi;
        esegui(c, parole.subspan(i), sue, Entrata{});
    }

    void tempo(const Contesto& c, Parole parole, Basi& basi, const Entrata& entrata) {
        static constexpr std::array<std::string_view, 2> lunghe = {"format", "output"};
        valori_scritti_con(c, parole, basi, "o");
        const auto i = dopo_opzioni(c, parole, 1, "fo", lunghe, 0);
        esegui(c, parole.subspan(i), basi, entrata);
    }

    void valori_scritti_con(const Contesto& c, Parole parole, const Basi& basi, std::string_view lettere) {
        for (std::size_t i = 1; i + 1 < parole.size(); ++i) {
            const auto testo = noto(c, parole[i]);
            if (testo && testo->size() == 2 && (*testo)[0] == '-' && lettere.find((*testo)[1]) != std::string_view::npos)
                percorso(c, *parole[i + 1], Uso::Scrive, basi);
        }
    }

    void comando(const Contesto& c, Parole parole, Basi& basi, const Entrata& entrata) {
        std::size_t i = 1;
        for (; i < parole.size(); ++i) {
            const auto testo = noto(c, parole[i]);
            if (!testo || !testo->starts_with('-')) break;
            // -v and -V only say what the name is.
            if (testo->find_first_of("vV") != std::string_view::npos) return;
        }
        esegui(c, parole.subspan(i), basi, entrata);
    }

    void flock(const Contesto& c, Parole parole, Basi& basi, const Entrata& entrata) {
        std::size_t i = 1;
        bool file = false;
        while (i < parole.size() && !fatto()) {
            const auto testo = noto(c, parole[i]);
            if (testo && (*testo == "-c" || *testo == "--command" || testo->starts_with("--command="))) {
                const auto stringa = testo->starts_with("--command=") ? std::optional(testo->substr(10))
                                                                      : (i + 1 < parole.size() ? noto(c, parole[i + 1]) : std::nullopt);
                if (!stringa) return rifiuta(rifiuto("ignoto"));
                auto sue = basi;
                return esamina_testo(*stringa, sue, c.profondita + 1);
            }
            if (testo && testo->starts_with('-') && testo->size() > 1) {
                const bool valore = *testo == "-w" || *testo == "-E" || *testo == "--timeout" || *testo == "--conflict-exit-code";
                i += valore ? 2 : 1;
                continue;
            }
            if (!file) {
                // The lock file is made when missing.
                if (!(testo && std::all_of(testo->begin(), testo->end(), [](char ch) { return ch >= '0' && ch <= '9'; })))
                    percorso(c, *parole[i], Uso::Scrive, basi);
                file = true;
                ++i;
                continue;
            }
            break;
        }
        esegui(c, parole.subspan(std::min(i, parole.size())), basi, entrata);
    }

    void watch(const Contesto& c, Parole parole, Basi& basi) {
        static constexpr std::array<std::string_view, 3> lunghe = {"interval", "differences", "equexit"};
        bool exec = false;
        for (std::size_t i = 1; i < parole.size(); ++i) {
            const auto testo = noto(c, parole[i]);
            if (!testo || !testo->starts_with('-')) break;
            if (*testo == "-x" || *testo == "--exec") exec = true;
        }
        const auto i = dopo_opzioni(c, parole, 1, "nq", lunghe, 0);
        if (exec) return esegui(c, parole.subspan(i), basi, Entrata{});
        // Without --exec its words are joined and given to sh -c.
        rileggi_unite(c, parole.subspan(i), basi);
    }

    void rileggi_unite(const Contesto& c, Parole parole, Basi& basi) {
        std::string testo;
        for (const auto* p : parole) {
            const auto parola = noto(c, p);
            if (!parola) return rifiuta(rifiuto("ignoto"));
            if (!testo.empty()) testo += ' ';
            testo.append(*parola);
        }
        auto sue = basi;
        esamina_testo(testo, sue, c.profondita + 1);
    }

    void eval(const Contesto& c, Parole parole, Basi& basi) { rileggi_unite(c, parole.subspan(1), basi); }

    void alias(const Contesto& c, Parole parole, Basi& basi) {
        // An alias's value is a command that runs in its place: judged as one.
        for (std::size_t i = 1; i < parole.size() && !fatto(); ++i) {
            const auto testo = noto(c, parole[i]);
            if (!testo) return rifiuta(rifiuto("ignoto"));
            const auto uguale = testo->find('=');
            if (uguale == std::string_view::npos) continue;
            auto sue = basi;
            esamina_testo(testo->substr(uguale + 1), sue, c.profondita + 1);
        }
    }

    void trap(const Contesto& c, Parole parole, Basi& basi) {
        if (parole.size() < 2) return;
        const auto testo = noto(c, parole[1]);
        if (!testo) return rifiuta(rifiuto("ignoto"));
        if (testo->starts_with('-')) return;
        auto sue = basi;
        esamina_testo(*testo, sue, c.profondita + 1);
    }

    void sorgente(const Contesto& c, Parole parole, Basi& basi) {
        if (parole.size() < 2) return;
        if (!parola_nota(c, *parole[1])) return rifiuta(rifiuto("ignoto"));
        percorso(c, *parole[1], Uso::Legge, basi);
        for (std::size_t i = 2; i < parole.size(); ++i) percorso(c, *parole[i], Uso::Legge, basi);
    }

    void opzione_esegue(const Contesto& c, Parole parole, std::string_view lettere) {
        for (std::size_t i = 1; i < parole.size(); ++i) {
            const auto testo = noto(c, parole[i]);
            if (testo && testo->starts_with('-') && testo->find_first_of(lettere) != std::string_view::npos)
                return rifiuta(rifiuto("esegue"));
        }
    }

    // --- Shells and interpreters -------------------------------------------------------------
    void shell_(const Contesto& c, Parole parole, Basi& basi, const Entrata& entrata) {
        bool stringa = false;
        bool da_ingresso = false;
        std::size_t i = 1;
        for (; i < parole.size(); ++i) {
            const auto testo = noto(c, parole[i]);
            if (!testo) break;
            if (*testo == "--" || *testo == "-") {
                ++i;
                break;
            }
            if (*testo == "--rcfile" || *testo == "--init-file") {
                if (i + 1 < parole.size()) percorso(c, *parole[i + 1], Uso::Legge, basi);
                ++i;
                continue;
            }
            if (testo->starts_with("--")) continue;
            if ((*testo)[0] != '-' && (*testo)[0] != '+') break;
            if (*testo == "-o" || *testo == "+o" || *testo == "-O" || *testo == "+O") {
                ++i;
                continue;
            }
            if ((*testo)[0] == '-' && testo->find('c') != std::string_view::npos) stringa = true;
            if ((*testo)[0] == '-' && testo->find('s') != std::string_view::npos) da_ingresso = true;
        }
        auto sue = basi;
        if (stringa) {
            if (i >= parole.size()) return;
            const auto codice = noto(c, parole[i]);
            if (!codice) return rifiuta(rifiuto("ignoto"));
            esamina_testo(*codice, sue, c.profondita + 1);
            // The rest are the string's $0, $1, ...: paths it may read through them.
            for (std::size_t k = i + 1; k < parole.size(); ++k) percorso(c, *parole[k], Uso::Legge, basi);
            return;
        }
        if (i < parole.size() && !da_ingresso) {
            // A script file: one not known by its name (a process substitution) is code not known.
            if (!parola_nota(c, *parole[i])) return rifiuta(rifiuto("ignoto"));
            for (std::size_t k = i; k < parole.size(); ++k) percorso(c, *parole[k], Uso::Legge, basi);
            return;
        }
        codice_da_ingresso(entrata, [&](std::string_view testo) { esamina_testo(testo, sue, c.profondita + 1); });
    }

    template <class Giudica>
    void codice_da_ingresso(const Entrata& entrata, Giudica giudica) {
        switch (entrata.tipo) {
        case Entrata::Tubo: return rifiuta(rifiuto("ignoto"));
        case Entrata::Testo:
            if (!entrata.noto) return rifiuta(rifiuto("ignoto"));
            return giudica(entrata.testo);
        case Entrata::Terminale:
        case Entrata::File: return;
        }
    }

    // The options of an interpreter: those whose value is its code, and those that take another value.
    struct OpzioniCodice {
        std::string_view codice;
        std::string_view valore;
    };
    static OpzioniCodice opzioni_codice(const std::string& nome) {
        if (nome.starts_with("py")) return {"c", "mWX"};
        if (nome == "node" || nome == "nodejs") return {"ep", "r"};
        if (nome == "perl") return {"eE", "IMmxd"};
        if (nome == "ruby") return {"e", "Ir"};
        if (nome == "php") return {"r", "fdc"};
        if (nome == "pwsh" || nome == "powershell") return {"cCeE", "f"};
        if (nome.find("awk") != std::string::npos) return {"", "Fv"};
        if (nome == "deno" || nome == "tclsh") return {"", ""};
        return {"e", ""};
    }

    void codice(const Contesto& c, const std::string& nome, Parole parole, Basi& basi, const Entrata& entrata) {
        const bool awk = nome.find("awk") != std::string::npos;
        const auto lettere = opzioni_codice(nome);
        bool programma_dato = false;
        bool scrive = false;
        std::size_t i = 1;
        for (; i < parole.size() && !fatto(); ++i) {
            const auto testo = noto(c, parole[i]);
            if (!testo || *testo == "-" || !testo->starts_with('-') || testo->size() < 2) break;
            if (*testo == "--") {
                ++i;
                break;
            }
            if (testo->starts_with("--")) {
                const auto uguale = testo->find('=');
                const auto lungo = testo->substr(2, uguale == std::string_view::npos ? std::string_view::npos : uguale - 2);
                const bool di_codice = lungo == "eval" || lungo == "print" || lungo == "source" || lungo == "command";
                const bool di_file = lungo == "require" || lungo == "import" || lungo == "file";
                if (!di_codice && !di_file) continue;
                std::optional<std::string_view> valore;
                if (uguale != std::string_view::npos)
                    valore = testo->substr(uguale + 1);
                else if (i + 1 < parole.size())
                    valore = noto(c, parole[++i]);
                if (di_file) {
                    if (uguale == std::string_view::npos && i < parole.size()) percorso(c, *parole[i], Uso::Legge, basi);
                    continue;
                }
                if (!valore) return rifiuta(rifiuto("ignoto"));
                codice_scritto(*valore);
                programma_dato = true;
                continue;
            }
            if (awk && *testo == "-f") {
                if (i + 1 < parole.size()) percorso(c, *parole[++i], Uso::Legge, basi);
                programma_dato = true;
                continue;
            }
            // A cluster ends at the first letter that takes a value: the rest of it, or the next word.
            for (std::size_t k = 1; k < testo->size(); ++k) {
                const char lettera = (*testo)[k];
                if (nome == "perl" && lettera == 'i') {
                    scrive = true;  // -i edits its files in place; what follows is the backup's suffix
                    break;
                }
                const bool di_codice = lettere.codice.find(lettera) != std::string_view::npos;
                const bool di_valore = lettere.valore.find(lettera) != std::string_view::npos;
                if (!di_codice && !di_valore) continue;
                std::optional<std::string_view> valore;
                const Parola* parola_valore = nullptr;
                if (k + 1 < testo->size()) {
                    valore = testo->substr(k + 1);
                } else if (i + 1 < parole.size()) {
                    parola_valore = parole[++i];
                    valore = noto(c, parola_valore);
                }
                if (di_codice) {
                    if (!valore) return rifiuta(rifiuto("ignoto"));
                    codice_scritto(*valore);
                    programma_dato = true;
                } else if (lettera == 'm' && nome.starts_with("py")) {
                    programma_dato = true;  // a module of its own library
                } else if (parola_valore && (lettera == 'r' || lettera == 'f')) {
                    percorso(c, *parola_valore, Uso::Legge, basi);
                    if (lettera == 'f') programma_dato = true;
                }
                break;
            }
        }
        if (fatto()) return;
        if (awk && !programma_dato && i < parole.size()) {
            // awk's first operand is its program.
            const auto programma_awk = noto(c, parole[i]);
            if (!programma_awk) return rifiuta(rifiuto("ignoto"));
            codice_scritto(*programma_awk);
            programma_dato = true;
            ++i;
        }
        const bool trattino = i < parole.size() && noto(c, parole[i]) == "-";
        if (!programma_dato && (i >= parole.size() || trattino)) {
            // The program reads its code from its input.
            codice_da_ingresso(entrata, [&](std::string_view testo) { codice_scritto(testo); });
            if (trattino) ++i;
            programma_dato = true;
        }
        if (!programma_dato && i < parole.size()) {
            const auto script = noto(c, parole[i]);
            if (script && (nome == "node" || nome == "nodejs" || nome == "bun" || nome == "deno") && nome_di(*script) == "installa.mjs")
                return rifiuta_chiave("moduli");
            percorso(c, *parole[i], Uso::Legge, basi);
            ++i;
        }
        for (; i < parole.size() && !fatto(); ++i) {
            const auto testo = noto(c, parole[i]);
            if (testo && testo->starts_with('-')) {
                if (testo->starts_with("--")) opzione_lunga(c, *testo, *parole[i], basi);
                continue;
            }
            if (scrive) percorso(c, *parole[i], Uso::Scrive, basi);
            percorso(c, *parole[i], Uso::Legge, basi);
        }
    }

    // Code these rules cannot read: the reserved places it names give their refusal.
    void codice_scritto(std::string_view codice) {
        if (fatto()) return;
        const auto minuscolo = testo::minuscolo_ascii(codice);
        for (const auto& voce : nomi_nel_codice)
            if (minuscolo.find(voce.nome) != std::string::npos) return rifiuta_chiave(voce.chiave);
        windows_nel_testo(minuscolo);
    }

    // --- Programs with rules of their own ----------------------------------------------------
    void git(const Contesto& c, Parole parole, const Basi& basi) {
        auto base_git = basi;
        std::optional<std::string> cartella_git = m_cartella_git;
        std::size_t i = 1;
        for (; i < parole.size() && !fatto(); ++i) {
            const auto testo = noto(c, parole[i]);
            if (!testo) break;
            if (!testo->starts_with('-')) break;
            const auto valore = [&](std::string_view nome) -> std::optional<std::string_view> {
                if (testo->starts_with(std::string(nome) + "=")) return testo->substr(nome.size() + 1);
                if (*testo == nome && i + 1 < parole.size()) return noto(c, parole[++i]).value_or("\x01");
                return std::nullopt;
            };
            if (*testo == "-c") {
                const auto impostazione = i + 1 < parole.size() ? noto(c, parole[++i]) : std::nullopt;
                if (!impostazione) return rifiuta(rifiuto("ignoto"));
                if (chiave_git_pericolosa(impostazione->substr(0, impostazione->find('=')))) return rifiuta(rifiuto("esegue"));
                continue;
            }
            if (testo->starts_with("--config-env") || testo->starts_with("--exec-path=") || testo->starts_with("--upload-pack") ||
                testo->starts_with("--receive-pack"))
                return rifiuta(rifiuto("esegue"));
            if (auto cartella = valore("-C")) {
                cambia_cartella(*cartella == "\x01" ? std::nullopt : cartella, base_git, true);
                continue;
            }
            if (auto cartella = valore("--git-dir")) {
                cartella_git = std::string(*cartella);
                continue;
            }
            if (valore("--work-tree") || valore("--namespace")) continue;
        }
        if (fatto()) return;
        const auto sotto = i < parole.size() ? noto(c, parole[i]) : std::nullopt;
        if (sotto) git_sotto(c, *sotto, parole.subspan(i + 1), base_git);
        if (fatto()) return;
        for (std::size_t k = i + 1; k < parole.size() && !fatto(); ++k) {
            const auto testo = noto(c, parole[k]);
            // A commit's message is text: -m, --message, and a cluster that ends in m (-am).
            if (testo && (*testo == "--message" || (testo->starts_with('-') && !testo->starts_with("--") && testo->ends_with('m')))) {
                ++k;
                continue;
            }
            if (testo && testo->starts_with("--message=")) continue;
            if (testo && testo->starts_with('-') && testo->find('=') == std::string_view::npos) continue;
            if (testo && testo->starts_with("--")) {
                opzione_lunga(c, *testo, *parole[k], base_git);
                continue;
            }
            percorso(c, *parole[k], Uso::Legge, base_git);
        }
        // The Git folder that the command would read, when it is not the folder's own.
        if (m_luoghi) {
            for (const auto& cartella : base_git.cartelle) {
                const auto mostrata = cartella_git ? git_da_mostrare(cartella, *m_luoghi, *cartella_git) : git_da_mostrare(cartella, *m_luoghi);
                if (mostrata) return avvisa(riempi(avviso_git(), *mostrata));
            }
        }
    }

    void git_sotto(const Contesto& c, std::string_view sotto, Parole resto, const Basi& basi) {
        const auto testo_di = [&](std::size_t k) { return k < resto.size() ? noto(c, resto[k]) : std::nullopt; };
        if (sotto == "config") return git_config(c, resto, basi);
        if (sotto == "rebase" || sotto == "difftool" || sotto == "filter-branch") {
            for (std::size_t k = 0; k < resto.size() && !fatto(); ++k) {
                const auto t = testo_di(k);
                if (!t) continue;
                const bool comando = *t == "-x" || *t == "--exec" || *t == "--extcmd" || (t->starts_with("--") && t->ends_with("-filter")) ||
                                     (sotto == "filter-branch" && *t == "--index-filter");
                const auto uguale = t->find('=');
                const bool attaccato = uguale != std::string_view::npos && (t->starts_with("--exec=") || t->starts_with("--extcmd="));
                if (attaccato) {
                    auto sue = basi;
                    esamina_testo(t->substr(uguale + 1), sue, c.profondita + 1);
                } else if (comando) {
                    const auto stringa = testo_di(k + 1);
                    if (!stringa) return rifiuta(rifiuto("ignoto"));
                    auto sue = basi;
                    esamina_testo(*stringa, sue, c.profondita + 1);
                    ++k;
                }
            }
            return;
        }
        if (sotto == "bisect" && testo_di(0) == "run") {
            auto sue = basi;
            return esegui(c, resto.subspan(1), sue, Entrata{});
        }
        if (sotto == "submodule" && testo_di(0) == "foreach") {
            std::size_t k = 1;
            while (testo_di(k) && testo_di(k)->starts_with('-')) ++k;
            auto sue = basi;
            return rileggi_unite(c, resto.subspan(std::min(k, resto.size())), sue);
        }
        if (sotto == "grep") {
            for (std::size_t k = 0; k < resto.size(); ++k)
                if (const auto t = testo_di(k); t && t->starts_with("--open-files-in-pager=")) return rifiuta(rifiuto("esegue"));
        }
        if (sotto == "clone" || sotto == "fetch" || sotto == "pull" || sotto == "push" || sotto == "ls-remote" || sotto == "archive") {
            for (std::size_t k = 0; k < resto.size(); ++k) {
                const auto t = testo_di(k);
                if (!t) continue;
                if (*t == "-u" || t->starts_with("--upload-pack") || t->starts_with("--receive-pack") || *t == "--exec" || t->starts_with("--exec=") ||
                    t->starts_with("--template"))
                    return rifiuta(rifiuto("esegue"));
                if ((*t == "-c" || *t == "--config") && testo_di(k + 1) && chiave_git_pericolosa(testo_di(k + 1)->substr(0, testo_di(k + 1)->find('='))))
                    return rifiuta(rifiuto("esegue"));
            }
        }
    }

    void git_config(const Contesto& c, Parole resto, const Basi& basi) {
        std::vector<std::string_view> operandi;
        std::optional<std::string> file;
        bool legge = false;
        for (std::size_t k = 0; k < resto.size(); ++k) {
            const auto t = noto(c, resto[k]);
            if (!t) return rifiuta(rifiuto("ignoto"));
            if (*t == "--global") file = "~/.gitconfig";
            else if (*t == "--system") file = "/etc/gitconfig";
            else if ((*t == "-f" || *t == "--file") && k + 1 < resto.size()) {
                const auto f = noto(c, resto[++k]);
                if (!f) return rifiuta(rifiuto("ignoto"));
                file = std::string(*f);
            } else if (t->starts_with("--file=")) file = std::string(t->substr(7));
            else if (t->starts_with("--get") || *t == "-l" || *t == "--list" || t->starts_with("--show") || *t == "get" || *t == "list")
                legge = true;
            else if (!t->starts_with('-'))
                operandi.push_back(*t);
        }
        if (legge || operandi.size() < 2) {
            if (file) percorso_testo(*file, Uso::Legge, basi);
            return;
        }
        const bool comando = operandi[0] == "set" || operandi[0] == "unset";
        const auto chiave = comando && operandi.size() > 1 ? operandi[1] : operandi[0];
        if (chiave_git_pericolosa(chiave)) return rifiuta(rifiuto("esegue"));
        percorso_testo(file.value_or(".git/config"), Uso::Scrive, basi);
    }

    void find(const Contesto& c, Parole parole, const Basi& basi) {
        std::size_t i = 1;
        bool segue = false;
        for (; i < parole.size(); ++i) {
            const auto t = noto(c, parole[i]);
            if (!t) break;
            if (*t == "-L" || *t == "-H") segue = segue || *t == "-L";
            else if (*t == "-P" || t->starts_with("-O")) continue;
            else if (*t == "-D" && i + 1 < parole.size()) ++i;
            else break;
        }
        std::vector<const Parola*> partenze;
        for (; i < parole.size(); ++i) {
            const auto t = noto(c, parole[i]);
            if (t && (t->starts_with('-') || *t == "(" || *t == "!" || *t == ")" || *t == ",")) break;
            partenze.push_back(parole[i]);
        }
        static constexpr auto con_valore = std::to_array<std::string_view>({
            "-name", "-iname", "-path", "-ipath", "-wholename", "-iwholename", "-regex", "-iregex", "-lname", "-ilname", "-type", "-xtype", "-user", "-group", "-uid", "-gid", "-perm", "-size", "-mtime", "-mmin", "-atime", "-amin", "-ctime", "-cmin", "-used", "-links", "-inum", "-maxdepth", "-mindepth", "-fstype", "-context", "-printf", "-regextype", "-newer", "-anewer", "-cnewer", "-samefile", "-files0-from",
        });
        bool esegue = false;
        bool cancella = false;
        std::vector<std::string> nomi;  // the -name patterns, which what it removes must match
        for (; i < parole.size() && !fatto(); ++i) {
            const auto t = noto(c, parole[i]);
            if (!t) continue;
            if (*t == "-exec" || *t == "-execdir" || *t == "-ok" || *t == "-okdir") {
                std::size_t fine = i + 1;
                while (fine < parole.size() && noto(c, parole[fine]) != ";" && noto(c, parole[fine]) != "+") ++fine;
                auto sue = basi;
                const auto dentro = parole.subspan(i + 1, fine - i - 1);
                esegui(c, dentro, sue, Entrata{});
                if (!dentro.empty()) {
                    const auto nome = noto(c, dentro[0]);
                    const auto* p = nome ? programma(nome_di(*nome)) : nullptr;
                    if (p && (p->ruolo == Ruolo::Cancella || p->ruolo == Ruolo::Sposta || p->ruolo == Ruolo::Scrive || p->ruolo == Ruolo::PrimoModo))
                        cancella = true;
                }
                esegue = true;
                i = fine;
            } else if (*t == "-delete") {
                cancella = true;
            } else if (*t == "-follow") {
                segue = true;
            } else if ((*t == "-fprint" || *t == "-fprint0" || *t == "-fls" || *t == "-fprintf") && i + 1 < parole.size()) {
                percorso(c, *parole[++i], Uso::Scrive, basi);
                if (*t == "-fprintf") ++i;
            } else if (tra(*t, con_valore)) {
                if ((*t == "-name" || *t == "-iname") && i + 1 < parole.size()) nomi.emplace_back(noto(c, parole[i + 1]).value_or("*"));
                ++i;
            }
        }
        if (fatto()) return;
        if (segue) {
            m_esito.segue_collegamenti = true;
            collegamenti(basi);
        }
        if (cancella && !nomi.empty()) {
            // Only what the names match goes: the files that do, below each starting folder.
            if (partenze.empty()) return rimozioni_per_nome(".", nomi, basi);
            for (const auto* p : partenze) {
                if (!parola_nota(c, *p)) return rifiuta(rifiuto("ignoto"));
                for (std::uint32_t k = 0; k < p->forme.quanti; ++k) {
                    const auto forma = c.l.forme[p->forme.inizio + k];
                    rimozioni_per_nome(con_luoghi(c.l.testo_di(forma), c.l.segni_di(forma), ""), nomi, basi);
                }
            }
            return;
        }
        const auto uso = cancella ? Uso::ScriveTutto : esegue ? Uso::LeggeTutto : Uso::Legge;
        if (partenze.empty()) percorso_testo(".", uso, basi);
        for (const auto* p : partenze) percorso(c, *p, uso, basi);
    }

    void rimozioni_per_nome(const std::string& partenza, const std::vector<std::string>& nomi, const Basi& basi) {
        for (const auto& base : basi_di(basi)) {
            if (fatto()) return;
            const auto assoluta = assoluto_di(partenza, base);
            if (!assoluta) return rifiuta(rifiuto("ignoto"));
            // The places the guard rails keep lie below it whatever the names: the stop folder, keys.
            sopra_luoghi_protetti(*assoluta, base, false);
            giudica(unisci(*assoluta, nome_nuovo), base, Uso::Scrive, false);
            const auto trovati = sotto_con_nomi(*assoluta, nomi);
            if (!trovati) return rifiuta(rifiuto("troppo"));
            for (const auto& trovato : *trovati) giudica(trovato, base, Uso::Scrive, false);
        }
    }

    void claude(const Contesto& c, Parole parole, std::size_t da) {
        static constexpr auto vietate = std::to_array<std::string_view>({"dangerouslyskippermissions", "allowdangerouslyskippermissions", "allowedtools", "settings", "mcpconfig", "adddir", "permissionprompttool", "plugindir"});
        for (std::size_t i = da; i < parole.size(); ++i) {
            const auto t = noto(c, parole[i]);
            if (!t) continue;
            if (i == da && (*t == "config" || *t == "mcp")) {
                const auto azione = i + 1 < parole.size() ? noto(c, parole[i + 1]) : std::nullopt;
                if (!azione || (*azione != "list" && *azione != "get" && *azione != "--help")) return rifiuta_chiave("kit");
            }
            if (!t->starts_with('-')) continue;
            const auto uguale = t->find('=');
            std::string nome;
            for (char ch : t->substr(0, uguale))
                if (ch != '-' && ch != '_') nome += testo::minuscola_ascii(ch);
            if (tra(nome, vietate)) return rifiuta_chiave("kit");
            if (nome == "permissionmode") {
                const auto valore = uguale != std::string_view::npos ? std::optional(t->substr(uguale + 1))
                                                                     : (i + 1 < parole.size() ? noto(c, parole[i + 1]) : std::nullopt);
                const auto modo = valore ? testo::minuscolo_ascii(*valore) : std::string();
                if (modo != "default" && modo != "plan") return rifiuta_chiave("kit");
            }
        }
    }

    void npx(const Contesto& c, Parole parole, Basi& basi) {
        std::size_t i = 1;
        for (; i < parole.size(); ++i) {
            const auto t = noto(c, parole[i]);
            if (!t) return rifiuta(rifiuto("ignoto"));
            if (*t == "-c" || *t == "--call") {
                const auto stringa = i + 1 < parole.size() ? noto(c, parole[i + 1]) : std::nullopt;
                if (!stringa) return rifiuta(rifiuto("ignoto"));
                auto sue = basi;
                return esamina_testo(*stringa, sue, c.profondita + 1);
            }
            if (*t == "-p" || *t == "--package") {
                ++i;
                continue;
            }
            if (!t->starts_with('-')) break;
        }
        if (i >= parole.size()) return;
        const auto pacchetto = noto(c, parole[i]);
        if (!pacchetto) return rifiuta(rifiuto("ignoto"));
        auto nome = std::string(*pacchetto);
        if (const auto versione = nome.find('@', 1); versione != std::string::npos) nome.resize(versione);
        nome = nome_di(nome);
        if (nome == "claude-code" || nome == "claude") return claude(c, parole, i + 1);
        programma_(c, nome, parole.subspan(i), basi, Entrata{});
    }

    void bus(const Contesto& c, Parole parole) {
        for (std::size_t i = 1; i < parole.size(); ++i) {
            const auto t = noto(c, parole[i]);
            if (!t) return rifiuta(rifiuto("ignoto"));
            const auto minuscolo = testo::minuscolo_ascii(*t);
            if (minuscolo.find("systemd1") != std::string::npos || minuscolo.find("login1") != std::string::npos) return rifiuta_chiave("moduli");
        }
    }

    void portachiavi(const Contesto& c, const std::string& nome, Parole parole) {
        const auto azione = parole.size() > 1 ? noto(c, parole[1]) : std::nullopt;
        if (!azione) return;
        if (nome == "secret-tool" ? (*azione == "lookup" || *azione == "search") : tra(*azione, azioni_security)) return rifiuta_chiave("chiavi");
    }

    void registro_windows(const Contesto& c, Parole parole) {
        for (std::size_t i = 1; i < parole.size(); ++i)
            if (const auto t = noto(c, parole[i]); t && testo::minuscolo_ascii(*t).find("currentversion\\run") != std::string::npos)
                return rifiuta_chiave("moduli");
    }

    void tar(const Contesto& c, Parole parole, const Basi& basi) {
        bool crea = false, estrae = false, segue = false;
        std::optional<std::size_t> archivio;
        std::optional<std::size_t> cartella;
        std::vector<std::size_t> operandi;
        for (std::size_t i = 1; i < parole.size(); ++i) {
            const auto t = noto(c, parole[i]);
            if (!t) {
                operandi.push_back(i);
                continue;
            }
            if (t->starts_with("--")) {
                if (*t == "--create" || *t == "--append" || *t == "--update") crea = true;
                if (*t == "--extract" || *t == "--get") estrae = true;
                if (*t == "--dereference") segue = true;
                if (t->starts_with("--file=")) archivio = i;
                if (*t == "--file" && i + 1 < parole.size()) archivio = ++i;
                if (*t == "--directory" && i + 1 < parole.size()) cartella = ++i;
                continue;
            }
            // The first word may be the bundled letters without a dash (tar czf x.tgz dir).
            const bool lettere = t->starts_with('-') || i == 1;
            if (!lettere) {
                operandi.push_back(i);
                continue;
            }
            for (std::size_t k = t->starts_with('-') ? 1 : 0; k < t->size(); ++k) {
                const char ch = (*t)[k];
                if (ch == 'c' || ch == 'r' || ch == 'u') crea = true;
                if (ch == 'x') estrae = true;
                if (ch == 'h') segue = true;
                if (ch == 'f' && i + 1 < parole.size()) archivio = ++i;
                if (ch == 'C' && i + 1 < parole.size()) cartella = ++i;
            }
        }
        if (segue) {
            m_esito.segue_collegamenti = true;
            collegamenti(basi);
        }
        if (archivio && noto(c, parole[*archivio]) != "-") {
            const auto& p = *parole[*archivio];
            if (noto(c, &p) && noto(c, &p)->starts_with("--file=")) {
                percorso_testo(std::string(noto(c, &p)->substr(7)), crea ? Uso::Scrive : Uso::Legge, basi);
            } else {
                percorso(c, p, crea ? Uso::Scrive : Uso::Legge, basi);
            }
        }
        if (estrae) {
            // What an archive holds lands inside the folder: judged as a new file there.
            const auto dove = cartella ? noto(c, parole[*cartella]) : std::optional<std::string_view>(".");
            if (!dove) return rifiuta(rifiuto("ignoto"));
            percorso_testo(unisci(*dove, nome_nuovo), Uso::Scrive, basi);
        }
        for (auto i : operandi) percorso(c, *parole[i], crea ? Uso::LeggeTutto : Uso::Legge, basi);
    }

    void dd(const Contesto& c, Parole parole, const Basi& basi) {
        for (std::size_t i = 1; i < parole.size(); ++i) {
            const auto t = noto(c, parole[i]);
            if (!t) continue;
            if (t->starts_with("if=")) percorso_testo(std::string(t->substr(3)), Uso::Legge, basi);
            if (t->starts_with("of=")) percorso_testo(std::string(t->substr(3)), Uso::Scrive, basi);
        }
    }

    // --- cd ------------------------------------------------------------------------------------
    void cd(const Contesto& c, Parole parole, Basi& basi) {
        std::size_t i = 1;
        while (i < parole.size()) {
            const auto t = noto(c, parole[i]);
            if (!t || !t->starts_with('-') || *t == "-") break;
            ++i;
        }
        if (i >= parole.size()) return cambia_cartella(std::string_view("~"), basi, m_cd_sostituisce);
        const auto& p = *parole[i];
        if (p.forme.quanti != 1 || p.troppe) {
            basi.ignota = true;
            basi.versione = nuova_versione();
            return;
        }
        const auto forma = c.l.forme[p.forme.inizio];
        if (c.l.segni_di(forma).find(static_cast<char>(Segno::Ignoto)) != std::string_view::npos || c.l.testo_di(forma) == "-") {
            basi.ignota = true;
            basi.versione = nuova_versione();
            return;
        }
        const auto testo = con_luoghi(c.l.testo_di(forma), c.l.segni_di(forma), "");
        cambia_cartella(std::string_view(testo), basi, m_cd_sostituisce);
    }

    // The folder a `cd` leads to, from each folder the command may be in.
    void cambia_cartella(std::optional<std::string_view> destinazione, Basi& basi, bool sostituisce) {
        if (!destinazione || !m_luoghi) {
            basi.ignota = true;
            basi.versione = nuova_versione();
            return;
        }
        Basi nuove;
        nuove.ignota = basi.ignota;
        const auto verso = espandi_tilde(*destinazione);
        for (const auto& base : basi.cartelle) {
            const auto unita = unisci(base, verso);
            auto cartella = risolvi_percorso(unita, m_luoghi->disco).value_or(unita);
            if (std::find(nuove.cartelle.begin(), nuove.cartelle.end(), cartella) == nuove.cartelle.end()) nuove.cartelle.push_back(std::move(cartella));
        }
        if (!sostituisce) unisci_basi(nuove, basi);
        if (nuove.cartelle.size() > massime_basi) {
            nuove.cartelle.resize(1);
            nuove.ignota = true;
        }
        nuove.versione = nuova_versione();
        basi = std::move(nuove);
    }

    std::string espandi_tilde(std::string_view t) const {
        if (!m_luoghi) return std::string(t);
        if (t == "~") return std::string(m_luoghi->home);
        if (t.starts_with("~/")) return std::string(m_luoghi->home) + std::string(t.substr(1));
        return std::string(t);
    }

    // A form's text with the home and the current folder in place of their signs. `qui` is the
    // folder that stands for $PWD.
    std::string con_luoghi(std::string_view testo, std::string_view segni, std::string_view qui) const {
        std::string uscita;
        uscita.reserve(testo.size());
        for (std::size_t i = 0; i < testo.size(); ++i) {
            if (i == 0 && testo[0] == '~' && segni[0] != static_cast<char>(Segno::Casa)) {
                // A quoted "~" is a name, not the home.
                uscita += "./~";
            } else if (segni[i] == static_cast<char>(Segno::Casa)) {
                if (i == 0) uscita += '~';
                else if (m_luoghi) uscita.append(m_luoghi->home);
            } else if (segni[i] == static_cast<char>(Segno::Qui)) {
                uscita.append(qui.empty() ? std::string_view(".") : qui);
            } else {
                uscita += testo[i];
            }
        }
        return uscita;
    }

    // --- Operands ------------------------------------------------------------------------------
    void operandi(const Contesto& c, const std::string& nome, Parole parole, const Basi& basi) {
        const Programma* p = programma(nome);
        const Programma predefinito{nome, Ruolo::Legge};
        if (!p) p = &predefinito;
        std::vector<const Parola*> lista;
        bool ricorsivo = p->tutto;
        bool modello_dato = false;
        bool sul_posto = false;
        std::optional<const Parola*> destinazione;
        for (std::size_t i = 1; i < parole.size() && !fatto(); ++i) {
            const auto t = noto(c, parole[i]);
            const bool fine_opzioni = t && *t == "--";
            if (fine_opzioni) {
                for (++i; i < parole.size(); ++i) lista.push_back(parole[i]);
                break;
            }
            if (!t || t->size() < 2 || (*t)[0] != '-') {
                lista.push_back(parole[i]);
                continue;
            }
            if (t->starts_with("--")) {
                const auto uguale = t->find('=');
                const auto lungo = t->substr(2, uguale == std::string_view::npos ? std::string_view::npos : uguale - 2);
                if (p->segue_lunghe.find(" " + std::string(lungo) + " ") != std::string_view::npos) segue_collegamenti(basi);
                if (lungo == "recursive") ricorsivo = true;
                if (lungo == "in-place" && nome == "sed") sul_posto = true;
                if ((lungo == "regexp" || lungo == "expression" || lungo == "file") && p->ruolo == Ruolo::PrimoTesto) modello_dato = true;
                if (uguale != std::string_view::npos)
                    opzione_lunga(c, *t, *parole[i], basi);
                else if (lungo == "target-directory" && i + 1 < parole.size())
                    destinazione = parole[++i];
                continue;
            }
            for (std::size_t k = 1; k < t->size(); ++k) {
                const char lettera = (*t)[k];
                if (p->segue.find(lettera) != std::string_view::npos) segue_collegamenti(basi);
                if (p->ricorsive.find(lettera) != std::string_view::npos) ricorsivo = true;
                if (nome == "sed" && lettera == 'i') {
                    sul_posto = true;
                    break;  // -i takes its suffix stuck to it
                }
                if (p->valori.find(lettera) == std::string_view::npos) continue;
                if (p->testo.find(lettera) != std::string_view::npos || ((nome == "sed" || nome.find("awk") != std::string::npos) && lettera == 'f'))
                    modello_dato = true;
                const bool attaccato = k + 1 < t->size();
                const Parola* valore = nullptr;
                if (!attaccato && i + 1 < parole.size()) valore = parole[++i];
                const auto uso_valore = p->scrive.find(lettera) != std::string_view::npos  ? std::optional(Uso::Scrive)
                                        : p->legge.find(lettera) != std::string_view::npos ? std::optional(Uso::Legge)
                                                                                           : std::nullopt;
                if (uso_valore) {
                    if (lettera == 't' && (p->ruolo == Ruolo::Copia || p->ruolo == Ruolo::Sposta || p->ruolo == Ruolo::Collega)) {
                        if (valore) destinazione = valore;
                    } else if (valore) {
                        percorso(c, *valore, *uso_valore, basi);
                    } else {
                        percorso_testo(std::string(t->substr(k + 1)), *uso_valore, basi);
                    }
                }
                // curl's @file values are files it sends.
                if (nome == "curl" && valore && (lettera == 'd' || lettera == 'F')) dati_curl(c, *valore, basi);
                break;
            }
        }
        if (fatto()) return;
        giudica_operandi(c, *p, lista, destinazione, ricorsivo, modello_dato, sul_posto, basi);
    }

    // curl sends the file named after "@" (-d @file, -F name=@file;type=...).
    void dati_curl(const Contesto& c, const Parola& valore, const Basi& basi) {
        for (std::uint32_t k = 0; k < valore.forme.quanti && !fatto(); ++k) {
            const auto forma = c.l.forme[valore.forme.inizio + k];
            const auto testo = c.l.testo_di(forma);
            const auto chiocciola = testo.find('@');
            if (chiocciola == std::string_view::npos) continue;
            const auto fine = std::min(testo.find(';', chiocciola), testo.size());
            forma_percorso(testo.substr(chiocciola + 1, fine - chiocciola - 1), c.l.segni_di(forma).substr(chiocciola + 1, fine - chiocciola - 1),
                           Uso::Legge, basi);
        }
    }

    void giudica_operandi(const Contesto& c, const Programma& p, std::vector<const Parola*>& lista,
                          std::optional<const Parola*> destinazione, bool ricorsivo, bool modello_dato, bool sul_posto,
                          const Basi& basi) {
        const auto lettura = ricorsivo ? Uso::LeggeTutto : Uso::Legge;
        const auto scrittura = ricorsivo ? Uso::ScriveTutto : Uso::Scrive;
        std::span<const Parola* const> resto(lista);
        switch (p.ruolo) {
        case Ruolo::Nessuno: return;
        case Ruolo::Legge:
            if (p.nome == "uniq" && resto.size() > 1) {
                percorso(c, *resto[0], lettura, basi);
                return percorso(c, *resto[1], Uso::Scrive, basi);
            }
            for (const auto* o : resto) percorso(c, *o, lettura, basi);
            return;
        case Ruolo::PrimoTesto:
            if (!modello_dato && !resto.empty()) {
                if (p.nome.find("awk") != std::string_view::npos) {
                    const auto programma_awk = noto(c, resto[0]);
                    if (!programma_awk) return rifiuta(rifiuto("ignoto"));
                    codice_scritto(*programma_awk);
                }
                resto = resto.subspan(1);
            }
            for (const auto* o : resto) {
                percorso(c, *o, sul_posto ? Uso::Scrive : lettura, basi);
                if (sul_posto) percorso(c, *o, Uso::Legge, basi);
            }
            return;
        case Ruolo::Scrive:
        case Ruolo::Cancella:
            for (const auto* o : resto) percorso(c, *o, scrittura, basi);
            return;
        case Ruolo::PrimoModo:
            for (std::size_t i = 1; i < resto.size(); ++i) percorso(c, *resto[i], scrittura, basi);
            return;
        case Ruolo::PrimoScritto:
            if (resto.empty()) return;
            percorso(c, *resto[0], Uso::Scrive, basi);
            for (std::size_t i = 1; i < resto.size(); ++i) percorso(c, *resto[i], lettura, basi);
            return;
        case Ruolo::Copia:
        case Ruolo::Sposta:
        case Ruolo::Collega: {
            if (!destinazione && !resto.empty()) {
                destinazione = resto.back();
                resto = resto.first(resto.size() - 1);
            }
            // A move takes the whole of what it moves away from where it was.
            const auto sorgenti = p.ruolo == Ruolo::Sposta ? Uso::ScriveTutto : p.ruolo == Ruolo::Collega ? Uso::Legge : lettura;
            for (const auto* o : resto) {
                percorso(c, *o, sorgenti, basi);
                if (p.ruolo == Ruolo::Sposta) percorso(c, *o, Uso::Legge, basi);
            }
            if (destinazione) percorso(c, **destinazione, Uso::Scrive, basi);
            return;
        }
        }
    }

    void opzione_lunga(const Contesto& c, std::string_view testo, const Parola& parola, const Basi& basi) {
        (void)parola;
        const auto uguale = testo.find('=');
        if (uguale == std::string_view::npos) return;
        const auto nome = testo.substr(2, uguale - 2);
        const auto valore = testo.substr(uguale + 1);
        const auto prefisso_di = [&](std::string_view lunga) { return nome.size() >= 3 && lunga.starts_with(nome); };
        if (std::any_of(lunghe_scritte.begin(), lunghe_scritte.end(), prefisso_di))
            return percorso_testo(std::string(valore), Uso::Scrive, basi);
        if (std::any_of(lunghe_lette.begin(), lunghe_lette.end(), [&](std::string_view l) { return l == nome; }))
            return percorso_testo(std::string(valore), Uso::Legge, basi);
        (void)c;
        // Any other value may still be a path: judged as a read.
        percorso_testo(std::string(valore), Uso::Legge, basi);
    }

    void segue_collegamenti(const Basi& basi) {
        m_esito.segue_collegamenti = true;
        collegamenti(basi);
    }

    // --- Paths ---------------------------------------------------------------------------------
    void percorso(const Contesto& c, const Parola& p, Uso uso, const Basi& basi) {
        if (fatto() || !m_luoghi) return;
        if (p.troppe) return rifiuta(rifiuto("troppo"));
        for (std::uint32_t k = 0; k < p.forme.quanti && !fatto(); ++k) {
            const auto forma = c.l.forme[p.forme.inizio + k];
            const auto testo = c.l.testo_di(forma);
            const auto segni = c.l.segni_di(forma);
            if (!c.viste.insert(Vista{testo, segni, uso, basi.versione}).second) continue;
            forma_percorso(testo, segni, uso, basi);
        }
    }

    void forma_percorso(std::string_view testo, std::string_view segni, Uso uso, const Basi& basi) {
        if (testo.empty()) return;
        const auto ignoto = static_cast<char>(Segno::Ignoto);
        if (segni.find(ignoto) == std::string_view::npos) {
            const bool modello = ha_jolly_libero(testo, segni);
            for (const auto& base : basi_di(basi)) giudica(con_luoghi(testo, segni, base), base, uso, modello);
            return;
        }
        // A part not known until it runs: what is known of it is judged where it could lead.
        if (uso == Uso::Scrive || uso == Uso::ScriveTutto) return;
        if (segni.find_first_not_of(ignoto) == std::string_view::npos) return;
        std::string modello;
        std::string modello_segni;
        for (std::size_t i = 0; i < testo.size(); ++i) {
            if (segni[i] == ignoto) {
                if (modello.empty() || modello.back() != '*') {
                    modello += '*';
                    modello_segni += static_cast<char>(Segno::Libero);
                }
                continue;
            }
            modello += testo[i];
            modello_segni += segni[i];
        }
        for (const auto& base : basi_di(basi)) giudica(con_luoghi(modello, modello_segni, base), base, uso, true);
        if (segni[0] == ignoto && m_luoghi) {
            // It may begin anywhere, the home included.
            const auto dopo = segni.find_first_not_of(ignoto);
            auto resto = con_luoghi(testo.substr(dopo), segni.substr(dopo), "");
            while (resto.starts_with('/')) resto.erase(0, 1);
            if (!resto.empty()) giudica("~/" + resto, std::string(m_luoghi->cartella), uso, true);
        }
    }

    // The folders a relative path is read from: those the command may be in; when a `cd` went
    // where it cannot be known, the work folder and the home stand in for it.
    const std::vector<std::string>& basi_di(const Basi& basi) {
        if (!basi.ignota || !m_luoghi) return basi.cartelle;
        m_basi_ignote = basi.cartelle;
        for (auto luogo : {m_luoghi->cartella, m_luoghi->home})
            if (std::find(m_basi_ignote.begin(), m_basi_ignote.end(), luogo) == m_basi_ignote.end()) m_basi_ignote.emplace_back(luogo);
        return m_basi_ignote;
    }

    void percorso_testo(const std::string& testo, Uso uso, const Basi& basi) {
        if (fatto() || !m_luoghi || testo.empty()) return;
        const bool modello = testo.find_first_of("*?[") != std::string::npos;
        for (const auto& base : basi_di(basi)) giudica(testo, base, uso, modello);
    }

    void giudica(const std::string& testo, const std::string& base, Uso uso, bool modello) {
        if (fatto() || !m_luoghi) return;
        const auto assoluto = testo.starts_with('/') ? normale(testo) : testo;
        if (flusso(assoluto)) return;
        std::string chiave = std::to_string(static_cast<int>(uso)) + (modello ? "*" : "") + '\n' + base + '\n' + testo;
        if (!m_giudicati.insert(std::move(chiave)).second) return;
        if (m_giudicati.size() > massimi_percorsi) return rifiuta(rifiuto("troppo"));
        if (auto guardia = guardia_del_percorso(testo, base)) return rifiuta_chiave(*guardia);
        if (modello) return giudica_modello(testo, base, uso);
        switch (uso) {
        case Uso::Legge:
        case Uso::LeggeTutto: return leggi_percorso(testo, base, uso == Uso::LeggeTutto);
        case Uso::Scrive:
        case Uso::ScriveTutto: return scrittura(testo, base, uso == Uso::ScriveTutto);
        }
    }

    // A wildcard stands for every name it matches on the disk; past the bound, for the whole of the
    // folder in front of it.
    void giudica_modello(const std::string& testo, const std::string& base, Uso uso) {
        const auto assoluto = assoluto_di(testo, base);
        if (uso == Uso::Legge || uso == Uso::LeggeTutto) {
            // The names the guard rails keep, in what the pattern matches here; the read rule
            // judges the pattern itself by every name it matches, links followed.
            if (assoluto)
                if (const auto trovati = espandi_sul_disco(*assoluto); trovati.nomi)
                    for (const auto& nome : *trovati.nomi)
                        if (auto guardia = guardia_del_percorso(nome, base)) return rifiuta_chiave(*guardia);
            return leggi_percorso(testo, base, uso == Uso::LeggeTutto);
        }
        if (!assoluto) return giudica(testo, base, uso, false);
        const auto trovati = espandi_sul_disco(*assoluto);
        if (!trovati.nomi) return giudica(trovati.cartella, base, Uso::ScriveTutto, false);
        for (const auto& nome : *trovati.nomi) {
            if (fatto()) return;
            giudica(nome, base, uso, false);
        }
    }

    void leggi_percorso(const std::string& testo, const std::string& base, bool tutto) {
        const auto modo = tutto ? regole::Lettura::Ricorsiva : regole::Lettura::Semplice;
        if (auto r = rifiuto_lettura_percorso(testo, base, *m_luoghi, modo)) rifiuta(testo_per_luogo(testo, base, std::move(r->testo), false));
    }

    // The guard rails' places in the path as written, and in what it names inside the work folder
    // from the folder the command is in.
    std::optional<std::string_view> guardia_del_percorso(const std::string& testo, const std::string& base) const {
        if (auto guardia = luogo_delle_guardie(testo)) return guardia;
        // The folder it is read from may name them too (after cd .vrk); only a path that climbs
        // needs the disk to say where it ends.
        const bool sale = testo.find("..") != std::string::npos;
        if (!sale && senza_nomi_delle_guardie(base)) return std::nullopt;
        const auto assoluto = sale ? vero(testo, base) : assoluto_di(testo, base);
        if (!assoluto) return std::nullopt;
        auto dentro = parti_dentro(*assoluto, m_luoghi->cartella);
        if (!dentro) dentro = parti_dentro(*assoluto, risolvi_percorso(m_luoghi->cartella, m_luoghi->disco).value_or(std::string(m_luoghi->cartella)));
        if (!dentro || dentro->empty()) return std::nullopt;
        return luogo_delle_guardie(testo::unisci(*dentro, "/"));
    }

    void scrittura(const std::string& testo, const std::string& base, bool tutto) {
        const auto verdetto = decidi_scrittura_percorso(testo, base, *m_luoghi);
        if (const auto* r = std::get_if<Rifiuta>(&verdetto)) return rifiuta(testo_per_luogo(testo, base, r->testo, true));
        if (const auto* domanda = std::get_if<Chiedi>(&verdetto); domanda && domanda->sempre)
            avvisa(domanda->spiegazione.empty() ? domanda->titolo : domanda->spiegazione);
        if (tutto) sopra_luoghi_protetti(testo, base);
    }

    // A removal or a move of a folder that holds a protected place takes the place with it.
    void sopra_luoghi_protetti(const std::string& testo, const std::string& base, bool con_la_cartella = true) {
        const auto& luoghi = *m_luoghi;
        const auto target = vero(testo, base);
        if (!target) return;
        const auto& risolto = *target;
        const auto home = risolvi_percorso(luoghi.home, luoghi.disco).value_or(std::string(luoghi.home));
        const auto cartella = risolvi_percorso(luoghi.cartella, luoghi.disco).value_or(std::string(luoghi.cartella));
        const auto contiene = [&](const std::string& luogo) { return modello_sopra(risolto, luogo); };
        if (contiene(unisci(home, "dorvanta/controllo"))) return rifiuta_chiave("freni");
        if (contiene(unisci(home, ".config/dorvanta"))) return rifiuta_chiave("chiavi");
        if (con_la_cartella && contiene(cartella)) return rifiuta_chiave("kit");
        for (auto riservata : cartelle_riservate())
            if (contiene(unisci(home, riservata))) return rifiuta_chiave("riservata");
    }

    // The path a text names from the folder `base`: "~" is the home, another user's "~name" is
    // not known, a relative text lies below the base.
    std::optional<std::string> assoluto_di(const std::string& testo, const std::string& base) const {
        if (testo == "~") return std::string(m_luoghi->home);
        if (testo.size() >= 2 && testo[0] == '~' && (testo[1] == '/' || testo[1] == '\\')) return unisci(m_luoghi->home, testo.substr(2));
        if (testo.starts_with('~')) return std::nullopt;
        return unisci(base, testo);
    }
    // The same resolved on the disk: "." and ".." taken out, links followed.
    std::optional<std::string> vero(const std::string& testo, const std::string& base) const {
        const auto assoluto = assoluto_di(testo, base);
        if (!assoluto) return std::nullopt;
        return risolvi_percorso(*assoluto, m_luoghi->disco).value_or(*assoluto);
    }

    // The refusals of the path rules, with the texts of the places the guard rails name.
    std::string testo_per_luogo(const std::string& testo, const std::string& base, std::string rifiuto_dato, bool scrive) const {
        const auto target = vero(testo, base);
        if (!target) return rifiuto_dato;
        const auto home = risolvi_percorso(m_luoghi->home, m_luoghi->disco).value_or(std::string(m_luoghi->home));
        const auto sotto = [&](std::string_view relativo) { return modello_sotto(*target, unisci(home, relativo)); };
        // Removing or moving a folder that holds the stop switches takes them too.
        if (sotto("dorvanta/controllo") || (scrive && modello_sopra(*target, unisci(home, "dorvanta/controllo")))) return rifiuto("freni");
        if (sotto(".config/dorvanta")) return rifiuto("chiavi");
        if (sotto(".config/systemd") || sotto(".config/autostart")) return rifiuto("moduli");
        return rifiuto_dato;
    }

    void avvisa(std::string avviso) {
        m_esito.sempre = true;
        if (std::find(m_esito.avvisi.begin(), m_esito.avvisi.end(), avviso) == m_esito.avvisi.end()) m_esito.avvisi.push_back(std::move(avviso));
    }

    void collegamenti(const Basi& basi) {
        if (fatto() || !m_luoghi) return;
        for (const auto& base : basi_di(basi)) collegamenti_sotto(base);
    }

    void collegamenti_sotto(const std::string& base) {
        if (fatto()) return;
        const auto uscenti = collegamenti_uscenti(base, *m_luoghi);
        if (!uscenti.collegamenti.empty()) return rifiuta(riempi(rifiuto_collegamento(), uscenti.collegamenti.front().percorso));
        if (!uscenti.completo) return rifiuta(rifiuto("collegamenti ignoti"));
    }

    struct Trovati {
        std::optional<std::vector<std::string>> nomi;  // nothing: past the bound
        std::string cartella;                          // the folder in front of the first wildcard
    };
    Trovati espandi_sul_disco(const std::string& modello) const;
    // The entries below a folder (links not followed) whose name matches one of the patterns;
    // nothing past the bound.
    std::optional<std::vector<std::string>> sotto_con_nomi(const std::string& cartella, const std::vector<std::string>& nomi) const;

    const Luoghi* m_luoghi;
    EsameComando& m_esito;
    bool m_cd_sostituisce = false;
    std::optional<std::string> m_cartella_git;
    std::unordered_set<std::string> m_giudicati;
    std::vector<std::string> m_basi_ignote;
};

// Entries a wildcard's expansion may look at, and names it may give, before it stands for the
// whole folder instead.
constexpr std::size_t massime_voci_viste = 10'000;
constexpr std::size_t massimi_nomi_trovati = 1'024;

Esaminatore::Trovati Esaminatore::espandi_sul_disco(const std::string& modello) const {
    const auto parti = testi_componenti(modello);
    Trovati trovati;
    std::size_t primo = 0;
    for (; primo < parti.size() && (radice(parti[primo]) || !ha_jolly(parti[primo])); ++primo)
        trovati.cartella = con_parte(trovati.cartella, parti[primo]);
    std::vector<std::string> correnti{trovati.cartella};
    std::size_t viste = 0;
    for (std::size_t i = primo; i < parti.size(); ++i) {
        const auto& nome = parti[i];
        std::vector<std::string> prossimi;
        for (const auto& corrente : correnti) {
            if (!ha_jolly(nome)) {
                prossimi.push_back(con_parte(corrente, nome));
                continue;
            }
            // The listing opens the folder as the shell does, through a link to it.
            const auto elenco = m_luoghi->disco.elenca(corrente, massime_voci_viste - viste + 1);
            if (!elenco) continue;
            viste += elenco->voci.size();
            if (!elenco->completo || viste > massime_voci_viste) return trovati;
            for (const auto& voce : elenco->voci) {
                if (voce.nome.starts_with('.') && !nome.starts_with('.')) continue;
                if (!nome_corrisponde(nome, voce.nome)) continue;
                prossimi.push_back(con_parte(corrente, voce.nome));
                if (prossimi.size() > massimi_nomi_trovati) return trovati;
            }
        }
        correnti = std::move(prossimi);
    }
    // A pattern that matches nothing stays as it is written.
    if (correnti.empty()) correnti.push_back(modello);
    trovati.nomi = std::move(correnti);
    return trovati;
}

std::optional<std::vector<std::string>> Esaminatore::sotto_con_nomi(const std::string& cartella, const std::vector<std::string>& nomi) const {
    std::vector<std::string> trovati;
    std::deque<std::string> da_fare{cartella};
    std::size_t viste = 0;
    while (!da_fare.empty()) {
        const auto corrente = std::move(da_fare.front());
        da_fare.pop_front();
        const auto elenco = m_luoghi->disco.elenca(corrente, massime_voci_viste - viste + 1);
        if (!elenco) continue;
        viste += elenco->voci.size();
        if (!elenco->completo || viste > massime_voci_viste) return std::nullopt;
        for (const auto& voce : elenco->voci) {
            const auto percorso = unisci(corrente, voce.nome);
            // Links are not followed: what find removes is the link itself.
            if (voce.tipo == TipoVoce::Cartella) da_fare.push_back(percorso);
            if (!std::any_of(nomi.begin(), nomi.end(), [&](const std::string& m) { return nome_corrisponde(m, voce.nome); })) continue;
            trovati.push_back(percorso);
            if (trovati.size() > massimi_nomi_trovati) return std::nullopt;
        }
    }
    return trovati;
}

}  // namespace

std::string piega_larghezza(std::string_view t) {
    std::string uscita;
    uscita.reserve(t.size());
    for (std::size_t pos = 0; pos < t.size();) {
        const std::size_t qui = pos;
        const auto c = testo::leggi_carattere(t, pos);
        if (c && *c >= 0xFF01 && *c <= 0xFF5E)
            uscita += static_cast<char>(*c - 0xFF01 + 0x21);
        else if (c && *c == 0x3000)
            uscita += ' ';
        else
            uscita.append(t.substr(qui, pos - qui));
    }
    return uscita;
}

EsameComando esamina_comando(std::string_view comando, const Luoghi* luoghi) {
    EsameComando esito;
    Basi basi;
    if (!luoghi) {
        Esaminatore(nullptr, esito).esamina(comando, basi, 0);
        return esito;
    }
    const DiscoRicordato disco(luoghi->disco);
    const Luoghi ricordati{luoghi->cartella, luoghi->home, disco, luoghi->cartelle_sistema, luoghi->cartelle_dati};
    basi.cartelle.emplace_back(luoghi->cartella);
    Esaminatore(&ricordati, esito).esamina(comando, basi, 0);
    return esito;
}

}  // namespace vrk::chat::regole
