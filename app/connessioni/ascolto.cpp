// The remote listener's configuration. The listener is a service of the Kit: it answers the
// Telegram messages by running Claude Code in the work folder. The application only writes what
// it is given (~/dorvanta/ascolto/config.json) and keeps it in step with its own settings.
#include "app/connessioni/ascolto.hpp"

#include "app/chat/chat.hpp"
#include "app/chat/regole/regole.hpp"
#include "app/comune/cartella.hpp"
#include "app/comune/file.hpp"
#include "app/comune/impostazioni.hpp"
#include "app/comune/programmi.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/parole.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/privato.hpp"
#include "piattaforma/tempo.hpp"

#include <filesystem>
#include <mutex>
#include <system_error>

namespace vrk::connessioni {

namespace interno {

namespace {

constexpr Testo frase_telefono{
    " Il cliente ti scrive da Telegram, dal telefono: rispondi in breve (al massimo 4 righe), in testo semplice. Se un'azione va confermata, dillo in una riga.",
    " The customer is writing from Telegram, on the phone: answer briefly (4 lines at most), in plain text. If an action needs confirmation, say it in one line.",
};

struct TestoAscolto {
    std::string_view chiave;
    Testo testo;
};

// As written for the Mac; the computer's own wording is applied when the file is written.
constexpr auto testi = std::to_array<TestoAscolto>({
    {"ferma", {"Mi fermo qui: questa azione va confermata sul Mac. Apri l'app e chiedimelo dalla chat, lì premi Conferma.", "I’ll stop here: this action needs to be confirmed on the Mac. Open the app and ask me from the chat, then press Confirm there."}},
    {"tutto_fermo", {"«Ferma tutto» è acceso sul Mac: non leggo e non rispondo finché non lo spegni dalla casa dell'app.", "“Stop everything” is on on the Mac: I don’t read or answer until you turn it off from the app’s Home."}},
    {"errore", {"Non sono riuscito a rispondere adesso. Riprova tra poco, oppure scrivimi dalla chat dell'app.", "I couldn’t answer right now. Try again shortly, or write to me from the app’s chat."}},
    {"limiti", {"Il tuo piano Claude ha finito i messaggi per ora: riprova tra qualche ora.", "You’ve hit your Claude usage limit for now: try again in a few hours."}},
    {"accesso", {"Claude sul Mac non è più collegato al tuo account, quindi da qui non posso risponderti. Apri l'app Velandrino VRK77 sul Mac: ti fa rifare l'accesso a Claude in un minuto. Poi riscrivimi.", "Claude on your Mac is no longer signed in to your account, so I can’t answer from here. Open the Velandrino VRK77 app on your Mac: it takes you through signing in to Claude again in a minute. Then write to me again."}},
    {"avvio", {"Non trovo più Claude sul Mac (forse è stato spostato o aggiornato). Apri l'app Velandrino VRK77 sul Mac: lo ritrova da sola. Poi riscrivimi.", "I can’t find Claude on your Mac any more (it may have been moved or updated). Open the Velandrino VRK77 app on your Mac: it finds it again by itself. Then write to me again."}},
    {"interrotto", {"Un tuo messaggio è rimasto a metà (il Mac o il servizio si sono fermati mentre ci lavoravo). Non lo rifaccio da solo: se ti serve ancora, rimandalo.", "One of your messages was left halfway (the Mac or the service stopped while I was working on it). I won’t redo it on my own: if you still need it, send it again."}},
});

std::string unisci(std::span<const std::string> cartelle, std::string_view path, char separatore) {
    std::string testo;
    for (const auto& cartella : cartelle) {
        if (!testo.empty()) testo += separatore;
        testo += cartella;
    }
    if (!path.empty()) {
        if (!testo.empty()) testo += separatore;
        testo += path;
    }
    return testo;
}

std::string cartella_di(std::string_view programma) {
    return percorsi::testo_fs(percorsi::percorso_fs(programma).parent_path());
}

std::string modello_valido(std::string_view modello) {
    if (modello == "opus" || modello == "haiku") return std::string(modello);
    return "sonnet";
}

// Two refreshes may run at once (the start-up's and a settings change); they take turns on the
// one temporary file.
std::mutex mutex_configurazione;

}  // namespace

namespace windows {
std::string unisci_path(std::span<const std::string> cartelle, std::string_view path) { return unisci(cartelle, path, ';'); }
}  // namespace windows
namespace posix {
std::string unisci_path(std::span<const std::string> cartelle, std::string_view path) { return unisci(cartelle, path, ':'); }
}  // namespace posix

std::string prompt_ascolto(std::string_view home, bool in_inglese) {
    std::string prompt(chat::prompt_chat(in_inglese));
    prompt += in_inglese ? frase_telefono.en : frase_telefono.it;
    prompt += ' ';
    prompt += chat::stato_collegamenti_prompt(home, in_inglese);
    return prompt;
}

std::vector<std::string> argomenti_ascolto(std::string_view modello, bool modo_auto, std::string_view prompt,
                                           std::string_view impostazioni, std::string_view cartella_messaggi, bool pausa) {
    std::vector<std::string> argomenti = {
        "--permission-mode", modo_auto ? "auto" : "default", "--model", modello_valido(modello),
        "--append-system-prompt", std::string(prompt), "--settings", std::string(impostazioni),
        "--allowedTools",
    };
    for (auto& regola : chat::regole::regole_permesse(pausa, {})) argomenti.push_back(std::move(regola));
    argomenti.emplace_back("--disallowedTools");
    for (auto regola : chat::regole_vietate_fisse()) argomenti.emplace_back(regola);
    for (auto& regola : chat::regole::regole_vietate_aggiunte()) argomenti.push_back(std::move(regola));
    argomenti.emplace_back("--add-dir");
    argomenti.emplace_back(cartella_messaggi);
    return argomenti;
}

json testi_ascolto() {
    json oggetto = json::object();
    for (const auto& voce : testi) oggetto[std::string(voce.chiave)] = parole::del_computer(voce.testo());
    return oggetto;
}

}  // namespace interno

using namespace interno;

Esito<std::string> scrivi_config_ascolto(guscio::Applicazione& app, std::string_view cartella) {
    const auto home = percorsi::cartella_home();
    const auto claude = comune::trova_claude(home);
    if (!claude) return errore(TipoErrore::Avvio, std::string(tr("Claude non si trova sul Mac.", "Claude isn’t on this Mac.")));

    const auto file_impostazioni = comune::percorso_app_json(app.cartella_configurazione);
    const json impostazioni = file_impostazioni ? comune::leggi_json(*file_impostazioni) : json::object();
    const json* auto_salvato = membro(impostazioni, "auto");
    // As in the chat: the automatic mode only with the hook that brings every call to its rules.
    const auto gancio = chat::gancio_pronto(cartella, home);
    const bool modo_auto = (!auto_salvato || !auto_salvato->is_boolean() || auto_salvato->get<bool>()) && gancio;
    const auto regole = chat::impostazioni_con_regole(gancio, cartella, home);
    const auto modello = comune::modello_scelto(file_impostazioni);
    const auto prompt = prompt_ascolto(home, inglese());

    const auto node = comune::scegli_node(home);
    std::vector<std::string> cartelle{cartella_di(*claude)};
    if (node) cartelle.push_back(cartella_di(node->percorso));
    const auto path = percorsi::cerca_cartelle_programmi().path;

    const auto messaggi = percorsi::unisci_percorso(home, {"dorvanta", "messaggi"});
    const json configurazione = {
        {"aggiornato", tempo::adesso_locale(tempo::Formato::ConFuso)},
        {"argomenti", argomenti_ascolto(modello, modo_auto, prompt, regole, messaggi, false)},
        {"argomenti_pausa", argomenti_ascolto(modello, modo_auto, prompt, regole, messaggi, true)},
        {"auto", modo_auto},
        {"cartella", cartella},
        {"claude", *claude},
        {"formato", formato_ascolto},
        {"lingua", inglese() ? "en" : "it"},
        {"path", unisci_path(cartelle, path)},
        {"testi", testi_ascolto()},
    };

    const auto cartella_ascolto = percorsi::unisci_percorso(home, {"dorvanta", "ascolto"});
    std::error_code errore_cartella;
    std::filesystem::create_directories(percorsi::percorso_fs(cartella_ascolto), errore_cartella);
    if (errore_cartella) return std::unexpected(Errore::da_codice("mkdir", errore_cartella));

    std::lock_guard blocco(mutex_configurazione);
    if (node) (void)privato::scrivi_file_privato(percorsi::unisci_percorso(cartella_ascolto, {"node"}), node->percorso);
    const auto percorso = percorsi::unisci_percorso(cartella_ascolto, {"config.json"});
    PROVA(privato::scrivi_file_privato(percorso, testo_json(configurazione, 2), percorso + ".tmp"));
    return percorso;
}

void avvia_ascolto(guscio::Applicazione& app) {
    const auto home = percorsi::cartella_home();
    std::error_code errore;
    // Without a configuration the listener was never set up: there is nothing to refresh.
    if (!std::filesystem::is_regular_file(percorsi::percorso_fs(percorsi::unisci_percorso(home, {"dorvanta", "ascolto", "config.json"})), errore))
        return;
    const auto file_impostazioni = comune::percorso_app_json(app.cartella_configurazione);
    if (!file_impostazioni) return;
    const json impostazioni = comune::leggi_json(*file_impostazioni);
    const json* cartella = membro(impostazioni, "cartella");
    if (!cartella || !cartella->is_string()) return;
    const auto valida = comune::valida_cartella(cartella->get_ref<const std::string&>(), home, e_a_secco());
    if (!valida || !std::filesystem::is_directory(percorsi::percorso_fs(*valida), errore)) return;
    (void)scrivi_config_ascolto(app, *valida);
}

}  // namespace vrk::connessioni
