// The shell reader: a recursive descent over the command text in the shape of the POSIX shell's
// grammar, with bash's own additions that commands of Claude Code use ($'...', [[ ]], (( )),
// here-strings, &>, process substitution, function and array syntax).
#include "app/chat/regole/shell.hpp"

#include "piattaforma/testo.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>

namespace vrk::chat::regole::shell {

namespace {

bool e_spazio(char c) { return c == ' ' || c == '\t'; }
bool e_meta(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == ';' || c == '&' || c == '|' || c == '(' || c == ')' || c == '<' ||
           c == '>';
}
bool inizio_nome(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool parte_nome(char c) { return inizio_nome(c) || (c >= '0' && c <= '9'); }
bool e_cifra(char c) { return c >= '0' && c <= '9'; }

constexpr char segno(Segno s) { return static_cast<char>(s); }

// The bytes that end a run of plain characters: unquoted, in a word, and inside double quotes.
struct Fermate {
    std::array<bool, 256> parola{};
    std::array<bool, 256> virgolette{};
    constexpr Fermate() {
        for (char c : std::string_view(" \t\n;&|()<>\\'\"$`}]~")) parola[static_cast<unsigned char>(c)] = true;
        parola[0] = true;
        for (char c : std::string_view("\"\\$`")) virgolette[static_cast<unsigned char>(c)] = true;
        virgolette[0] = true;
    }
};
inline constexpr Fermate fermate;

// The values of the word being read. Nearly every word has one; a default of `${x:-...}`
// multiplies them. The strings keep their capacity from word to word.
struct Costruzione {
    std::vector<std::string> testi{1};
    std::vector<std::string> segni{1};
    std::size_t n = 1;
    bool troppe = false;

    void azzera() {
        n = 1;
        testi[0].clear();
        segni[0].clear();
        troppe = false;
    }
    bool vuota() const { return n == 1 && testi[0].empty(); }
    void aggiungi(char c, Segno s) {
        for (std::size_t i = 0; i < n; ++i) {
            testi[i] += c;
            segni[i] += segno(s);
        }
    }
    void aggiungi(std::string_view t, Segno s) {
        for (std::size_t i = 0; i < n; ++i) {
            testi[i].append(t);
            segni[i].append(t.size(), segno(s));
        }
    }
    void ignoto() { aggiungi('\0', Segno::Ignoto); }
    std::size_t byte() const {
        std::size_t totale = 0;
        for (std::size_t i = 0; i < n; ++i) totale += testi[i].size();
        return totale;
    }
};

// The brace groups of one value: for every unquoted "{" where its "}" is, and whether a comma
// stands at its own level. One pass with a stack, so nested and unbalanced braces stay linear.
struct Graffe {
    std::vector<std::int32_t> chiusa;  // -1: no matching "}"
    std::vector<std::uint8_t> virgola;
    bool troppo_profonde = false;
};

constexpr std::size_t massima_profondita_graffe = 64;
constexpr std::size_t massima_parola_graffe = 64u << 10;

// `g` is scratch kept from word to word, so that its arrays are allocated once.
void trova_graffe(std::string_view t, std::string_view s, Graffe& g, std::vector<std::int32_t>& aperte) {
    g.troppo_profonde = false;
    g.chiusa.assign(t.size(), -1);
    g.virgola.assign(t.size(), 0);
    aperte.clear();
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (s[i] != segno(Segno::Libero)) continue;
        if (t[i] == '{') {
            aperte.push_back(static_cast<std::int32_t>(i));
            if (aperte.size() > massima_profondita_graffe) g.troppo_profonde = true;
        } else if (t[i] == '}' && !aperte.empty()) {
            g.chiusa[static_cast<std::size_t>(aperte.back())] = static_cast<std::int32_t>(i);
            aperte.pop_back();
        } else if (t[i] == ',' && !aperte.empty()) {
            g.virgola[static_cast<std::size_t>(aperte.back())] = 1;
        }
    }
}

// A sequence expression {a..z} or {1..10..2}: its ends and step, letters or numbers.
struct Sequenza {
    long long da = 0, a = 0, passo = 1;
    bool lettere = false;
    std::size_t cifre = 0;  // the width of zero-padded numbers, 0 for none
};

std::optional<long long> numero(std::string_view t) {
    if (t.empty() || t.size() > 12) return std::nullopt;
    std::size_t i = t[0] == '-' || t[0] == '+' ? 1 : 0;
    if (i == t.size()) return std::nullopt;
    long long v = 0;
    for (std::size_t k = i; k < t.size(); ++k) {
        if (!e_cifra(t[k])) return std::nullopt;
        v = v * 10 + (t[k] - '0');
    }
    return t[0] == '-' ? -v : v;
}

std::optional<Sequenza> sequenza(std::string_view dentro) {
    const auto punti = dentro.find("..");
    if (punti == std::string_view::npos) return std::nullopt;
    const auto primo = dentro.substr(0, punti);
    auto resto = dentro.substr(punti + 2);
    std::string_view passo;
    if (const auto altri = resto.find(".."); altri != std::string_view::npos) {
        passo = resto.substr(altri + 2);
        resto = resto.substr(0, altri);
    }
    Sequenza q;
    if (!passo.empty()) {
        const auto p = numero(passo);
        if (!p || *p == 0) return std::nullopt;
        q.passo = *p < 0 ? -*p : *p;
    }
    if (primo.size() == 1 && resto.size() == 1 && !e_cifra(primo[0]) && !e_cifra(resto[0])) {
        q.lettere = true;
        q.da = static_cast<unsigned char>(primo[0]);
        q.a = static_cast<unsigned char>(resto[0]);
        return q;
    }
    const auto da = numero(primo), a = numero(resto);
    if (!da || !a) return std::nullopt;
    q.da = *da;
    q.a = *a;
    const auto zeri = [](std::string_view t) { return (t.size() > 1 && t[0] == '0') || (t.size() > 2 && t[0] == '-' && t[1] == '0'); };
    if (zeri(primo) || zeri(resto)) q.cifre = std::max(primo.size(), resto.size());
    return q;
}

std::size_t conta_sequenza(const Sequenza& q) {
    const auto distanza = q.a > q.da ? q.a - q.da : q.da - q.a;
    return static_cast<std::size_t>(distanza / q.passo) + 1;
}

// Brace expansion of one value, bounded: the values are counted first, in one walk, and made
// only when they fit the caps.
class Graffatrice {
public:
    Graffatrice(std::string_view t, std::string_view s, const Graffe& g) : m_t(t), m_s(s), m_g(g) {}

    bool troppo_profonde() const { return m_g.troppo_profonde; }

    // The number of values of [i, j), at most `tetto` + 1.
    std::size_t conta(std::size_t i, std::size_t j, std::size_t tetto) const {
        std::size_t totale = 1;
        while (i < j) {
            const auto gruppo = gruppo_a(i, j);
            if (!gruppo) {
                ++i;
                continue;
            }
            std::size_t qui = 0;
            if (gruppo->seq) {
                qui = conta_sequenza(*gruppo->seq);
            } else {
                per_alternativa(i, [&](std::size_t da, std::size_t a) {
                    if (qui <= tetto) qui += conta(da, a, tetto);
                });
            }
            totale = std::min(totale * std::max<std::size_t>(qui, 1), tetto + 1);
            i = gruppo->fine + 1;
        }
        return totale;
    }

