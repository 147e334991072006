// Turning Telegram on: the Kit's bridge that receives the messages, the listener that lets Claude
// answer them with the application closed, and the voice-note transcription prepared once in the
// background.
#include "app/connessioni/ascolto.hpp"

#include "app/comune/cartella.hpp"
#include "app/comune/conferma.hpp"
#include "app/comune/programmi.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/percorsi.hpp"

#include <atomic>
#include <system_error>
#include <thread>

namespace vrk::connessioni {

namespace {

constexpr Testo titolo_conferma{"Attivo Telegram?", "Turn on Telegram?"};
constexpr Testo testo_conferma{
    "Attivo Telegram sul tuo Mac: il ponte che riceve i tuoi messaggi, l'ascolto che fa rispondere Claude anche ad app chiusa e la trascrizione dei vocali (scarico una volta il programma di trascrizione, circa 2 GB, che resta sul tuo Mac). Sono servizi del Mac: li togli quando vuoi. La chiave del bot non si tocca.",
    "I turn on Telegram on your Mac: the bridge that receives your messages, the listener that lets Claude answer even when the app is closed, and voice message transcription (I download the transcription program once, about 2 GB, and it stays on your Mac). They are Mac services: you can remove them whenever you like. The bot key isn’t touched.",
};
constexpr Testo conferma_si{"Attiva", "Turn on"};
constexpr Testo conferma_no{"Non adesso", "Not now"};
constexpr Testo collega_prima{"Prima collega il tuo bot: chiave e codice di abbinamento.", "First connect your bot: key and pairing code."};
constexpr Testo telegram_attivo{"Telegram è attivo: scrivi al tuo bot, Claude ti risponde anche ad app chiusa.",
                                "Telegram is on: write to your bot, Claude answers even when the app is closed."};

// One preparation at a time: the download is large, and a second one would only race the first.
std::atomic<bool> vocali_in_corso{false};

bool riuscito(const json& rapporto) {
    const json* ok = membro(rapporto, "ok");
    return ok && *ok == true;
}

void aggiungi_righe(json& righe, const json& rapporto) {
    const json* sue = membro(rapporto, "righe");
    if (!sue || !sue->is_array()) return;
    for (const json& riga : *sue) righe.push_back(riga);
}

// Starts the voice-note preparation (up to an hour) on a thread of its own; its outcome shows
// only in vocali-stato.json. False when it could not be started.
bool prepara_vocali(std::string cartella, std::string testo) {
    if (vocali_in_corso.exchange(true)) return true;
    try {
        std::thread([cartella = std::move(cartella), testo = std::move(testo)] {
            try {
                (void)crea_consenso(cartella, "vocali", testo, {});
            } catch (const std::exception&) {
                // A failure of a thread that nobody waits for must not end the application.
            }
            vocali_in_corso = false;
        }).detach();
    } catch (const std::system_error&) {
        vocali_in_corso = false;
        return false;
    }
    return true;
}

}  // namespace

bool interno::preparazione_vocali_in_corso() noexcept { return vocali_in_corso; }

std::optional<json> attivazione_impossibile() {
    if (auto impossibile = installazione_impossibile()) return impossibile;
    // The listener runs Claude Code: without it the bridge alone would be half of Telegram.
    if (!comune::trova_claude(percorsi::cartella_home()))
        return interno::rapporto_fallito(std::string(tr("Claude non si trova sul Mac.", "Claude isn’t on this Mac.")));
    return std::nullopt;
}

Esito<json> telegram_attiva_servizi(guscio::Applicazione& app, std::string_view cartella, std::string_view testo) {
    if (auto impossibile = attivazione_impossibile()) return std::move(*impossibile);
    PROVA_ASSEGNA(ponte, crea_consenso(cartella, "telegram", testo, {}));
    if (!riuscito(ponte)) return ponte;
    auto configurazione = scrivi_config_ascolto(app, cartella);
    if (!configurazione) return interno::rapporto_fallito(configurazione.error().messaggio);
    const std::string extra[] = {"--config", *configurazione};
    PROVA_ASSEGNA(ascolto, crea_consenso(cartella, "ascolto", testo, extra));
    if (!riuscito(ascolto)) return ascolto;

    std::string vocali = stato_telegram(percorsi::cartella_home()).value("vocali", "no");
    if (vocali != "pronti") {
        if (prepara_vocali(std::string(cartella), std::string(testo))) vocali = "in-preparazione";
    }
    json righe = json::array();
    aggiungi_righe(righe, ponte);
    aggiungi_righe(righe, ascolto);
    return json{{"ok", true}, {"vocali", vocali}, {"righe", std::move(righe)}, {"messaggio", telegram_attivo()}};
}

Esito<json> telegram_attiva(guscio::Applicazione& app, std::string cartella) {
    const auto home = percorsi::cartella_home();
    PROVA_ASSEGNA(valida, comune::valida_cartella(cartella, home, e_a_secco()));
    if (!stato_telegram(home).value("collegato", false))
        return json{{"ok", false}, {"motivo", "collega-prima"}, {"messaggio", collega_prima()}};
    if (!comune::strumenti_presenti()) return json{{"ok", false}, {"motivo", "strumenti-apple"}};
    // The customer is not asked to turn on what cannot be installed.
    if (auto impossibile = attivazione_impossibile()) return std::move(*impossibile);
    if (!comune::chiedi_conferma(app, titolo_conferma(), testo_conferma(), conferma_si(), conferma_no()))
        return json{{"ok", false}, {"annullato", true}};
    return telegram_attiva_servizi(app, valida, testo_conferma());
}

}  // namespace vrk::connessioni
