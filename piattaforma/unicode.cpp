#include "piattaforma/unicode.hpp"

#include "piattaforma/testo.hpp"

#include <algorithm>

namespace vrk::unicode {

namespace {
struct CoppiaMinuscola {
    char32_t da;
    char32_t a;
};
struct MinuscolaMultipla {
    char32_t da;
    char32_t a[3];
    std::size_t quanti;
};
struct IntervalloCaratteri {
    char32_t primo;
    char32_t ultimo;
};
#include "unicode_minuscole.inc"
}  // namespace

char32_t minuscola(char32_t c) noexcept {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    const auto* fine = std::end(minuscole);
    const auto* it = std::lower_bound(std::begin(minuscole), fine, c,
                                      [](const CoppiaMinuscola& p, char32_t v) { return p.da < v; });
    return (it != fine && it->da == c) ? it->a : c;
}

std::string minuscolo(std::string_view t) {
    std::string uscita;
    uscita.reserve(t.size());
    for (std::size_t pos = 0; pos < t.size();) {
        const std::size_t inizio = pos;
        if (const auto c = testo::leggi_carattere(t, pos))
            testo::aggiungi_carattere(uscita, minuscola(*c));
        else
            uscita.append(t.substr(inizio, pos - inizio));
    }
    return uscita;
}

std::string minuscolo_completo(std::string_view t) {
    std::string uscita;
    uscita.reserve(t.size());
    for (std::size_t pos = 0; pos < t.size();) {
        const std::size_t inizio = pos;
        const auto c = testo::leggi_carattere(t, pos);
        if (!c) {
            uscita.append(t.substr(inizio, pos - inizio));
            continue;
        }
        const auto* multipla = std::find_if(std::begin(minuscole_multiple), std::end(minuscole_multiple),
                                            [&](const MinuscolaMultipla& m) { return m.da == *c; });
        if (multipla == std::end(minuscole_multiple)) {
            testo::aggiungi_carattere(uscita, minuscola(*c));
            continue;
        }
        for (std::size_t i = 0; i < multipla->quanti; ++i) testo::aggiungi_carattere(uscita, multipla->a[i]);
    }
    return uscita;
}

bool e_lettera_o_numero(char32_t c) noexcept {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    const auto* fine = std::end(lettere_e_numeri);
    const auto* it = std::upper_bound(std::begin(lettere_e_numeri), fine, c,
                                      [](char32_t v, const IntervalloCaratteri& i) { return v < i.primo; });
    if (it == std::begin(lettere_e_numeri)) return false;
    --it;
    return c <= it->ultimo;
}

}  // namespace vrk::unicode
