// Every text that the modules build for the customer, read in the words of each computer it runs
// on: collected from the sources as they stand, so that a text added tomorrow is held too. A text's
// two languages are two string literals side by side: tr("…", "…"), a Testo {"…", "…"}, a table row
// {"chiave", "…", "…"} or {"chiave", {"…", "…"}}, a helper's f("…", "…"). Code in a `windows`
// namespace or folder runs only on Windows, in a `posix` one only on Linux.
#include "piattaforma/parole.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace vrk::comune {
namespace {

namespace fs = std::filesystem;

enum class Dove { Ovunque, Windows, Linux };

struct Gettone {
    enum class Tipo { Letterale, Nome, Segno } tipo;
    std::string testo;
    int riga;
};

void aggiungi_utf8(std::string& uscita, unsigned long codice) {
    if (codice < 0x80) {
        uscita += static_cast<char>(codice);
    } else if (codice < 0x800) {
        uscita += static_cast<char>(0xC0 | (codice >> 6));
        uscita += static_cast<char>(0x80 | (codice & 0x3F));
    } else if (codice < 0x10000) {
        uscita += static_cast<char>(0xE0 | (codice >> 12));
        uscita += static_cast<char>(0x80 | ((codice >> 6) & 0x3F));
        uscita += static_cast<char>(0x80 | (codice & 0x3F));
    } else {
        uscita += static_cast<char>(0xF0 | (codice >> 18));
        uscita += static_cast<char>(0x80 | ((codice >> 12) & 0x3F));
        uscita += static_cast<char>(0x80 | ((codice >> 6) & 0x3F));
        uscita += static_cast<char>(0x80 | (codice & 0x3F));
    }
}

// The characters of a literal's body, escapes read.
std::string leggi_corpo(std::string_view corpo) {
    std::string uscita;
    for (std::size_t i = 0; i < corpo.size(); ++i) {
        if (corpo[i] != '\\' || i + 1 == corpo.size()) {
            uscita += corpo[i];
            continue;
        }
        const char e = corpo[++i];
        const auto esadecimale = [&](std::size_t cifre) {
            const auto valore = std::stoul(std::string(corpo.substr(i + 1, cifre)), nullptr, 16);
            i += cifre;
            return valore;
        };
        switch (e) {
        case 'n': uscita += '\n'; break;
        case 't': uscita += '\t'; break;
        case 'r': uscita += '\r'; break;
        case '0': uscita += '\0'; break;
        case 'x': uscita += static_cast<char>(esadecimale(2)); break;
        case 'u': aggiungi_utf8(uscita, esadecimale(4)); break;
        case 'U': aggiungi_utf8(uscita, esadecimale(8)); break;
        default: uscita += e;
        }
    }
    return uscita;
}

bool carattere_nome(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Literals (adjacent ones joined, as the compiler joins them), names and single signs; comments and
// preprocessor lines are left out.
std::vector<Gettone> gettoni(std::string_view s) {
    std::vector<Gettone> uscita;
    int riga = 1;
    bool inizio_riga = true;
    const auto letterale = [&](std::string testo, int dove) {
        if (!uscita.empty() && uscita.back().tipo == Gettone::Tipo::Letterale)
            uscita.back().testo += testo;
        else
            uscita.push_back({Gettone::Tipo::Letterale, std::move(testo), dove});
    };
    for (std::size_t i = 0; i < s.size();) {
        const char c = s[i];
        if (c == '\n') {
            ++riga;
            inizio_riga = true;
            ++i;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (inizio_riga && c == '#') {
            while (i < s.size() && s[i] != '\n') {
                if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '\n') ++riga, ++i;
                ++i;
            }
            continue;
        }
        inizio_riga = false;
        if (s.substr(i, 2) == "//") {
            while (i < s.size() && s[i] != '\n') ++i;
            continue;
        }
        if (s.substr(i, 2) == "/*") {
            const auto fine = s.find("*/", i + 2);
            for (auto k = i; k < std::min(fine, s.size()); ++k) riga += s[k] == '\n';
            i = fine == std::string_view::npos ? s.size() : fine + 2;
            continue;
        }
        if (carattere_nome(c) && !std::isdigit(static_cast<unsigned char>(c))) {
            auto fine = i;
            while (fine < s.size() && carattere_nome(s[fine])) ++fine;
            const auto nome = s.substr(i, fine - i);
            const bool grezzo = nome == "R" || nome == "u8R" || nome == "uR" || nome == "UR" || nome == "LR";
            const bool prefisso = nome == "u8" || nome == "u" || nome == "U" || nome == "L";
            if (fine < s.size() && s[fine] == '"' && grezzo) {
                const auto aperta = s.find('(', fine);
                const auto chiusura = ")" + std::string(s.substr(fine + 1, aperta - fine - 1)) + "\"";
                const auto chiusa = s.find(chiusura, aperta);
                const auto corpo = s.substr(aperta + 1, chiusa - aperta - 1);
                letterale(std::string(corpo), riga);
                for (char k : corpo) riga += k == '\n';
                i = chiusa + chiusura.size();
                continue;
            }
            if (!(fine < s.size() && s[fine] == '"' && prefisso)) {
                uscita.push_back({Gettone::Tipo::Nome, std::string(nome), riga});
                i = fine;
                continue;
            }
            i = fine;
        }
        if (s[i] == '"' || s[i] == '\'') {
            const char quale = s[i];
            auto fine = i + 1;
            while (fine < s.size() && s[fine] != quale) fine += s[fine] == '\\' ? 2u : 1u;
            if (quale == '"') letterale(leggi_corpo(s.substr(i + 1, fine - i - 1)), riga);
            i = fine + 1;
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c))) {
            while (i < s.size() && (carattere_nome(s[i]) || s[i] == '.' || s[i] == '\'')) ++i;
            continue;
        }
        uscita.push_back({Gettone::Tipo::Segno, std::string(1, c), riga});
        ++i;
    }
    return uscita;
}

