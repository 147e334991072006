// Turning the background services off, back on and on, and reading their latest log lines.
#include "app/pannello/interno.hpp"
#include "app/pannello/pannello.hpp"

#include "app/comune/conferma.hpp"
#include "app/comune/file.hpp"
#include "app/comune/programmi.hpp"
#include "app/comune/redazione.hpp"
#include "app/connessioni/connessioni.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/parole.hpp"
#include "piattaforma/testo.hpp"

#include <array>

namespace vrk::pannello::interno {

namespace {

constexpr Testo niente_da_riavviare{"Non c'è niente da riavviare: premi «Accendi il Velandrino».",
                                    "There’s nothing to restart: press “Turn on Velandrino”."};
constexpr Testo ripartito{"Fatto: il Velandrino è ripartito.", "Done: Velandrino has restarted."};
constexpr Testo non_ripartiti{"Non sono ripartiti tutti: premi «Accendi il Velandrino».",
                              "Not everything restarted: press “Turn on Velandrino”."};

constexpr std::size_t massimo_riga_log = 240;

}  // namespace

void conta_riavvio(ConteggioRiavvio& conteggio, const std::optional<json>& risposta) {
    if (!risposta) {
        ++conteggio.falliti;
        return;
    }
    if (const json* ok = membro(*risposta, "ok"); ok && ok->is_boolean() && ok->get<bool>()) {
        ++conteggio.riavviati;
        return;
    }
    const json* motivo = membro(*risposta, "motivo");
    if (motivo && motivo->is_string() && (*motivo == "spento" || *motivo == "non-installato")) return;
    ++conteggio.falliti;
}

json esito_riavvio(const ConteggioRiavvio& conteggio) {
    const Testo& messaggio =
        conteggio.falliti > 0 ? non_ripartiti : (conteggio.riavviati > 0 ? ripartito : niente_da_riavviare);
    return {{"ok", conteggio.riavviati > 0 && conteggio.falliti == 0}, {"messaggio", messaggio()}};
}

std::vector<std::string> ultime_righe(const std::string& file, std::size_t quante, std::string_view home) {
    const auto testo = comune::leggi_testo(file);
    if (!testo || !testo::utf8_valido(*testo)) return {};
    std::vector<std::string_view> piene;
    for (auto riga : testo::righe(*testo))
        if (!testo::taglia(riga).empty()) piene.push_back(riga);
    const std::size_t inizio = piene.size() > quante ? piene.size() - quante : 0;
    std::vector<std::string> righe;
    righe.reserve(piene.size() - inizio);
    for (std::size_t i = inizio; i < piene.size(); ++i)
        righe.emplace_back(testo::primi_caratteri(comune::pulisci_testo(piene[i], home), massimo_riga_log));
    return righe;
}

}  // namespace vrk::pannello::interno

