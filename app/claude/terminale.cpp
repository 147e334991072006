#include "app/claude/claude.hpp"

#include "app/claude/interno.hpp"
#include "app/comune/conferma.hpp"
#include "app/comune/file.hpp"
#include "app/comune/lingua_file.hpp"
#include "app/comune/log.hpp"
#include "app/comune/path_app.hpp"
#include "app/comune/programmi.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/disco.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/path_utente.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/privato.hpp"
#include "piattaforma/processo.hpp"
#include "piattaforma/testo.hpp"

#include <algorithm>
#include <filesystem>

namespace vrk::claude {

namespace {

std::string genitore(std::string_view percorso) {
    const auto taglio = percorso.find_last_of(percorsi::separatore == '/' ? "/" : "\\/");
    return std::string(taglio == std::string_view::npos ? std::string_view() : percorso.substr(0, taglio));
}

constexpr Testo titolo_collega{"Rendo disponibile Claude nel terminale?", "Make Claude available in the terminal?"};
constexpr Testo testo_collega{
    "Claude è sul tuo PC, ma il terminale (PowerShell) non lo trova: per questo, se scrivi «claude», non succede niente. Aggiungo al PATH del tuo utente la cartella di Claude e, se servono, quelle del Python e del Node che ci sono dentro questa app: il PATH è l'elenco dei posti dove Windows cerca i comandi. Niente amministratore, niente installazioni nel sistema. Vale per le finestre del terminale che apri da adesso. Puoi toglierle quando vuoi.",
    "Claude is on your PC, but the terminal (PowerShell) can’t find it: that’s why nothing happens when you type “claude”. I add to your user PATH the Claude folder and, if needed, the folders of the Python and Node that are already inside this app: the PATH is the list of places where Windows looks for commands. No administrator, nothing installed on the system. It works in the terminal windows you open from now on. You can remove them whenever you like."};

// The user PATH as the application found it before its first change, written once: the uninstall
// clean-up and the support can always tell what was the customer's.
Esito<> scrivi_istantanea(std::string_view home, const std::optional<path_utente::ValorePath>& valore) {
    const auto supporto = comune::cartella_supporto(home);
    const auto file = percorsi::unisci_percorso(supporto, {comune::nome_path_prima});
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(percorsi::percorso_fs(file), ec))) return {};
    PROVA(privato::crea_cartella_privata(supporto));
    const std::string tipo =
        valore ? std::to_string(static_cast<std::uint32_t>(valore->tipo)) : std::string(comune::tipo_assente);
    return privato::scrivi_file_privato(file, "tipo " + tipo + "\n" + (valore ? valore->testo : "") + "\n");
}

// The folders the application added, one a line and never twice, for the clean-up to undo.
void annota_aggiunte(std::string_view home, const std::vector<std::string>& aggiunte) {
    const auto file = percorsi::unisci_percorso(comune::cartella_supporto(home), {comune::nome_aggiunte_path});
    const auto vecchio = comune::leggi_testo(file).value_or("");
    std::vector<std::string> voci;
    for (auto riga : testo::righe(vecchio))
        if (!riga.empty()) voci.emplace_back(riga);
    for (const auto& cartella : aggiunte)
        if (std::ranges::find(voci, cartella) == voci.end()) voci.push_back(cartella);
    std::string nuovo;
    for (const auto& voce : voci) nuovo += voce + "\n";
    (void)privato::scrivi_file_privato(file, nuovo);
}

json risposta_terminale(std::string stato, bool annullato) {
    json risposta = {{"stato", std::move(stato)}};
    if (annullato) risposta["annullato"] = true;
    return risposta;
}

}  // namespace

std::optional<std::string> node_di_sistema(std::string_view) {
    const auto trovato = processo::cerca_nel_path("node", percorsi::cerca_cartelle_programmi().path);
    if (!trovato) return std::nullopt;
    if (const auto incorporato = comune::percorso_node_incorporato()) {
        const auto a = disco::percorso_reale(*trovato), b = disco::percorso_reale(*incorporato);
        if (a && b && *a == *b) return std::nullopt;
    }
    auto versione = comune::versione_node(*trovato);
    if (!versione || versione->empty() || !comune::node_abbastanza_recente(*versione)) return std::nullopt;
    return std::move(*versione);
}