    // Appends the values of [i, j) to every value of `uscita`.
    void espandi(std::size_t i, std::size_t j, std::vector<std::pair<std::string, std::string>>& uscita) const {
        while (i < j) {
            const auto gruppo = gruppo_a(i, j);
            if (!gruppo) {
                const auto inizio = i++;
                while (i < j && !(m_t[i] == '{' && m_s[i] == segno(Segno::Libero))) ++i;
                for (auto& [testo, segni] : uscita) {
                    testo.append(m_t.substr(inizio, i - inizio));
                    segni.append(m_s.substr(inizio, i - inizio));
                }
                continue;
            }
            std::vector<std::pair<std::string, std::string>> nuove;
            if (gruppo->seq) {
                for (const auto& parte : valori_sequenza(*gruppo->seq))
                    for (const auto& [testo, segni] : uscita) nuove.emplace_back(testo + parte, segni + std::string(parte.size(), segno(Segno::Libero)));
            } else {
                per_alternativa(i, [&](std::size_t da, std::size_t a) {
                    auto copia = uscita;
                    espandi(da, a, copia);
                    for (auto& valore : copia) nuove.push_back(std::move(valore));
                });
            }
            uscita = std::move(nuove);
            i = gruppo->fine + 1;
        }
    }

private:
    struct Gruppo {
        std::size_t fine = 0;
        std::optional<Sequenza> seq;
    };

    std::optional<Gruppo> gruppo_a(std::size_t i, std::size_t j) const {
        if (m_t[i] != '{' || m_s[i] != segno(Segno::Libero)) return std::nullopt;
        const auto chiusa = m_g.chiusa[i];
        if (chiusa < 0 || static_cast<std::size_t>(chiusa) >= j) return std::nullopt;
        Gruppo g;
        g.fine = static_cast<std::size_t>(chiusa);
        if (m_g.virgola[i]) return g;
        const auto dentro = m_t.substr(i + 1, g.fine - i - 1);
        const auto segni = m_s.substr(i + 1, g.fine - i - 1);
        if (segni.find_first_not_of(segno(Segno::Libero)) != std::string_view::npos) return std::nullopt;
        g.seq = sequenza(dentro);
        if (!g.seq) return std::nullopt;
        return g;
    }

    // Each alternative of the group that opens at `i`: the stretches between its commas.
    template <class F>
    void per_alternativa(std::size_t i, F f) const {
        const auto fine = static_cast<std::size_t>(m_g.chiusa[i]);
        std::size_t da = i + 1;
        for (std::size_t k = i + 1; k < fine; ++k) {
            if (m_s[k] != segno(Segno::Libero)) continue;
            if (m_t[k] == '{' && m_g.chiusa[k] >= 0) {
                k = static_cast<std::size_t>(m_g.chiusa[k]);
                continue;
            }
            if (m_t[k] == ',') {
                f(da, k);
                da = k + 1;
            }
        }
        f(da, fine);
    }

    static std::vector<std::string> valori_sequenza(const Sequenza& q) {
        std::vector<std::string> valori;
        const long long verso = q.a >= q.da ? 1 : -1;
        for (long long v = q.da; verso > 0 ? v <= q.a : v >= q.a; v += verso * q.passo) {
            if (q.lettere) {
                valori.emplace_back(1, static_cast<char>(v));
                continue;
            }
            auto cifre = std::to_string(v < 0 ? -v : v);
            const std::size_t larghezza = q.cifre > 0 ? q.cifre - (v < 0 ? 1 : 0) : 0;
            if (cifre.size() < larghezza) cifre.insert(0, larghezza - cifre.size(), '0');
            valori.push_back((v < 0 ? "-" : "") + cifre);
        }
        return valori;
    }

    std::string_view m_t, m_s;
    const Graffe& m_g;
};

enum class Contesto { Parola, Assegnazione, Default, Indice };

class Lettore {
public:
    explicit Lettore(Lettura& l) : m_l(l), m_s(l.sorgente), m_limite(m_s.size()) {
        m_l.testo.reserve(m_s.size() / 2 + 64);
        m_l.segni.reserve(m_s.size() / 2 + 64);
    }

    void leggi_tutto() {
        const auto lista = leggi_lista();
        if (!fine()) fallisci(Problema::Sintassi);
        // A here-document still open at the end runs to the end of the text, as the shell reads it.
        leggi_documenti();
        m_l.radice = lista;
    }

private:
    // --- Position ----------------------------------------------------------------------------
    bool fine() const { return m_pos >= m_limite; }
    char qui(std::size_t avanti = 0) const { return m_pos + avanti < m_limite ? m_s[m_pos + avanti] : '\0'; }
    bool guarda(std::string_view t) const { return m_pos + t.size() <= m_limite && m_s.substr(m_pos, t.size()) == t; }

    void fallisci(Problema p) {
        if (!m_l.problema) m_l.problema = p;
        // Every loop of the reader ends at the end of the text: jumping there unwinds them all.
        m_pos = m_limite;
    }

    struct Profondita {
        Lettore& l;
        explicit Profondita(Lettore& lettore) : l(lettore) {
            if (++l.m_profondita > massima_profondita) l.fallisci(Problema::Profondo);
        }
        ~Profondita() { --l.m_profondita; }
    };

    // Blanks, line continuations and comments; line feeds too when `righe`, reading the bodies of
    // the here-documents that wait for them.
    void salta(bool righe = false) {
        while (!fine()) {
            const char c = qui();
            if (e_spazio(c)) {
                ++m_pos;
            } else if (c == '\\' && qui(1) == '\n') {
                m_pos += 2;
            } else if (c == '#') {
                while (!fine() && qui() != '\n') ++m_pos;
            } else if (righe && c == '\n') {
                ++m_pos;
                leggi_documenti();
            } else {
                return;
            }
        }
    }

    // A reserved word at the position: the letters, then something that ends a word.
    bool riservata(std::string_view parola) const {
        if (!guarda(parola)) return false;
        const char dopo = qui(parola.size());
        return m_pos + parola.size() >= m_limite || e_meta(dopo);
    }
    bool terminatore() const {
        if (fine()) return true;
        if (qui() == ')') return true;
        if (guarda(";;") || guarda(";&")) return true;
        static constexpr std::array<std::string_view, 8> parole = {"}", "then", "elif", "else", "fi", "do", "done", "esac"};
        return std::any_of(parole.begin(), parole.end(), [&](std::string_view p) { return riservata(p); });
    }
    bool attendi(std::string_view parola) {
        salta(true);
        if (!riservata(parola)) {
            fallisci(Problema::Sintassi);
            return false;
        }
        m_pos += parola.size();
        return true;
    }

    // --- Nodes -------------------------------------------------------------------------------
    Intervallo intervallo_figli(const std::vector<std::uint32_t>& figli) {
        Intervallo r{static_cast<std::uint32_t>(m_l.figli.size()), static_cast<std::uint32_t>(figli.size())};
        m_l.figli.insert(m_l.figli.end(), figli.begin(), figli.end());
        return r;
    }
    std::uint32_t nodo(Nodo n) {
        m_l.nodi.push_back(n);
        return static_cast<std::uint32_t>(m_l.nodi.size() - 1);
    }
    // Substitutions are collected on one stack: a node takes those found since it began.
    std::size_t apri_sostituzioni() const { return m_sostituzioni.size(); }
    Intervallo chiudi_sostituzioni(std::size_t da) {
        Intervallo r{static_cast<std::uint32_t>(m_l.figli.size()), static_cast<std::uint32_t>(m_sostituzioni.size() - da)};
        m_l.figli.insert(m_l.figli.end(), m_sostituzioni.begin() + static_cast<std::ptrdiff_t>(da), m_sostituzioni.end());
        m_sostituzioni.resize(da);
        return r;
    }

