// Claude Code and Kit setup: what other modules see of it. The folder's Claude Code settings and
// their merge, the one-question test of Claude Code, Claude Code's installation and sign-in,
// Claude Code and Node in the customer's terminal, the Kit's client, modules and starter files,
// and the commands of the set-up screens.
#pragma once

#include "app/comune/programmi.hpp"
#include "app/pannello/pannello.hpp"
#include "guscio/guscio.hpp"
#include "piattaforma/custodito.hpp"
#include "piattaforma/esito.hpp"
#include "piattaforma/json.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/processo.hpp"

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

// Adds the missing folders to the user PATH, after keeping the PATH as it was before the first
// change (path-utente-prima.txt) and noting what it added (path-utente-aggiunte.txt, which the
// uninstall clean-up reads); the state afterwards.
Esito<std::string> collega_path_utente(std::string_view home, const std::optional<std::string>& claude);
// The command: {stato} as it is, or after the change the customer agreed to; `annullato` true
// when the customer declined, or in dry-run mode with a home that is not temporary.
Esito<json> claude_terminale_collega(guscio::Applicazione& app);

// Node for Claude Code's shell in a work folder: the support folder's node-per-claude.sh, named
// by CLAUDE_ENV_FILE in the folder's Claude Code settings, puts the application's Node (and
// Python) on that shell's PATH when the customer has none of their own.
VRK_OSPITE_WINDOWS namespace windows {
// The script's text, each folder in the Git Bash form that Claude Code's shell reads.
std::string testo_script_node(std::string_view bin, const std::optional<std::string>& python);
// Whether a CLAUDE_ENV_FILE value names the script, component by component.
bool nomina_script(std::string_view valore, std::string_view script);
}  // namespace windows
VRK_OSPITE_POSIX namespace posix {
std::string testo_script_node(std::string_view bin, const std::optional<std::string>& python);
bool nomina_script(std::string_view valore, std::string_view script);
}  // namespace posix
// {collegato, link_installazione, node_app, node_mac, serve}.
json stato_node_terminale(std::string_view home, std::string_view cartella);
Esito<json> node_terminale(std::string cartella);
// Asks first, unless the customer has a Node of their own; `annullato` true when declined.
Esito<json> node_terminale_collega(guscio::Applicazione& app, std::string cartella);
// Takes the settings entry away again; the script and the Node copy stay.
Esito<json> node_terminale_togli(std::string cartella);

// A visible terminal window with Claude Code: its own screen in a trusted folder of the
// application's, where only the terms question comes up, and its sign-in in the home folder.
Esito<json> claude_termini_apri();
Esito<json> accesso_terminale();

// ---------------------------------------------------------------------------------------------
// Claude Code's installation and sign-in.

VRK_OSPITE_WINDOWS namespace windows {
// The vendor's PowerShell installer, run by the system's Windows PowerShell.
processo::DescrizioneComando comando_installa_claude(std::string_view systemroot);
}  // namespace windows
VRK_OSPITE_POSIX namespace posix {
// npm installs the package into the customer's own prefix ~/.local (its command in
// ~/.local/bin), checking it against the registry's checksums.
processo::DescrizioneComando comando_installa_claude(std::string_view npm, std::string_view home);
}  // namespace posix
// What a failed installation says: the last non-blank line of its output, else of its errors,
// as it is; "errore sconosciuto" / "unknown error" without either.
std::string riga_errore_installazione(std::string_view uscita, std::string_view errori);
// Installs Claude Code and checks that the program search finds a `claude` that answers. In
// dry-run mode it only notes what it would run, unless VRK_PROVA_INSTALLA is "1".
Esito<json> installa_claude();

// The pasted code as Claude's page shows it: 10 to 1200 bytes, exactly one "#", otherwise only
// ASCII letters, digits and "_-.~".
bool codice_accesso_valido(std::string_view codice);
// The sign-in commands over the one sign-in record.
Esito<json> accesso_avvia(Custodito<pannello::Accesso>& accesso);
// Writes the trimmed code and a line feed to the sign-in's input, and to nothing else.
Esito<> accesso_codice(Custodito<pannello::Accesso>& accesso, std::string codice);
Esito<> accesso_riapri(Custodito<pannello::Accesso>& accesso);
Esito<> accesso_annulla(Custodito<pannello::Accesso>& accesso);

// ---------------------------------------------------------------------------------------------
// The Kit's client kit.mjs.

struct RisultatoClient {
    std::int32_t codice = 0;
    std::string testo;  // standard output, then a line feed and the trimmed standard error if any
};

// The application's own client (VRK_KIT_CLIENT in dry-run mode).
Esito<std::string> percorso_client_kit();
// Runs the folder's kit.mjs (else the application's) with Node in `cartella`, the arguments
// after it, bounded to 10 minutes. A non-zero exit is a result, not an error.
Esito<RisultatoClient> lancia_client_kit(std::string_view cartella, std::string_view home,
                                         std::span<const std::string> argomenti);

// The commands: the client with one of its allowed sub-commands ("stato", "aggiorna",
// "ripristina", "motore-config"), {codice, testo}; and the server that the client in use talks
// to, from its stamp.
Esito<json> esegui_kit(std::string cartella, std::vector<std::string> argomenti);
Esito<json> motore_kit(std::string cartella);

// ---------------------------------------------------------------------------------------------
// The work folder's preparation.

// A folder's client is the official one when it is the application's own, byte for byte (the
// comparison is of the SHA-256 of both): a stamp line can be copied, the content cannot.
bool client_ufficiale(std::string_view testo_client, std::string_view testo_ufficiale);
// The name as it goes into the map file: one line, no control characters and no Markdown or
// HTML signs (each becomes a blank), blanks collapsed and trimmed.
std::string nome_per_mappa(std::string_view nome);
struct ContaStarter {
    unsigned copiati = 0;
    unsigned presenti = 0;
};
// Copies the starter tree without touching what is there: a file that exists is counted and left.
// At the top level kit.mjs is left out (the client has its own step); .DS_Store everywhere.
Esito<> copia_starter(const std::string& sorgente, const std::string& destinazione, bool in_cima, ContaStarter& conta);
// The command: the folder made, trusted and filled, the report lines in order.
Esito<json> prepara_cartella(std::string cartella, std::string nome, std::string telegram);

// ---------------------------------------------------------------------------------------------
// The Kit's modules, the computer, the desktop.

// Explains, asks, then hands the installation and the consent to the Kit's installer.
Esito<json> installa_modulo(guscio::Applicazione& app, std::string cartella, std::string modulo);
// Whether Python is there for the modules that need it, and the proposal of Apple's tools (only
// a dry-run note: other systems have nothing to install).
Esito<json> strumenti_apple();
Esito<json> installa_strumenti_apple();
// "sistema" / "from the Mac", "incorporato" / "built in", any other word as it is.
std::string origine_mostrata(std::string_view origine);
// "Questo Mac: <processor> · Node <version> <origin> (<arch or ?>)", or "· Node non trovato", in
// this computer's words; the processor as the machine reports it.
std::string riga_macchina(const std::optional<comune::SceltaNode>& node, const std::optional<std::string>& architettura);
Esito<json> questo_mac();
// The desktop shortcut's row {esito, riga, avviso, tipo}.
Esito<json> collegamento_scrivania(std::string cartella, bool attivo);

}  // namespace vrk::claude
