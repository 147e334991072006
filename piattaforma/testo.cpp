#include "piattaforma/testo.hpp"

namespace vrk::testo {

bool e_spazio(char32_t c) noexcept {
    switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
    case 0x202F: case 0x205F: case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

std::optional<char32_t> leggi_carattere(std::string_view t, std::size_t& pos) noexcept {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(t[i]); };
    const unsigned char primo = byte(pos);
    if (primo < 0x80) {
        ++pos;
        return primo;
    }
    std::size_t lunghezza = 0;
    char32_t valore = 0;
    unsigned char minimo = 0x80, massimo = 0xBF;  // bounds of the second byte
    if (primo >= 0xC2 && primo <= 0xDF) {
        lunghezza = 2;
        valore = primo & 0x1Fu;
    } else if (primo >= 0xE0 && primo <= 0xEF) {
        lunghezza = 3;
        valore = primo & 0x0Fu;
        if (primo == 0xE0) minimo = 0xA0;
        if (primo == 0xED) massimo = 0x9F;  // no surrogates
    } else if (primo >= 0xF0 && primo <= 0xF4) {
        lunghezza = 4;
        valore = primo & 0x07u;
        if (primo == 0xF0) minimo = 0x90;
        if (primo == 0xF4) massimo = 0x8F;
    } else {
        ++pos;
        return std::nullopt;
    }
    for (std::size_t i = 1; i < lunghezza; ++i) {
        if (pos + i >= t.size()) {
            pos += i;
            return std::nullopt;
        }
        const unsigned char b = byte(pos + i);
        const unsigned char basso = i == 1 ? minimo : 0x80, alto = i == 1 ? massimo : 0xBF;
        if (b < basso || b > alto) {
            // The maximal invalid subpart ends before this byte, which starts the next read.
            pos += i;
            return std::nullopt;
        }
        valore = (valore << 6) | (b & 0x3Fu);
    }
    pos += lunghezza;
    return valore;
}

void aggiungi_carattere(std::string& d, char32_t c) {
    if (c < 0x80) {
        d += static_cast<char>(c);
    } else if (c < 0x800) {
        d += static_cast<char>(0xC0 | (c >> 6));
        d += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        d += static_cast<char>(0xE0 | (c >> 12));
        d += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        d += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        d += static_cast<char>(0xF0 | (c >> 18));
        d += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        d += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        d += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool utf8_valido(std::string_view t) noexcept {
    for (std::size_t pos = 0; pos < t.size();)
        if (!leggi_carattere(t, pos)) return false;
    return true;
}

std::string utf8_sostituisci(std::string_view t) {
    std::string uscita;
    uscita.reserve(t.size());
    for (std::size_t pos = 0; pos < t.size();) {
        const std::size_t inizio = pos;
        if (leggi_carattere(t, pos))
            uscita.append(t.substr(inizio, pos - inizio));
        else
            uscita += "\xEF\xBF\xBD";
    }
    return uscita;
}

std::size_t conta_caratteri(std::string_view t) noexcept {
    std::size_t n = 0;
    for (std::size_t pos = 0; pos < t.size(); ++n) leggi_carattere(t, pos);
    return n;
}

std::string_view primi_caratteri(std::string_view t, std::size_t n) noexcept {
    std::size_t pos = 0;
    for (std::size_t i = 0; i < n && pos < t.size(); ++i) leggi_carattere(t, pos);
    return t.substr(0, pos);
}

std::string_view taglia_inizio(std::string_view t) noexcept {
    std::size_t pos = 0;
    while (pos < t.size()) {
        std::size_t dopo = pos;
        const auto c = leggi_carattere(t, dopo);
        if (!c || !e_spazio(*c)) break;
        pos = dopo;
    }
    return t.substr(pos);
}

std::string_view taglia_fine(std::string_view t) noexcept {
    // Walk back from the end, a character at a time, so that a long text costs only its trailing
    // spaces. Reading forward starts afresh at every lead byte, so the last character it reads is
    // the one that starts at the last lead byte, and it is white space only if it ends the text.
    std::size_t fine = t.size();
    while (fine > 0) {
        std::size_t inizio = fine - 1;
        while (inizio > 0 && fine - inizio < 4 && (static_cast<unsigned char>(t[inizio]) & 0xC0) == 0x80) --inizio;
        std::size_t pos = inizio;
        const auto c = leggi_carattere(t.substr(0, fine), pos);
        if (!c || pos != fine || !e_spazio(*c)) break;
        fine = inizio;
    }
    return t.substr(0, fine);
}

std::string_view taglia(std::string_view t) noexcept { return taglia_fine(taglia_inizio(t)); }

char minuscola_ascii(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

std::string minuscolo_ascii(std::string_view t) {
    std::string uscita(t);
    for (char& c : uscita) c = minuscola_ascii(c);
    return uscita;
}

bool uguale_ignora_maiuscole_ascii(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (minuscola_ascii(a[i]) != minuscola_ascii(b[i])) return false;
    return true;
}

bool e_cifra(char c) noexcept { return c >= '0' && c <= '9'; }
bool e_lettera_ascii(char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::vector<std::string_view> dividi(std::string_view t, char separatore) {
    std::vector<std::string_view> parti;
    std::size_t inizio = 0;
    for (std::size_t i = 0; i <= t.size(); ++i) {
        if (i == t.size() || t[i] == separatore) {
            parti.push_back(t.substr(inizio, i - inizio));
            inizio = i + 1;
        }
    }
    return parti;
}

std::vector<std::string_view> righe(std::string_view t) {
    std::vector<std::string_view> uscita;
    if (t.empty()) return uscita;
    for (auto riga : dividi(t, '\n')) {
        if (!riga.empty() && riga.back() == '\r') riga.remove_suffix(1);
        uscita.push_back(riga);
    }
    // A final line feed ends the last line; it does not start an empty one.
    if (t.back() == '\n') uscita.pop_back();
    return uscita;
}

std::string sostituisci_tutto(std::string_view t, std::string_view da, std::string_view con) {
    if (da.empty()) return std::string(t);
    std::string uscita;
    std::size_t pos = 0;
    for (std::size_t trovato; (trovato = t.find(da, pos)) != std::string_view::npos; pos = trovato + da.size()) {
        uscita.append(t.substr(pos, trovato - pos));
        uscita.append(con);
    }
    uscita.append(t.substr(pos));
    return uscita;
}

std::string unisci(const std::vector<std::string>& parti, std::string_view separatore) {
    std::string uscita;
    for (std::size_t i = 0; i < parti.size(); ++i) {
        if (i) uscita.append(separatore);
        uscita.append(parti[i]);
    }
    return uscita;
}

}  // namespace vrk::testo
