#include "app/applicazione/applicazione.hpp"

#include "app/claude/claude.hpp"
#include "app/comune/cartella.hpp"
#include "app/comune/file.hpp"
#include "app/comune/impostazioni.hpp"
#include "app/comune/lingua_file.hpp"
#include "app/comune/log.hpp"
#include "app/comune/programmi.hpp"
#include "app/connessioni/connessioni.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/tempo.hpp"
#include "piattaforma/testo.hpp"

#include <sys/stat.h>

#include <array>
#include <atomic>
#include <thread>

namespace vrk::applicazione {

namespace {

constexpr auto fasi = std::to_array<std::string_view>(
    {"casa", "avvio", "scelte", "domande", "pannello", "racconto", "costruzione", "collegamenti"});

std::atomic<bool> g_copia_node_in_corso{false};

std::unexpected<Errore> senza_cartella_app() {
    return errore(TipoErrore::Sistema, std::string(tr("cartella dell'app non disponibile", "app folder not available")));
}

std::optional<std::string> file_impostazioni(const guscio::Applicazione& app) {
    return comune::percorso_app_json(app.cartella_configurazione);
}

// The copy of the application's Node that the terminal links put in the support folder follows
// the application's own after an update. It is about a hundred megabytes, so it is refreshed on a
// thread of its own, one refresh at a time, and never created here.
void rinfresca_node(std::string_view home) {
    const auto copia = percorsi::unisci_percorso(comune::cartella_supporto(home), {"bin", comune::node_incorporato});
    if (!comune::e_file_esistente(copia)) return;
    const auto incorporato = comune::percorso_node_incorporato();
    if (!incorporato) return;
    if (g_copia_node_in_corso.exchange(true)) return;
    try {
        std::thread([copia, sorgente = *incorporato] {
            (void)claude::copia_se_diverso(copia, sorgente);
            g_copia_node_in_corso = false;
        }).detach();
    } catch (const std::system_error&) {
        g_copia_node_in_corso = false;
    }
}

}  // namespace

Esito<json> app_leggi(guscio::Applicazione& app) {
    const auto file = file_impostazioni(app);
    json impostazioni = file ? comune::leggi_json(*file) : json::object();
    impostazioni["lingua"] = inglese() ? "en" : "it";
    const auto home = percorsi::cartella_home();
    if (const json* voce = membro(impostazioni, "cartella"); voce && voce->is_string()) {
        const auto cartella = comune::valida_cartella(voce->get_ref<const std::string&>(), home, e_a_secco());
        const auto stato = cartella ? comune::stato_cartella(*cartella) : "mancante";
        // The state is taken first, and an empty folder gets nothing: the merge would put a
        // .claude folder there and hide from the page that the folder was emptied.
        if (stato == "ok") (void)claude::unisci_permessi_claude(*cartella);
        impostazioni["cartella_stato"] = stato;
    }
    rinfresca_node(home);
    return impostazioni;
}

Esito<void> app_salva(guscio::Applicazione& app, std::string cartella, std::string fase) {
    PROVA_ASSEGNA(valida, comune::valida_cartella(cartella, percorsi::cartella_home(), e_a_secco()));
    if (std::ranges::find(fasi, fase) == fasi.end())
        return errore(TipoErrore::Argomenti, std::string(tr("fase sconosciuta", "unknown step")));
    const auto file = file_impostazioni(app);
    if (!file) return senza_cartella_app();
    return comune::modifica_impostazioni(*file, [&](json& impostazioni) {
        impostazioni["cartella"] = valida;
        impostazioni["fase"] = fase;
        impostazioni["aggiornato"] = tempo::adesso_locale(tempo::Formato::ConFuso);
        if (auto lingua = comune::leggi_lingua(*file)) impostazioni["lingua"] = *lingua;
    });
}

Esito<json> lingua_salva(guscio::Applicazione& app, std::string lingua) {
    const std::string codice(testo::taglia(lingua));
    if (codice != "it" && codice != "en")
        return errore(TipoErrore::Argomenti, "lingua sconosciuta: «it» oppure «en»");
    // From here on every text is in the new language, also those of a failure below.
    imposta_inglese(codice == "en");
    const auto file = file_impostazioni(app);
    if (file) PROVA(comune::modifica_impostazioni(*file, [&](json& impostazioni) { impostazioni["lingua"] = codice; }));
    const auto home = percorsi::cartella_home();
    comune::salva_lingua_file(home, codice);
    if (auto cartella = comune::cartella_salvata(file, home)) comune::salva_lingua(*cartella, codice);
    return json(codice);
}

Esito<json> impostazioni_app(guscio::Applicazione& app, std::optional<bool> automatico,
                             std::optional<std::string> modello) {
    const auto file = file_impostazioni(app);
    if (!file) return senza_cartella_app();
    bool scritto = false;
    if (automatico) {
        PROVA(comune::modifica_impostazioni(*file, [&](json& impostazioni) { impostazioni["auto"] = *automatico; }));
        scritto = true;
    }
    if (modello) {
        if (*modello != "opus" && *modello != "sonnet" && *modello != "haiku")
            return errore(TipoErrore::Argomenti, std::string(tr("Scelta sconosciuta.", "Unknown choice.")));
        PROVA(comune::modifica_impostazioni(*file, [&](json& impostazioni) { impostazioni["modello"] = *modello; }));
        scritto = true;
    }
    // The listener reads the working mode when it starts.
    if (scritto) connessioni::avvia_ascolto(app);
    const auto impostazioni = comune::leggi_json(*file);
    const json* valore_auto = membro(impostazioni, "auto");
    return json{{"auto", valore_auto && valore_auto->is_boolean() ? valore_auto->get<bool>() : true},
                {"modello", comune::modello_scelto(file)}};
}

}  // namespace vrk::applicazione
