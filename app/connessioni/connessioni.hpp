// Remote listener and connection checks: what other modules see of them.
#pragma once

#include "app/pannello/pannello.hpp"
#include "guscio/guscio.hpp"
#include "piattaforma/custodito.hpp"
#include "piattaforma/esito.hpp"
#include "piattaforma/json.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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
// When the panel script or the installer is not there, the report that says so
// ({ok: false, motivo: "in-arrivo", messaggio, righe: []}: what is missing and what still works);
// nothing when both are. crea_consenso answers it too, before any Node starts.
std::optional<json> installazione_impossibile();

// ---------------------------------------------------------------------------------------------
// The Kit's listener service answers the Telegram messages by running Claude Code; the
// application writes what it is given: ~/dorvanta/ascolto/config.json.

// Writes the configuration for the (already checked) work folder: which Claude Code and PATH,
// its arguments with actions on and paused, the language and the fixed answers. Returns the
// file's path; "Claude non si trova sul Mac." / "Claude isn’t on this Mac." without Claude Code,
// the system's text when the file cannot be written (the old one then stays).
Esito<std::string> scrivi_config_ascolto(guscio::Applicazione& app, std::string_view cartella);

// Refreshes the configuration of a listener set up earlier, for the saved work folder, so that it
// follows the current Claude Code, settings and language: at every start on a thread of its own,
// and after a change of the Claude working mode. Silent: nothing happens when there is no
// configuration yet or no acceptable saved folder.
void avvia_ascolto(guscio::Applicazione& app);

// ---------------------------------------------------------------------------------------------
// The state of the customer's links, read fresh at every call. Nothing here fails: whatever is
// missing or unreadable counts as not there.

// The connections file collegamenti.json in the application's support folder.
std::string percorso_collegamenti(std::string_view home);
// Its top object; the empty object for a missing file, text that is not UTF-8 or not JSON, or
// JSON that is not an object.
json leggi_collegamenti(std::string_view home);

// Whether config.env text `testo` sets `nome`: a line that, trimmed, begins with `nome` and "=",
// whose value (trimmed, stripped of leading and trailing quotes) is not empty. Names compare
// exactly.
bool chiave_presente(std::string_view testo, std::string_view nome);

// The Telegram state: {chiave, chat, collegato, ponte, ascolto, vocali, attivo}, from
// ~/dorvanta/telegram and whether the two services are installed; `vocali` is "pronti",
// "in-preparazione", "errore" or "no".
json stato_telegram(std::string_view home);
// The same, with the services' installed state already known.
json stato_telegram(std::string_view home, pannello::ServiziInstallati servizi);

// ---------------------------------------------------------------------------------------------
// The one-shot Claude Code session: Claude Code started for a few seconds in stream-JSON mode,
// asked only control requests (no model turn ever runs), and stopped again. It is how the system
// learns about the connectors (MCP servers) of the customer's Claude account.

// Whether an answer is provisional, so that the same request is to be asked again.
using Riprova = std::function<bool(const json& risposta)>;

// Runs one session in `cartella` (an already checked work folder): the initialize request first,
// then each of `richieste` (request bodies such as {"subtype":"mcp_status"}) in order, each sent
// once its predecessor is answered. The answer of a request is the `response` payload of a
// success, or {"errore": <error>} of any other control response; a provisional answer (`riprova`
// says so) is asked again after 1.5 seconds while that still fits in `tempo_massimo` seconds,
// counted from the initialize request. Fails, in the current language, when Claude Code is not
// found or does not start, when it exits, or when the time runs out before every answer came.
Esito<std::vector<json>> chiama_claude_una_volta(std::string_view cartella, std::span<const json> richieste,
                                                 std::uint64_t tempo_massimo, const Riprova& riprova);

// A predicate for requests that are never asked again.
bool mai(const json& risposta);

// The control request line: {"request":…,"request_id":…,"type":"control_request"}, compact, keys
// in byte order at every depth, one line feed at the end.
std::string riga_richiesta_controllo(std::string_view id, const json& richiesta);

// {"arguments":…,"subtype":"mcp_call","tool":"mcp__<server>__<strumento>"}, every character of the
// server name outside A-Z a-z 0-9 _ - made "_", as Claude Code names the server's tools.
json richiesta_mcp_call(std::string_view server, std::string_view strumento, const json& argomenti);

// The structured result of an `mcp_call` answer: its `structuredContent`, else its text when that
// is a JSON object. Fails with a sentence for the customer and, in `dettaglio`, the error of a
// failed control response (a text as it is, anything else as JSON), "isError <the first 120
// characters>" for a tool error, or "risposta non leggibile".
Esito<json> leggi_risultato_strumento_mcp(const json& risposta);

// ---------------------------------------------------------------------------------------------
// The connectors of the customer's Claude account: Gmail and Google Calendar.

struct Connettore {
    std::string_view chiave;  // the connector in commands and in collegamenti.json
    std::string_view parola;  // found in the name of its MCP server
    std::string_view passo;   // its step in the welcome plan
};
inline constexpr std::array<Connettore, 2> connettori{{
    {"gmail", "gmail", "posta-1"},
    {"calendario", "calendar", "calendario-1"},
}};

// The page's commands. Each error's message is the text the page shows.

// Checks one connector live through Claude Code, runs the read tests and saves the connections
// file: {stato, account, lettura}. A linked connector brings the window forward.
Esito<json> connessione_controlla(guscio::Applicazione& app, std::string cartella, std::string quale);
// Starts linking a connector: its sign-in page, or the connectors page of the Claude web
// application, in the browser; {modo, stato} ("connettore", "pagina") or, when it was already
// linked, {modo: "gia", stato, account}.
Esito<json> connessione_avvia(std::string cartella, std::string quale);
// The state of every connection: the saved one (`veloce`), or first checked through Claude Code.
Esito<json> connessioni_stato(std::string cartella, std::optional<bool> veloce);

// ---------------------------------------------------------------------------------------------
// Telegram.

// Turns on the bridge, the listener and the voice notes, after the customer's confirmation, once
// the bot is linked: {ok, vocali, righe, messaggio}; {ok: false, motivo: "collega-prima" or
// "strumenti-apple"}; {ok: false, annullato: true}; or an installer's own report when it failed.
Esito<json> telegram_attiva(guscio::Applicazione& app, std::string cartella);
// The activation itself, for a checked work folder; `testo` is the accepted confirmation as
// written (before this computer's wording), recorded in every consent. The voice-note
// preparation goes on in the background after the answer.
Esito<json> telegram_attiva_servizi(guscio::Applicazione& app, std::string_view cartella, std::string_view testo);

// One link action of the panel script ("collegamenti", "telegram-chiave", "telegram-codice",
// "telegram-chat", "stripe-chiave") with the pasted secret, cleaned and checked, on its standard
// input: the script's report, the secret shown as "[nascosto]" wherever it comes back.
Esito<json> collega(std::string azione, std::optional<std::string> segreto);

}  // namespace vrk::connessioni