// Two literals side by side outside tr and Testo are a text's two languages when both read as
// sentences, not as a program's words (arguments, permission rules, tool names, JSON keys).
bool frase(std::string_view t) {
    if (t.find(' ') == std::string_view::npos) return false;
    for (std::string_view codice : {"Bash(", "Read(", "Write(", "Edit(", "mcp__", "-", "[", "{"})
        if (t.starts_with(codice)) return false;
    return t.find_first_of("$`=") == std::string_view::npos;
}

struct TestoCliente {
    std::string dove;  // file:line
    std::string it, en;
    Dove sistemi;
    bool due_lingue = true;  // false: two texts of one language, a record's fields
};

// A brace's content: where it runs, whether it is a program's words (a list of plain texts, a loop
// over some), whether it initialises a record of another type than Testo.
struct Ambito {
    Dove dove;
    bool codice = false;
    bool record = false;
};

bool parola_chiave(std::string_view nome) {
    for (std::string_view k : {"namespace", "struct", "class", "enum", "union", "return", "else", "do", "try"})
        if (nome == k) return true;
    return false;
}

// A failure's message written in one language only: errore(TipoErrore::…, "…") or
// Errore{TipoErrore::…, "…"} with a bare literal.
struct MessaggioInUnaLingua {
    std::string dove, testo;
};

void raccogli(const fs::path& file, const std::string& nome, std::vector<TestoCliente>& testi,
              std::vector<MessaggioInUnaLingua>& in_una_lingua) {
    std::ifstream ingresso(file, std::ios::binary);
    std::stringstream tutto;
    tutto << ingresso.rdbuf();
    const auto g = gettoni(tutto.str());
    Dove del_file = Dove::Ovunque;
    if (nome.find("/windows/") != std::string::npos) del_file = Dove::Windows;
    if (nome.find("/posix/") != std::string::npos) del_file = Dove::Linux;
    std::vector<Ambito> ambiti{{del_file}};
    using T = Gettone::Tipo;
    const auto e = [&](std::size_t i, T tipo, std::string_view testo = {}) {
        return i < g.size() && g[i].tipo == tipo && (testo.empty() || g[i].testo == testo);
    };
    for (std::size_t i = 0; i < g.size(); ++i) {
        if (e(i, T::Segno, "{")) {
            Ambito ambito = ambiti.back();
            ambito.record = false;
            if (i >= 2 && e(i - 2, T::Nome, "namespace") && e(i - 1, T::Nome, "windows")) ambito.dove = Dove::Windows;
            if (i >= 2 && e(i - 2, T::Nome, "namespace") && e(i - 1, T::Nome, "posix")) ambito.dove = Dove::Linux;
            // for (x : {…}), std::to_array<std::string_view>({…}), nome[] = {…}
            if (i >= 1 && e(i - 1, T::Segno, ":")) ambito.codice = true;
            if (i >= 3 && e(i - 1, T::Segno, "(") && e(i - 2, T::Segno, ">") && e(i - 3, T::Nome, "string_view"))
                ambito.codice = true;
            if (i >= 2 && e(i - 1, T::Segno, "=") && e(i - 2, T::Segno, "]")) ambito.codice = true;
            // Tipo nome{…} of a record that is not a text.
            if (i >= 2 && e(i - 1, T::Nome) && e(i - 2, T::Nome) && !parola_chiave(g[i - 2].testo) && g[i - 2].testo != "Testo")
                ambito.record = true;
            ambiti.push_back(ambito);
        } else if (e(i, T::Segno, "}") && ambiti.size() > 1) {
            ambiti.pop_back();
        }
        if (e(i, T::Nome, "TipoErrore") && i >= 2 && (e(i - 1, T::Segno, "(") || e(i - 1, T::Segno, "{")) &&
            (e(i - 2, T::Nome, "errore") || e(i - 2, T::Nome, "Errore")) && e(i + 4, T::Segno, ",") && e(i + 5, T::Letterale))
            in_una_lingua.push_back({nome + ":" + std::to_string(g[i].riga), g[i + 5].testo});
        if (ambiti.back().codice || !e(i, T::Letterale) || !e(i + 1, T::Segno, ",") || !e(i + 2, T::Letterale)) continue;
        // {"chiave", "…", "…"}: the two texts are the last two, whatever the key looks like.
        if (e(i + 3, T::Segno, ",") && e(i + 4, T::Letterale)) continue;
        const auto& primo = g[i].testo;
        const auto& secondo = g[i + 2].testo;
        const bool per_tr = i >= 2 && e(i - 1, T::Segno, "(") && e(i - 2, T::Nome, "tr");
        const bool per_testo = i >= 2 && e(i - 1, T::Segno, "{") &&
                               (e(i - 2, T::Nome, "Testo") || (i >= 3 && e(i - 3, T::Nome, "Testo")));
        if (!per_tr && !per_testo && !(frase(primo) && frase(secondo))) continue;
        testi.push_back({nome + ":" + std::to_string(g[i].riga), primo, secondo, ambiti.back().dove,
                         per_tr || per_testo || !ambiti.back().record});
    }
}

