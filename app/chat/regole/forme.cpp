// The forms a shell command takes once the shell has read it. The guard rails look for names
// in the text, and a shell joins quoted pieces (dorv''anta), expands wildcards (dorv*) and
// braces, and runs each command of a chain in the folder of the `cd` before it; a text test on
// the command as written misses all of these. Full-width letters are folded too, since some
// systems map them to their ASCII twins when they run a program.
#include "app/chat/regole/interno.hpp"

#include "piattaforma/testo.hpp"
#include "piattaforma/unicode.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

namespace vrk::chat::regole {

namespace {

// Enough for any ordinary command; a command with more alternatives is judged on the first ones.
constexpr std::size_t massimo_espansioni = 16;
constexpr std::size_t caratteri_propri_minimi = 2;

bool e_operatore(char c) {
    return c == ';' || c == '&' || c == '|' || c == '(' || c == ')';
}
bool e_separatore_percorso(char c) {
    return c == '/' || c == '\\';
}
bool e_spazio_ascii(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Quotes go, and with them the `$` of $'...' and $"..."; backslashes stay (Windows paths).
std::string senza_virgolette(std::string_view t) {
    std::string uscita;
    uscita.reserve(t.size());
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '\'' || c == '"') continue;
        if (c == '$' && i + 1 < t.size() && (t[i + 1] == '\'' || t[i + 1] == '"')) continue;
        uscita += c;
    }
    return uscita;
}

// The shell's escapes read: a backslash keeps only the character after it. Backticks become
// spaces, so that a command in them stands as a word of its own.
std::string senza_escape(std::string_view t) {
    std::string uscita;
    uscita.reserve(t.size());
    for (char c : t) {
        if (c == '\\') continue;
        uscita += c == '`' ? ' ' : c;
    }
    return uscita;
}

// The first "{a,b}" group with a comma at its own level: where it starts and ends.
std::optional<std::pair<std::size_t, std::size_t>> gruppo_graffe(std::string_view t) {
    for (std::size_t inizio = t.find('{'); inizio != std::string_view::npos;
         inizio = t.find('{', inizio + 1)) {
        int livello = 0;
        bool virgola = false;
        for (std::size_t i = inizio; i < t.size(); ++i) {
            if (t[i] == '{') ++livello;
            if (t[i] == ',' && livello == 1) virgola = true;
            if (t[i] == '}' && --livello == 0) {
                if (virgola) return std::pair{inizio, i};
                break;
            }
        }
    }
    return std::nullopt;
}

// Every alternative of the braces, up to the limit; `troppe` says that some were left out.
void espandi_graffe(const std::string& t, std::vector<std::string>& uscita, bool& troppe) {
    if (uscita.size() >= massimo_espansioni) {
        troppe = true;
        return;
    }
    const auto gruppo = gruppo_graffe(t);
    if (!gruppo) {
        uscita.push_back(t);
        return;
    }
    const auto [inizio, fine] = *gruppo;
    const auto prima = t.substr(0, inizio);
    const auto dopo = t.substr(fine + 1);
    int livello = 0;
    std::size_t da = inizio + 1;
    for (std::size_t i = inizio + 1; i <= fine; ++i) {
        if (t[i] == '{') ++livello;
        if (t[i] == '}' && livello > 0) {
            --livello;
            if (i != fine) continue;
        }
        if ((t[i] == ',' && livello == 0) || i == fine) {
            espandi_graffe(prima + t.substr(da, i - da) + dopo, uscita, troppe);
            da = i + 1;
        }
    }
}

// A path with "." and ".." taken out, as far as its own names go.
std::string percorso_semplice(std::string_view parola) {
    if (parola.find('/') == std::string_view::npos) return std::string(parola);
    std::vector<std::string_view> nomi;
    const bool assoluto = parola.starts_with('/');
    for (auto nome : testo::dividi(parola, '/')) {
        if (nome.empty() || nome == ".") continue;
        if (nome == ".." && !nomi.empty() && nomi.back() != ".." && nomi.back() != "~") {
            nomi.pop_back();
            continue;
        }
        nomi.push_back(nome);
    }
    std::string uscita = assoluto ? "/" : "";
    for (std::size_t i = 0; i < nomi.size(); ++i) {
        if (i > 0) uscita += '/';
        uscita.append(nomi[i]);
    }
    return uscita;
}

bool e_assoluta(std::string_view parola) {
    return parola.starts_with('/') || parola.starts_with('~') ||
           (parola.size() >= 2 && testo::e_lettera_ascii(parola[0]) && parola[1] == ':');
}

// Every word as the folder of the chain's last `cd` sees it: relative words behind that folder,
// "." and ".." taken out. Operators stay between the words.
std::string con_cartelle_dei_cd(std::string_view t) {
    std::string uscita;
    std::string cartella;
    bool inizio_comando = true;
    bool prossimo_e_cartella = false;
    std::size_t i = 0;
    while (i < t.size()) {
        if (e_spazio_ascii(t[i])) {
            ++i;
            continue;
        }
        if (e_operatore(t[i])) {
            uscita += ' ';
            uscita += t[i++];
            inizio_comando = true;
            prossimo_e_cartella = false;
            continue;
        }
        const auto fine = std::find_if(t.begin() + static_cast<std::ptrdiff_t>(i), t.end(),
                                       [](char c) { return e_spazio_ascii(c) || e_operatore(c); }) -
                          t.begin();
        const auto parola = t.substr(i, static_cast<std::size_t>(fine) - i);
        i = static_cast<std::size_t>(fine);
        uscita += ' ';
        if (prossimo_e_cartella && !parola.starts_with('-')) {
            cartella = e_assoluta(parola) || cartella.empty() ? std::string(parola)
                                                              : cartella + "/" + std::string(parola);
            cartella = percorso_semplice(cartella);
            uscita += cartella;
            prossimo_e_cartella = false;
            continue;
        }
        if (inizio_comando && (parola == "cd" || parola == "pushd")) prossimo_e_cartella = true;
        inizio_comando = false;
        if (cartella.empty() || parola.starts_with('-') || e_assoluta(parola) || parola == "cd" ||
            parola == "pushd")
            uscita += percorso_semplice(parola);
        else
            uscita += percorso_semplice(cartella + "/" + std::string(parola));
    }
    return uscita;
}

void aggiungi_una_volta(std::vector<std::string>& forme, std::string forma) {
    if (std::find(forme.begin(), forme.end(), forma) == forme.end()) forme.push_back(std::move(forma));
}

// One element of a shell pattern.
struct Elemento {
    enum Tipo { Carattere, Uno, Tanti, Insieme } tipo = Carattere;
    char carattere = 0;
    std::string_view insieme; // the inside of [...]
};

bool nell_insieme(std::string_view insieme, char c) {
    bool negato = false;
    if (!insieme.empty() && (insieme[0] == '!' || insieme[0] == '^')) {
        negato = true;
        insieme.remove_prefix(1);
    }
    bool trovato = false;
    for (std::size_t i = 0; i < insieme.size(); ++i) {
        if (i + 2 < insieme.size() && insieme[i + 1] == '-') {
            if (c >= insieme[i] && c <= insieme[i + 2]) trovato = true;
            i += 2;
        } else if (insieme[i] == c) {
            trovato = true;
        }
    }
    return trovato != negato;
}

std::vector<Elemento> elementi(std::string_view t) {
    std::vector<Elemento> uscita;
    uscita.reserve(t.size());
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '*') {
            uscita.push_back({Elemento::Tanti, 0, {}});
        } else if (c == '?') {
            uscita.push_back({Elemento::Uno, 0, {}});
        } else if (c == '[') {
            // A bracket closes within its word; otherwise it is a plain character.
            std::size_t j = i + 1;
            if (j < t.size() && (t[j] == '!' || t[j] == '^')) ++j;
            if (j < t.size() && t[j] == ']') ++j;
            while (j < t.size() && t[j] != ']' && !e_spazio_ascii(t[j]))
                ++j;
            if (j < t.size() && t[j] == ']') {
                uscita.push_back({Elemento::Insieme, 0, t.substr(i + 1, j - i - 1)});
                i = j;
            } else {
                uscita.push_back({Elemento::Carattere, c, {}});
            }
        } else {
            uscita.push_back({Elemento::Carattere, c, {}});
        }
    }
    return uscita;
}