    std::uint32_t leggi_lista() {
        Profondita guardia(*this);
        std::vector<std::uint32_t> figli;
        auto connettore = Connettore::Inizio;
        while (true) {
            salta(true);
            if (terminatore()) {
                if (connettore == Connettore::E || connettore == Connettore::O) fallisci(Problema::Sintassi);
                break;
            }
            const auto figlio = leggi_pipeline();
            m_l.nodi[figlio].connettore = connettore;
            figli.push_back(figlio);
            salta();
            if (guarda("&&") || guarda("||")) {
                connettore = qui() == '&' ? Connettore::E : Connettore::O;
                m_pos += 2;
                continue;
            }
            if (qui() == '\n' || (qui() == ';' && !guarda(";;") && !guarda(";&"))) {
                ++m_pos;
                if (m_s[m_pos - 1] == '\n') leggi_documenti();
                connettore = Connettore::Poi;
                continue;
            }
            if (qui() == '&' && !guarda("&>")) {
                ++m_pos;
                connettore = Connettore::Sfondo;
                continue;
            }
            break;
        }
        Nodo lista;
        lista.tipo = Tipo::Lista;
        lista.figli = intervallo_figli(figli);
        return nodo(lista);
    }

    std::uint32_t leggi_pipeline() {
        salta();
        // Negation and the timing keyword change nothing of what runs.
        while (true) {
            if (qui() == '!' && (e_spazio(qui(1)) || qui(1) == '\n')) {
                ++m_pos;
            } else if (riservata("time")) {
                m_pos += 4;
                salta();
                if (riservata("-p")) m_pos += 2;
            } else {
                break;
            }
            salta();
        }
        std::vector<std::uint32_t> figli{leggi_comando()};
        while (true) {
            salta();
            if (!(qui() == '|' && qui(1) != '|')) break;
            m_pos += guarda("|&") ? 2u : 1u;
            salta(true);
            if (terminatore()) {
                fallisci(Problema::Sintassi);
                break;
            }
            figli.push_back(leggi_comando());
        }
        if (figli.size() == 1) return figli[0];
        Nodo pipeline;
        pipeline.tipo = Tipo::Pipeline;
        pipeline.figli = intervallo_figli(figli);
        return nodo(pipeline);
    }

    std::uint32_t composto(Tipo tipo, std::vector<std::uint32_t> figli, std::vector<Parola> parole, std::size_t sostituzioni) {
        Nodo n;
        n.tipo = tipo;
        n.figli = intervallo_figli(figli);
        n.parole = aggiungi_parole(parole);
        std::vector<Redirezione> redirezioni;
        leggi_redirezioni_finali(redirezioni);
        n.redirezioni = aggiungi_redirezioni(redirezioni);
        n.sostituzioni = chiudi_sostituzioni(sostituzioni);
        return nodo(n);
    }

    std::uint32_t leggi_comando() {
        Profondita guardia(*this);
        salta();
        const auto sostituzioni = apri_sostituzioni();
        if (guarda("((")) {
            m_pos += 2;
            salta_aritmetica();
            return composto(Tipo::Composto, {}, {}, sostituzioni);
        }
        if (qui() == '(') {
            ++m_pos;
            const auto dentro = leggi_lista();
            if (qui() != ')') fallisci(Problema::Sintassi);
            ++m_pos;
            return composto(Tipo::Subshell, {dentro}, {}, sostituzioni);
        }
        if (riservata("{")) {
            ++m_pos;
            const auto dentro = leggi_lista();
            attendi("}");
            return composto(Tipo::Gruppo, {dentro}, {}, sostituzioni);
        }
        if (riservata("if")) return leggi_se(sostituzioni);
        if (riservata("while") || riservata("until")) {
            m_pos += 5;
            const auto condizione = leggi_lista();
            attendi("do");
            const auto corpo = leggi_lista();
            attendi("done");
            return composto(Tipo::Composto, {condizione, corpo}, {}, sostituzioni);
        }
        if (riservata("for") || riservata("select")) return leggi_per(sostituzioni);
        if (riservata("case")) return leggi_caso(sostituzioni);
        if (riservata("[[")) return leggi_condizione(sostituzioni);
        if (riservata("function")) {
            m_pos += 8;
            salta();
            leggi_nome_funzione();
            return leggi_funzione(sostituzioni);
        }
        if (terminatore() || qui() == '\n' || qui() == ';' || qui() == '&' || qui() == '|') {
            fallisci(Problema::Sintassi);
            return composto(Tipo::Gruppo, {}, {}, sostituzioni);
        }
        if (definizione_di_funzione()) {
            leggi_nome_funzione();
            return leggi_funzione(sostituzioni);
        }
        m_sostituzioni.resize(sostituzioni);
        return leggi_semplice();
    }

    bool definizione_di_funzione() const {
        std::size_t i = m_pos;
        if (i >= m_limite || !(inizio_nome(m_s[i]) || m_s[i] == '-' || m_s[i] == '.')) return false;
        while (i < m_limite && !e_meta(m_s[i]) && m_s[i] != '\'' && m_s[i] != '"' && m_s[i] != '$' && m_s[i] != '\\' &&
               m_s[i] != '`' && m_s[i] != '=')
            ++i;
        while (i < m_limite && e_spazio(m_s[i])) ++i;
        if (i >= m_limite || m_s[i] != '(') return false;
        ++i;
        while (i < m_limite && e_spazio(m_s[i])) ++i;
        return i < m_limite && m_s[i] == ')';
    }

    void leggi_nome_funzione() {
        while (!fine() && !e_meta(qui())) ++m_pos;
        salta();
        if (qui() == '(') {
            ++m_pos;
            salta();
            if (qui() != ')') fallisci(Problema::Sintassi);
            ++m_pos;
        }
    }

    std::uint32_t leggi_funzione(std::size_t sostituzioni) {
        salta(true);
        const auto corpo = leggi_comando();
        return composto(Tipo::Funzione, {corpo}, {}, sostituzioni);
    }

    std::uint32_t leggi_se(std::size_t sostituzioni) {
        m_pos += 2;
        std::vector<std::uint32_t> figli;
        figli.push_back(leggi_lista());
        attendi("then");
        figli.push_back(leggi_lista());
        while (true) {
            salta(true);
            if (riservata("elif")) {
                m_pos += 4;
                figli.push_back(leggi_lista());
                attendi("then");
                figli.push_back(leggi_lista());
                continue;
            }
            if (riservata("else")) {
                m_pos += 4;
                figli.push_back(leggi_lista());
            }
            break;
        }
        attendi("fi");
        return composto(Tipo::Composto, figli, {}, sostituzioni);
    }