struct Catalogo {
    std::vector<TestoCliente> testi;
    std::vector<MessaggioInUnaLingua> in_una_lingua;
};

Catalogo leggi_catalogo() {
    const fs::path sorgenti = fs::path(VRK_CARTELLA_SORGENTI) / "app";
    Catalogo c;
    for (const auto& voce : fs::recursive_directory_iterator(sorgenti)) {
        const auto estensione = voce.path().extension();
        if (!voce.is_regular_file() || (estensione != ".cpp" && estensione != ".hpp")) continue;
        const auto nome = "app/" + fs::relative(voce.path(), sorgenti).generic_string();
        // The command runner speaks to developers.
        if (nome.starts_with("app/eseguibili/")) continue;
        raccogli(voce.path(), nome, c.testi, c.in_una_lingua);
    }
    return c;
}

std::vector<TestoCliente> catalogo() { return leggi_catalogo().testi; }

// What only another computer has.
const std::regex del_mac(R"(\bMac\b|\bmacOS\b|\bApple\b|\bFinder\b|\bMail\b)");
const std::regex di_windows(R"(\bWindows\b|\bPowerShell\b|File Explorer|Esplora file)");
// Words for developers: a name made of joined words, a system error's name.
const std::regex nome_di_codice(R"(\b[A-Z][a-z]+[A-Z][A-Za-z]*\b|\b[a-z]+_[a-z_]+\b)");
const std::regex nome_errno(R"(\bE(ACCES|PERM|NOENT|EXIST|ISDIR|NOTDIR|LOOP|NOSPC|ROFS|BUSY|TXTBSY|MFILE|NFILE|IO|AGAIN|INTR|PIPE|INVAL|NOTEMPTY|XDEV|NAMETOOLONG|CONNREFUSED|TIMEDOUT)\b)");
// English that has no place in an Italian sentence, and Italian in an English one.
const std::regex inglese_in_italiano(R"(\b(the|and|with|from|failed|error|denied|not found|invalid|unknown|cannot|unable|missing|timeout|timed out|too many|exists|refused|directory)\b)");
const std::regex italiano_in_inglese(R"(\b(il|della|delle|che|sul|una|riprova|scaduto|questo|questa|tuo)\b)");
// A placeholder, filled before the text is shown: {giorno}.
const std::regex segnaposto(R"(\{[a-z_]+\})");
// Names of products and services that are written as they are.
const std::regex nomi_propri(
    R"(WhatsApp|TikTok|YouTube|LinkedIn|PowerShell|GitHub|iCloud|OneDrive|JavaScript|MacBook|OAuth)");