// Wildcards stay within one name and one word.
bool jolly_accetta(char c) {
    return !e_separatore_percorso(c) && !e_spazio_ascii(c);
}

// How many of the literal's characters the text must write out itself: wildcards alone prove
// nothing (`ls *` names no protected thing, `cat *.md` reads no register), half of the name does.
std::size_t propri_necessari(std::size_t lunghezza) {
    return std::max<std::size_t>(caratteri_propri_minimi, (lunghezza + 1) / 2);
}

// The states of the search for the literal inside the pattern: for each count of the text's
// own characters among those matched so far (capped at what is needed), the set of how many
// of the literal's characters are matched (bit k).
using Stati = std::array<std::uint64_t, 32>;  // a literal has at most 62 characters: 31 own ones needed

bool cerca(const std::vector<Elemento>& modello, std::string_view letterale, bool intero) {
    const std::size_t n = letterale.size();
    if (n == 0 || n > 62) return false;
    const std::size_t bisogno = std::min(propri_necessari(n), n);
    const std::uint64_t pieno = std::uint64_t{1} << n;
    // Bit k of a mask: the literal's character k may be taken by that element.
    const auto maschera = [&](auto accetta) {
        std::uint64_t m = 0;
        for (std::size_t k = 0; k < n; ++k)
            if (accetta(letterale[k])) m |= std::uint64_t{1} << k;
        return m;
    };
    const std::uint64_t maschera_jolly = maschera(jolly_accetta);
    const auto avanza = [&](const Stati& da, const Elemento& e) {
        Stati a{};
        if (e.tipo == Elemento::Tanti) {
            // Any run of characters: zero or more steps that a wildcard accepts.
            for (std::size_t p = 0; p <= bisogno; ++p) {
                auto bit = da[p];
                for (auto prima = std::uint64_t{0}; prima != bit;) {
                    prima = bit;
                    bit |= (bit & maschera_jolly) << 1;
                }
                a[p] = bit;
            }
            return a;
        }
        const std::uint64_t m =
            e.tipo == Elemento::Carattere ? maschera([&](char c) { return c == e.carattere; })
            : e.tipo == Elemento::Uno     ? maschera_jolly
                                          : maschera([&](char c) { return jolly_accetta(c) && nell_insieme(e.insieme, c); });
        const bool proprio = e.tipo != Elemento::Uno;
        for (std::size_t p = 0; p <= bisogno; ++p)
            a[proprio ? std::min(p + 1, bisogno) : p] |= (da[p] & m) << 1;
        return a;
    };
    const auto trovato = [&](const Stati& s) { return (s[bisogno] & pieno) != 0; };
    Stati stati{};
    stati[0] = 1;
    for (const auto& e : modello) {
        if (!intero) stati[0] |= 1; // the literal may begin anywhere
        stati = avanza(stati, e);
        if (!intero && trovato(stati)) return true;
        // A literal already whole was found above; states past it are not kept.
        bool vuoto = true;
        for (auto& bit : stati) {
            if (!intero) bit &= pieno - 1;
            vuoto = vuoto && bit == 0;
        }
        if (intero && vuoto) return false;
    }
    return trovato(stati);
}

} // namespace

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

