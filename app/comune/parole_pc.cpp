#include "app/comune/parole_pc.hpp"

#include "piattaforma/testo.hpp"
#include "piattaforma/unicode.hpp"

#include <algorithm>
#include <array>
#include <vector>

namespace vrk::comune {

namespace {

constexpr auto parole_del_computer = std::to_array<std::string_view>(
    {"a", "il", "al", "on", "sul", "dal", "del", "nel", "tuo", "the", "your", "this", "questo"});

struct Carattere {
    char32_t valore;
    std::size_t inizio;  // byte offset in the text
};

std::vector<Carattere> caratteri(std::string_view t) {
    std::vector<Carattere> tutti;
    for (std::size_t pos = 0; pos < t.size();) {
        const std::size_t inizio = pos;
        // A byte that is not UTF-8 stands for itself: it is neither a blank nor a letter.
        tutti.push_back({testo::leggi_carattere(t, pos).value_or(0xFFFD), inizio});
    }
    return tutti;
}

bool parola(char32_t c) { return c == U'_' || unicode::e_lettera_o_numero(c); }

// Whether the "Mac" at index i of the characters names the customer's computer.
bool e_il_computer(std::string_view t, const std::vector<Carattere>& cc, std::size_t i) {
    if (i == 0 || cc[i - 1].valore != U' ') return false;
    if (i + 3 < cc.size() && parola(cc[i + 3].valore)) return false;
    std::size_t fine = i;
    while (fine > 0 && cc[fine - 1].valore == U' ') --fine;
    std::size_t inizio = fine;
    while (inizio > 0 && unicode::e_lettera_o_numero(cc[inizio - 1].valore)) --inizio;
    if (inizio == fine) return false;
    const auto da = cc[inizio].inizio, a = cc[fine].inizio;
    const auto precedente = unicode::minuscolo(t.substr(da, a - da));
    return std::ranges::find(parole_del_computer, precedente) != parole_del_computer.end();
}

}  // namespace

std::string mac_in_pc(std::string_view t) {
    const auto cc = caratteri(t);
    std::string uscita;
    uscita.reserve(t.size());
    std::size_t copiato = 0;  // bytes of `t` already in the output
    for (std::size_t i = 0; i + 2 < cc.size(); ++i) {
        if (cc[i].valore != U'M' || cc[i + 1].valore != U'a' || cc[i + 2].valore != U'c') continue;
        if (!e_il_computer(t, cc, i)) continue;
        uscita.append(t.substr(copiato, cc[i].inizio - copiato));
        uscita.append("PC");
        copiato = cc[i].inizio + 3;
        i += 2;
    }
    uscita.append(t.substr(copiato));
    return uscita;
}

}  // namespace vrk::comune
