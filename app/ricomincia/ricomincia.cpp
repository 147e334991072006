// The command that starts everything again from the first step, after a confirm.
#include "app/ricomincia/ricomincia.hpp"

#include "app/chat/regole/regole.hpp"
#include "app/claude/claude.hpp"
#include "app/comune/cartella.hpp"
#include "app/comune/conferma.hpp"
#include "app/comune/impostazioni.hpp"
#include "app/comune/lingua_file.hpp"
#include "app/comune/log.hpp"
#include "app/pannello/pannello.hpp"
#include "app/ricomincia/interno.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/parole.hpp"
#include "piattaforma/tempo.hpp"
#include "piattaforma/testo.hpp"

namespace vrk::ricomincia {

namespace {

constexpr std::size_t lunghezza_data = 15;

using interno::e_cartella;

json rifiuto(std::string_view motivo, std::string_view messaggio) {
    return {{"ok", false}, {"motivo", motivo}, {"messaggio", messaggio}};
}

std::string testo_conferma(const std::vector<std::string>& da_spostare, std::size_t servizi) {
    std::string testo_domanda;
    if (!da_spostare.empty())
        testo_domanda += testo::sostituisci_tutto(tr("Sposto {} in cartelle di backup con la data di oggi: non cancello niente. ",
                                                     "I’ll move {} into backup folders with today’s date: nothing gets deleted. "),
                                                  "{}", testo::unisci(da_spostare, tr(" e ", " and ")));
    if (servizi > 0)
        testo_domanda += tr("Fermo i servizi del Velandrino (Telegram, WhatsApp, la sera e il mattino). ",
                            "I’ll stop Velandrino’s services (Telegram, WhatsApp, evening and morning). ");
    testo_domanda += tr("L'app torna al passo 1. Il codice del Kit e il tuo abbonamento Claude restano validi.",
                        "The app goes back to step 1. Your Kit code and your Claude subscription stay valid.");
    return testo_domanda;
}

// A build still writing into the folder would follow it to its new name; its reply (or a folder
// with no build script) changes nothing of what follows.
void ferma_costruzione(std::string_view cartella) { (void)pannello::azione_costruzione(cartella, "ferma", {}); }

// Closes the open questions as not done, ends Claude Code's child (its whole process group) and
// moves the turn counter on, so that a turn still running sees the reset.
void azzera_chat(chat::Chat& chat) { chat::chiudi_chat(chat); }

std::string data_di_oggi() {
    auto data = tempo::adesso_locale(tempo::Formato::PerFile);
    return data.size() == lunghezza_data ? data : std::string("senza-data");
}

}  // namespace

Esito<json> ricomincia_da_capo(guscio::Applicazione& app, chat::Chat& chat, aggiornamento::Aggiornamento& aggiornamento) {
    if (chat::chat_occupata(chat))
        return rifiuto("chat", tr("Claude sta rispondendo in chat: aspetta che finisca, oppure premi «Ferma», poi riprova.",
                                  "Claude is replying in the chat: wait until it’s done, or press “Stop”, then try again."));
    if (aggiornamento::fase_occupata(aggiornamento.stato->blocca()->fase))
        return rifiuto("aggiornamento", tr("Sto aggiornando l'app: riprova quando ho finito.", "I’m updating the app: try again when I’m done."));

    const auto home = percorsi::cartella_home();
    const auto file_impostazioni = comune::percorso_app_json(app.cartella_configurazione);
    const auto cartella = comune::cartella_salvata(file_impostazioni, home);
    const auto dorvanta = percorsi::unisci_percorso(home, {"dorvanta"});
    std::vector<std::string> da_spostare;
    if (cartella && e_cartella(*cartella)) da_spostare.push_back(mostra_percorso(*cartella, home));
    if (e_cartella(dorvanta) && !(cartella && stessa_cartella(*cartella, dorvanta))) da_spostare.emplace_back("~/dorvanta");
    const auto servizi = servizi_installati(home).size();
    if (!comune::chiedi_conferma(app, tr("Ricomincio da capo?", "Shall I start over?"), testo_conferma(da_spostare, servizi),
                                 tr("Ricomincia da capo", "Start over"), tr("Annulla", "Cancel")))
        return json{{"ok", false}, {"annullato", true}};

    // A dry run acts only inside a temporary home, where the tests keep everything.
    if (e_a_secco() && !comune::e_cartella_temporanea(home)) {
        comune::scrivi_log_installer("ricomincia da capo (HOME non temporanea: niente spostato)");
        return json{{"ok", true}, {"simulato", true}, {"spostate", json::array()}, {"servizi", 0},
                    {"messaggio", "A secco: niente spostato."}};
    }
    if (cartella && e_cartella(*cartella)) ferma_costruzione(*cartella);
    const auto dati = comune::cartella_supporto(home);
    if (!e_a_secco()) {
        const std::string togli[] = {"togli-tutto"};
        (void)pannello::avvia_servizi_windows(togli);
    }
    azzera_chat(chat);

    auto esito = sposta_da_parte({.home = home,
                                  .cartella = cartella,
                                  .file_impostazioni = file_impostazioni,
                                  .cartella_dati = dati,
                                  .data = data_di_oggi(),
                                  .dominio = dominio_launchd()});
    if (!esito) {
        auto e = std::move(esito).error();
        e.messaggio = parole::del_computer(e.messaggio);
        return std::unexpected(std::move(e));
    }
    azzera_chat(chat);
    claude::dimentica_prova_claude();
    return esito;
}

}  // namespace vrk::ricomincia