std::string trovato(const std::string& testo, const std::regex& regola, const std::regex* salvo = nullptr) {
    for (std::sregex_iterator it(testo.begin(), testo.end(), regola), fine; it != fine; ++it) {
        const auto parola = it->str();
        if (salvo && std::regex_match(parola, *salvo)) continue;
        return parola;
    }
    return {};
}

TEST(Catalogo, SiRaccoglie) {
    // The scanner reads the project's own forms; if it stopped seeing them, the test below would
    // pass on nothing.
    const auto testi = catalogo();
    ASSERT_GT(testi.size(), 400u);
    const auto c_e = [&](std::string_view it, Dove dove) {
        return std::ranges::any_of(testi, [&](const TestoCliente& t) { return t.it == it && t.sistemi == dove; });
    };
    EXPECT_TRUE(c_e("Spunta la casella del consenso: senza, non preparo niente.", Dove::Ovunque));  // tr( , )
    EXPECT_TRUE(c_e("Su Linux questa parte non c'è ancora.", Dove::Linux));                       // a posix namespace
    EXPECT_TRUE(c_e("Su Windows questa parte non c'è ancora.", Dove::Windows));
    EXPECT_TRUE(c_e("Claude non si raggiunge: controlla la connessione a Internet e riprova.", Dove::Ovunque));  // a row
}

// Each text, in the words of each computer it runs on, names nothing that computer lacks and
// speaks to the customer, not to a developer.
TEST(Catalogo, OgniTestoNelleParoleDelSuoComputer) {
    std::vector<std::string> errori;
    for (const auto& testo : catalogo()) {
        for (const auto& [frase, lingua] : {std::pair{testo.it, "it"}, std::pair{testo.en, "en"}}) {
            const auto segnala = [&](std::string_view perche, const std::string& parola, const std::string& resa) {
                errori.push_back(testo.dove + " [" + lingua + "] " + std::string(perche) + " «" + parola + "»: " + resa);
            };
            if (testo.sistemi != Dove::Linux) {
                const auto resa = parole::windows::del_computer(frase);
                if (auto p = trovato(resa, del_mac); !p.empty()) segnala("on Windows", p, resa);
            }
            if (testo.sistemi != Dove::Windows) {
                const auto resa = parole::posix::del_computer(frase);
                if (auto p = trovato(resa, del_mac); !p.empty()) segnala("on Linux", p, resa);
                if (auto p = trovato(resa, di_windows); !p.empty()) segnala("on Linux", p, resa);
            }
            // The chat's rules are for Claude, who reads the names of its tools.
            const bool per_claude = testo.dove.starts_with("app/chat/prompt.cpp:");
            const auto senza_segnaposti = std::regex_replace(frase, segnaposto, "");
            if (auto p = trovato(senza_segnaposti, nome_di_codice, &nomi_propri); !p.empty() && !per_claude)
                segnala("a developer's name", p, frase);
            if (auto p = trovato(frase, nome_errno); !p.empty()) segnala("a system error's name", p, frase);
            if (!testo.due_lingue) continue;
            const auto& altra_lingua = lingua == std::string_view("it") ? inglese_in_italiano : italiano_in_inglese;
            if (auto p = trovato(frase, altra_lingua); !p.empty()) segnala("the other language", p, frase);
        }
    }
    std::string elenco;
    for (const auto& riga : errori) elenco += riga + "\n";
    EXPECT_TRUE(errori.empty()) << errori.size() << " texts:\n" << elenco;
}

// The sign-in and connector modules answer every failure in the customer's language: a message in
// one language only would reach an English customer in Italian.
TEST(Catalogo, AccessiEConnettoriInDueLingue) {
    const auto c = leggi_catalogo();
    std::string elenco;
    std::size_t quanti = 0;
    for (const auto& m : c.in_una_lingua) {
        const bool accesso = m.dove.starts_with("app/connessioni/") || m.dove.starts_with("app/collegamenti/") ||
                             m.dove.starts_with("app/outlook/") || m.dove.starts_with("app/fornitori/") ||
                             m.dove.starts_with("app/vercel_supabase/") || m.dove.starts_with("app/fatture/") ||
                             m.dove.starts_with("app/higgsfield/") || m.dove.starts_with("app/whatsapp/") ||
                             m.dove.starts_with("app/social/") || m.dove.starts_with("app/claude/accesso.cpp") ||
                             m.dove.starts_with("app/comune/processo.cpp");
        if (!accesso) continue;
        ++quanti;
        elenco += m.dove + ": " + m.testo + "\n";
    }
    EXPECT_EQ(quanti, 0u) << elenco;
    // The scanner sees the form it looks for.
    EXPECT_FALSE(c.in_una_lingua.empty());
}

}  // namespace
}  // namespace vrk::comune
