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

bool corrisponde_da(std::string_view m, std::size_t i, std::string_view n, std::size_t j) {
    while (i < m.size()) {
        const char c = m[i];
        if (c == '*') {
            while (i < m.size() && m[i] == '*') ++i;
            if (i == m.size()) return true;
            for (std::size_t k = j; k <= n.size(); ++k)
                if (corrisponde_da(m, i, n, k)) return true;
            return false;
        }
        if (j >= n.size()) return false;
        if (c == '?') {
            ++i;
            j += lunghezza_carattere(n, j);
            continue;
        }
        if (c == '[') {
            if (static_cast<unsigned char>(n[j]) >= 0x80) {
                // Classes are judged on single bytes: a letter outside ASCII may be taken.
                std::size_t salta = i;
                (void)classe_prende(m, salta, 'a');
                i = salta;
                j += lunghezza_carattere(n, j);
                continue;
            }
            if (!classe_prende(m, i, n[j])) return false;
            ++j;
            continue;
        }
        char letterale = c;
        if (c == '\\' && i + 1 < m.size()) letterale = m[++i];
        if (minuscola(letterale) != minuscola(n[j])) return false;
        ++i;
        ++j;
    }
    return j == n.size();
}

bool raggiunge_da(std::span<const std::string> modello, std::size_t i, std::span<const std::string> nomi, std::size_t j) {
    if (j == nomi.size()) return true;
    if (i == modello.size()) return false;
    if (modello[i] == "**") return raggiunge_da(modello, i + 1, nomi, j) || raggiunge_da(modello, i, nomi, j + 1);
    return nome_corrisponde(modello[i], nomi[j]) && raggiunge_da(modello, i + 1, nomi, j + 1);
}

// Braces "{a,b}" expanded into `uscita`; false when they give more than `limite` texts. A group
// without a comma ("{a..z}", a range) may stand for anything and becomes "*".
bool espandi(std::string testo, std::vector<std::string>& uscita, std::size_t limite) {
    for (std::size_t i = 0; i < testo.size(); ++i) {
        if (testo[i] != '{') continue;
        int livello = 0;
        std::vector<std::size_t> virgole;
        std::size_t chiusa = std::string::npos;
        for (std::size_t j = i; j < testo.size() && chiusa == std::string::npos; ++j) {
            if (testo[j] == '{') ++livello;
            if (testo[j] == '}' && --livello == 0) chiusa = j;
            if (testo[j] == ',' && livello == 1) virgole.push_back(j);
        }
        if (chiusa == std::string::npos) break;
        const auto prima = testo.substr(0, i);
        const auto dopo = testo.substr(chiusa + 1);
        if (virgole.empty()) return espandi(prima + "*" + dopo, uscita, limite);
        virgole.push_back(chiusa);
        std::size_t da = i + 1;
        for (auto virgola : virgole) {
            if (!espandi(prima + testo.substr(da, virgola - da) + dopo, uscita, limite)) return false;
            da = virgola + 1;
        }
        return true;
    }
    if (uscita.size() >= limite) return false;
    uscita.push_back(std::move(testo));
    return true;
}

}  // namespace

std::optional<std::vector<std::string>> espandi_graffe(std::string_view modello, std::size_t limite) {
    std::vector<std::string> uscita;
    if (!espandi(std::string(modello), uscita, limite)) return std::nullopt;
    return uscita;
}

bool ha_jolly(std::string_view nome) noexcept { return nome.find_first_of("*?[]{}()|\\") != std::string_view::npos; }

bool nome_corrisponde(std::string_view modello, std::string_view nome) {
    // Extended patterns (@(a|b), !(x), +(x)) take anything here.
    if (modello.find_first_of("()|") != std::string_view::npos) return true;
    return corrisponde_da(modello, 0, nome, 0);
}

bool modello_raggiunge(std::span<const std::string> modello, std::span<const std::string> nomi) {
    return raggiunge_da(modello, 0, nomi, 0);
}

}  // namespace vrk::chat::regole
