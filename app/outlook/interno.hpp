// The Outlook link's own rules: the sign-in file, the card's evaluation of a script report, the
// verification, the sign-in address, the card's state from files, and the easy replies' script,
// state and texts. Private to the module.
#pragma once

#include "app/comune/processo.hpp"
#include "app/fornitori/fornitori.hpp"
#include "guscio/guscio.hpp"
#include "piattaforma/esito.hpp"
#include "piattaforma/json.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vrk::outlook {

// The two commands that turn something on through the script, with the script's time-out (the
// commands give theirs: 30 and 60 seconds).
Esito<json> azioni_con_limite(guscio::Applicazione& app, std::string cartella, bool accende, std::uint64_t secondi);
Esito<json> risposte_facili_con_limite(guscio::Applicazione& app, std::string cartella, json impostazioni, std::uint64_t secondi);

// home/.config/dorvanta/segreti/outlook.json, written by the Kit script after a sign-in.
std::string file_accesso_outlook(std::string_view home);

// The card's evaluation of a script report: {ok, stato, motivo, pausa, non_lette, dettaglio}, or
// the short failure form {ok, stato, motivo, dettaglio} for a report without `passo_successivo`.
// `fermo`: the stop-everything switch is on.
json valuta_stato_outlook(const std::optional<json>& rapporto, int codice, std::string_view dettaglio, bool fermo);

// Runs the script's check (120 seconds), evaluates it and records it in the link record. A missing
// script answers {ok: false, stato: "da-installare"} and records nothing.
json verifica_outlook(std::string_view cartella, std::string_view home, const comune::Variabili& variabili);

// The Microsoft identity platform's authorize endpoint for the common tenant, up to its query.
inline constexpr std::string_view inizio_microsoft = "https://login.microsoftonline.com/common/oauth2/v2.0/authorize?";
bool url_accesso_valido(std::string_view indirizzo, std::optional<std::string_view> base);

// The value when it is an object whose `evento` is "fatto".
const json* evento_fatto(const std::optional<json>& valore);

// The result of a sign-in child that ended, from its output, exit code and error text; nothing
// when the script's verification decides (a final report without either field, or no report
// and exit code 0). Every result given here goes into the link record.
std::optional<json> esito_accesso(std::string_view uscita, int codice, std::string_view errori, std::string_view home);

// The client id of the installed script's first "CLIENT_ID = " line: 36 hexadecimal digits and
// "-", surrounding double quotes removed; nothing for a script without a valid one.
std::optional<std::string> client_id(std::string_view testo_script);

// The card's state word and reason from what is on disk, by the first row that applies.
struct Disco {
    bool script = false;
    bool freni = false;
    bool client_id = false;
    bool accesso = false;
    bool account = false;
    std::optional<json> collegamento{};
};
std::pair<std::string, json> stato_da_disco(const Disco& disco);

// The account file's `nome` and `indirizzo` for the card (a full address never reaches it).
json account_per_scheda(const json& account);

// ---------------------------------------------------------------------------------------------
// Easy replies.

// The script that serves them: the Outlook one, else the WhatsApp one; always with the Outlook
// record, whose variables and label both take.
std::optional<std::string> trova_script_risposte(std::string_view cartella);
std::string script_whatsapp(std::string_view cartella);
// home/dorvanta/collegamenti/risposte-facili
std::string cartella_risposte_facili(std::string_view home);
// The cases the Kit proposed (proposti.json), at most 10, texts cleaned; empty for a missing or
// broken file.
json leggi_proposti(std::string_view home);
// The easy replies' state: the modules present, then the script's report when it is one.
json stato_risposte_facili(std::string_view cartella, std::string_view home, const comune::Variabili& variabili);

// The confirm box's title and summary for the settings, or the refusal's text.
struct Riassunto {
    bool accese = false;
    std::string titolo;
    std::string testo;
};
Esito<Riassunto> riassunto_impostazioni(const json& impostazioni);

}  // namespace vrk::outlook
