#include "app/comune/redazione.hpp"

#include "piattaforma/testo.hpp"

#include <algorithm>
#include <array>
#include <bitset>
#include <vector>

namespace vrk::comune {

namespace {

constexpr std::string_view chiave = "[chiave]", codice = "[codice]", email = "[email]", numero = "[numero]";
// What the cleaning writes in place of a secret; met again in the walk (the shapes are hidden
// first), each stands for itself and is never taken for the key after a "Bearer".
constexpr auto segnaposto = std::to_array<std::string_view>({chiave, codice, email, numero, "[nascosto]"});

bool carattere_di_parola(char32_t c) noexcept {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '%' || c == '+' || c == '-' || c == '@' || c == '=';
}

bool alfanumerico(char c) { return testo::e_cifra(c) || testo::e_lettera_ascii(c); }
bool maiuscola(char c) { return c >= 'A' && c <= 'Z'; }
bool minuscola(char c) { return c >= 'a' && c <= 'z'; }
bool spazio(char c) { return c == ' ' || c == '\t'; }
bool spazio_o_fine_riga(char c) { return spazio(c) || c == '\n' || c == '\r'; }

// ---- Words ----------------------------------------------------------------------------------

// An address: after the first "@" (up to the next one) a domain with a dot, whose last label is
// made of letters. "claude-code@2.1.358" names a version, not a mailbox.
bool sembra_email(std::string_view parola) {
    const auto chiocciola = parola.find('@');
    if (chiocciola == std::string_view::npos) return false;
    auto dominio = parola.substr(chiocciola + 1);
    dominio = dominio.substr(0, dominio.find('@'));
    while (dominio.ends_with('.')) dominio.remove_suffix(1);  // the full stop that ends the sentence
    const auto punto = dominio.rfind('.');
    if (punto == std::string_view::npos) return false;
    const auto ultima = dominio.substr(punto + 1);
    return ultima.size() >= 2 && std::ranges::all_of(ultima, testo::e_lettera_ascii);
}

// Keys that announce themselves: the vendors' prefixes, followed by enough characters to be the
// key and not the bare prefix named in a sentence. The secret keys of AI vendors begin with "sk-"
// in any case, whatever follows.
struct FormaChiave {
    std::string_view prefisso;
    std::size_t lunghezza_minima;
};
constexpr auto forme_chiave = std::to_array<FormaChiave>({
    {"ghp_", 20}, {"gho_", 20}, {"ghu_", 20}, {"ghs_", 20}, {"ghr_", 20}, {"github_pat_", 30},
    {"glpat-", 20}, {"xoxb-", 20}, {"xoxp-", 20}, {"xoxa-", 20}, {"xoxr-", 20}, {"xoxe-", 20}, {"xapp-", 20},
    {"sk_live_", 20}, {"sk_test_", 20}, {"rk_live_", 20}, {"rk_test_", 20}, {"whsec_", 20},
    {"AKIA", 20}, {"ASIA", 20}, {"AIza", 30}, {"npm_", 30}, {"hf_", 30}, {"SG.", 40}, {"eyJ", 30},
});

bool chiave_con_prefisso(std::string_view parola) {
    if (parola.size() >= 3 && testo::uguale_ignora_maiuscole_ascii(parola.substr(0, 3), "sk-")) return true;
    return std::ranges::any_of(forme_chiave, [&](const FormaChiave& f) {
        return parola.size() >= f.lunghezza_minima && parola.starts_with(f.prefisso);
    });
}

bool sembra_codice(std::string_view parola) {
    if (parola.size() < 24) return false;
    const bool cifre = std::ranges::any_of(parola, testo::e_cifra);
    const bool lettere = std::ranges::any_of(parola, testo::e_lettera_ascii);
    return cifre && lettere;
}

std::size_t caratteri_diversi(std::string_view t) {
    std::bitset<256> visti;
    for (char c : t) visti.set(static_cast<unsigned char>(c));
    return visti.count();
}

// API keys written in hexadecimal are often only 20 characters long. A word that repeats a few
// characters (abc123abc123...) is no key.
bool sembra_chiave_esadecimale(std::string_view parola) {
    if (parola.size() < 20) return false;
    const auto esadecimale = [](char c) { return testo::e_cifra(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
    return std::ranges::all_of(parola, esadecimale) && std::ranges::any_of(parola, testo::e_cifra) &&
           std::ranges::any_of(parola, testo::e_lettera_ascii) && caratteri_diversi(parola) >= 8;
}

// Sign-in and recovery codes: three or more groups of four or five letters and digits joined by
// hyphens (XyZ8-AbCd-9QrS), with both letters and digits in them.
bool sembra_codice_a_gruppi(std::string_view parola) {
    std::size_t gruppi = 0;
    for (const auto gruppo : testo::dividi(parola, '-')) {
        if (gruppo.size() < 4 || gruppo.size() > 5) return false;
        if (!std::ranges::all_of(gruppo, alfanumerico)) return false;
        ++gruppi;
    }
    return gruppi >= 3 && std::ranges::any_of(parola, testo::e_cifra) && std::ranges::any_of(parola, testo::e_lettera_ascii);
}

// A run of letters and digits drawn at random rather than written: both cases, at least 16
// characters (20 without digits), few repeats, and its lower-case stretches short and poor in
// vowels. Words, also run together (CorrettoCavalloBatteria, getUserAccountById), have stretches
// of three letters and more, two in five of them vowels; a random key has stretches of one or
// two letters and one vowel in five.
bool tratto_casuale(std::string_view tratto) {
    const std::size_t n = tratto.size();
    if (n < 16) return false;
    const bool cifre = std::ranges::any_of(tratto, testo::e_cifra);
    if (!std::ranges::any_of(tratto, maiuscola) || !std::ranges::any_of(tratto, minuscola)) return false;
    if (!cifre && n < 20) return false;
    if (caratteri_diversi(tratto) * 5 < n * 2) return false;
    std::size_t minuscole = 0, tratti = 0, vocali = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const char c = tratto[i];
        if (!minuscola(c)) continue;
        ++minuscole;
        if (i == 0 || !minuscola(tratto[i - 1])) ++tratti;
        if (c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u') ++vocali;
    }
    return minuscole * 5 < tratti * 11 && vocali * 5 < minuscole * 2;
}

bool sembra_casuale(std::string_view parola) {
    for (std::size_t inizio = 0; inizio < parola.size();) {
        std::size_t fine = inizio;
        while (fine < parola.size() && alfanumerico(parola[fine])) ++fine;
        if (tratto_casuale(parola.substr(inizio, fine - inizio))) return true;
        inizio = fine + 1;
    }
    return false;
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
    else if (chiave_con_prefisso(parola) || sembra_codice(parola) || sembra_chiave_esadecimale(parola) ||
             sembra_codice_a_gruppi(parola) || sembra_casuale(parola))
        uscita = codice;
    else if (sembra_numero(parola))
        uscita = numero;
    dopo_bearer = testo::uguale_ignora_maiuscole_ascii(parola, "bearer");
    return uscita;
}

// ---- Shapes that separators would split ------------------------------------------------------

bool di_base64(char c) { return alfanumerico(c) || c == '+' || c == '/'; }
// Characters that would make a run part of a longer token or path, so it is left to the word rules.
bool attaccato(char c) { return di_base64(c) || c == '.' || c == '_' || c == '-' || c == '%' || c == '@' || c == '~' || c == '\\'; }
bool di_nome(char c) { return alfanumerico(c) || c == '_' || c == '.' || c == '-'; }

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
        if (maiuscola(c))
            ++maiuscole, classe = 0;
        else if (minuscola(c))
            ++minuscole, classe = 1;
        else if (testo::e_cifra(c))
            ++cifre, classe = 2;
        if (classe >= 0 && classe_prima >= 0 && classe != classe_prima) ++cambi;
        classe_prima = classe;
    }
    return maiuscole > 0 && minuscole > 0 && cifre > 0 && cambi * 4 >= maiuscole + minuscole + cifre;
}

// What one shape found at a position becomes: `consumati` bytes of the text give `testo`.
struct Sostituzione {
    std::size_t consumati = 0;
    std::string testo;
};
using Trovata = std::optional<Sostituzione>;

// The user and password of an address: scheme://user:pass@host.
Trovata credenziali_indirizzo(std::string_view t, std::size_t pos) {
    if (!t.substr(pos).starts_with("://")) return std::nullopt;
    const auto fine_utente = t.find_first_of("/@ \t\r\n", pos + 3);
    if (fine_utente == std::string_view::npos || t[fine_utente] != '@') return std::nullopt;
    const auto utente = t.substr(pos + 3, fine_utente - pos - 3);
    // A bracket there is a placeholder of a text cleaned once already (or an IPv6 host).
    if (utente.find(':') == std::string_view::npos || utente.find('[') != std::string_view::npos) return std::nullopt;
    return Sostituzione{fine_utente - pos, "://" + std::string(chiave)};
}

// A Telegram bot token, digits, ":" and the secret, also where an address carries it after
// "bot" (https://api.telegram.org/bot<id>:<secret>/...): the bot's number goes with it.
Trovata token_bot(std::string_view t, std::size_t pos) {
    const bool con_bot = t.substr(pos).starts_with("bot") && pos + 3 < t.size() && testo::e_cifra(t[pos + 3]);
    std::size_t qui = con_bot ? pos + 3 : pos;
    const std::size_t inizio_cifre = qui;
    while (qui < t.size() && testo::e_cifra(t[qui])) ++qui;
    const auto cifre = qui - inizio_cifre;
    if (cifre < 6 || cifre > 12 || qui >= t.size() || t[qui] != ':') return std::nullopt;
    std::size_t fine = qui + 1;
    while (fine < t.size() && (alfanumerico(t[fine]) || t[fine] == '_' || t[fine] == '-')) ++fine;
    if (fine - qui - 1 < 30) return std::nullopt;
    return Sostituzione{fine - pos, std::string(con_bot ? "bot" : "") + std::string(chiave)};
}

// A telephone number written in groups (+39 333 123 4567, 02 1234 5678, +1 (555) 123-4567): groups
// of up to 8 digits joined by single blanks, one of them perhaps in brackets (hyphens and dots
// join groups only after it). Lists of numbers share the shape (errore 404 500 503), so the
// groups count as a number only when they read as one: an international prefix, an area code in
// brackets, a trunk 0 (9 to 13 digits), an Italian mobile number (a 3 and 10 digits) or the 3-3-4
// grouping. A run of groups that is none is passed over up to its last group, so that no tail of
// it is taken for a number (123 403 500 5030) and a text cleaned twice reads the same.
Trovata telefono(std::string_view t, std::size_t pos, bool puo_essere_numero) {
    struct Gruppo {
        std::size_t inizio, fine, cifre;
        bool dopo_spazio, parentesi;
    };
    std::array<Gruppo, 16> gruppi{};
    std::size_t quanti = 0;
    std::size_t qui = pos;
    if (t[qui] == '+') ++qui;
    bool spazio_prima = false, con_parentesi = false;
    while (quanti < gruppi.size() && qui < t.size()) {
        const std::size_t inizio_gruppo = qui;
        const bool aperta = t[qui] == '(';
        if (aperta) ++qui;
        const std::size_t inizio_cifre = qui;
        while (qui < t.size() && testo::e_cifra(t[qui])) ++qui;
        const auto cifre = qui - inizio_cifre;
        // A group of 9 digits and more is a number of its own, left to the word rules.
        if (cifre == 0 || cifre > 8 || (aperta && (qui >= t.size() || t[qui] != ')'))) {
            qui = inizio_gruppo;
            break;
        }
        if (aperta) ++qui;
        con_parentesi = con_parentesi || aperta;
        gruppi[quanti++] = {inizio_gruppo, qui, cifre, spazio_prima, aperta};
        if (qui + 1 >= t.size()) break;
        // Hyphens and dots join groups only after an area code in brackets ((555) 123-4567): in
        // "+39 333-1234567" the second word is a number of its own, hidden by the word rules.
        const bool separatore = t[qui] == ' ' || (con_parentesi && (t[qui] == '-' || t[qui] == '.'));
        if (!separatore || (!testo::e_cifra(t[qui + 1]) && t[qui + 1] != '(')) break;
        spazio_prima = t[qui] == ' ';
        ++qui;
    }
    // The last groups may belong to a longer word (12abc, 123-45x): that whole word is left out.
    // A full stop may end the sentence.
    const auto attaccato_dopo = [&](std::size_t f) {
        const bool punto_finale = f < t.size() && t[f] == '.' && (f + 1 == t.size() || !attaccato(t[f + 1]));
        // A placeholder glued to a group stands for a word that was glued to it.
        return f < t.size() && (attaccato(t[f]) || t[f] == '(' || t[f] == '[') && !punto_finale;
    };
    if (quanti > 0 && attaccato_dopo(gruppi[quanti - 1].fine)) {
        // Back to the group that follows a blank, that one dropped too.
        do {
            --quanti;
        } while (quanti > 0 && !gruppi[quanti].dopo_spazio);
    }
    // Groups joined by hyphens make one word; one of 9 digits and more is a number of its own for
    // the word rules, and the run ends before it.
    for (std::size_t inizio_parola = 0, i = 0, cifre_parola = 0; i < quanti; ++i) {
        if (i > 0 && gruppi[i].dopo_spazio) {
            inizio_parola = i;
            cifre_parola = 0;
        }
        cifre_parola += gruppi[i].cifre;
        if (cifre_parola >= 9) {
            quanti = inizio_parola;
            break;
        }
    }
    if (quanti < 2) return std::nullopt;

    std::size_t cifre = 0;
    bool spazi = false, parentesi = false;
    for (std::size_t i = 0; i < quanti; ++i) {
        cifre += gruppi[i].cifre;
        spazi = spazi || (i > 0 && gruppi[i].dopo_spazio);
        parentesi = parentesi || gruppi[i].parentesi;
    }
    const bool piu = t[pos] == '+';
    const char prima_cifra = t[gruppi[0].inizio + (gruppi[0].parentesi ? 1 : 0)];
    const bool tre_tre_quattro = quanti == 3 && gruppi[0].cifre == 3 && gruppi[1].cifre == 3 && gruppi[2].cifre == 4;
    const bool numero_di_telefono =
        (spazi || parentesi) &&
        ((piu && cifre >= 8 && cifre <= 15) || (parentesi && cifre >= 9 && cifre <= 15) ||
         (prima_cifra == '0' && cifre >= 9 && cifre <= 13) || (prima_cifra == '3' && cifre == 10) || tre_tre_quattro);
    if (numero_di_telefono && puo_essere_numero) return Sostituzione{gruppi[quanti - 1].fine - pos, std::string(numero)};
    const auto ultimo = gruppi[quanti - 1].inizio;
    return Sostituzione{ultimo - pos, std::string(t.substr(pos, ultimo - pos))};
}

// A word hidden just before, across one blank. Groups of digits there may be the tail of a run
// whose head was hidden (Bearer 11002 02 1234 5678): in a text cleaned once already they are read
// as no number, the way the first cleaning read them.
bool dopo_segnaposto(std::string_view t, std::size_t pos) {
    // A "+" always begins a number of its own, a run never goes on across it.
    if (t[pos] == '+' || pos < 2 || t[pos - 1] != ' ') return false;
    const auto prima = t.substr(0, pos - 1);
    return std::ranges::any_of(segnaposto, [&](std::string_view s) { return prima.ends_with(s); });
}

// Names of settings and fields whose value is a secret, whole or as the end of a longer name
// (DB_PASSWORD, BOT_TOKEN, STRIPE_KEY, client_secret).
constexpr auto nomi_segreti = std::to_array<std::string_view>({
    "password", "passwd", "passphrase", "pwd", "pass", "secret", "token", "apikey", "api_key", "api-key",
    "chiave", "segreto", "authorization", "proxy-authorization", "x-api-key",
});
constexpr auto finali_segreti = std::to_array<std::string_view>({
    "password", "passwd", "pwd", "secret", "token", "apikey", "_key", "-key", "_chiave", "_segreto",
});

bool nome_segreto(std::string_view nome) {
    while (nome.starts_with('-')) nome.remove_prefix(1);
    if (nome.empty()) return false;
    const auto minuscolo = testo::minuscolo_ascii(nome);
    const std::string_view n = minuscolo;
    if (std::ranges::find(nomi_segreti, n) != nomi_segreti.end()) return true;
    return std::ranges::any_of(finali_segreti, [&](std::string_view f) {
        if (!n.ends_with(f) || n.size() == f.size()) return false;
        // A whole word at the end: "max_tokens" and "keypass" are not secret names.
        const char prima = n[n.size() - f.size() - 1];
        return f.front() == '_' || f.front() == '-' || prima == '_' || prima == '-' || prima == '.';
    });
}

constexpr auto nomi_prima_dei_due_punti = std::to_array<std::string_view>({
    "password", "passwd", "pwd", "apikey", "authorization", "proxy-authorization", "x-api-key",
});

bool nome_tecnico(std::string_view nome) {
    while (nome.starts_with('-')) nome.remove_prefix(1);
    if (nome.find_first_of("_-.") != std::string_view::npos) return true;
    const auto minuscolo = testo::minuscolo_ascii(nome);
    return std::ranges::find(nomi_prima_dei_due_punti, std::string_view(minuscolo)) != nomi_prima_dei_due_punti.end();
}

constexpr auto schemi_autorizzazione = std::to_array<std::string_view>({"bearer", "basic"});

// The value after a secret-naming key: password=..., "token": "...", Authorization: ..., with
// the key and what joins it kept, the value shown as [chiave]. The value ends at its closing
// quote, or unquoted at a blank or at , ; & ) } ] >.
Trovata valore_segreto(std::string_view t, std::size_t pos) {
    std::size_t qui = pos;
    char virgoletta = 0;
    if (t[qui] == '"' || t[qui] == '\'') virgoletta = t[qui++];
    const std::size_t inizio_nome = qui;
    while (qui < t.size() && di_nome(t[qui])) ++qui;
    const auto nome = t.substr(inizio_nome, qui - inizio_nome);
    if (virgoletta) {
        if (qui >= t.size() || t[qui] != virgoletta) return std::nullopt;
        ++qui;
    }
    while (qui < t.size() && spazio(t[qui])) ++qui;
    if (qui >= t.size() || (t[qui] != '=' && t[qui] != ':')) return std::nullopt;
    if (t.substr(qui).starts_with("==") || t.substr(qui).starts_with("://")) return std::nullopt;
    if (!nome_segreto(nome)) return std::nullopt;
    // "questa chiave: copiala di nuovo" is a sentence: after a colon only a quoted key, a
    // technical name or one that is never a word of a sentence announces a value.
    if (t[qui] == ':' && !virgoletta && !nome_tecnico(nome)) return std::nullopt;
    ++qui;
    while (qui < t.size() && spazio(t[qui])) ++qui;
    if (qui >= t.size()) return std::nullopt;

    std::size_t inizio_valore = qui;
    const char apertura = t[qui] == '"' || t[qui] == '\'' ? t[qui] : 0;
    if (apertura) inizio_valore = ++qui;
    const auto fine_valore = [&](std::size_t da) {
        std::size_t fine = da;
        if (apertura) {
            while (fine < t.size() && t[fine] != apertura && t[fine] != '\n') ++fine;
            return fine;
        }
        constexpr std::string_view fine_senza_virgolette = ",;&)}]>\"'";
        while (fine < t.size() && !spazio_o_fine_riga(t[fine]) &&
               fine_senza_virgolette.find(t[fine]) == std::string_view::npos)
            ++fine;
        return fine;
    };
    std::size_t fine = fine_valore(inizio_valore);
    const auto minuscolo = testo::minuscolo_ascii(nome);
    if (minuscolo.ends_with("authorization")) {
        // Bearer and Basic keep their word: the walk hides the key that follows them.
        const auto primo = testo::minuscolo_ascii(t.substr(inizio_valore, fine - inizio_valore));
        if (std::ranges::find(schemi_autorizzazione, primo) != schemi_autorizzazione.end()) return std::nullopt;
        // Any other scheme (Token, Digest) stays in sight, and its credential goes.
        if (fine < t.size() && spazio(t[fine]) && fine > inizio_valore && std::ranges::all_of(primo, testo::e_lettera_ascii)) {
            std::size_t dopo = fine;
            while (dopo < t.size() && spazio(t[dopo])) ++dopo;
            if (dopo < t.size() && !spazio_o_fine_riga(t[dopo])) {
                inizio_valore = dopo;
                fine = fine_valore(dopo);
            }
        }
    }
    if (fine == inizio_valore) return std::nullopt;
    // Cleaned once already: the placeholder is the value, and stays.
    std::string_view nuovo = chiave;
    const auto gia = std::ranges::find_if(segnaposto, [&](std::string_view s) { return t.substr(inizio_valore).starts_with(s); });
    if (gia != segnaposto.end()) {
        nuovo = *gia;
        fine = inizio_valore + gia->size();
    }
    auto sostituto = std::string(t.substr(pos, inizio_valore - pos)) + std::string(nuovo);
    // The closing quote goes with the value, so that what follows is read the same way in a text
    // cleaned once already.
    if (apertura && fine < t.size() && t[fine] == apertura) sostituto += t[fine++];
    return Sostituzione{fine - pos, std::move(sostituto)};
}

// Programs that take a password, a token or a user's credentials on their command line.
constexpr auto programmi_mysql = std::to_array<std::string_view>({
    "mysql", "mysqldump", "mysqladmin", "mysqlimport", "mysqlcheck", "mysqlshow", "mysqlslap",
    "mariadb", "mariadb-dump", "mariadb-admin", "mariadb-import", "mariadb-check",
});
struct OpzioneSegreta {
    std::string_view programma;  // empty: any program
    std::string_view opzione;    // the value is the next word
};
constexpr auto opzioni_segrete = std::to_array<OpzioneSegreta>({
    {"sshpass", "-p"}, {"curl", "-u"}, {"curl", "--user"}, {"", "--password"}, {"", "--passwd"},
    {"", "--pass"}, {"", "--token"}, {"", "--secret"}, {"", "--api-key"}, {"", "--apikey"},
});
bool programma_con_segreti(std::string_view parola) {
    return parola == "sshpass" || parola == "curl" || std::ranges::find(programmi_mysql, parola) != programmi_mysql.end();
}

std::size_t fine_parola(std::string_view t, std::size_t da) {
    while (da < t.size() && !spazio_o_fine_riga(t[da])) ++da;
    return da;
}

// An option that carries a secret: mysql's -p<password> glued to its value, or an option whose
// value is the next word (sshpass -p, curl -u user:password, --token ...).
Trovata opzione_segreta(std::string_view t, std::size_t pos, std::string_view programma) {
    const auto parola = t.substr(pos, fine_parola(t, pos) - pos);
    if (parola.size() > 2 && parola.starts_with("-p") && parola[2] != '-' &&
        std::ranges::find(programmi_mysql, programma) != programmi_mysql.end())
        return Sostituzione{parola.size(), "-p" + std::string(chiave)};
    for (const auto& o : opzioni_segrete) {
        if (parola != o.opzione || (!o.programma.empty() && o.programma != programma)) continue;
        std::size_t valore = pos + parola.size();
        while (valore < t.size() && spazio(t[valore])) ++valore;
        if (valore >= t.size() || spazio_o_fine_riga(t[valore]) || t[valore] == '-') return std::nullopt;
        // Hidden already (by this rule or by the word rules): it stays as it is.
        if (std::ranges::any_of(segnaposto, [&](std::string_view s) { return t.substr(valore).starts_with(s); }))
            return std::nullopt;
        return Sostituzione{fine_parola(t, valore) - pos, std::string(t.substr(pos, valore - pos)) + std::string(chiave)};
    }
    return std::nullopt;
}

Trovata segreto_base64(std::string_view t, std::size_t pos) {
    std::size_t fine = pos;
    while (fine < t.size() && di_base64(t[fine])) ++fine;
    const auto run = t.substr(pos, fine - pos);
    while (fine < t.size() && t[fine] == '=') ++fine;  // base64 padding
    // A full stop that ends the sentence does not make the run part of a longer token.
    const bool punto_finale = fine < t.size() && t[fine] == '.' && (fine + 1 == t.size() || !attaccato(t[fine + 1]));
    // A placeholder right after it stands for a word that was glued to it.
    const bool libero = fine == t.size() || (!attaccato(t[fine]) && t[fine] != '[') || punto_finale;
    if (libero && sembra_segreto_base64(run))
        return Sostituzione{fine - pos, std::string(codice)};
    return std::nullopt;
}

bool separa_comandi(char c) { return c == '\n' || c == ';' || c == '|' || c == '&' || c == '(' || c == '`'; }

// Shapes that the word rules cannot see because their separators split them or because what
// makes them secret is the word before: an address's user and password, a bot token, a phone
// number in groups, the value of a secret-naming key or option, a base64 secret with "/".
std::string oscura_forme(std::string_view t) {
    std::string uscita;
    uscita.reserve(t.size());
    // The last program of the command being read that takes secrets on its command line (sudo,
    // VAR=value, a list's dash or the register's columns may stand before it).
    std::string_view programma;
    std::size_t pos = 0;
    while (pos < t.size()) {
        // Right after a placeholder nothing begins: in the text as first read, a word stood there.
        const bool inizio = pos == 0 || (!attaccato(t[pos - 1]) && t[pos - 1] != ']');
        const bool dopo_spazio = pos == 0 || spazio_o_fine_riga(t[pos - 1]);
        if (dopo_spazio && !spazio_o_fine_riga(t[pos])) {
            auto parola = t.substr(pos, fine_parola(t, pos) - pos);
            if (const auto barra = parola.rfind('/'); barra != std::string_view::npos) parola.remove_prefix(barra + 1);
            if (programma_con_segreti(parola)) programma = parola;
        }
        Trovata trovata = credenziali_indirizzo(t, pos);
        // An address names the bot's token as a path piece: .../bot<id>:<secret>/...
        const bool pezzo_di_percorso = pos > 0 && t[pos - 1] == '/';
        if (!trovata && (inizio || pezzo_di_percorso) && (testo::e_cifra(t[pos]) || t[pos] == 'b')) trovata = token_bot(t, pos);
        if (!trovata && inizio && (testo::e_cifra(t[pos]) || t[pos] == '+' || t[pos] == '('))
            trovata = telefono(t, pos, !dopo_segnaposto(t, pos));
        if (!trovata && dopo_spazio && t[pos] == '-') trovata = opzione_segreta(t, pos, programma);
        if (!trovata && inizio && (di_nome(t[pos]) || t[pos] == '"' || t[pos] == '\'')) trovata = valore_segreto(t, pos);
        if (!trovata && inizio && di_base64(t[pos])) trovata = segreto_base64(t, pos);
        if (trovata) {
            uscita += trovata->testo;
            pos += trovata->consumati;
            continue;
        }
        if (separa_comandi(t[pos])) programma = {};
        uscita += t[pos++];
    }
    return uscita;
}

// ---- Characters --------------------------------------------------------------------------------

// Characters that change the direction of the text around them: "echo \u202Egnp.exe" would show
// as another name. They are written out as their code point.
bool cambia_direzione(char32_t c) noexcept {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

std::string codice_carattere(char32_t c) {
    static constexpr char cifre[] = "0123456789ABCDEF";
    std::string uscita = "[U+";
    for (int spostamento = 12; spostamento >= 0; spostamento -= 4) uscita += cifre[(c >> spostamento) & 0xF];
    return uscita + "]";
}

// The text with every character as it is shown: a line feed stays, other control characters
// become a blank, a byte that is not UTF-8 the replacement character, a direction change its code
// point.
std::string caratteri_visibili(std::string_view t) {
    std::string uscita;
    uscita.reserve(t.size());
    for (std::size_t pos = 0; pos < t.size();) {
        const std::size_t qui = pos;
        if (const auto byte = static_cast<unsigned char>(t[pos]); byte < 0x80) {
            ++pos;
            uscita += byte != '\n' && (byte < 0x20 || byte == 0x7F) ? ' ' : static_cast<char>(byte);
            continue;
        }
        const auto c = testo::leggi_carattere(t, pos);
        if (!c)
            uscita += "\xEF\xBF\xBD";
        else if (*c != '\n' && (*c < 0x20 || (*c >= 0x7F && *c <= 0x9F)))
            uscita += ' ';
        else if (cambia_direzione(*c))
            uscita += codice_carattere(*c);
        else
            uscita.append(t.substr(qui, pos - qui));
    }
    return uscita;
}

// ---- Messages from a child's output -------------------------------------------------------------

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
    // Characters first, so that the shapes and the words are judged on the text as it will read:
    // a cleaned text cleaned again comes back as it is (the report cleans its log lines twice).
    const std::string normale = caratteri_visibili(t);
    const std::string senza_forme = oscura_forme(normale);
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
        auto parola = t.substr(inizio_parola, fine - inizio_parola);
        // The full stop that ends a sentence stays after a hidden word.
        std::size_t punti = 0;
        while (punti < parola.size() && parola[parola.size() - 1 - punti] == '.') ++punti;
        if (punti == parola.size()) punti = 0;
        parola.remove_suffix(punti);
        auto sostituto = oscura(parola, dopo_bearer);
        if (sostituto == parola) {
            sostituto = t.substr(inizio_parola, fine - inizio_parola);
            punti = 0;
        }
        // "Authorization: Basic" carries the user and password in the next word, as Bearer a key.
        if (dopo_authorization && testo::uguale_ignora_maiuscole_ascii(parola, "basic")) dopo_bearer = true;
        dopo_authorization = testo::uguale_ignora_maiuscole_ascii(parola, "authorization");
        uscita.append(sostituto);
        uscita.append(punti, '.');
        caratteri += sostituto.size() + punti;
        in_parola = false;
    };

    // What is written is never taken back, so the walk stops once the bound is reached.
    for (std::size_t pos = 0; pos < t.size() && caratteri < massimo_testo_pulito;) {
        const std::size_t qui = pos;
        if (t[pos] == '[') {
            const auto gia = std::ranges::find_if(segnaposto, [&](std::string_view s) { return t.substr(pos).starts_with(s); });
            if (gia != segnaposto.end()) {
                chiudi_parola(qui);
                uscita.append(*gia);
                caratteri += gia->size();
                pos += gia->size();
                dopo_bearer = dopo_authorization = false;
                continue;
            }
        }
        // The text is valid UTF-8 by now; only the ASCII characters make words.
        const auto byte = static_cast<unsigned char>(t[pos]);
        if (byte < 0x80) {
            ++pos;
        } else {
            (void)testo::leggi_carattere(t, pos);
        }
        if (byte < 0x80 && carattere_di_parola(byte)) {
            if (!in_parola) inizio_parola = qui;
            in_parola = true;
            continue;
        }
        chiudi_parola(qui);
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
