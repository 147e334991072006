#include "piattaforma/apri.hpp"

#include "piattaforma/lingua.hpp"
#include "piattaforma/testo.hpp"

#include <array>

namespace vrk::apri {

namespace {

constexpr auto inizi_ammessi =
    std::to_array<std::string_view>({"https://", "mailto:", "http://127.0.0.1:", "http://localhost:"});

bool e_esadecimale(char c) { return testo::e_cifra(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int valore_esadecimale(char c) {
    if (testo::e_cifra(c)) return c - '0';
    return testo::minuscola_ascii(c) - 'a' + 10;
}

std::string decodifica_percento(std::string_view t) {
    std::string uscita;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '%' && i + 2 < t.size() && e_esadecimale(t[i + 1]) && e_esadecimale(t[i + 2])) {
            uscita += static_cast<char>(valore_esadecimale(t[i + 1]) * 16 + valore_esadecimale(t[i + 2]));
            i += 2;
        } else {
            uscita += t[i];
        }
    }
    return uscita;
}

// A parameter such as attach=/home/anna/.ssh/id_rsa, however its name is spelled or encoded.
bool allega_file(std::string_view indirizzo) {
    const auto domanda = indirizzo.find('?');
    if (domanda == std::string_view::npos) return false;
    for (auto parametro : testo::dividi(indirizzo.substr(domanda + 1), '&')) {
        const auto chiave = testo::minuscolo_ascii(decodifica_percento(parametro.substr(0, parametro.find('='))));
        if (chiave == "attach" || chiave == "attachment") return true;
    }
    return false;
}

bool carattere_vietato(char32_t c) {
    return testo::e_spazio(c) || c < 32 || (c >= 127 && c <= 159) || c == U'"' || c == U'\'' || c == U'`';
}

}  // namespace

bool indirizzo_ammesso(std::string_view indirizzo, std::size_t massimo) {
    bool inizio = false;
    for (auto ammesso : inizi_ammessi) inizio = inizio || indirizzo.starts_with(ammesso);
    if (!inizio || indirizzo.size() > massimo) return false;
    for (std::size_t pos = 0; pos < indirizzo.size();) {
        const auto c = testo::leggi_carattere(indirizzo, pos);
        // Bytes that are not UTF-8 are refused with the rest: the address would reach the opener garbled.
        if (!c || carattere_vietato(*c)) return false;
    }
    return !(indirizzo.starts_with("mailto:") && allega_file(indirizzo));
}

std::string testo_non_aperto() {
    return std::string(tr("Non riesco ad aprirlo: su questo computer manca un programma che lo apra.",
                          "I can’t open it: this computer has no program to open it."));
}

namespace {

Esito<> apri_se_ammesso(std::string_view indirizzo, std::size_t massimo) {
    if (!indirizzo_ammesso(indirizzo, massimo))
        return errore(TipoErrore::Argomenti,
                      std::string(tr("Questo indirizzo non lo apro: non è tra quelli che l'app può aprire.",
                                     "I won’t open this address: it isn’t one the app may open.")));
    return apri_con_sistema(indirizzo);
}

}  // namespace

Esito<> apri_indirizzo(std::string_view indirizzo) { return apri_se_ammesso(indirizzo, massimo_indirizzo); }

Esito<> apri_indirizzo_accesso(std::string_view indirizzo) {
    return apri_se_ammesso(indirizzo, massimo_indirizzo_accesso());
}

}  // namespace vrk::apri