    std::uint32_t leggi_per(std::size_t sostituzioni) {
        m_pos += qui() == 'f' ? 3u : 6u;
        salta();
        std::vector<Parola> parole;
        if (guarda("((")) {
            m_pos += 2;
            salta_aritmetica();
        } else {
            while (!fine() && parte_nome(qui())) ++m_pos;
            salta(true);
            if (riservata("in")) {
                m_pos += 2;
                while (true) {
                    salta();
                    if (fine() || qui() == ';' || qui() == '\n') break;
                    if (e_meta(qui())) {
                        fallisci(Problema::Sintassi);
                        break;
                    }
                    parole.push_back(leggi_parola(Contesto::Parola));
                }
            }
        }
        salta();
        if (qui() == ';') ++m_pos;
        salta(true);
        std::vector<std::uint32_t> figli;
        if (riservata("{")) {
            ++m_pos;
            figli.push_back(leggi_lista());
            attendi("}");
        } else {
            attendi("do");
            figli.push_back(leggi_lista());
            attendi("done");
        }
        return composto(Tipo::Composto, figli, std::move(parole), sostituzioni);
    }

    std::uint32_t leggi_caso(std::size_t sostituzioni) {
        m_pos += 4;
        salta();
        std::vector<Parola> parole{leggi_parola(Contesto::Parola)};
        if (!attendi("in")) return composto(Tipo::Composto, {}, std::move(parole), sostituzioni);
        std::vector<std::uint32_t> figli;
        while (true) {
            salta(true);
            if (fine() || riservata("esac")) break;
            if (qui() == '(') ++m_pos;
            // The patterns: words between "|", up to ")".
            while (true) {
                salta();
                if (fine() || qui() == ')') break;
                if (qui() == '|') {
                    ++m_pos;
                    continue;
                }
                if (e_meta(qui())) {
                    fallisci(Problema::Sintassi);
                    break;
                }
                (void)leggi_parola(Contesto::Parola);
            }
            if (qui() != ')') {
                fallisci(Problema::Sintassi);
                break;
            }
            ++m_pos;
            figli.push_back(leggi_lista());
            salta(true);
            if (guarda(";;&"))
                m_pos += 3;
            else if (guarda(";;") || guarda(";&"))
                m_pos += 2;
        }
        attendi("esac");
        return composto(Tipo::Composto, figli, std::move(parole), sostituzioni);
    }

    // [[ ... ]]: its operators are words here, and nothing in it is a file the command reads.
    std::uint32_t leggi_condizione(std::size_t sostituzioni) {
        m_pos += 2;
        while (true) {
            salta(true);
            if (fine()) {
                fallisci(Problema::Sintassi);
                break;
            }
            if (riservata("]]")) {
                m_pos += 2;
                break;
            }
            if (guarda("&&") || guarda("||")) {
                m_pos += 2;
            } else if (e_meta(qui()) || qui() == '!') {
                // Operators, and the parentheses and bars of a =~ pattern.
                ++m_pos;
            } else {
                (void)leggi_parola(Contesto::Parola);
            }
        }
        return composto(Tipo::Composto, {}, {}, sostituzioni);
    }

    std::uint32_t leggi_semplice() {
        const auto sostituzioni = apri_sostituzioni();
        std::vector<Assegnazione> assegnazioni;
        std::vector<Parola> parole;
        std::vector<Redirezione> redirezioni;
        while (true) {
            salta();
            if (fine()) break;
            const char c = qui();
            if ((c == '<' || c == '>') && qui(1) == '(') {
                parole.push_back(leggi_parola(Contesto::Parola));
                continue;
            }
            if (redirezione_qui()) {
                leggi_redirezione(redirezioni);
                continue;
            }
            if (c == '(' || c == ')' || c == ';' || c == '&' || c == '|' || c == '\n') {
                if (c == '(') fallisci(Problema::Sintassi);
                break;
            }
            if (parole.empty()) {
                if (auto nome = nome_assegnazione()) {
                    leggi_assegnazione(*nome, assegnazioni);
                    continue;
                }
            }
            parole.push_back(leggi_parola(Contesto::Parola));
        }
        Semplice semplice;
        semplice.assegnazioni = {static_cast<std::uint32_t>(m_l.assegnazioni.size()), static_cast<std::uint32_t>(assegnazioni.size())};
        m_l.assegnazioni.insert(m_l.assegnazioni.end(), assegnazioni.begin(), assegnazioni.end());
        semplice.parole = aggiungi_parole(parole);
        semplice.redirezioni = aggiungi_redirezioni(redirezioni);
        m_l.semplici.push_back(semplice);
        Nodo n;
        n.tipo = Tipo::Semplice;
        n.indice = static_cast<std::uint32_t>(m_l.semplici.size() - 1);
        n.sostituzioni = chiudi_sostituzioni(sostituzioni);
        return nodo(n);
    }

    Intervallo aggiungi_parole(const std::vector<Parola>& parole) {
        Intervallo r{static_cast<std::uint32_t>(m_l.parole.size()), static_cast<std::uint32_t>(parole.size())};
        m_l.parole.insert(m_l.parole.end(), parole.begin(), parole.end());
        return r;
    }
    Intervallo aggiungi_redirezioni(const std::vector<Redirezione>& redirezioni) {
        Intervallo r{static_cast<std::uint32_t>(m_l.redirezioni.size()), static_cast<std::uint32_t>(redirezioni.size())};
        m_l.redirezioni.insert(m_l.redirezioni.end(), redirezioni.begin(), redirezioni.end());
        // A here-document's body comes later: the waiting entry names its final place.
        for (auto& attesa : m_documenti)
            if (attesa.locale && attesa.elenco == &redirezioni) {
                attesa.indice += r.inizio;
                attesa.locale = false;
                attesa.elenco = nullptr;
            }
        return r;
    }

    void leggi_redirezioni_finali(std::vector<Redirezione>& redirezioni) {
        while (true) {
            salta();
            if (!redirezione_qui()) return;
            leggi_redirezione(redirezioni);
        }
    }

    // --- Assignments and redirections ---------------------------------------------------------
    std::optional<std::string_view> nome_assegnazione() const {
        std::size_t i = m_pos;
        if (i >= m_limite || !inizio_nome(m_s[i])) return std::nullopt;
        while (i < m_limite && parte_nome(m_s[i])) ++i;
        const auto nome = m_s.substr(m_pos, i - m_pos);
        if (i < m_limite && m_s[i] == '[') {
            int livello = 0;
            for (; i < m_limite; ++i) {
                if (m_s[i] == '[') ++livello;
                if (m_s[i] == ']' && --livello == 0) break;
                if (m_s[i] == '\n') return std::nullopt;
            }
            if (i >= m_limite) return std::nullopt;
            ++i;
        }
        if (i < m_limite && m_s[i] == '+') ++i;
        if (i >= m_limite || m_s[i] != '=') return std::nullopt;
        return nome;
    }

    void leggi_assegnazione(std::string_view nome, std::vector<Assegnazione>& assegnazioni) {
        Assegnazione a;
        a.nome = {static_cast<std::uint32_t>(m_l.testo.size()), static_cast<std::uint32_t>(nome.size())};
        m_l.testo.append(nome);
        m_l.segni.append(nome.size(), segno(Segno::Citato));
        // The subscript of x[i]=v may hold substitutions.
        m_pos += nome.size();
        if (qui() == '[') {
            ++m_pos;
            (void)leggi_parola(Contesto::Indice);
            if (qui() == ']') ++m_pos;
        }
        if (qui() == '+') ++m_pos;
        ++m_pos;  // "="
        std::vector<Parola> valori;
        if (qui() == '(') {
            ++m_pos;
            while (true) {
                salta(true);
                if (fine()) {
                    fallisci(Problema::Sintassi);
                    break;
                }
                if (qui() == ')') {
                    ++m_pos;
                    break;
                }
                if (e_meta(qui())) {
                    fallisci(Problema::Sintassi);
                    break;
                }
                valori.push_back(leggi_parola(Contesto::Parola));
            }
        } else {
            valori.push_back(leggi_parola(Contesto::Assegnazione));
        }
        a.valori = aggiungi_parole(valori);
        assegnazioni.push_back(a);
    }