std::vector<std::string> forme_comando(std::string_view comando) {
    std::vector<std::string> forme;
    const auto minuscolo = unicode::minuscolo_completo(piega_larghezza(comando));
    aggiungi_una_volta(forme, minuscolo);
    const auto senza_apici = senza_virgolette(minuscolo);
    aggiungi_una_volta(forme, senza_apici);
    const auto letto = senza_escape(senza_apici);
    std::vector<std::string> espansi;
    bool troppe = false;
    espandi_graffe(letto, espansi, troppe);
    if (troppe) {
        // The alternatives left out still stand in the text, each between wildcards.
        auto tutte = letto;
        std::replace_if(
            tutte.begin(), tutte.end(), [](char c) { return c == '{' || c == '}' || c == ','; }, '*');
        espansi.push_back(std::move(tutte));
    }
    for (auto& espanso : espansi) {
        auto nei_cd = con_cartelle_dei_cd(espanso);
        aggiungi_una_volta(forme, std::move(espanso));
        aggiungi_una_volta(forme, std::move(nei_cd));
    }
    return forme;
}

bool puo_contenere(std::string_view testo, std::string_view letterale) {
    if (testo.find(letterale) != std::string_view::npos) return true;
    if (testo.find_first_of("*?[") == std::string_view::npos) return false;
    return cerca(elementi(testo), letterale, false);
}

bool puo_essere(std::string_view parola, std::string_view letterale) {
    if (parola == letterale) return true;
    if (parola.find_first_of("*?[") == std::string_view::npos) return false;
    return cerca(elementi(parola), letterale, true);
}

} // namespace vrk::chat::regole