std::optional<std::string> node_dell_app(std::string_view) { return comune::percorso_node_incorporato(); }

std::vector<std::string> cartelle_per_terminale(std::string_view home, const std::optional<std::string>& claude) {
    std::vector<std::string> cartelle;
    const auto locale = percorsi::unisci_percorso(home, {".local", "bin"});
    if (claude && percorsi::componenti_percorso(genitore(*claude)) == percorsi::componenti_percorso(locale))
        cartelle.push_back(locale);
    if (auto python = interno::cartella_python_app()) cartelle.push_back(std::move(*python));
    if (!node_di_sistema(home) && comune::percorso_node_incorporato()) cartelle.push_back(interno::bin_supporto(home));
    return cartelle;
}

std::string stato_serve_fatto(std::string_view home, const std::optional<std::string>& claude) {
    if (!claude) return "";
    const auto cartelle = cartelle_per_terminale(home, claude);
    if (cartelle.empty()) return "";
    const auto valore = path_utente::leggi_path_utente(comune::posto_path_utente(home));
    if (!valore) return "";
    const auto testo_path = *valore ? (*valore)->testo : std::string();
    const auto ambiente = percorsi::cartelle_con_home(std::string(home));
    return path_utente::voci_mancanti(testo_path, cartelle, ambiente).empty() ? "fatto" : "serve";
}

Esito<std::string> collega_path_utente(std::string_view home, const std::optional<std::string>& claude) {
    const auto stato = stato_serve_fatto(home, claude);
    if (stato != "serve") return stato;
    const auto cartelle = cartelle_per_terminale(home, claude);
    const auto bin = interno::bin_supporto(home);
    if (std::ranges::find(cartelle, bin) != cartelle.end()) {
        const auto incorporato = comune::percorso_node_incorporato();
        if (!incorporato) return errore(TipoErrore::Sistema, interno::node_app_mancante());
        std::error_code ec;
        std::filesystem::create_directories(percorsi::percorso_fs(bin), ec);
        if (ec) return std::unexpected(Errore::da_codice("mkdir", ec));
        PROVA(copia_se_diverso(interno::node_supporto(home), *incorporato));
    }

    const auto posto = comune::posto_path_utente(home);
    PROVA_ASSEGNA(valore, path_utente::leggi_path_utente(posto));
    const auto ambiente = percorsi::cartelle_con_home(std::string(home));
    const auto mancanti = path_utente::voci_mancanti(valore ? valore->testo : std::string(), cartelle, ambiente);
    // The snapshot comes before the change: when it cannot be kept, the PATH is left alone.
    if (!mancanti.empty()) PROVA(scrivi_istantanea(home, valore));
    PROVA(path_utente::aggiungi_al_path_utente(posto, ambiente, cartelle));
    if (!mancanti.empty()) annota_aggiunte(home, mancanti);
    return stato_serve_fatto(home, claude);
}

Esito<json> claude_terminale_collega(guscio::Applicazione& app) {
    const auto home = percorsi::cartella_home();
    const auto claude = comune::trova_claude(home);
    const auto stato = stato_serve_fatto(home, claude);
    if (stato != "serve") return risposta_terminale(stato, false);
    if (e_a_secco() && !comune::e_cartella_temporanea(home)) {
        comune::scrivi_log_installer("claude nel Terminale: a secco si scrive solo in una HOME temporanea");
        return risposta_terminale("serve", true);
    }
    if (!comune::chiedi_conferma(app, titolo_collega(), testo_collega(), interno::etichetta_rendi(), interno::etichetta_non_adesso()))
        return risposta_terminale("serve", true);
    PROVA_ASSEGNA(dopo, collega_path_utente(home, claude));
    return risposta_terminale(std::move(dopo), false);
}

}  // namespace vrk::claude