    bool redirezione_qui() const {
        std::size_t i = m_pos;
        while (i < m_limite && e_cifra(m_s[i])) ++i;
        if (i == m_pos && i < m_limite && m_s[i] == '{') {
            // {nome}>file: the shell picks the descriptor and names it.
            std::size_t j = i + 1;
            while (j < m_limite && parte_nome(m_s[j])) ++j;
            if (j > i + 1 && j < m_limite && m_s[j] == '}' && j + 1 < m_limite && (m_s[j + 1] == '<' || m_s[j + 1] == '>')) return true;
            return false;
        }
        if (i >= m_limite) return false;
        if (m_s[i] == '<' || m_s[i] == '>') return !(i + 1 < m_limite && m_s[i + 1] == '(');
        return i == m_pos && m_s[i] == '&' && i + 1 < m_limite && m_s[i + 1] == '>';
    }

    void leggi_redirezione(std::vector<Redirezione>& redirezioni) {
        Redirezione r;
        if (e_cifra(qui())) {
            int fd = 0;
            while (e_cifra(qui())) {
                fd = std::min(fd * 10 + (qui() - '0'), 1 << 20);
                ++m_pos;
            }
            r.descrittore = fd;
        } else if (qui() == '{') {
            while (qui() != '}') ++m_pos;
            ++m_pos;
        }
        bool duplica = false;
        if (guarda("<<<")) {
            r.verso = Verso::Stringa;
            m_pos += 3;
        } else if (guarda("<<")) {
            r.verso = Verso::Documento;
            m_pos += 2;
            const bool togli_tab = qui() == '-';
            if (togli_tab) ++m_pos;
            salta();
            auto delimitatore = leggi_delimitatore();
            if (!delimitatore) return fallisci(Problema::Sintassi);
            r.corpo_citato = delimitatore->second;
            redirezioni.push_back(r);
            m_documenti.push_back({static_cast<std::uint32_t>(redirezioni.size() - 1), &redirezioni, true,
                                   std::move(delimitatore->first), togli_tab});
            return;
        } else if (guarda("<>")) {
            r.verso = Verso::LeggeScrive;
            m_pos += 2;
        } else if (guarda("<&")) {
            r.verso = Verso::Legge;
            duplica = true;
            m_pos += 2;
        } else if (guarda("<")) {
            r.verso = Verso::Legge;
            m_pos += 1;
        } else if (guarda("&>>")) {
            r.verso = Verso::Aggiunge;
            m_pos += 3;
        } else if (guarda("&>")) {
            r.verso = Verso::Scrive;
            m_pos += 2;
        } else if (guarda(">>")) {
            r.verso = Verso::Aggiunge;
            m_pos += 2;
        } else if (guarda(">|")) {
            r.verso = Verso::Scrive;
            m_pos += 2;
        } else if (guarda(">&")) {
            r.verso = Verso::Scrive;
            duplica = true;
            m_pos += 2;
        } else {
            r.verso = Verso::Scrive;
            m_pos += 1;
        }
        salta();
        if (fine() || (e_meta(qui()) && !((qui() == '<' || qui() == '>') && qui(1) == '('))) return fallisci(Problema::Sintassi);
        const auto parola = leggi_parola(Contesto::Parola);
        r.parola = static_cast<std::uint32_t>(m_l.parole.size());
        m_l.parole.push_back(parola);
        if (duplica) {
            // >&2, <&0, >&-: a descriptor. >&file writes the file, as &> does.
            const auto testo = letterale(m_l, parola);
            if (testo && !testo->empty() &&
                std::all_of(testo->begin(), testo->end(), [](char c) { return e_cifra(c) || c == '-'; }))
                r.verso = Verso::Duplica;
        }
        redirezioni.push_back(r);
    }

    // The delimiter of a here-document, and whether any of it was quoted.
    std::optional<std::pair<std::string, bool>> leggi_delimitatore() {
        std::string testo;
        bool citato = false;
        while (!fine() && !e_meta(qui())) {
            const char c = qui();
            if (c == '\'' || c == '"') {
                citato = true;
                const auto chiusa = m_s.find(c, m_pos + 1);
                if (chiusa == std::string_view::npos || chiusa >= m_limite) return std::nullopt;
                testo.append(m_s.substr(m_pos + 1, chiusa - m_pos - 1));
                m_pos = chiusa + 1;
            } else if (c == '\\') {
                citato = true;
                if (m_pos + 1 < m_limite) testo += m_s[m_pos + 1];
                m_pos += 2;
            } else if (c == '$' && (qui(1) == '\'' || qui(1) == '"')) {
                ++m_pos;
            } else {
                testo += c;
                ++m_pos;
            }
        }
        if (testo.empty() && !citato) return std::nullopt;
        return std::pair{std::move(testo), citato};
    }

    // The bodies of the here-documents whose line has ended, in the order they were opened.
    void leggi_documenti() {
        while (!m_documenti.empty()) {
            auto attesa = std::move(m_documenti.front());
            m_documenti.pop_front();
            const std::size_t inizio = m_pos;
            std::size_t fine_corpo = m_limite;
            while (m_pos < m_limite) {
                const auto a_capo = m_s.find('\n', m_pos);
                const std::size_t fine_riga = a_capo == std::string_view::npos || a_capo > m_limite ? m_limite : a_capo;
                auto riga = m_s.substr(m_pos, fine_riga - m_pos);
                if (attesa.togli_tab)
                    while (!riga.empty() && riga[0] == '\t') riga.remove_prefix(1);
                if (riga == attesa.delimitatore) {
                    fine_corpo = m_pos;
                    m_pos = std::min(fine_riga + 1, m_limite);
                    break;
                }
                m_pos = std::min(fine_riga + 1, m_limite);
            }
            Redirezione* r = attesa.locale ? &(*attesa.elenco)[attesa.indice] : &m_l.redirezioni[attesa.indice];
            r->corpo_inizio = static_cast<std::uint32_t>(std::min(inizio, fine_corpo));
            r->corpo_fine = static_cast<std::uint32_t>(fine_corpo);
            r->sorgente = m_sorgente_corrente;
            if (!r->corpo_citato) {
                // An unquoted body is expanded: the substitutions in it run.
                const auto da = apri_sostituzioni();
                cerca_sostituzioni(inizio, fine_corpo);
                const auto trovate = chiudi_sostituzioni(da);
                r = attesa.locale ? &(*attesa.elenco)[attesa.indice] : &m_l.redirezioni[attesa.indice];
                r->sostituzioni = trovate;
            }
        }
    }

