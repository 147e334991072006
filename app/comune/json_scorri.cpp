#include "app/comune/json_scorri.hpp"

#include "piattaforma/json.hpp"
#include "piattaforma/testo.hpp"

#include <cstdint>
#include <cstring>
#include <string>

namespace vrk::comune {

namespace {

// Beyond these a number might overflow a double, which the parser refuses: the scan leaves the
// judgement to it. Below them the value stays under 10^300.
constexpr std::size_t cifre_intere_sicure = 200;
constexpr std::size_t cifre_esponente_sicure = 2;

constexpr bool e_spazio(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

constexpr int valore_esadecimale(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Eight bytes none of which ends or escapes a string, is a control character or starts a
// multi-byte sequence. Exact as a yes or no, so the fast road never skips what must be checked.
bool otto_semplici(const char* dati) {
    constexpr std::uint64_t uno = 0x0101010101010101ULL;
    constexpr std::uint64_t alti = 0x8080808080808080ULL;
    std::uint64_t x = 0;
    std::memcpy(&x, dati, sizeof x);
    const auto ha_zero = [](std::uint64_t v) { return (v - uno) & ~v & alti; };
    const std::uint64_t sotto_spazio = (x - uno * 0x20) & ~x & alti;
    return ((x & alti) | sotto_spazio | ha_zero(x ^ (uno * '"')) | ha_zero(x ^ (uno * '\\'))) == 0;
}

// Any failure, malformed text or a doubt alike, is a plain false: the caller then parses it all.
class Scansione {
public:
    explicit Scansione(std::string_view testo) : m_testo(testo) {}

    std::size_t posizione() const { return m_pos; }
    bool alla_fine() const { return m_pos == m_testo.size(); }
    // A NUL byte stands for the end, so that it matches nothing the scan expects.
    char ora() const { return m_pos < m_testo.size() ? m_testo[m_pos] : '\0'; }
    void avanza(std::size_t quanti = 1) { m_pos += quanti; }
    void salta_spazi() {
        while (m_pos < m_testo.size() && e_spazio(m_testo[m_pos]))
            ++m_pos;
    }

    // Any value at the cursor, inside containers `livello` deep.
    bool valore(int livello) {
        switch (ora()) {
        case '{':
            return oggetto(livello + 1, nullptr,
                           [this, livello](std::string_view) { return valore(livello + 1); });
        case '[':
            return lista(livello + 1);
        case '"':
            return stringa(nullptr, nullptr);
        case 't':
            return letterale("true");
        case 'f':
            return letterale("false");
        case 'n':
            return letterale("null");
        default:
            return numero();
        }
    }

    // The object at the cursor, `livello` deep; `su_valore` gets each key (unescaped when
    // `spazio` is given, where an escaped one is decoded) and scans the member's value.
    template <class F>
    bool oggetto(int livello, std::string* spazio, F&& su_valore) {
        if (livello > annidamento_massimo) return false;
        avanza();
        salta_spazi();
        if (ora() == '}') return avanza(), true;
        for (;;) {
            if (ora() != '"') return false;
            std::string_view chiave;
            if (!stringa(spazio ? &chiave : nullptr, spazio)) return false;
            salta_spazi();
            if (ora() != ':') return false;
            avanza();
            salta_spazi();
            if (!su_valore(chiave)) return false;
            salta_spazi();
            if (ora() == '}') return avanza(), true;
            if (ora() != ',') return false;
            avanza();
            salta_spazi();
        }
    }

private:
    bool lista(int livello) {
        if (livello > annidamento_massimo) return false;
        avanza();
        salta_spazi();
        if (ora() == ']') return avanza(), true;
        for (;;) {
            if (!valore(livello)) return false;
            salta_spazi();
            if (ora() == ']') return avanza(), true;
            if (ora() != ',') return false;
            avanza();
            salta_spazi();
        }
    }

    bool letterale(std::string_view parola) {
        if (!m_testo.substr(m_pos).starts_with(parola)) return false;
        avanza(parola.size());
        return true;
    }

    std::size_t salta_cifre() {
        const auto inizio = m_pos;
        while (testo::e_cifra(ora()))
            avanza();
        return m_pos - inizio;
    }

    bool numero() {
        if (ora() == '-') avanza();
        std::size_t cifre_intere = 1;
        if (ora() == '0')
            avanza();
        else if (ora() >= '1' && ora() <= '9')
            cifre_intere = salta_cifre();
        else
            return false;
        if (ora() == '.') {
            avanza();
            if (salta_cifre() == 0) return false;
        }
        std::size_t cifre_esponente = 0;
        if (ora() == 'e' || ora() == 'E') {
            avanza();
            if (ora() == '+' || ora() == '-') avanza();
            if (!testo::e_cifra(ora())) return false;
            while (ora() == '0')
                avanza();
            cifre_esponente = salta_cifre();
        }
        return cifre_intere <= cifre_intere_sicure && cifre_esponente <= cifre_esponente_sicure;
    }

    // Four hexadecimal digits at the cursor.
    bool quattro_esadecimali(char32_t& punto) {
        punto = 0;
        for (int i = 0; i < 4; ++i) {
            const int cifra = valore_esadecimale(ora());
            if (cifra < 0) return false;
            punto = punto * 16 + static_cast<char32_t>(cifra);
            avanza();
        }
        return true;
    }

    // The escape at the cursor (its backslash); its character goes to `uscita` when given.
    bool escape(std::string* uscita) {
        avanza();
        const char c = ora();
        avanza();
        char semplice = 0;
        switch (c) {
        case '"':
            semplice = '"';
            break;
        case '\\':
            semplice = '\\';
            break;
        case '/':
            semplice = '/';
            break;
        case 'b':
            semplice = '\b';
            break;
        case 'f':
            semplice = '\f';
            break;
        case 'n':
            semplice = '\n';
            break;
        case 'r':
            semplice = '\r';
            break;
        case 't':
            semplice = '\t';
            break;
        case 'u':
            break;
        default:
            return false;
        }
        if (c != 'u') {
            if (uscita) *uscita += semplice;
            return true;
        }
        char32_t punto = 0;
        if (!quattro_esadecimali(punto)) return false;
        if (punto >= 0xDC00 && punto <= 0xDFFF) return false;
        if (punto >= 0xD800 && punto <= 0xDBFF) {
            // A high surrogate is one half of a pair: the low half must follow at once.
            char32_t basso = 0;
            if (ora() != '\\') return false;
            avanza();
            if (ora() != 'u') return false;
            avanza();
            if (!quattro_esadecimali(basso) || basso < 0xDC00 || basso > 0xDFFF) return false;
            punto = 0x10000 + ((punto - 0xD800) << 10) + (basso - 0xDC00);
        }
        if (uscita) testo::aggiungi_carattere(*uscita, punto);
        return true;
    }

    // Past plain ASCII, eight bytes at a time while it lasts: most of a large file is strings.
    void salta_semplici() {
        while (m_pos + 8 <= m_testo.size() && otto_semplici(m_testo.data() + m_pos))
            m_pos += 8;
        while (m_pos < m_testo.size()) {
            const auto c = static_cast<unsigned char>(m_testo[m_pos]);
            if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') return;
            ++m_pos;
        }
    }

    // The string at the cursor (its opening quote). With `testo`, its value: a view into the
    // scanned text when it holds no escape, else decoded into `spazio`.
    bool stringa(std::string_view* testo, std::string* spazio) {
        avanza();
        const auto inizio = m_pos;
        auto da_copiare = m_pos; // with an escape seen, the bytes from here are not in `spazio` yet
        bool decodificata = false;
        for (;;) {
            salta_semplici();
            if (alla_fine()) return false;
            const auto c = static_cast<unsigned char>(m_testo[m_pos]);
            if (c == '"') {
                if (testo && decodificata) {
                    spazio->append(m_testo.substr(da_copiare, m_pos - da_copiare));
                    *testo = *spazio;
                } else if (testo) {
                    *testo = m_testo.substr(inizio, m_pos - inizio);
                }
                avanza();
                return true;
            }
            if (c == '\\') {
                if (testo) {
                    if (!decodificata) spazio->clear();
                    decodificata = true;
                    spazio->append(m_testo.substr(da_copiare, m_pos - da_copiare));
                }
                if (!escape(testo ? spazio : nullptr)) return false;
                da_copiare = m_pos;
            } else if (c < 0x20 || !testo::leggi_carattere(m_testo, m_pos)) {
                return false;
            }
        }
    }

    std::string_view m_testo;
    std::size_t m_pos = 0;
};

constexpr std::string_view bom = "\xEF\xBB\xBF";

} // namespace

std::optional<Scorsa> scorri_json(std::string_view testo, std::string_view chiave,
                                  std::string_view sottochiave) {
    Scansione scansione(testo);
    if (testo.starts_with(bom)) scansione.avanza(bom.size());
    scansione.salta_spazi();
    if (scansione.ora() != '{') return std::nullopt;

    Scorsa scorsa;
    std::string spazio_alto;
    std::string spazio_basso;
    const auto da = [&](std::size_t inizio) { return testo.substr(inizio, scansione.posizione() - inizio); };
    const auto nel_valore = [&](std::string_view chiave_membro) {
        if (chiave_membro != sottochiave) return scansione.valore(2);
        const auto inizio = scansione.posizione();
        if (!scansione.valore(2)) return false;
        scorsa.membro = da(inizio);
        return true;
    };
    const auto in_cima = [&](std::string_view chiave_membro) {
        if (chiave_membro != chiave) return scansione.valore(1);
        // A later duplicate replaces the earlier value whole, members and all.
        scorsa.membro.reset();
        const auto inizio = scansione.posizione();
        const bool fatto =
            scansione.ora() == '{' ? scansione.oggetto(2, &spazio_basso, nel_valore) : scansione.valore(1);
        if (!fatto) return false;
        scorsa.valore = da(inizio);
        return true;
    };
    if (!scansione.oggetto(1, &spazio_alto, in_cima)) return std::nullopt;
    scansione.salta_spazi();
    if (!scansione.alla_fine()) return std::nullopt;
    return scorsa;
}

} // namespace vrk::comune
