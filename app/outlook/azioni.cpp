// The Outlook write actions: on after a native confirm and the script's typed one, off at once;
// and the customer's choice on one proposal.
#include "app/outlook/interno.hpp"
#include "app/outlook/outlook.hpp"

#include "app/comune/cartella.hpp"
#include "app/comune/conferma.hpp"
#include "app/comune/domande_risposte.hpp"
#include "app/comune/file.hpp"
#include "app/comune/kit.hpp"
#include "app/comune/programmi.hpp"
#include "app/comune/redazione.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/percorsi.hpp"

namespace vrk::outlook {

namespace {

using fornitori::outlook;

constexpr std::uint64_t secondi_azioni = 30;

struct Esecuzione {
    std::uint32_t codice = 0;
    std::string messaggio;
};

Esito<Esecuzione> accendi(guscio::Applicazione& app, std::string_view cartella, std::string_view home,
                          const std::string& script, const comune::Variabili& variabili, std::uint64_t secondi) {
    const bool si = comune::chiedi_conferma(
        app, tr("Accendo le azioni su Outlook?", "Turn on actions on Outlook?"),
        tr("Claude potrà proporti di mandare una mail, rispondere, inoltrare, segnare come lette o spostare in una cartella: al massimo 10 al giorno, ognuna solo con il tuo ok, ogni volta, qui nella casa. Una mail per volta, al massimo 10 destinatari. Mai cancellazioni. Le spegni quando vuoi.",
           "Claude can propose sending an email, replying, forwarding, marking as read or moving to a folder: at most 10 a day, each one only with your OK, every time, here on the home page. One email at a time, at most 10 recipients. Never deleting. You can turn them off whenever you like."),
        tr("Accendi", "Turn on"), tr("Non adesso", "Not now"));
    if (!si) return errore(TipoErrore::Annullato, std::string(tr("Annullato.", "Cancelled.")));
    const std::vector<std::string> argomenti = {"azioni", "accendi"};
    const comune::AttesaRisposta risposte[] = {{"per confermare", "SI"}};
    auto eseguito = comune::esegui_programma_kit(comune::argomenti_python(script, argomenti), risposte, home, cartella,
                                                 secondi, variabili);
    // The script may have turned them on before it stopped answering: the customer looks before
    // trying again.
    if (!eseguito && eseguito.error().tipo == TipoErrore::TempoScaduto)
        eseguito.error().messaggio = tr(
            "Outlook ci sta mettendo troppo: le azioni potrebbero essere già accese. Guarda la scheda «Outlook» tra poco e, se "
            "sono ancora spente, riprova.",
            "Outlook is taking too long: the actions may already be on. Look at the “Outlook” card in a moment and, if "
            "they’re still off, try again.");
    PROVA_ASSEGNA(esito, std::move(eseguito));
    const auto codice = static_cast<std::uint32_t>(esito.codice);
    return Esecuzione{codice, codice == 0 ? std::string() : fornitori::ultima_riga_utile(esito.testo, home)};
}

Esito<Esecuzione> spegni(std::string_view cartella, std::string_view home, const std::string& script,
                         const comune::Variabili& variabili) {
    const std::vector<std::string> argomenti = {"azioni", "spegni"};
    PROVA_ASSEGNA(esito, fornitori::ambiente_python(outlook, cartella, home, script, argomenti, std::nullopt, secondi_azioni, variabili));
    return Esecuzione{esito.codice, esito.codice == 0 ? std::string() : comune::maschera_uscita(esito.errori, home)};
}

}  // namespace

Esito<json> outlook_azioni(guscio::Applicazione& app, std::string cartella, bool accende) {
    return azioni_con_limite(app, std::move(cartella), accende, secondi_azioni);
}

Esito<json> azioni_con_limite(guscio::Applicazione& app, std::string cartella, bool accende, std::uint64_t secondi) {
    const auto home = percorsi::cartella_home();
    PROVA_ASSEGNA(valida, comune::valida_cartella(cartella, home, e_a_secco()));
    // The WhatsApp script does not stand in: the actions are Outlook's.
    const auto script = fornitori::script_fornitore(valida, outlook);
    if (!script) return json{{"ok", false}, {"stato", "da-installare"}};
    if (!comune::strumenti_presenti()) return json{{"ok", false}, {"motivo", "strumenti-apple"}};
    const auto variabili = fornitori::variabili_prova_fornitore(outlook);
    auto esito = accende ? accendi(app, valida, home, *script, variabili, secondi) : spegni(valida, home, *script, variabili);
    if (!esito && esito.error().tipo == TipoErrore::Annullato) return json{{"ok", false}, {"annullato", true}};
    if (!esito) return std::unexpected(std::move(esito).error());
    // The caps are read after the run, so the answer shows what the script left in place.
    return json{{"ok", esito->codice == 0}, {"messaggio", esito->messaggio}, {"azioni", json(comune::leggi_tetti(home, outlook.nome))}};
}

Esito<json> outlook_proposta(guscio::Applicazione& app, std::string cartella, std::string id, std::string scelta) {
    return fornitori::gestisci_proposta(app, outlook, cartella, id, scelta);
}

}  // namespace vrk::outlook
