// The guard rails for shell commands, the test for commands that may be remembered, and the
// permission lists that the chat's Claude Code receives when it starts. What a command runs and
// touches is judged in esame.cpp; here are the texts and the lists.
#include "app/chat/regole/esame.hpp"
#include "app/chat/regole/interno.hpp"
#include "app/chat/regole/percorsi.hpp"

#include "piattaforma/lingua.hpp"
#include "piattaforma/testo.hpp"
#include "piattaforma/unicode.hpp"

#include <algorithm>
#include <array>

namespace vrk::chat::regole {

namespace {

// The text cut at every character that `taglio` accepts; the pieces between, empty ones included.
template <class Taglio>
std::vector<std::string_view> dividi_dove(std::string_view t, Taglio taglio) {
    std::vector<std::string_view> pezzi;
    std::size_t inizio = 0;
    for (std::size_t pos = 0; pos < t.size();) {
        const std::size_t qui = pos;
        const auto c = testo::leggi_carattere(t, pos);
        if (c && taglio(*c)) {
            pezzi.push_back(t.substr(inizio, qui - inizio));
            inizio = pos;
        }
    }
    pezzi.push_back(t.substr(inizio));
    return pezzi;
}

// Words of a command that may not be remembered: equal to one of these, or beginning with one
// that is longer than four letters.
inline constexpr auto parole_rischiose = std::to_array<std::string_view>({
    "manda", "invia", "send", "pubblica", "publish", "post", "spendi", "paga", "pay", "acquista",
    "compra", "budget", "campagn", "elimina", "cancella", "delete", "remove", "rimuovi", "togli", "scollega",
    "installa", "install", "disinstalla", "uninstall", "aggiorna", "update", "upgrade", "attiva", "accendi", "approva",
    "token", "autorizza", "push", "commit", "reset", "proponi", "chiudi",
});
static_assert(parole_rischiose.size() == 37);

inline constexpr auto opzioni_rischiose =
    std::to_array<std::string_view>({"-f", "-ok", "-rf", "-fr", "-exec", "-delete", "--force", "-execdir"});

inline constexpr auto luoghi_rischiosi = std::to_array<std::string_view>({"~/.", "/.config", ".env", ".key"});

inline constexpr std::string_view caratteri_vietati = ";&|<>`$\\\"'(){}\n\r";
static_assert(caratteri_vietati.size() == 16);

inline constexpr auto comandi_ricordabili = std::to_array<std::string_view>({
    "ls", "cat", "head", "tail", "wc", "grep", "rg", "stat", "file", "du", "df", "pwd", "echo", "date", "which", "whoami",
    "sw_vers", "uname", "sort", "uniq", "cut", "diff", "jq", "tree", "mkdir", "touch", "basename", "dirname", "realpath", "md5", "shasum",
});
static_assert(comandi_ricordabili.size() == 31);
// Of those, the ones whose file arguments are written: they must land in the work folder, where a
// write needs nobody.
inline constexpr auto comandi_che_creano = std::to_array<std::string_view>({"mkdir", "touch"});

// Options by which a reading command writes a file, runs a program or changes something: the
// letters of a short option (also inside a cluster such as -nro) and long options, which the
// programs also accept shortened (--out for --output).
struct OpzioniVietate {
    std::string_view comando;
    std::string_view lettere;
    std::array<std::string_view, 4> lunghe;  // empty ones unused
};
inline constexpr auto opzioni_vietate = std::to_array<OpzioniVietate>({
    {"sort", "oT", {"--output", "--compress-program", "--temporary-directory", "--files0-from"}},
    {"tree", "oR", {"--output"}},
    {"rg", "z", {"--pre", "--pre-glob", "--search-zip", "--hostname-bin"}},
    {"git", "", {"--output", "--ext-diff", "--textconv", "--exec-path"}},
    {"date", "s", {"--set"}},
    {"file", "C", {"--compile"}},
    {"du", "", {"--files0-from"}},
    {"wc", "", {"--files0-from"}},
});

inline constexpr auto git_di_lettura = std::to_array<std::string_view>({"diff", "show", "log", "status"});

inline constexpr auto azioni_di_lettura = std::to_array<std::string_view>({
    "stato", "brief", "piano", "aiuto", "regole", "report", "elenco", "mostra", "proposte", "prossimo", "percorso", "verifica", "prima-di", "raccogli",
});

inline constexpr auto comandi_stato_kit = std::to_array<std::string_view>({
    "node moduli/impara/impara.mjs stato",
    "node moduli/impara/impara.mjs proposte",
    "node moduli/impara/impara.mjs regole",
    "node moduli/impara/impara.mjs brief",
    "node moduli/benvenuto/benvenuto.mjs stato",
    "node moduli/benvenuto/benvenuto.mjs piano",
    "node moduli/benvenuto/benvenuto.mjs prossimo",
    "node moduli/benvenuto/benvenuto.mjs percorso",
    "node moduli/benvenuto/benvenuto.mjs regole",
    "node moduli/benvenuto/benvenuto.mjs sera",
    "node kit.mjs stato",
});

inline constexpr auto regole_fisse_kit = std::to_array<std::string_view>({
    "Bash(node moduli/benvenuto/benvenuto.mjs *)",
    "Bash(python3 moduli/autonomia/freni.py *)",
    "Bash(python3 moduli/collega-stripe/collega_stripe.py *)",
    "Bash(node moduli/impara/impara.mjs prima-di *)",
    "Bash(node moduli/impara/impara.mjs regole*)",
    "Bash(node moduli/impara/impara.mjs proposte*)",
    "Bash(node moduli/impara/impara.mjs annota *)",
    "Bash(node moduli/impara/impara.mjs stato*)",
    "Bash(node moduli/impara/impara.mjs brief*)",
    "Bash(python3 moduli/collega-google/collega_google.py *)",
    "Bash(python3 moduli/collega-social/collega_social.py *)",
    "Bash(python3 moduli/collega-universita/universita.py *)",
    "Bash(sh moduli/show/show.sh)",
    "Bash(sh moduli/show/show.sh *)",
    "Bash(sh moduli/show/stop.sh)",
    "Bash(python3 moduli/collega-fatture-in-cloud/collega_fattureincloud.py *)",
    "Bash(python3 moduli/collega-whatsapp/collega_whatsapp.py *)",
    "Bash(python3 moduli/decisioni/decisioni.py proponi *)",
    "Bash(python3 moduli/collega-higgsfield/higgsfield.py *)",
    "Bash(python3 moduli/contenuti-social/social.py *)",
    "Bash(python3 moduli/collega-vercel/collega_vercel.py *)",
    "Bash(python3 moduli/collega-supabase/collega_supabase.py *)",
    "Bash(python3 moduli/collega-outlook/collega_outlook.py *)",
    "Bash(mkdir -p .vrk)",
    "Edit(~/dorvanta/collegamenti/google/personalizzati/**)",
    "Edit(~/dorvanta/collegamenti/fattureincloud/personalizzati/**)",
    "Edit(~/dorvanta/collegamenti/fattureincloud/da-preparare/**)",
});
static_assert(regole_fisse_kit.size() == 27);

inline constexpr auto regole_lettura = std::to_array<std::string_view>({"Read", "Glob", "Grep"});

bool tra(std::string_view parola, std::span<const std::string_view> elenco) {
    return std::find(elenco.begin(), elenco.end(), parola) != elenco.end();
}

// Words made of letters and numbers; everything else separates.
std::vector<std::string_view> parole_alfanumeriche(std::string_view t) {
    std::vector<std::string_view> parole;
    std::size_t inizio = std::string_view::npos;
    for (std::size_t pos = 0; pos < t.size();) {
        const std::size_t qui = pos;
        const auto c = testo::leggi_carattere(t, pos);
        const bool parte = c && unicode::e_lettera_o_numero(*c);
        if (parte && inizio == std::string_view::npos) inizio = qui;
        if (!parte && inizio != std::string_view::npos) {
            parole.push_back(t.substr(inizio, qui - inizio));
            inizio = std::string_view::npos;
        }
    }
    if (inizio != std::string_view::npos) parole.push_back(t.substr(inizio));
    return parole;
}

// Words between runs of white space, without empty ones.
std::vector<std::string_view> parole_spaziate(std::string_view t) {
    std::vector<std::string_view> parole;
    for (auto pezzo : dividi_dove(t, testo::e_spazio))
        if (!pezzo.empty()) parole.push_back(pezzo);
    return parole;
}

bool parola_rischiosa(std::string_view parola) {
    for (auto rischiosa : parole_rischiose) {
        if (parola == rischiosa) return true;
        if (testo::conta_caratteri(rischiosa) > 4 && parola.starts_with(rischiosa)) return true;
    }
    return false;
}

bool opzione_vietata(std::string_view comando, std::string_view parola) {
    for (const auto& vietate : opzioni_vietate) {
        if (vietate.comando != comando) continue;
        if (parola.starts_with("--")) {
            const auto nome = parola.substr(0, parola.find('='));
            for (auto lunga : vietate.lunghe)
                if (!lunga.empty() && nome.size() > 2 && lunga.starts_with(nome)) return true;
        } else if (parola.substr(1).find_first_of(vietate.lettere) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

// A file argument that may point outside the work folder: absolute, from the home, or up.
bool fuori_dal_testo(std::string_view argomento) {
    if (argomento.starts_with('/') || argomento.starts_with('~')) return true;
    if (argomento.size() >= 2 && argomento[1] == ':') return true;
    for (auto nome : testo::dividi(argomento, '/'))
        if (nome == "..") return true;
    return false;
}

// The words after the command that name files (or might): operands, and the values of
// --name=value options, as written (the disk may tell letter case apart).
std::vector<std::string_view> argomenti_file(const std::vector<std::string_view>& parole) {
    std::vector<std::string_view> argomenti;
    const std::size_t primo = parole.size() > 1 && parole[0] == "git" ? 2 : 1;
    bool solo_operandi = false;
    for (std::size_t i = primo; i < parole.size(); ++i) {
        const auto parola = parole[i];
        if (!solo_operandi && parola == "--") {
            solo_operandi = true;
            continue;
        }
        if (solo_operandi || !parola.starts_with('-')) {
            argomenti.push_back(parola);
            continue;
        }
        if (const auto uguale = parola.find('='); uguale != std::string_view::npos) argomenti.push_back(parola.substr(uguale + 1));
    }
    return argomenti;
}

// Reading commands that would still write, run or show what they must not. `parole` keep their
// letter case, which tells options apart (sort -t and -T); the command is lower-cased.
bool uso_di_sola_lettura(std::string_view comando, const std::vector<std::string_view>& parole, std::string_view minuscolo) {
    bool solo_operandi = false;
    std::size_t operandi = 0;
    for (std::size_t i = 1; i < parole.size(); ++i) {
        const auto parola = parole[i];
        if (parola == "--") solo_operandi = true;
        if (solo_operandi || !parola.starts_with('-') || parola == "-") {
            if (parola != "--") ++operandi;
            continue;
        }
        if (opzione_vietata(comando, parola)) return false;
        // -f/etc/x: a path stuck to an option is a path all the same.
        if (parola.find_first_of("/~") != std::string_view::npos && parola.find('=') == std::string_view::npos) return false;
    }
    // uniq's second operand is the file it writes.
    if (comando == "uniq" && operandi > 1) return false;
    // jq's env builtin prints the environment.
    if (comando == "jq") {
        const auto parole_jq = parole_alfanumeriche(minuscolo);
        if (tra("env", parole_jq)) return false;
    }
    for (auto argomento : argomenti_file(parole))
        if (fuori_dal_testo(argomento)) return false;
    return true;
}

bool forma_di_lettura(const std::vector<std::string_view>& parole) {
    if (parole.empty()) return false;
    if (tra(parole[0], comandi_ricordabili)) return true;
    if (parole[0] == "git") return parole.size() > 1 && tra(parole[1], git_di_lettura);
    if (parole[0] == "python3" || parole[0] == "node")
        return parole.size() > 2 && parole[1].starts_with("moduli/") && parole[1].find("..") == std::string_view::npos &&
               tra(parole[2], azioni_di_lettura);
    return false;
}

}  // namespace

std::optional<std::string> rifiuto_comando(std::string_view comando) { return esamina_comando(comando, nullptr).rifiuto; }

std::optional<std::string> rifiuto_comando(std::string_view comando, std::string_view cartella, std::string_view home) {
    const auto luoghi = luoghi_locali(cartella, home);
    return esamina_comando(comando, &luoghi).rifiuto;
}

bool comando_a_basso_rischio(std::string_view grezzo) {
    const auto comando = testo::taglia(grezzo);
    if (comando.size() < 2 || comando.size() > 200) return false;
    if (comando.find('*') != std::string_view::npos) return false;
    if (comando.find_first_of(caratteri_vietati) != std::string_view::npos) return false;
    // Nothing refused, and no option that follows links: those read whatever a link planted later
    // leads to.
    const auto esame = esamina_comando(comando, nullptr);
    if (esame.rifiuto || esame.segue_collegamenti) return false;
    const auto minuscolo = unicode::minuscolo_completo(comando);
    for (auto parola : parole_alfanumeriche(minuscolo))
        if (parola_rischiosa(parola)) return false;
    const auto parole = parole_spaziate(minuscolo);
    for (auto parola : parole)
        if (tra(parola, opzioni_rischiose)) return false;
    for (auto luogo : luoghi_rischiosi)
        if (minuscolo.find(luogo) != std::string::npos) return false;
    return forma_di_lettura(parole) && uso_di_sola_lettura(parole[0], parole_spaziate(comando), minuscolo);
}

bool comando_a_basso_rischio(std::string_view grezzo, std::string_view cartella, std::string_view home) {
    if (!comando_a_basso_rischio(grezzo)) return false;
    const auto comando = testo::taglia(grezzo);
    const auto parole = parole_spaziate(comando);
    const auto luoghi = luoghi_locali(cartella, home);
    if (esamina_comando(comando, &luoghi).rifiuto) return false;
    const auto cartella_vera = risolvi_percorso(cartella, luoghi.disco);
    const auto home_vera = risolvi_percorso(home, luoghi.disco).value_or(std::string(home));
    if (!cartella_vera) return false;
    const bool crea = tra(parole[0], comandi_che_creano);
    for (auto argomento : argomenti_file(parole)) {
        // What mkdir and touch make lands where a write needs nobody: the work folder, outside
        // the Kit's and Claude's own files.
        if (crea && !std::holds_alternative<Consenti>(decidi_scrittura_percorso(argomento, cartella, luoghi)))
            return false;
        // What the read rules shut stays shut, and a link may not lead out of the folder.
        if (rifiuto_lettura_percorso(argomento, cartella, luoghi)) return false;
        if (nome_segreto(ultimo_nome(argomento))) return false;
        const auto risolto = risolvi_percorso(unisci(cartella, argomento), luoghi.disco);
        if (!risolto || !parti_dentro(*risolto, *cartella_vera) || in_cartella_riservata(*risolto, home_vera)) return false;
    }
    return true;
}

std::string regole_settings_chat() {
    const json regole = {{"permissions", {{"ask", {"Edit(./.claude/**)", "Write(./.claude/**)", "Bash(*.claude*)"}}}}};
    return testo_json(regole);
}

std::vector<std::string> regole_stato_kit() {
    std::vector<std::string> regole;
    regole.reserve(comandi_stato_kit.size() * 2);
    for (auto comando : comandi_stato_kit) {
        regole.push_back("Bash(" + std::string(comando) + ")");
        regole.push_back("Bash(" + std::string(comando) + " --json)");
    }
    return regole;
}

std::optional<std::string_view> comando_di_regola(std::string_view regola) noexcept {
    if (regola.size() < 7 || !regola.starts_with("Bash(") || !regola.ends_with(")")) return std::nullopt;
    return regola.substr(5, regola.size() - 6);
}

std::vector<std::string> regole_permesse(bool ridotta, std::span<const std::string> salvate) {
    std::vector<std::string> regole(regole_lettura.begin(), regole_lettura.end());
    for (auto& regola : regole_stato_kit()) regole.push_back(std::move(regola));
    if (ridotta) return regole;
    regole.insert(regole.end(), regole_fisse_kit.begin(), regole_fisse_kit.end());
    for (const auto& regola : salvate) {
        const auto comando = comando_di_regola(regola);
        if (comando && comando_a_basso_rischio(*comando)) regole.push_back(regola);
    }
    return regole;
}

std::vector<std::string> regole_permesse_chat(bool ridotta, std::span<const std::string> salvate, std::string_view cartella,
                                              std::string_view home) {
    std::vector<std::string> sicure;
    for (const auto& regola : salvate) {
        const auto comando = comando_di_regola(regola);
        if (comando && comando_a_basso_rischio(*comando, cartella, home)) sicure.push_back(regola);
    }
    auto regole = regole_permesse(ridotta, sicure);
    regole.erase(regole.begin(), regole.begin() + static_cast<std::ptrdiff_t>(regole_lettura.size()));
    return regole;
}

std::vector<std::string> regole_vietate_lettura() {
    std::vector<std::string> regole;
    for (auto cartella : cartelle_riservate()) regole.push_back("Read(~/" + std::string(cartella) + "/**)");
    return regole;
}

}  // namespace vrk::chat::regole
