#include "app/claude/claude.hpp"

#include "app/claude/interno.hpp"
#include "app/comune/conferma.hpp"
#include "app/comune/file.hpp"
#include "app/comune/log.hpp"
#include "app/comune/programmi.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/privato.hpp"

#include <filesystem>

namespace vrk::claude {

namespace {

constexpr std::string_view nome_script = "node-per-claude.sh";
constexpr std::string_view variabile_script = "CLAUDE_ENV_FILE";

constexpr std::string_view descrizione_script[] = {
    "Velandrino VRK77: rende disponibili Node.js e Python ai comandi del Kit quando usi Claude nel terminale.",
    "Aggiunto con il tuo consenso dall'app. Node va in fondo al PATH e solo se manca; Python in testa solo se manca o è quello del Microsoft Store.",
};

constexpr Testo titolo_node{"Rendo disponibile Node.js?", "Make Node.js available?"};
constexpr Testo testo_node{
    "Sul tuo Mac non c'è Node.js, che serve ai comandi del Kit quando usi Claude nel Terminale. Posso far usare a quelle sessioni il Node che c'è già dentro questa app: aggiungo una riga alle impostazioni di Claude della cartella del tuo sistema e un collegamento nella cartella dell'app. Niente password, niente installazioni nel sistema. Lo togli quando vuoi.",
    "Node.js isn’t on your Mac, and the Kit’s commands need it when you use Claude in Terminal. I can let those sessions use the Node that’s already inside this app: I add one line to the Claude settings of your system’s folder and a shortcut in the app’s folder. No password, nothing installed on the system. You can remove it whenever you like."};

// The script's text once each folder is in the form the script's shell reads.
std::string componi_script(std::string_view bin, const std::optional<std::string>& python) {
    std::string t;
    for (auto riga : descrizione_script) t += "# " + std::string(riga) + "\n";
    t += R"x(command -v node >/dev/null 2>&1 || export PATH="$PATH":')x" + percorsi::apici_sh(bin) + "'\n";
    if (python)
        t += R"x(case "$(command -v python3 2>/dev/null)" in ""|*/WindowsApps/*) export PATH=')x" +
             percorsi::apici_sh(*python) + R"x(':"$PATH" ;; esac)x" + "\n";
    return t;
}

std::string percorso_impostazioni(std::string_view cartella) {
    return percorsi::unisci_percorso(cartella, {".claude", "settings.json"});
}

std::string percorso_script(std::string_view home) {
    return percorsi::unisci_percorso(comune::cartella_supporto(home), {nome_script});
}

// The entry's value when it names the script.
bool nomina_il_nostro(const json& impostazioni, std::string_view script) {
    const json* env = membro(impostazioni, "env");
    const json* valore = env ? membro(*env, variabile_script) : nullptr;
    return valore && valore->is_string() && nomina_script(valore->get_ref<const std::string&>(), script);
}

Esito<json> collega_node_terminale(std::string_view home, std::string_view cartella) {
    const auto incorporato = comune::percorso_node_incorporato();
    if (!incorporato) return errore(TipoErrore::Sistema, interno::node_app_mancante());
    const auto file = percorso_impostazioni(cartella);
    PROVA_ASSEGNA(letto, leggi_impostazioni_claude(file));
    json impostazioni = letto ? std::move(*letto) : json::object();
    const auto script = percorso_script(home);

    const json* env = membro(impostazioni, "env");
    const json* valore = env ? membro(*env, variabile_script) : nullptr;
    if (valore && valore->is_string() && !nomina_script(valore->get_ref<const std::string&>(), script))
        return errore(TipoErrore::Argomenti,
                      std::string(tr("Nelle impostazioni della cartella c'è già un altro CLAUDE_ENV_FILE: lo lascio com'è. Installa Node.js da ",
                                     "The folder settings already have another CLAUDE_ENV_FILE: I’m leaving it as it is. Install Node.js from ")) +
                          std::string(interno::sito_node) + ".");

    std::error_code ec;
    std::filesystem::create_directories(percorsi::percorso_fs(interno::bin_supporto(home)), ec);
    if (ec) return std::unexpected(Errore::da_codice("mkdir", ec));
    PROVA(copia_se_diverso(interno::node_supporto(home), *incorporato));
    PROVA(privato::crea_cartella_privata(comune::cartella_supporto(home)));
    PROVA(privato::scrivi_file_privato(script, testo_script_node(interno::bin_supporto(home), interno::cartella_python_app())));

    // The settings change last, so that a failure before leaves them as they were.
    json& voce_env = impostazioni["env"];
    if (voce_env.is_null()) voce_env = json::object();
    if (!voce_env.is_object())
        return errore(TipoErrore::Formato, std::string(tr("env nelle impostazioni non è un oggetto: lasciate com'erano",
                                                          "env in the settings isn’t an object: left as they were")));
    voce_env[variabile_script] = interno::per_impostazioni(script);
    PROVA(scrivi_impostazioni_claude(file, impostazioni));
    return stato_node_terminale(home, cartella);
}

}  // namespace

namespace windows {

std::string testo_script_node(std::string_view bin, const std::optional<std::string>& python) {
    return componi_script(percorsi::windows::percorso_bash(bin),
                          python ? std::optional<std::string>(percorsi::windows::percorso_bash(*python)) : std::nullopt);
}

bool nomina_script(std::string_view valore, std::string_view script) {
    return percorsi::windows::componenti_percorso(valore) == percorsi::windows::componenti_percorso(script);
}

}  // namespace windows

namespace posix {

std::string testo_script_node(std::string_view bin, const std::optional<std::string>& python) {
    return componi_script(bin, python);
}

bool nomina_script(std::string_view valore, std::string_view script) {
    // A value written by hand with Windows separators still names the same script.
    return percorsi::posix::componenti_percorso(percorsi::windows::barre_avanti(valore)) ==
           percorsi::posix::componenti_percorso(script);
}

}  // namespace posix

json stato_node_terminale(std::string_view home, std::string_view cartella) {
    const auto node_mac = node_di_sistema(home);
    bool collegato = false;
    if (const auto letto = leggi_impostazioni_claude(percorso_impostazioni(cartella)); letto && *letto) {
        const auto script = percorso_script(home);
        collegato = nomina_il_nostro(**letto, script) && comune::e_file_esistente(script) &&
                    comune::e_file_esistente(interno::node_supporto(home));
    }
    return {
        {"collegato", collegato},
        {"link_installazione", interno::pagina_node()},
        {"node_app", comune::percorso_node_incorporato().has_value()},
        {"node_mac", node_mac ? json(*node_mac) : json(nullptr)},
        {"serve", !node_mac},
    };
}

Esito<json> node_terminale(std::string cartella) {
    PROVA_ASSEGNA(accettata, interno::cartella_accettata(cartella));
    return stato_node_terminale(percorsi::cartella_home(), accettata);
}

Esito<json> node_terminale_collega(guscio::Applicazione& app, std::string cartella) {
    PROVA_ASSEGNA(accettata, interno::cartella_accettata(cartella));
    const auto home = percorsi::cartella_home();
    if (node_di_sistema(home)) return stato_node_terminale(home, accettata);
    if (!comune::chiedi_conferma(app, titolo_node(), testo_node(), interno::etichetta_rendi(), interno::etichetta_non_adesso())) {
        auto stato = stato_node_terminale(home, accettata);
        stato["annullato"] = true;
        return stato;
    }
    return collega_node_terminale(home, accettata);
}

Esito<json> node_terminale_togli(std::string cartella) {
    PROVA_ASSEGNA(accettata, interno::cartella_accettata(cartella));
    const auto home = percorsi::cartella_home();
    const auto file = percorso_impostazioni(accettata);
    PROVA_ASSEGNA(letto, leggi_impostazioni_claude(file));
    if (!letto) return stato_node_terminale(home, accettata);
    json impostazioni = std::move(*letto);
    if (nomina_il_nostro(impostazioni, percorso_script(home))) {
        json& env = impostazioni["env"];
        env.erase(variabile_script);
        if (env.empty()) impostazioni.erase("env");
        PROVA(scrivi_impostazioni_claude(file, impostazioni));
    }
    return stato_node_terminale(home, accettata);
}

}  // namespace vrk::claude
