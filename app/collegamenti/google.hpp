// The Kit's Google module as the Google commands run it: the checks of the folder and of the
// module, the steps file, the two runners and the reading of their reports, and the checks of
// what the customer typed. Private to the module.
#pragma once

#include "app/comune/processo.hpp"
#include "piattaforma/esito.hpp"
#include "piattaforma/json.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vrk::collegamenti {

// The checked work folder and the module's script.
struct ModuloGoogle {
    std::string cartella;
    std::string script;
};

// Either the module, or the early result that the command answers as it is ({"modulo":
// "assente"}, or the missing Python). Errors: the folder's refusal, a provider other than "google".
Esito<std::variant<ModuloGoogle, json>> controlla_modulo(std::string_view cartella, std::string_view fornitore);

// moduli/collega-google/collega_google.py when it is a regular file (a link is not followed).
std::optional<std::string> script_google(std::string_view cartella);

// The steps file of format "dorvanta-passi-collegamento/1" in the interface language; nothing for
// another provider, a missing or unreadable file, text that is not JSON, or another format.
std::optional<json> leggi_passi_app(std::string_view cartella, std::string_view fornitore);

// The module's command: Python, the script and the arguments, in the work folder, the base
// environment plus no byte-code files, UTF-8 output, no browser and the fake Google's variables.
processo::DescrizioneComando comando_google(const ModuloGoogle& modulo, std::span<const std::string> argomenti);

// In dry-run mode the fake Google's address and time-out variables that are set; else none.
comune::Variabili ambiente_google_finto();

// Runs the module to its end and gives its report with `uscita`, the exit code. A script that
// printed no JSON object gets one made of its last three useful lines. A time-out reads "Ci sta
// mettendo troppo: riprova tra poco."; other failures keep the runner's text.
Esito<json> esegui_google(const ModuloGoogle& modulo, std::span<const std::string> argomenti,
                          std::optional<std::string_view> ingresso, std::uint64_t secondi);

// Runs the module in the invisible terminal and answers its "per confermare" with "SI"; 90
// seconds. The report is completed from the screen text (see rapporto_con_conferma).
Esito<json> esegui_con_conferma(const ModuloGoogle& modulo, std::span<const std::string> argomenti);

// The report of a confirmed run: the JSON object on the screen (or an empty one), `ok` from the
// exit code and `messaggio` from the last two useful lines when the script gave none, `righe` the
// last six useful lines, `uscita` the exit code.
json rapporto_con_conferma(std::int32_t codice, std::string_view testo);

// The last `n` lines of an output that mean something to the customer: terminal sequences and
// carriage returns removed, trimmed, empty lines, JSON lines and the echo "SI" left out, each cut
// to 400 characters.
std::vector<std::string> righe_utili(std::string_view testo, std::size_t n);

// A text of the steps file at a dotted key, in Italian only: a text that is not blank and has at
// most 2999 characters; else the built-in text.
std::string testo_passi(const std::optional<json>& passi, std::string_view chiave, std::string_view predefinito);

json risultato_annullato();
json risultato_errore(std::string_view messaggio);

// A value of the command's `valori` as text; the empty text when it is missing or not a text.
std::string valore_testo(const std::optional<json>& valori, std::string_view chiave);

// Checks of what the customer chose or typed.
std::optional<std::string> leggi_euro(std::string_view testo);
std::string mostra_euro(std::string_view importo);
bool id_proposta_valido(std::string_view id);
std::string testo_livello(const std::optional<json>& passi, std::string_view livello);
std::string minuscola_iniziale(std::string_view testo);
std::optional<std::string> numero_ads(std::string_view testo);
bool proprieta_analytics_valida(std::string_view testo);
bool sito_valido(std::string_view testo);
bool token_valido(std::string_view testo);

// The published address of Google's authorisation endpoint, up to its query.
inline constexpr std::string_view inizio_google = "https://accounts.google.com/o/oauth2/v2/auth?";

// The Google authorisation endpoint, checked against a local fake's base in dry-run mode.
bool url_autorizzazione_valido(std::string_view indirizzo, std::optional<std::string_view> base);

}  // namespace vrk::collegamenti
