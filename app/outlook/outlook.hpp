// Outlook link and the easy replies: what other modules see of them.
#pragma once

#include "app/collegamenti/collegamenti.hpp"
#include "guscio/guscio.hpp"
#include "piattaforma/custodito.hpp"
#include "piattaforma/esito.hpp"
#include "piattaforma/json.hpp"

#include <string>

namespace vrk::outlook {

// The running Outlook sign-in, one for the whole run, kept behind a mutex by the dispatcher.
// At start no sign-in runs.
struct Accesso : collegamenti::PostoAccesso {};

// The Outlook card: the state read from files alone (no child, no network).
Esito<json> outlook_stato(std::string cartella);
// The sign-in in the browser, waited for; its outcome is recorded in the link record.
Esito<json> outlook_accedi(Custodito<Accesso>& accesso, std::string cartella);
Esito<void> outlook_annulla(Custodito<Accesso>& accesso);
// The Kit script's check of the link, recorded in the link record.
Esito<json> outlook_verifica(std::string cartella);
// After a native confirm: the script's sign-out, then the sign-in, account and link files go.
Esito<json> outlook_scollega(guscio::Applicazione& app, std::string cartella);
// The write actions on or off (on only after a native confirm), and the caps as they are after.
Esito<json> outlook_azioni(guscio::Applicazione& app, std::string cartella, bool accendi);
Esito<json> outlook_proposta(guscio::Applicazione& app, std::string cartella, std::string id, std::string scelta);

// The easy replies: automatic answers with the customer's own texts, sent by the Kit's Outlook
// script (or, without it, the WhatsApp script).
Esito<json> risposte_facili_stato(std::string cartella);
Esito<json> risposte_facili_imposta(guscio::Applicazione& app, std::string cartella, json impostazioni);
Esito<json> risposte_facili_spegni(std::string cartella);
Esito<json> risposte_facili_impara(std::string cartella);
Esito<json> risposte_facili_documenti();

}  // namespace vrk::outlook
