#include "app/claude/claude.hpp"

#include "app/comune/log.hpp"
#include "app/connessioni/connessioni.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/apri.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/testo.hpp"

#include <algorithm>

namespace vrk::claude {

namespace {

constexpr std::size_t codice_minimo = 10;
constexpr std::size_t codice_massimo = 1200;

}  // namespace

bool codice_accesso_valido(std::string_view codice) {
    if (codice.size() < codice_minimo || codice.size() > codice_massimo) return false;
    if (std::ranges::count(codice, '#') != 1) return false;
    return std::ranges::all_of(codice, [](char c) {
        return testo::e_lettera_ascii(c) || testo::e_cifra(c) || std::string_view("#_-.~").find(c) != std::string_view::npos;
    });
}

Esito<json> accesso_avvia(Custodito<pannello::Accesso>& accesso) {
    PROVA_ASSEGNA(risposta, connessioni::avvia_accesso_claude(accesso));
    return json(std::move(risposta));
}

Esito<> accesso_codice(Custodito<pannello::Accesso>& record, std::string codice) {
    // The code opens the customer's account: it goes to the sign-in's input and nowhere else,
    // never into a log or a message.
    const auto pulito = testo::taglia(codice);
    if (!codice_accesso_valido(pulito))
        return errore(TipoErrore::Argomenti, std::string(tr("Il codice non sembra giusto: copialo tutto dalla pagina di Claude.",
                                                            "That code doesn’t look right: copy all of it from the Claude page.")));
    auto accesso = record.blocca();
    if (!accesso->ingresso)
        return errore(TipoErrore::Argomenti, std::string(tr("L'accesso non è in corso: premi di nuovo «Accedi a Claude».",
                                                            "Sign-in isn’t running: press “Sign in to Claude” again.")));
    const auto scritto = scrivi_tutto(accesso->ingresso.get(), std::string(pulito) + "\n");
    if (!scritto) return errore(TipoErrore::Sistema, Errore::da_errno("", scritto.error().codice).messaggio, scritto.error().codice);
    return {};
}

Esito<> accesso_riapri(Custodito<pannello::Accesso>& record) {
    auto accesso = record.blocca();
    const std::string uscita = *accesso->uscita->blocca();
    const auto link = connessioni::trova_link_accesso(uscita);
    if (!link)
        return errore(TipoErrore::Argomenti, std::string(tr("Il link non è ancora pronto: aspetta qualche secondo.",
                                                            "The link isn’t ready yet: wait a few seconds.")));
    if (e_a_secco()) {
        comune::scrivi_log_installer(apri::riga_apertura("<link di accesso a Claude>") + " (a secco: niente browser)");
        return {};
    }
    return apri::apri_indirizzo(*link);
}

Esito<> accesso_annulla(Custodito<pannello::Accesso>& record) {
    auto accesso = record.blocca();
    // Ending the child never fails the cancel: whatever the system says, the slot is emptied.
    if (accesso->figlio) accesso->figlio->termina();
    accesso->figlio.reset();
    accesso->ingresso.chiudi();
    accesso->avviato = false;
    return {};
}

}  // namespace vrk::claude
