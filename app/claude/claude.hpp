// Claude Code and Kit setup: what other modules see of it. The folder's Claude Code settings and
// their merge, the one-question test of Claude Code, whether a terminal already finds Claude
// Code, and the run of the Kit's client.
#pragma once

#include "piattaforma/esito.hpp"
#include "piattaforma/json.hpp"
#include "piattaforma/percorsi.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vrk::claude {

// ---------------------------------------------------------------------------------------------
// The work folder's Claude Code settings, <cartella>/.claude/settings.json.

// Adds the Kit's status commands to `permissions.allow` and the variables Claude Code needs to
// `env`, keeping everything else; a shape it does not understand is left alone with a message.
// The number of entries added (0: nothing written).
Esito<int> unisci_permessi_claude(std::string_view cartella);
// The settings object; nothing when the file does not exist; a Formato error for a file that is
// not a JSON object, a Sistema one for any other failure.
Esito<std::optional<json>> leggi_impostazioni_claude(const std::string& percorso);
// Writes the whole value, indented, through ".settings.json.app-tmp" and a rename, after keeping
// a copy of the first file as "settings.json.prima-0.5.0" (never replaced).
Esito<> scrivi_impostazioni_claude(const std::string& percorso, const json& valore);
// Makes `destinazione` the same file as `sorgente` unless both have the same size and
// modification time: a hard link, else a copy with the source's time, put in place by a rename
// of a temporary sibling, so that the destination is never missing or half written.
Esito<> copia_se_diverso(const std::string& destinazione, const std::string& sorgente);

// ---------------------------------------------------------------------------------------------
// The test of Claude Code: one tiny question in print mode.

struct EsitoProva {
    std::string esito;      // "ok", "assente", "tempo", or an error class ("accesso", "piano", ...)
    std::string messaggio;  // empty for "ok"; else the customer's sentence, in the current language
};
json in_json(const EsitoProva& prova);

EsitoProva esito_prova(std::string_view classe);
// Runs the test for the home, bounded to 25 seconds. A good result is remembered for 600 seconds
// per home and answered again without a run; a failure is written to the last-error file.
EsitoProva prova_claude_esegui(std::string_view home);
// Forgets the remembered good result, so that the next test runs Claude Code again.
void dimentica_prova_claude();

// The command: always runs the test.
Esito<json> claude_prova();

// ---------------------------------------------------------------------------------------------
// Claude Code in the customer's terminal.

// The folders a terminal needs for this Claude Code, in order: ~/.local/bin when Claude Code lies
// there, the application's Python folder when it is there, the support folder's bin when the
// customer has no recent enough Node of their own and the application carries one.
std::vector<std::string> cartelle_per_terminale(std::string_view home, const std::optional<std::string>& claude);
// "serve" while one of those folders is missing from the user PATH, "fatto" when none is, and
// the empty text when there is nothing to tell (no Claude Code, no folder, PATH unreadable).
std::string stato_serve_fatto(std::string_view home, const std::optional<std::string>& claude);
// The customer's own Node on PATH when it is at least 20.19.3 and not the application's: its
// version text.
std::optional<std::string> node_di_sistema(std::string_view home);
// The Node that the application carries with it.
std::optional<std::string> node_dell_app(std::string_view home);

// ---------------------------------------------------------------------------------------------
// The Kit's client kit.mjs.

struct RisultatoClient {
    std::int32_t codice = 0;
    std::string testo;  // standard output, then a line feed and the trimmed standard error if any
};

// The application's own client (VRK_KIT_CLIENT in dry-run mode).
Esito<std::string> percorso_client_kit();
// Runs the folder's kit.mjs (else the application's) with Node in `cartella`, the arguments
// after it. A non-zero exit is a result, not an error.
Esito<RisultatoClient> lancia_client_kit(std::string_view cartella, std::string_view home,
                                         std::span<const std::string> argomenti);

}  // namespace vrk::claude
