// The media server's sign-in: `claude mcp login higgsfield` in an invisible terminal, kept in one
// slot for the whole run while the customer signs in through the browser, its output copied by a
// watcher thread, and the sign-in address taken from that output only from the service's roots.
#include "app/higgsfield/higgsfield.hpp"
#include "app/higgsfield/interno.hpp"

#include "app/comune/ambiente_figli.hpp"
#include "app/comune/log.hpp"
#include "app/comune/programmi.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/apri.hpp"
#include "piattaforma/custodito.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/testo.hpp"

#include <system_error>
#include <thread>

namespace vrk::higgsfield {

namespace {


// The slot's lock is held for every stop, check and lookup, never while a child is started.
Custodito<std::optional<AccessoHiggsfield>>& slot() {
    static Custodito<std::optional<AccessoHiggsfield>> accesso;
    return accesso;
}

bool fine_indirizzo(char32_t c) {
    return testo::e_spazio(c) || c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == U'"' || c == U']';
}

bool in_corso(pseudo::SessionePseudo& figlio) {
    const auto codice = figlio.controlla();
    return codice && !*codice;
}

}  // namespace

void chiudi_accesso_higgsfield(AccessoHiggsfield accesso) {
    auto figlio = std::move(accesso.figlio);
    if (!figlio) return;
    figlio->termina();
    figlio->chiudi();
    // The watcher, now the last holder or looking at an ended child, lets the session go.
}

void ferma_accesso_higgsfield() {
    auto bloccato = slot().blocca();
    if (!bloccato->has_value()) return;
    auto accesso = std::move(**bloccato);
    bloccato->reset();
    chiudi_accesso_higgsfield(std::move(accesso));
}

bool accesso_higgsfield_in_corso(Orologio::time_point adesso) {
    auto bloccato = slot().blocca();
    if (!bloccato->has_value()) return false;
    auto& accesso = **bloccato;
    if (in_corso(*accesso.figlio) && adesso - accesso.inizio < durata_massima_accesso) return true;
    auto finito = std::move(accesso);
    bloccato->reset();
    chiudi_accesso_higgsfield(std::move(finito));
    return false;
}

Esito<> avvia_accesso_con(const processo::DescrizioneComando& comando) {
    ferma_accesso_higgsfield();
    auto avviato = pseudo::avvia_pseudo(comando, pseudo::PermettiBatch::Si, misura_accesso);
    if (!avviato)
        return errore(TipoErrore::Avvio,
                      std::string(tr("Il login non parte: ", "The sign-in doesn’t start: ")) + avviato.error().messaggio);
    AccessoHiggsfield accesso{Orologio::now(), std::make_shared<comune::TestoCondiviso>(), *std::move(avviato)};
    try {
        std::thread(comune::pompa_pseudoconsole, accesso.figlio, accesso.testo).detach();
    } catch (const std::system_error& e) {
        // Without its watcher the sign-in could never be followed: it is stopped at once.
        chiudi_accesso_higgsfield(std::move(accesso));
        return errore(TipoErrore::Avvio, std::string(tr("Il login non parte: ", "The sign-in doesn’t start: ")) + e.what());
    }
    std::optional<AccessoHiggsfield> precedente;
    {
        auto bloccato = slot().blocca();
        precedente = std::exchange(*bloccato, std::move(accesso));
    }
    // A start that overlapped this one left its record: the later start wins.
    if (precedente) chiudi_accesso_higgsfield(std::move(*precedente));
    return {};
}

Esito<> avvia_accesso_higgsfield(std::string_view cartella, std::string_view home) {
    ferma_accesso_higgsfield();
    if (e_a_secco()) {
        comune::scrivi_log_installer("claude mcp login higgsfield (login nel browser)");
        return {};
    }
    const auto claude = comune::trova_claude(home);
    if (!claude) return errore(TipoErrore::Avvio, claude_non_trovato());
    processo::DescrizioneComando comando{
        .programma = *claude,
        .argomenti = {"mcp", "login", "higgsfield"},
        .cartella_lavoro = std::string(cartella),
    };
    comune::ambiente_claude_code(comando, home, *claude);
    return avvia_accesso_con(comando);
}

std::optional<std::string> primo_indirizzo(std::string_view t) {
    const auto inizio = t.find("https://");
    if (inizio == std::string_view::npos) return std::nullopt;
    std::size_t pos = inizio;
    while (pos < t.size()) {
        std::size_t dopo = pos;
        const auto c = testo::leggi_carattere(t, dopo);
        if (c && fine_indirizzo(*c)) break;
        pos = dopo;
    }
    return std::string(t.substr(inizio, pos - inizio));
}

bool indirizzo_accesso_ammesso(std::string_view indirizzo) {
    const bool radice = std::ranges::any_of(radici_accesso, [&](std::string_view r) { return indirizzo.starts_with(r); });
    if (!radice || indirizzo.size() > apri::massimo_indirizzo) return false;
    for (std::size_t pos = 0; pos < indirizzo.size();) {
        const auto c = testo::leggi_carattere(indirizzo, pos);
        if (!c || testo::e_spazio(*c) || *c == U'"' || *c == U'\'') return false;
    }
    return true;
}

std::optional<std::string> indirizzo_accesso_higgsfield() {
    auto bloccato = slot().blocca();
    if (!bloccato->has_value()) return std::nullopt;
    std::string copia;
    {
        std::lock_guard blocco((*bloccato)->testo->mutex);
        copia = (*bloccato)->testo->testo;
    }
    // Only the first address counts: a later one cannot be told apart from text the page printed.
    auto indirizzo = primo_indirizzo(comune::togli_sequenze_terminale(copia));
    if (!indirizzo || !indirizzo_accesso_ammesso(*indirizzo)) return std::nullopt;
    return indirizzo;
}

Esito<json> higgsfield_login(std::string cartella) {
    PROVA_ASSEGNA(qui, luogo(cartella));
    if (!ambito_higgsfield(qui.home, qui.cartella))
        return json{{"ok", false}, {"stato", valuta_higgsfield(qui.cartella, qui.home, std::nullopt, false)}};
    if (!comune::strumenti_presenti()) return json{{"ok", false}, {"motivo", "strumenti-apple"}};
    PROVA(avvia_accesso_higgsfield(qui.cartella, qui.home));
    return json{{"ok", true}, {"stato", valuta_higgsfield(qui.cartella, qui.home, std::nullopt, false)}};
}

Esito<json> higgsfield_controlla(guscio::Applicazione& app, std::string cartella) {
    PROVA_ASSEGNA(qui, luogo(cartella));
    auto stato = valuta_higgsfield(qui.cartella, qui.home, std::nullopt, true);
    const json* login = membro(stato, "login");
    if (login && *login == "collegato") {
        ferma_accesso_higgsfield();
        // The customer signed in through the browser: the application comes back to the front.
        if (app.porta_avanti) app.porta_avanti();
    }
    json risposta{{"ok", true}, {"stato", std::move(stato)}};
    if (auto indirizzo = indirizzo_accesso_higgsfield()) risposta["indirizzo"] = std::move(*indirizzo);
    return risposta;
}

Esito<json> higgsfield_riapri() {
    const auto indirizzo = indirizzo_accesso_higgsfield();
    if (!indirizzo) return json{{"ok", false}};
    if (e_a_secco()) {
        // The address carries the sign-in's one-time state: it stays out of the log.
        comune::scrivi_log_installer("open <pagina del login di Higgsfield>");
        return json{{"ok", true}};
    }
    PROVA(apri::apri_indirizzo(*indirizzo));
    return json{{"ok", true}};
}

}  // namespace vrk::higgsfield
