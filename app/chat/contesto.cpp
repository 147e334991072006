// The chat record, the context of a chat command, the delivery of what a step leaves for after
// the lock, and the end of a turn.
#include "app/chat/stato.hpp"

#include "app/chat/regole/regole.hpp"
#include "app/comune/file.hpp"
#include "app/comune/impostazioni.hpp"
#include "app/comune/log.hpp"
#include "app/comune/programmi.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/percorsi.hpp"

#include <charconv>
#include <exception>

namespace vrk::chat {

Chat::Chat() : m_condiviso(std::make_shared<interno::Condiviso>()) {}

Chat::~Chat() { chiudi_chat(*this); }

bool chat_occupata(const Chat& chat) {
    interno::Blocco stato(*chat.condiviso());
    return !stato.avvelenato() && stato->turno_in_corso;
}

void chiudi_chat(Chat& chat) {
    interno::Blocco stato(*chat.condiviso());
    if (stato.avvelenato()) {
        // The child still goes: its owner kills and reaps it.
        stato->figlio.reset();
        return;
    }
    // Nobody is left to see the events: the application is ending.
    (void)interno::chiudi_turno(*stato);
}

Esito<> interrompi_chat(guscio::Applicazione& app, Chat& chat, PerStop per_stop) {
    PROVA_ASSEGNA(contesto, interno::prepara_contesto_chat(app, chat));
    interno::interrompi_turno(contesto, per_stop);
    return {};
}

}  // namespace vrk::chat

