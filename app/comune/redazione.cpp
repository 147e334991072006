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

// API keys written in hexadecimal are often only 20 characters long.
bool sembra_chiave_esadecimale(std::string_view parola) {
    if (parola.size() < 20) return false;
    const auto esadecimale = [](char c) { return testo::e_cifra(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
    return std::ranges::all_of(parola, esadecimale) && std::ranges::any_of(parola, testo::e_cifra) &&
           std::ranges::any_of(parola, testo::e_lettera_ascii);
}

// Sign-in and recovery codes: three or more groups of four or five letters and digits joined by
// hyphens (XyZ8-AbCd-9QrS), with both letters and digits in them.
bool sembra_codice_a_gruppi(std::string_view parola) {
    std::size_t gruppi = 0;
    for (const auto gruppo : testo::dividi(parola, '-')) {
        if (gruppo.size() < 4 || gruppo.size() > 5) return false;
        if (!std::ranges::all_of(gruppo, [](char c) { return testo::e_cifra(c) || testo::e_lettera_ascii(c); })) return false;
        ++gruppi;
    }
    return gruppi >= 3 && std::ranges::any_of(parola, testo::e_cifra) && std::ranges::any_of(parola, testo::e_lettera_ascii);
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
    else if (chiave_segreta(parola) || sembra_codice(parola) || sembra_chiave_esadecimale(parola) ||
             sembra_codice_a_gruppi(parola))
        uscita = codice;
    else if (sembra_numero(parola))
        uscita = numero;
    dopo_bearer = testo::uguale_ignora_maiuscole_ascii(parola, "bearer");
    return uscita;
}

bool alfanumerico(char c) { return testo::e_cifra(c) || testo::e_lettera_ascii(c); }
bool di_base64(char c) { return alfanumerico(c) || c == '+' || c == '/'; }
// Characters that would make a run part of a longer token or path, so it is left to the word rules.
bool attaccato(char c) { return di_base64(c) || c == '.' || c == '_' || c == '-' || c == '%' || c == '@' || c == '~' || c == '\\'; }

// A run of base64 with "/" or "+" in it (cloud secret keys): "/" would split it into words too
// short for the word rules. A path has the same letters, so the run must also look random:
// letters, digits, and the kind of character changing at least once every four within its pieces.
bool sembra_segreto_base64(std::string_view run) {
    if (run.size() < 30 || run.front() == '/') return false;
    if (run.find_first_of("/+") == std::string_view::npos || run.find("//") != std::string_view::npos) return false;
    std::size_t maiuscole = 0, minuscole = 0, cifre = 0, cambi = 0;
    int classe_prima = -1;  // changes are counted inside the pieces between "/" and "+" only
    for (char c : run) {
        int classe = -1;
        if (c >= 'A' && c <= 'Z')
            ++maiuscole, classe = 0;
        else if (c >= 'a' && c <= 'z')
            ++minuscole, classe = 1;
        else if (testo::e_cifra(c))
            ++cifre, classe = 2;
        if (classe >= 0 && classe_prima >= 0 && classe != classe_prima) ++cambi;
        classe_prima = classe;
    }
    return maiuscole > 0 && minuscole > 0 && cifre > 0 && cambi * 4 >= maiuscole + minuscole + cifre;
}

// The length of a phone number written in groups of digits with single spaces (+39 333 123 4567)
// starting at `pos`, when it has at least two groups and nine digits; else 0.
std::size_t numero_a_gruppi(std::string_view t, std::size_t pos) {
    std::size_t fine = pos, cifre = 0, gruppi = 0;
    std::size_t qui = pos;
    if (qui < t.size() && t[qui] == '+') ++qui;
    for (;;) {
        const std::size_t inizio_gruppo = qui;
        while (qui < t.size() && testo::e_cifra(t[qui])) ++qui;
        if (qui == inizio_gruppo || (qui < t.size() && attaccato(t[qui]))) break;
        cifre += qui - inizio_gruppo;
        ++gruppi;
        fine = qui;
        if (qui + 1 >= t.size() || t[qui] != ' ' || !testo::e_cifra(t[qui + 1])) break;
        ++qui;
    }
    return gruppi >= 2 && cifre >= 9 ? fine - pos : 0;
}

// Shapes that the word rules cannot see because their separators split them: a bot token
// (digits, ":" and the secret), the user and password of an address (scheme://user:pass@host),
// base64 secrets with "/" and numbers written in groups.
std::string oscura_forme(std::string_view t) {
    std::string uscita;
    uscita.reserve(t.size());
    std::size_t pos = 0;
    while (pos < t.size()) {
        const bool inizio = pos == 0 || !attaccato(t[pos - 1]);
        if (t.substr(pos).starts_with("://")) {
            const auto fine_utente = t.find_first_of("/@ \t\r\n", pos + 3);
            const auto utente = t.substr(pos + 3, fine_utente == std::string_view::npos ? 0 : fine_utente - pos - 3);
            if (fine_utente != std::string_view::npos && t[fine_utente] == '@' && utente.find(':') != std::string_view::npos) {
                uscita += "://";
                uscita += chiave;
                pos = fine_utente;
                continue;
            }
        }
        if (inizio && testo::e_cifra(t[pos])) {
            std::size_t qui = pos;
            while (qui < t.size() && testo::e_cifra(t[qui])) ++qui;
            if (qui - pos >= 6 && qui - pos <= 12 && qui < t.size() && t[qui] == ':') {
                std::size_t fine = qui + 1;
                while (fine < t.size() && (alfanumerico(t[fine]) || t[fine] == '_' || t[fine] == '-')) ++fine;
                if (fine - qui - 1 >= 30) {
                    uscita += chiave;
                    pos = fine;
                    continue;
                }
            }
        }
        if (inizio && (testo::e_cifra(t[pos]) || t[pos] == '+')) {
            if (const auto lunghezza = numero_a_gruppi(t, pos); lunghezza > 0 && t.substr(pos, lunghezza).find(' ') != std::string_view::npos) {
                uscita += numero;
                pos += lunghezza;
                continue;
            }
        }
        if (inizio && di_base64(t[pos])) {
            std::size_t fine = pos;
            while (fine < t.size() && di_base64(t[fine])) ++fine;
            const auto run = t.substr(pos, fine - pos);
            while (fine < t.size() && t[fine] == '=') ++fine;  // base64 padding
            // A full stop that ends the sentence does not make the run part of a longer token.
            const bool punto_finale = fine < t.size() && t[fine] == '.' && (fine + 1 == t.size() || !attaccato(t[fine + 1]));
            if ((fine == t.size() || !attaccato(t[fine]) || punto_finale) && sembra_segreto_base64(run)) {
                uscita += codice;
                pos = fine;
                continue;
            }
        }
        uscita += t[pos++];
    }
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
    const std::string senza_forme = oscura_forme(t);
    t = senza_forme;

    std::string uscita;
    uscita.reserve(std::min(t.size(), massimo_testo_pulito * 2) + 16);
    std::size_t caratteri = 0;  // characters in `uscita`; words are ASCII, so one per byte
    bool dopo_bearer = false;
    bool dopo_authorization = false;
    std::size_t inizio_parola = 0;
    bool in_parola = false;
    const auto chiudi_parola = [&](std::size_t fine) {
        if (!in_parola) return;
        const auto parola = t.substr(inizio_parola, fine - inizio_parola);
        const auto sostituto = oscura(parola, dopo_bearer);
        // "Authorization: Basic" carries the user and password in the next word, as Bearer a key.
        if (dopo_authorization && testo::uguale_ignora_maiuscole_ascii(parola, "basic")) dopo_bearer = true;
        dopo_authorization = testo::uguale_ignora_maiuscole_ascii(parola, "authorization");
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
