// Remote listener and connection checks: what other modules see of them.
#pragma once

#include "app/pannello/pannello.hpp"
#include "guscio/guscio.hpp"
#include "piattaforma/custodito.hpp"
#include "piattaforma/esito.hpp"
#include "piattaforma/json.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vrk::connessioni {

// Claude Code's own account state, as `claude auth status --json` reports it.
struct LoginClaude {
    std::optional<bool> accesso;        // loggedIn; nothing when unknown
    std::optional<std::string> piano;   // the plan, lower case
    std::optional<std::string> account; // the address, masked: "m***@esempio.it"
};

// Runs Claude Code's account status for the home, bounded to 20 seconds; everything unknown when
// Claude Code is missing, does not answer in time or answers no JSON.
LoginClaude leggi_login_claude(std::string_view home);
// The reading of that answer.
LoginClaude login_da_stato(const json& stato);

// ---------------------------------------------------------------------------------------------
// Claude Code's sign-in, run hidden: the customer opens the page it announces and pastes back the
// code that the page shows.

// Starts `claude auth login --claudeai` unless a sign-in child still runs: "avviato" or "in
// corso". Its two outputs fill the record's shared text on threads of their own. A start failure
// reads "Il login non parte: <reason>" (the sign-in command's wording)...
Esito<std::string> avvia_accesso_claude(Custodito<pannello::Accesso>& accesso);
// ... or "l'accesso non parte: <reason>" (the account switch's).
Esito<std::string> stato_accesso(Custodito<pannello::Accesso>& accesso);
// The command: the progress object {fase, link, messaggio, accesso, piano, account}, with fase
// "nessuno", "attesa", "fatto" or "errore".
Esito<json> accesso_stato(Custodito<pannello::Accesso>& accesso);
// The command: signs Claude Code out (bounded to 30 seconds), then starts a new sign-in.
Esito<json> accesso_cambia(Custodito<pannello::Accesso>& accesso);
// The first link to one of Claude's own sign-in pages in a text, without the punctuation that
// follows it; nothing when there is none.
std::optional<std::string> trova_link_accesso(std::string_view testo);
// What a failed sign-in said: the last non-empty line, without links, of what it printed; at
// most 200 characters.
std::string messaggio_accesso(std::string_view uscita);

// ---------------------------------------------------------------------------------------------
// The Kit's module installer.

// Records the customer's consent to `testo` through the panel script, then runs the installer
// resources/pannello/installa.mjs (VRK_INSTALLA in dry-run mode) for the module with Node in the
// work folder, bounded to 180 seconds (an hour for "vocali"); the installer's JSON report as it
// printed it, whatever its `ok`.
Esito<json> crea_consenso(std::string_view cartella, std::string_view modulo, std::string_view testo,
                          std::span<const std::string> argomenti);

// Starts the remote listener from its configuration in the data folder; at every start, on a
// thread of its own, and after a change of the Claude working mode.
void avvia_ascolto(guscio::Applicazione& app);

}  // namespace vrk::connessioni