    // The substitutions of an expanded here-document body: only $ and ` mean anything there.
    void cerca_sostituzioni(std::size_t inizio, std::size_t fine_corpo) {
        const auto pos = m_pos;
        const auto limite = m_limite;
        m_pos = inizio;
        m_limite = fine_corpo;
        Costruzione& scarto = costruzione();
        while (m_pos < m_limite) {
            const auto prossimo = m_s.find_first_of("$`\\", m_pos);
            if (prossimo == std::string_view::npos || prossimo >= m_limite) break;
            m_pos = prossimo;
            if (qui() == '\\') {
                m_pos += 2;
            } else if (qui() == '`') {
                leggi_apici_inversi(scarto);
            } else {
                leggi_dollaro(scarto, true);
            }
            scarto.azzera();
        }
        rilascia();
        m_limite = limite;
        m_pos = m_l.problema ? m_limite : pos;
    }

    // --- Words -------------------------------------------------------------------------------
    Costruzione& costruzione() {
        if (m_in_uso == m_costruzioni.size()) m_costruzioni.emplace_back();
        auto& c = m_costruzioni[m_in_uso++];
        c.azzera();
        return c;
    }
    void rilascia() { --m_in_uso; }

    Parola leggi_parola(Contesto contesto) {
        auto& c = costruzione();
        leggi_in(c, contesto);
        auto parola = chiudi(c, contesto == Contesto::Parola);
        rilascia();
        return parola;
    }

    void leggi_in(Costruzione& c, Contesto contesto) {
        Profondita guardia(*this);
        bool inizio = true;
        while (!fine()) {
            const char ch = qui();
            if (contesto == Contesto::Parola || contesto == Contesto::Assegnazione) {
                if (e_meta(ch)) {
                    if (inizio && c.vuota() && (ch == '<' || ch == '>') && qui(1) == '(') {
                        leggi_processo(c);
                        inizio = false;
                        continue;
                    }
                    return;
                }
            } else if (contesto == Contesto::Default && ch == '}') {
                return;
            } else if (contesto == Contesto::Indice && ch == ']') {
                return;
            }
            const bool tilde = ch == '~' && (inizio || (contesto == Contesto::Assegnazione && !c.testi[0].empty() &&
                                                        c.testi[0].back() == ':' && c.segni[0].back() == segno(Segno::Libero)));
            inizio = false;
            if (tilde) {
                leggi_tilde(c);
                continue;
            }
            switch (ch) {
            case '\\':
                if (qui(1) == '\n') {
                    m_pos += 2;
                } else if (m_pos + 1 < m_limite) {
                    c.aggiungi(m_s[m_pos + 1], Segno::Citato);
                    m_pos += 2;
                } else {
                    c.aggiungi('\\', Segno::Libero);
                    ++m_pos;
                }
                break;
            case '\'': {
                const auto chiusa = m_s.find('\'', m_pos + 1);
                if (chiusa == std::string_view::npos || chiusa >= m_limite) return fallisci(Problema::Sintassi);
                c.aggiungi(m_s.substr(m_pos + 1, chiusa - m_pos - 1), Segno::Citato);
                m_pos = chiusa + 1;
                break;
            }
            case '"':
                ++m_pos;
                leggi_virgolette(c);
                break;
            case '$':
                leggi_dollaro(c, false);
                break;
            case '`':
                leggi_apici_inversi(c);
                break;
            default: {
                // A run of plain characters at once.
                const auto inizio_corsa = m_pos++;
                while (m_pos < m_limite && !fermate.parola[static_cast<unsigned char>(m_s[m_pos])]) ++m_pos;
                c.aggiungi(m_s.substr(inizio_corsa, m_pos - inizio_corsa), Segno::Libero);
                break;
            }
            }
        }
        if (contesto == Contesto::Default || contesto == Contesto::Indice) fallisci(Problema::Sintassi);
    }

    void leggi_tilde(Costruzione& c) {
        std::size_t i = m_pos + 1;
        while (i < m_limite && (parte_nome(m_s[i]) || m_s[i] == '.' || m_s[i] == '-' || m_s[i] == '+')) ++i;
        const bool chiusa = i >= m_limite || m_s[i] == '/' || e_meta(m_s[i]) || m_s[i] == ':' || m_s[i] == '}';
        if (!chiusa) {
            c.aggiungi('~', Segno::Libero);
            ++m_pos;
            return;
        }
        const auto prefisso = m_s.substr(m_pos + 1, i - m_pos - 1);
        if (prefisso.empty())
            c.aggiungi('~', Segno::Casa);
        else if (prefisso == "+")
            c.aggiungi('.', Segno::Qui);
        else
            c.ignoto();  // another user's home, or the previous folder
        m_pos = i;
    }

    void leggi_virgolette(Costruzione& c) {
        while (true) {
            if (fine()) return fallisci(Problema::Sintassi);
            const char ch = qui();
            if (ch == '"') {
                ++m_pos;
                return;
            }
            if (ch == '\\') {
                const char dopo = qui(1);
                if (dopo == '\n') {
                    m_pos += 2;
                } else if (dopo == '$' || dopo == '`' || dopo == '"' || dopo == '\\') {
                    c.aggiungi(dopo, Segno::Citato);
                    m_pos += 2;
                } else {
                    c.aggiungi('\\', Segno::Citato);
                    ++m_pos;
                }
            } else if (ch == '$') {
                leggi_dollaro(c, true);
            } else if (ch == '`') {
                leggi_apici_inversi(c);
            } else {
                const auto inizio = m_pos++;
                while (m_pos < m_limite && !fermate.virgolette[static_cast<unsigned char>(m_s[m_pos])]) ++m_pos;
                c.aggiungi(m_s.substr(inizio, m_pos - inizio), Segno::Citato);
            }
        }
    }

    void leggi_dollaro(Costruzione& c, bool in_virgolette) {
        const char dopo = qui(1);
        if (dopo == '(' && qui(2) == '(') {
            m_pos += 3;
            salta_aritmetica();
            c.ignoto();
            return;
        }
        if (dopo == '(') {
            m_pos += 2;
            leggi_sostituzione_comando();
            c.ignoto();
            return;
        }
        if (dopo == '{') {
            m_pos += 2;
            leggi_parametro(c);
            return;
        }
        if (dopo == '\'' && !in_virgolette) {
            m_pos += 2;
            leggi_ansi_c(c);
            return;
        }
        if (dopo == '"' && !in_virgolette) {
            m_pos += 2;
            leggi_virgolette(c);
            return;
        }
        if (inizio_nome(dopo)) {
            std::size_t i = m_pos + 1;
            while (i < m_limite && parte_nome(m_s[i])) ++i;
            const auto nome = m_s.substr(m_pos + 1, i - m_pos - 1);
            m_pos = i;
            if (nome == "HOME")
                c.aggiungi('~', Segno::Casa);
            else if (nome == "PWD")
                c.aggiungi('.', Segno::Qui);
            else
                c.ignoto();
            return;
        }
        if (e_cifra(dopo) || (dopo != '\0' && std::strchr("@*#?-$!", dopo) != nullptr)) {
            m_pos += 2;
            c.ignoto();
            return;
        }
        c.aggiungi('$', in_virgolette ? Segno::Citato : Segno::Libero);
        ++m_pos;
    }

    void leggi_sostituzione_comando() {
        const auto lista = leggi_lista();
        if (qui() != ')') return fallisci(Problema::Sintassi);
        ++m_pos;
        m_sostituzioni.push_back(lista);
    }

    void leggi_processo(Costruzione& c) {
        m_pos += 2;
        leggi_sostituzione_comando();
        c.ignoto();
    }

