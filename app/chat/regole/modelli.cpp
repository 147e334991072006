// Glob patterns as the read rules see them: which folders a pattern can reach. Every doubt is
// settled towards reaching more: a pattern that is judged to reach a reserved folder is refused,
// so a wrong "yes" here costs a question of the customer, a wrong "no" a key.
#include "app/chat/regole/percorsi.hpp"

#include "piattaforma/testo.hpp"

#include <algorithm>

namespace vrk::chat::regole {

namespace {

char minuscola(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The length of the UTF-8 character that begins at `pos` (1 for a stray byte).
std::size_t lunghezza_carattere(std::string_view t, std::size_t pos) {
    std::size_t fine = pos + 1;
    while (fine < t.size() && (static_cast<unsigned char>(t[fine]) & 0xC0) == 0x80) ++fine;
    return fine - pos;
}

// A bracket class "[...]" at `pos`: whether it takes the character `c`, and where it ends. A class
// without its closing bracket, or one that names letters outside ASCII, takes anything.
bool classe_prende(std::string_view m, std::size_t& pos, char c) {
    std::size_t i = pos + 1;
    const bool negata = i < m.size() && (m[i] == '!' || m[i] == '^');
    if (negata) ++i;
    bool preso = false;
    bool incerto = false;
    const std::size_t inizio = i;
    for (; i < m.size() && (m[i] != ']' || i == inizio); ++i) {
        char da = m[i];
        if (da == '\\' && i + 1 < m.size()) da = m[++i];
        if (static_cast<unsigned char>(da) >= 0x80) incerto = true;
        char a = da;
        if (i + 2 < m.size() && m[i + 1] == '-' && m[i + 2] != ']') {
            a = m[i + 2];
            i += 2;
            if (static_cast<unsigned char>(a) >= 0x80) incerto = true;
        }
        if (minuscola(da) <= minuscola(c) && minuscola(c) <= minuscola(a)) preso = true;
        if (da <= c && c <= a) preso = true;
    }
    if (i >= m.size()) {
        pos = m.size();
        return true;
    }
    pos = i + 1;
    return incerto || preso != negata;
}

// One element of the pattern at `i` (not a "*") against the name at `j`: where both go on.
bool passo_corrisponde(std::string_view m, std::size_t& i, std::string_view n, std::size_t& j) {
    if (j >= n.size()) return false;
    const char c = m[i];
    if (c == '?') {
        ++i;
        j += lunghezza_carattere(n, j);
        return true;
    }
    if (c == '[') {
        if (static_cast<unsigned char>(n[j]) >= 0x80) {
            // Classes are judged on single bytes: a letter outside ASCII may be taken.
            (void)classe_prende(m, i, 'a');
            j += lunghezza_carattere(n, j);
            return true;
        }
        if (!classe_prende(m, i, n[j])) return false;
        ++j;
        return true;
    }
    char letterale = c;
    std::size_t dopo = i + 1;
    if (c == '\\' && dopo < m.size()) letterale = m[dopo++];
    if (minuscola(letterale) != minuscola(n[j])) return false;
    i = dopo;
    ++j;
    return true;
}

// The pattern against the name, in time within the product of their lengths: when the pattern
// fails after a "*", only the last "*" takes one more character, never an earlier one (what an
// earlier "*" could take, the last one can take as well).
bool corrisponde(std::string_view m, std::string_view n) {
    std::size_t i = 0;
    std::size_t j = 0;
    std::size_t dopo_stella = std::string_view::npos;  // where the pattern goes on after the last "*"
    std::size_t preso = 0;                             // where the name stood when that "*" was met
    while (j < n.size()) {
        if (i < m.size() && m[i] == '*') {
            while (i < m.size() && m[i] == '*') ++i;
            dopo_stella = i;
            preso = j;
            continue;
        }
        std::size_t ii = i;
        std::size_t jj = j;
        if (i < m.size() && passo_corrisponde(m, ii, n, jj)) {
            i = ii;
            j = jj;
            continue;
        }
        if (dopo_stella == std::string_view::npos) return false;
        preso += lunghezza_carattere(n, preso);
        i = dopo_stella;
        j = preso;
    }
    while (i < m.size() && m[i] == '*') ++i;
    return i == m.size();
}

// Braces deeper than this are not judged: no ordinary path nests them so.
constexpr int massimo_annidamento = 16;

// The closing brace of the group opened at `aperta`, with the commas at its own level; npos when
// it is not closed.
std::size_t chiusura_gruppo(std::string_view t, std::size_t aperta, std::vector<std::size_t>& virgole) {
    int livello = 0;
    for (std::size_t j = aperta; j < t.size(); ++j) {
        if (t[j] == '{') ++livello;
        if (t[j] == ',' && livello == 1) virgole.push_back(j);
        if (t[j] == '}' && --livello == 0) return j;
    }
    return std::string_view::npos;
}

// Braces "{a,b}" expanded into `uscita`, group after group from the left and each alternative
// in turn; false when they give more than `limite` texts or nest too deep. The texts grow one
// group at a time and never past the limit, so the work stays within the limit times the text's
// length. A group without a comma ("{a..z}", a range) may stand for anything and becomes "*";
// a brace that is not closed is an ordinary character.
bool espandi(std::string_view t, std::vector<std::string>& uscita, std::size_t limite, int profondita) {
    if (profondita > massimo_annidamento) return false;
    std::vector<std::string> parziali{std::string()};
    std::size_t i = 0;
    while (i < t.size()) {
        const auto aperta = t.find('{', i);
        std::vector<std::size_t> virgole;
        const auto chiusa = aperta == std::string_view::npos ? aperta : chiusura_gruppo(t, aperta, virgole);
        if (chiusa == std::string_view::npos) {
            for (auto& parziale : parziali) parziale.append(t.substr(i));
            break;
        }
        for (auto& parziale : parziali) parziale.append(t.substr(i, aperta - i));
        i = chiusa + 1;
        if (virgole.empty()) {
            for (auto& parziale : parziali) parziale += '*';
            continue;
        }
        virgole.push_back(chiusa);
        std::vector<std::string> alternative;
        std::size_t da = aperta + 1;
        for (auto virgola : virgole) {
            if (!espandi(t.substr(da, virgola - da), alternative, limite, profondita + 1)) return false;
            da = virgola + 1;
        }
        if (parziali.size() * alternative.size() > limite) return false;
        std::vector<std::string> unite;
        unite.reserve(parziali.size() * alternative.size());
        for (const auto& parziale : parziali)
            for (const auto& alternativa : alternative) unite.push_back(parziale + alternativa);
        parziali = std::move(unite);
    }
    if (uscita.size() + parziali.size() > limite) return false;
    for (auto& parziale : parziali) uscita.push_back(std::move(parziale));
    return true;
}

}  // namespace

std::optional<std::vector<std::string>> espandi_graffe(std::string_view modello, std::size_t limite) {
    std::vector<std::string> uscita;
    if (!espandi(modello, uscita, limite, 0)) return std::nullopt;
    return uscita;
}

bool ha_jolly(std::string_view nome) noexcept { return nome.find_first_of("*?[]{}()|\\") != std::string_view::npos; }

bool nome_corrisponde(std::string_view modello, std::string_view nome) {
    // Extended patterns (@(a|b), !(x), +(x)) take anything here.
    if (modello.find_first_of("()|") != std::string_view::npos) return true;
    return corrisponde(modello, nome);
}

// The names consumed one at a time, with the set of the pattern's components that can stand
// next: a "**" stays and also lets the next one stand, so no path of choices is tried twice.
bool modello_raggiunge(std::span<const std::string> modello, std::span<const std::string> nomi) {
    // One byte per component, 1 where it can stand next.
    std::string stati(modello.size() + 1, '\0');
    const auto chiudi = [&](std::string& s) {
        for (std::size_t i = 0; i < modello.size(); ++i)
            if (s[i] && modello[i] == "**") s[i + 1] = 1;
    };
    stati[0] = 1;
    chiudi(stati);
    for (const auto& nome : nomi) {
        std::string dopo(modello.size() + 1, '\0');
        bool vivo = false;
        for (std::size_t i = 0; i < modello.size(); ++i) {
            if (!stati[i]) continue;
            if (modello[i] == "**") dopo[i] = 1;
            else if (nome_corrisponde(modello[i], nome)) dopo[i + 1] = 1;
            else continue;
            vivo = true;
        }
        if (!vivo) return false;
        chiudi(dopo);
        stati = std::move(dopo);
    }
    return true;
}

}  // namespace vrk::chat::regole