namespace vrk::chat::interno {

namespace {

// Of the app settings, the permission mode: "auto" true unless the file says false in so many words.
bool scegli_auto(const std::optional<std::string>& file_impostazioni) {
    if (!file_impostazioni) return true;
    const json impostazioni = comune::leggi_json(*file_impostazioni);
    const json* valore = membro(impostazioni, "auto");
    return valore && valore->is_boolean() ? valore->get<bool>() : true;
}

}  // namespace

void Lotto::aggiungi(Lotto altro) {
    for (auto& evento : altro.eventi) eventi.push_back(std::move(evento));
    for (auto& riga : altro.righe) righe.push_back(std::move(riga));
}

void Lotto::scrivi_al_figlio(const StatoChat& stato, const json& riga) {
    if (!stato.figlio) return;
    righe.emplace_back(stato.figlio->ingresso, regole::riga_json(riga));
}

Esito<ContestoChat> prepara_contesto_chat(guscio::Applicazione& app, const Chat& chat) {
    const auto home = percorsi::cartella_home();
    auto claude = comune::trova_claude(home);
    if (!claude)
        return errore(TipoErrore::Argomenti, std::string(tr("Claude non si trova sul Mac: installalo dal passo «Claude».",
                                                             "Claude isn’t on this Mac: install it from the “Claude” step.")));
    guscio::Eventi* eventi = &app.eventi;
    auto emettitore = std::make_shared<const Emettitore>([eventi](const json& valore) {
        // An event that cannot be sent is dropped: producers never wait for the page.
        try {
            eventi->emetti("chat-evento", valore);
        } catch (const std::exception&) {
        }
    });
    const auto file_impostazioni = comune::percorso_app_json(app.cartella_configurazione);
    auto configurazione = std::make_shared<ConfigurazioneChat>();
    configurazione->home = home;
    configurazione->claude = std::move(*claude);
    configurazione->modo_auto = scegli_auto(file_impostazioni);
    configurazione->modello = comune::modello_scelto(file_impostazioni);
    configurazione->collegamenti = stato_collegamenti_prompt(home, inglese());
    configurazione->file_chat = percorsi::unisci_percorso(comune::cartella_supporto(home), {"chat.json"});
    return ContestoChat{chat.condiviso(), std::move(configurazione), std::move(emettitore)};
}

bool consegna(const ContestoChat& contesto, Lotto lotto) {
    if (!lotto.eventi.empty()) {
        std::lock_guard blocco(contesto.condiviso->mutex_emissione);
        regole::emetti_eventi_chat(*contesto.emettitore, std::move(lotto.eventi));
    }
    bool scritte = true;
    for (const auto& [ingresso, riga] : lotto.righe)
        if (!ingresso->scrivi(riga)) scritte = false;
    return scritte;
}

Lotto chiudi_richieste_aperte(StatoChat& stato, const std::optional<std::string>& rifiuto) {
    Lotto lotto;
    const auto home = percorsi::cartella_home();
    for (auto& [numero, domanda] : stato.domande) {
        // A question of an earlier child is only closed: its child is gone and cannot be answered.
        if (rifiuto && stato.figlio && stato.figlio->generazione == domanda.generazione)
            lotto.scrivi_al_figlio(stato, regole::risposta_nega(domanda.id_richiesta, *rifiuto));
        regole::scrivi_registro_approvazioni(domanda.cartella, home, domanda.strumento,
                                             regole::descrivi_richiesta(domanda.strumento, domanda.ingresso, domanda.cartella),
                                             regole::registro::non_fatto.decisione, regole::registro::non_fatto.chi);
        lotto.eventi.push_back({{"id", id_domanda(numero)}, {"scelta", "scaduto"}, {"tipo", "permesso-chiuso"}});
    }
    stato.domande.clear();
    // Requests still being decided are answered the same way; their verdicts will find them gone.
    for (const auto& id_richiesta : stato.in_decisione)
        if (rifiuto && stato.figlio) lotto.scrivi_al_figlio(stato, regole::risposta_nega(id_richiesta, *rifiuto));
    stato.in_decisione.clear();
    return lotto;
}

Lotto chiudi_turno(StatoChat& stato) {
    Lotto lotto = chiudi_richieste_aperte(stato, std::nullopt);
    // The child's destructor kills its group and reaps it.
    stato.figlio.reset();
    ++stato.generazione;
    stato.turno_in_corso = false;
    stato.messaggio_in_sospeso.reset();
    return lotto;
}

void interrompi_turno(const ContestoChat& contesto, PerStop per_stop) {
    Lotto lotto;
    {
        Blocco stato(*contesto.condiviso);
        if (stato.avvelenato() || !stato->turno_in_corso) return;
        stato->fermato = true;
        const auto rifiuto = per_stop == PerStop::Si ? tr("Uno STOP è stato acceso: fermato.", "A STOP was turned on: stopped.")
                                                     : tr("Il cliente ha premuto Ferma.", "The customer pressed Stop.");
        lotto = chiudi_richieste_aperte(*stato, std::string(rifiuto));
        if (stato->figlio)
            lotto.scrivi_al_figlio(*stato, {{"request", {{"subtype", "interrupt"}}},
                                            {"request_id", "ferma-" + std::to_string(stato->figlio->generazione)},
                                            {"type", "control_request"}});
        if (per_stop == PerStop::Si)
            lotto.eventi.push_back({{"testo", tr("Hai acceso uno STOP: ho fermato la risposta in corso.",
                                                 "You turned on a STOP: I stopped the answer in progress.")},
                                    {"tipo", "avviso"}});
    }
    // A write error is ignored: the end of the child's output then ends the turn.
    (void)consegna(contesto, std::move(lotto));
}

std::string id_domanda(std::uint64_t numero) { return "p" + std::to_string(numero); }

std::optional<std::uint64_t> numero_domanda(std::string_view id) {
    if (!id.starts_with('p') || id.size() < 2) return std::nullopt;
    std::uint64_t numero = 0;
    const auto* fine = id.data() + id.size();
    const auto [dove, esito] = std::from_chars(id.data() + 1, fine, numero);
    if (esito != std::errc() || dove != fine || id_domanda(numero) != id) return std::nullopt;
    return numero;
}

json turno_utente(std::string_view messaggio) {
    return {{"message", {{"content", messaggio}, {"role", "user"}}}, {"type", "user"}};
}

std::optional<json> leggi_messaggio(std::string_view riga) {
    auto valore = analizza_json(riga);
    if (!valore || !valore->is_object()) return std::nullopt;
    return valore;
}

}  // namespace vrk::chat::interno