    // `...`: the backslashes before $, ` and \ go, then the text is read as a command of its own.
    void leggi_apici_inversi(Costruzione& c) {
        ++m_pos;
        std::string interno;
        bool copiato = false;
        const auto inizio = m_pos;
        while (true) {
            if (fine()) return fallisci(Problema::Sintassi);
            const char ch = qui();
            if (ch == '`') break;
            if (ch == '\\' && (qui(1) == '$' || qui(1) == '`' || qui(1) == '\\')) {
                copiato = true;
                interno += qui(1);
                m_pos += 2;
                continue;
            }
            interno += ch;
            ++m_pos;
        }
        const auto fine_testo = m_pos++;
        c.ignoto();
        if (!copiato) return leggi_dentro(inizio, fine_testo);
        leggi_altra_sorgente(std::move(interno));
    }

    // A stretch of the same text read as a list of its own.
    void leggi_dentro(std::size_t inizio, std::size_t fine_testo) {
        const auto pos = m_pos;
        const auto limite = m_limite;
        m_pos = inizio;
        m_limite = fine_testo;
        const auto lista = leggi_lista();
        if (!fine()) fallisci(Problema::Sintassi);
        const bool fallito = m_l.problema.has_value();
        m_limite = limite;
        m_pos = fallito ? m_limite : pos;
        m_sostituzioni.push_back(lista);
    }

    // Another text (an unescaped backtick substitution) read as a list of its own.
    void leggi_altra_sorgente(std::string testo) {
        const auto s = m_s;
        const auto pos = m_pos;
        const auto limite = m_limite;
        const auto sorgente = m_sorgente_corrente;
        m_l.altre_sorgenti.push_back(std::move(testo));
        m_sorgente_corrente = static_cast<std::uint32_t>(m_l.altre_sorgenti.size());
        m_s = m_l.altre_sorgenti.back();
        m_pos = 0;
        m_limite = m_s.size();
        const auto lista = leggi_lista();
        if (!fine()) fallisci(Problema::Sintassi);
        leggi_documenti();
        const bool fallito = m_l.problema.has_value();
        m_s = s;
        m_limite = limite;
        m_pos = fallito ? m_limite : pos;
        m_sorgente_corrente = sorgente;
        m_sostituzioni.push_back(lista);
    }

    void salta_aritmetica() {
        // (( ... )): only the substitutions inside matter.
        int livello = 0;
        auto& scarto = costruzione();
        while (!fine()) {
            const char ch = qui();
            if (ch == '(') {
                ++livello;
                ++m_pos;
            } else if (ch == ')') {
                if (livello == 0 && qui(1) == ')') {
                    m_pos += 2;
                    rilascia();
                    return;
                }
                --livello;
                ++m_pos;
            } else if (ch == '$') {
                leggi_dollaro(scarto, true);
            } else if (ch == '`') {
                leggi_apici_inversi(scarto);
            } else if (ch == '\'' || ch == '"') {
                leggi_in_citazione(scarto);
            } else {
                ++m_pos;
            }
            scarto.azzera();
        }
        rilascia();
        fallisci(Problema::Sintassi);
    }

    void leggi_in_citazione(Costruzione& c) {
        if (qui() == '"') {
            ++m_pos;
            return leggi_virgolette(c);
        }
        const auto chiusa = m_s.find('\'', m_pos + 1);
        if (chiusa == std::string_view::npos || chiusa >= m_limite) return fallisci(Problema::Sintassi);
        m_pos = chiusa + 1;
    }

    void leggi_parametro(Costruzione& c) {
        Profondita guardia(*this);
        // ${#x} and ${!x}: a length or an indirection, never known.
        bool ignoto = false;
        if ((qui() == '#' || qui() == '!') && qui(1) != '}') {
            ignoto = true;
            ++m_pos;
        }
        std::string_view nome;
        if (inizio_nome(qui())) {
            const auto inizio = m_pos;
            while (!fine() && parte_nome(qui())) ++m_pos;
            nome = m_s.substr(inizio, m_pos - inizio);
        } else if (e_cifra(qui())) {
            while (!fine() && e_cifra(qui())) ++m_pos;
        } else if (!fine() && std::strchr("@*#?-$!", qui()) != nullptr) {
            ++m_pos;
        } else {
            return fallisci(Problema::Sintassi);
        }
        if (qui() == '[') {
            ++m_pos;
            auto& indice = costruzione();
            leggi_in(indice, Contesto::Indice);
            rilascia();
            if (qui() != ']') return fallisci(Problema::Sintassi);
            ++m_pos;
            ignoto = true;
        }
        if (qui() == '}') {
            ++m_pos;
            if (ignoto || (nome != "HOME" && nome != "PWD"))
                c.ignoto();
            else
                c.aggiungi(nome == "HOME" ? '~' : '.', nome == "HOME" ? Segno::Casa : Segno::Qui);
            return;
        }
        const bool due_punti = qui() == ':';
        const char operatore = qui(due_punti ? 1 : 0);
        auto& alternativa = costruzione();
        if (due_punti && std::strchr("-=+?", operatore) == nullptr) {
            // ${x:1:2}, a piece of the value.
            ++m_pos;
            leggi_in(alternativa, Contesto::Default);
            rilascia();
            if (qui() == '}') ++m_pos;
            c.ignoto();
            return;
        }
        m_pos += due_punti ? 2u : 1u;
        leggi_in(alternativa, Contesto::Default);
        if (qui() != '}') {
            rilascia();
            return fallisci(Problema::Sintassi);
        }
        ++m_pos;
        if (operatore == '-' || operatore == '=') {
            // Either the variable's value, not known, or the default.
            unisci_alternative(c, alternativa, true);
        } else if (operatore == '+') {
            // Either nothing or the alternative.
            unisci_alternative(c, alternativa, false);
        } else {
            // ?, #, %, /, ^, ,, @: the value changed in ways known only when it runs.
            c.ignoto();
        }
        rilascia();
    }

    // The values of `c` become each of its values followed by the unknown part (or nothing), and
    // each followed by every value of the alternative.
    void unisci_alternative(Costruzione& c, const Costruzione& alternativa, bool ignoto_prima) {
        const std::size_t nuove = c.n * (1 + alternativa.n);
        const std::size_t byte = c.byte() * alternativa.n + c.n * alternativa.byte();
        if (nuove - c.n + m_forme > massime_forme || byte + m_byte > massimi_byte_espansi) {
            c.troppe = true;
            if (ignoto_prima) c.ignoto();
            return;
        }
        m_forme += nuove - c.n;
        m_byte += byte;
        const std::size_t prima = c.n;
        if (c.testi.size() < nuove) {
            c.testi.resize(nuove);
            c.segni.resize(nuove);
        }
        std::size_t k = prima;
        for (std::size_t a = 0; a < alternativa.n; ++a) {
            // Brace expansion passes over a parameter's text: its braces and commas are plain.
            auto segni = alternativa.segni[a];
            for (std::size_t i = 0; i < segni.size(); ++i) {
                const char ch = alternativa.testi[a][i];
                if (segni[i] == segno(Segno::Libero) && (ch == '{' || ch == '}' || ch == ',')) segni[i] = segno(Segno::Citato);
            }
            for (std::size_t i = 0; i < prima; ++i, ++k) {
                c.testi[k] = c.testi[i] + alternativa.testi[a];
                c.segni[k] = c.segni[i] + segni;
            }
        }
        if (ignoto_prima)
            for (std::size_t i = 0; i < prima; ++i) {
                c.testi[i] += '\0';
                c.segni[i] += segno(Segno::Ignoto);
            }
        c.n = nuove;
        c.troppe = c.troppe || alternativa.troppe;
    }

