#include "piattaforma/unicode.hpp"

#include "piattaforma/testo.hpp"

#include <algorithm>

namespace vrk::unicode {

namespace {
struct CoppiaMinuscola {
    char32_t da;
    char32_t a;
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

}  // namespace vrk::unicode