namespace vrk::pannello {

using namespace interno;

namespace {

constexpr Testo titolo_spegni{"Spengo il Velandrino?", "Turn off Velandrino?"};
constexpr Testo testo_spegni{
    "Il ponte e l'ascolto si fermano e non ripartono da soli, nemmeno quando riaccendi il Mac, finché non premi «Accendi il Velandrino». Intanto i messaggi che mandi dal telefono aspettano su Telegram.",
    "The bridge and the listener stop and don’t restart on their own, not even when you turn the Mac back on, until you press “Turn on Velandrino”. Meanwhile, the messages you send from your phone wait on Telegram."};
constexpr Testo spento{"Il Velandrino è spento. Lo riaccendi da qui quando vuoi.",
                       "Velandrino is off. Turn it back on from here whenever you like."};
constexpr Testo non_spento{"Non sono riuscito a spegnere tutto: riprova tra poco.",
                           "I couldn’t turn everything off: try again shortly."};
constexpr Testo titolo_accendi{"Accendo il Velandrino?", "Turn on Velandrino?"};
constexpr Testo testo_accendi{
    "Accendo il Velandrino sul tuo Mac: il ponte che riceve i messaggi di Telegram e l'ascolto che fa rispondere Claude anche ad app chiusa. Sono servizi del Mac: ripartono da soli quando riaccendi il Mac e li spegni dalla casa quando vuoi. Se serve, aggiorno il ponte (con una copia di quello di prima), fermo un secondo ponte acceso a mano e preparo la trascrizione dei vocali (scarico una volta il programma, circa 2 GB). La chiave del bot non si tocca.",
    "I turn on Velandrino on your Mac: the bridge that receives your Telegram messages and the listener that lets Claude answer even when the app is closed. They are Mac services: they restart on their own when you turn the Mac back on, and you turn them off from Home whenever you like. If needed, I update the bridge (keeping a copy of the old one), stop a second bridge started by hand and prepare voice message transcription (I download the program once, about 2 GB). The bot key isn’t touched."};
constexpr Testo bot_da_collegare{"Prima collega il tuo bot: chiave e codice di abbinamento.",
                                 "First connect your bot: key and pairing code."};

json annullato() { return {{"ok", false}, {"annullato", true}}; }

bool risposta_ok(const std::optional<json>& risposta) {
    const json* ok = risposta ? membro(*risposta, "ok") : nullptr;
    return ok && ok->is_boolean() && ok->get<bool>();
}

std::optional<json> azione_servizio(std::string_view azione, std::string_view etichetta) {
    const std::string argomenti[] = {std::string(azione), "--etichetta", std::string(etichetta)};
    return avvia_servizi_windows(argomenti);
}

EsitoLaunchctl launchctl(std::initializer_list<std::string> argomenti) {
    return esegui_launchctl(std::span<const std::string>(argomenti.begin(), argomenti.size()));
}

}  // namespace

Esito<json> velandrino_spegni(guscio::Applicazione& app) {
    if (!comune::chiedi_conferma(app, titolo_spegni(), parole::del_computer(testo_spegni()), tr("Spegni", "Turn off"),
                                 tr("Lascia acceso", "Keep it on")))
        return annullato();
    bool ok = true;
    if (e_a_secco()) {
        const auto home = percorsi::cartella_home();
        for (std::string_view etichetta : {etichetta_ascolto, etichetta_ponte}) {
            if (!e_file(definizione_launchd(home, etichetta))) continue;
            (void)launchctl({"disable", bersaglio_launchd(etichetta)});
            (void)launchctl({"bootout", bersaglio_launchd(etichetta)});
        }
    } else {
        // The bridge is turned off even when the listener could not be.
        const bool ascolto = risposta_ok(azione_servizio("spegni", etichetta_ascolto));
        const bool ponte = risposta_ok(azione_servizio("spegni", etichetta_ponte));
        ok = ascolto && ponte;
    }
    return json{{"ok", ok}, {"messaggio", ok ? spento() : non_spento()}, {"stato", stato_servizi()}};
}

Esito<json> velandrino_riavvia(guscio::Applicazione& app) {
    const auto home = percorsi::cartella_home();
    if (e_file(percorsi::unisci_percorso(home, {"dorvanta", "ascolto", "config.json"}))) connessioni::avvia_ascolto(app);
    ConteggioRiavvio conteggio;
    if (e_a_secco()) {
        const auto elenco = launchctl({"print-disabled", std::string(dominio_launchd)}).testo;
        for (std::string_view etichetta : {etichetta_ponte, etichetta_ascolto}) {
            const auto definizione = definizione_launchd(home, etichetta);
            if (!e_file(definizione) || servizio_disattivato(elenco, etichetta)) continue;
            const auto bersaglio = bersaglio_launchd(etichetta);
            const auto fine = launchctl({"print", bersaglio}).codice != 0
                                  ? launchctl({"bootstrap", std::string(dominio_launchd), definizione})
                                  : launchctl({"kickstart", "-k", bersaglio});
            ++(fine.codice == 0 ? conteggio.riavviati : conteggio.falliti);
        }
    } else {
        for (std::string_view etichetta : {etichetta_ponte, etichetta_ascolto})
            conta_riavvio(conteggio, azione_servizio("riavvia", etichetta));
    }
    json risposta = esito_riavvio(conteggio);
    risposta["stato"] = stato_servizi();
    return risposta;
}

Esito<json> velandrino_accendi(guscio::Applicazione& app, std::string cartella) {
    PROVA_ASSEGNA(accettata, cartella_accettata(cartella));
    const json telegram = stato_telegram(percorsi::cartella_home());
    if (const json* collegato = membro(telegram, "collegato"); !collegato || *collegato != true)
        return json{{"ok", false}, {"motivo", "collega-prima"}, {"messaggio", bot_da_collegare()}};
    if (!comune::strumenti_presenti()) return json{{"ok", false}, {"motivo", "strumenti-apple"}};
    if (auto impossibile = connessioni::installazione_impossibile()) return std::move(*impossibile);
    const auto testo = parole::del_computer(testo_accendi());
    if (!comune::chiedi_conferma(app, titolo_accendi(), testo, tr("Accendi", "Turn on"), tr("Non adesso", "Not now")))
        return annullato();
    // The consent is the text exactly as the box showed it.
    PROVA_ASSEGNA(risposta, connessioni::telegram_attiva_servizi(app, accettata, parole::del_computer(testo)));
    if (risposta.is_object()) risposta["stato"] = stato_servizi();
    return risposta;
}

Esito<json> velandrino_registro() {
    const auto home = percorsi::cartella_home();
    const auto ascolto = percorsi::unisci_percorso(home, {"dorvanta", "ascolto"});
    auto righe_ascolto = ultime_righe(percorsi::unisci_percorso(ascolto, {"ascolto.log"}), 30, home);
    for (auto& riga : ultime_righe(percorsi::unisci_percorso(ascolto, {"servizio.log"}), 8, home))
        righe_ascolto.push_back(std::move(riga));
    const auto ponte = ultime_righe(percorsi::unisci_percorso(home, {"dorvanta", "telegram", "bridge.log"}), 30, home);
    return json{{"ascolto", righe_ascolto}, {"ponte", ponte}};
}

}  // namespace vrk::pannello