    void leggi_ansi_c(Costruzione& c) {
        std::string decodificato;
        bool troncato = false;
        while (true) {
            if (fine()) return fallisci(Problema::Sintassi);
            char ch = qui();
            if (ch == '\'') {
                ++m_pos;
                break;
            }
            ++m_pos;
            if (ch != '\\') {
                if (!troncato) decodificato += ch;
                continue;
            }
            if (fine()) return fallisci(Problema::Sintassi);
            ch = qui();
            ++m_pos;
            const auto cifre = [&](int base, std::size_t massimo) {
                unsigned long valore = 0;
                std::size_t lette = 0;
                while (lette < massimo && !fine()) {
                    const char d = qui();
                    int v = -1;
                    if (d >= '0' && d <= '9') v = d - '0';
                    else if (base == 16 && d >= 'a' && d <= 'f') v = d - 'a' + 10;
                    else if (base == 16 && d >= 'A' && d <= 'F') v = d - 'A' + 10;
                    if (v < 0 || v >= base) break;
                    valore = valore * static_cast<unsigned long>(base) + static_cast<unsigned long>(v);
                    ++lette;
                    ++m_pos;
                }
                return std::pair{valore, lette};
            };
            std::string pezzo;
            switch (ch) {
            case 'a': pezzo = "\a"; break;
            case 'b': pezzo = "\b"; break;
            case 'e':
            case 'E': pezzo = "\x1b"; break;
            case 'f': pezzo = "\f"; break;
            case 'n': pezzo = "\n"; break;
            case 'r': pezzo = "\r"; break;
            case 't': pezzo = "\t"; break;
            case 'v': pezzo = "\v"; break;
            case '\\': pezzo = "\\"; break;
            case '\'': pezzo = "'"; break;
            case '"': pezzo = "\""; break;
            case '?': pezzo = "?"; break;
            case 'c':
                if (!fine()) pezzo = std::string(1, static_cast<char>(qui() & 0x1F)), ++m_pos;
                break;
            case 'x': {
                const auto [v, n] = cifre(16, 2);
                pezzo = n == 0 ? std::string("\\x") : std::string(1, static_cast<char>(v));
                break;
            }
            case 'u':
            case 'U': {
                const auto [v, n] = cifre(16, ch == 'u' ? 4 : 8);
                if (n == 0)
                    pezzo = std::string("\\") + ch;
                else
                    testo::aggiungi_carattere(pezzo, static_cast<char32_t>(std::min<unsigned long>(v, 0x10FFFF)));
                break;
            }
            default:
                if (ch >= '0' && ch <= '7') {
                    --m_pos;
                    const auto [v, n] = cifre(8, 3);
                    (void)n;
                    pezzo = std::string(1, static_cast<char>(v & 0xFF));
                } else {
                    pezzo = std::string("\\") + ch;
                }
            }
            // The shell ends the word's text at a NUL byte.
            if (!troncato) {
                const auto nul = pezzo.find('\0');
                if (nul != std::string::npos) {
                    pezzo.resize(nul);
                    troncato = true;
                }
                decodificato += pezzo;
            }
        }
        c.aggiungi(decodificato, Segno::Citato);
    }

    Parola chiudi(Costruzione& c, bool graffe) {
        Parola p;
        p.forme.inizio = static_cast<std::uint32_t>(m_l.forme.size());
        p.troppe = c.troppe;
        for (std::size_t i = 0; i < c.n; ++i) {
            const auto& testo = c.testi[i];
            const auto& segni = c.segni[i];
            const auto graffa = testo.find('{');
            if (!graffe || graffa == std::string::npos || testo.find('}', graffa) == std::string::npos) {
                aggiungi_forma(testo, segni);
                continue;
            }
            // A word this long with brace groups in it stands for more values than any cap lists;
            // its groups are not even matched, which would cost a table as long as the word.
            if (testo.size() > massima_parola_graffe && testo.find(',', graffa) != std::string::npos) {
                p.troppe = true;
                aggiungi_forma(testo, segni);
                continue;
            }
            const std::size_t resto = massime_forme - std::min(m_forme, massime_forme);
            // Once the cap is spent, a word whose braces could hold a group stands for more values
            // than may be listed: it is not worth matching them.
            if (resto == 0 && (testo.find(',', graffa) != std::string::npos || testo.find("..", graffa) != std::string::npos)) {
                p.troppe = true;
                aggiungi_forma(testo, segni);
                continue;
            }
            trova_graffe(testo, segni, m_graffe, m_aperte);
            Graffatrice g(testo, segni, m_graffe);
            const auto quante = g.troppo_profonde() ? resto + 1 : g.conta(0, testo.size(), resto);
            if (quante > resto || quante * testo.size() + m_byte > massimi_byte_espansi) {
                p.troppe = true;
                aggiungi_forma(testo, segni);
                continue;
            }
            std::vector<std::pair<std::string, std::string>> valori(1);
            g.espandi(0, testo.size(), valori);
            m_forme += valori.size() - 1;
            for (const auto& [t, s] : valori) {
                m_byte += t.size();
                aggiungi_forma(t, s);
            }
        }
        p.forme.quanti = static_cast<std::uint32_t>(m_l.forme.size() - p.forme.inizio);
        return p;
    }

    void aggiungi_forma(std::string_view testo, std::string_view segni) {
        m_l.forme.push_back({static_cast<std::uint32_t>(m_l.testo.size()), static_cast<std::uint32_t>(testo.size())});
        m_l.testo.append(testo);
        m_l.segni.append(segni);
    }

    struct Attesa {
        std::uint32_t indice;                // in `elenco` while `locale`, then in `Lettura::redirezioni`
        std::vector<Redirezione>* elenco;    // the command's own list, until it is added
        bool locale;
        std::string delimitatore;
        bool togli_tab;
    };

    Lettura& m_l;
    std::string_view m_s;
    std::size_t m_pos = 0;
    std::size_t m_limite;
    std::size_t m_profondita = 0;
    std::size_t m_forme = 0;
    std::size_t m_byte = 0;
    std::uint32_t m_sorgente_corrente = 0;
    std::deque<Attesa> m_documenti;
    std::vector<std::uint32_t> m_sostituzioni;
    std::deque<Costruzione> m_costruzioni;
    Graffe m_graffe;
    std::vector<std::int32_t> m_aperte;
    std::size_t m_in_uso = 0;
};

}  // namespace

Lettura leggi(std::string_view comando) {
    Lettura l;
    l.sorgente = comando;
    if (comando.size() > massima_lunghezza) {
        l.problema = Problema::Lungo;
        Nodo vuota;
        l.nodi.push_back(vuota);
        return l;
    }
    Lettore(l).leggi_tutto();
    return l;
}

std::optional<std::string_view> letterale(const Lettura& lettura, const Parola& parola) {
    if (parola.forme.quanti != 1 || parola.troppe) return std::nullopt;
    const auto forma = lettura.forme[parola.forme.inizio];
    const auto segni = lettura.segni_di(forma);
    for (char s : segni)
        if (s != segno(Segno::Citato) && s != segno(Segno::Libero)) return std::nullopt;
    return lettura.testo_di(forma);
}

}  // namespace vrk::chat::regole::shell
