#include "app/comune/redazione.hpp"

#include "piattaforma/testo.hpp"

#include <algorithm>
#include <vector>

namespace vrk::comune {

namespace {

constexpr std::string_view chiave = "[chiave]", codice = "[codice]", email = "[email]", numero = "[numero]";

bool carattere_di_parola(char32_t c) noexcept {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '%' || c == '+' || c == '-' || c == '@' || c == '=';
}

bool sembra_email(std::string_view parola) {
    const auto chiocciola = parola.find('@');
    if (chiocciola == std::string_view::npos) return false;
    auto dominio = parola.substr(chiocciola + 1);
    dominio = dominio.substr(0, dominio.find('@'));
    return dominio.find('.') != std::string_view::npos;
}

// The secret keys of AI vendors begin with "sk-".
bool chiave_segreta(std::string_view parola) {
    return parola.size() >= 3 && testo::uguale_ignora_maiuscole_ascii(parola.substr(0, 3), "sk-");
}

bool sembra_codice(std::string_view parola) {
    if (parola.size() < 24) return false;
    const bool cifre = std::ranges::any_of(parola, testo::e_cifra);
    const bool lettere = std::ranges::any_of(parola, testo::e_lettera_ascii);
    return cifre && lettere;
}

bool sembra_numero(std::string_view parola) {
    std::size_t cifre = 0;
    for (char c : parola) {
        if (testo::e_cifra(c))
            ++cifre;
        else if (c != '+' && c != '-' && c != '.')
            return false;
    }
    return cifre >= 9;
}

// oscura_parola without a copy: the word itself or one of the constant replacements.
std::string_view oscura(std::string_view parola, bool& dopo_bearer) {
    std::string_view uscita = parola;
    if (dopo_bearer)
        uscita = chiave;
    else if (sembra_email(parola))
        uscita = email;
    else if (chiave_segreta(parola) || sembra_codice(parola))
        uscita = codice;
    else if (sembra_numero(parola))
        uscita = numero;
    dopo_bearer = testo::uguale_ignora_maiuscole_ascii(parola, "bearer");
    return uscita;
}

// The lines of a child's output worth a message: trimmed, not empty, not a JSON report.
std::vector<std::string_view> righe_utili(std::string_view uscita, bool salta_scrivi) {
    std::vector<std::string_view> utili;
    for (auto riga : testo::righe(uscita)) {
        riga = testo::taglia(riga);
        if (riga.empty() || riga.front() == '{') continue;
        if (salta_scrivi && riga.starts_with("Scrivi ")) continue;
        utili.push_back(riga);
    }
    return utili;
}

std::string_view senza_rifiutato(std::string_view riga) {
    while (riga.starts_with("RIFIUTATO: ")) riga.remove_prefix(11);
    return riga;
}

std::string tronca(std::string testo, std::size_t caratteri) {
    testo.resize(testo::primi_caratteri(testo, caratteri).size());
    return testo;
}

}  // namespace

std::string oscura_parola(std::string_view parola, bool& dopo_bearer) {
    return std::string(oscura(parola, dopo_bearer));
}

std::string pulisci_testo(std::string_view testo_ingresso, std::string_view home) {
    std::string senza_home;
    std::string_view t = testo_ingresso;
    if (home.size() >= 2 && t.find(home) != std::string_view::npos) {
        senza_home = testo::sostituisci_tutto(t, home, "~");
        t = senza_home;
    }

    std::string uscita;
    uscita.reserve(std::min(t.size(), massimo_testo_pulito * 2) + 16);
    std::size_t caratteri = 0;  // characters in `uscita`; words are ASCII, so one per byte
    bool dopo_bearer = false;
    std::size_t inizio_parola = 0;
    bool in_parola = false;
    const auto chiudi_parola = [&](std::size_t fine) {
        if (!in_parola) return;
        const auto sostituto = oscura(t.substr(inizio_parola, fine - inizio_parola), dopo_bearer);
        uscita.append(sostituto);
        caratteri += sostituto.size();
        in_parola = false;
    };

    // What is written is never taken back, so the walk stops once the bound is reached.
    for (std::size_t pos = 0; pos < t.size() && caratteri < massimo_testo_pulito;) {
        const std::size_t qui = pos;
        const auto c = testo::leggi_carattere(t, pos);
        if (c && carattere_di_parola(*c)) {
            if (!in_parola) inizio_parola = qui;
            in_parola = true;
            continue;
        }
        chiudi_parola(qui);
        if (!c)
            uscita += "\xEF\xBF\xBD";  // a byte that is not UTF-8 is shown as the replacement character
        else if (*c == '\n')
            uscita += '\n';
        else if (*c < 0x20 || (*c >= 0x7F && *c <= 0x9F))
            uscita += ' ';
        else
            uscita.append(t.substr(qui, pos - qui));
        ++caratteri;
    }
    chiudi_parola(t.size());
    return tronca(std::move(uscita), massimo_testo_pulito);
}

std::string maschera_uscita(std::string_view uscita, std::string_view home, std::optional<std::string_view> segreto) {
    const auto utili = righe_utili(uscita, false);
    if (utili.empty()) return {};
    std::string riga(senza_rifiutato(utili.back()));
    if (segreto && segreto->size() >= 9) riga = testo::sostituisci_tutto(riga, *segreto, "[nascosto]");
    return tronca(pulisci_testo(riga, home), massimo_messaggio_uscita);
}

std::string prima_riga_utile(std::string_view uscita, std::string_view home) {
    const auto utili = righe_utili(uscita, true);
    if (utili.empty()) return {};
    return tronca(pulisci_testo(senza_rifiutato(utili.front()), home), massimo_messaggio_uscita);
}

}  // namespace vrk::comune
