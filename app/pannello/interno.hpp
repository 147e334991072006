// What the files of the background services and the control panel share among themselves; private
// to the module. The text rules are pure functions so that the tests can run them over tables.
#pragma once

#include "app/comune/kit.hpp"
#include "app/comune/processo.hpp"
#include "app/connessioni/connessioni.hpp"
#include "piattaforma/esito.hpp"
#include "piattaforma/json.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/processo.hpp"

#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vrk::pannello::interno {

// ---------------------------------------------------------------------------------------------
// Files and folders.

// An existing regular file, links followed to their target.
bool e_file(const std::string& percorso);
// A regular file that is not a link: a folder, a link or a path that cannot be examined is not.
bool e_file_non_collegamento(const std::string& percorso);

// The work folder as the page sent it, accepted for the customer's home and dry-run mode; the
// refusal's message is the text the page shows.
Esito<std::string> cartella_accettata(std::string_view cartella);

// "Node.js non trovato, né sul Mac né dentro l'app." in the interface language.
Errore node_mancante();

// A Kit Node module run as the system runs them: Node, the module, the arguments, "--json",
// "--cartella" and the work folder, in the work folder, with the base environment for the home and
// the folders of Claude Code (when given) and Node leading PATH. CLAUDE_BIN is the caller's.
processo::DescrizioneComando comando_modulo(const std::string& node, std::string_view modulo,
                                            std::span<const std::string> argomenti, std::string_view cartella,
                                            std::string_view home, const std::optional<std::string>& claude);

// The Kit's own test switches: in dry-run mode each one that is set reaches the child with its
// value; outside it none does, whatever the application's environment holds.
void variabili_solo_a_secco(processo::DescrizioneComando& comando, std::span<const std::string_view> nomi);

// The first line of a text (a carriage return before its end dropped), at most `massimo` characters.
std::string_view prima_riga(std::string_view testo, std::size_t massimo);

// An unsigned decimal number with an optional leading "+"; nothing for anything else or an overflow.
std::optional<std::uint32_t> numero_u32(std::string_view testo);
std::optional<std::uint64_t> numero_u64(std::string_view testo);

// ---------------------------------------------------------------------------------------------
// Background services.

inline constexpr std::string_view etichetta_ponte = "com.dorvanta.telegram-ponte";
inline constexpr std::string_view etichetta_ascolto = "com.dorvanta.velandrino-ascolto";
inline constexpr std::string_view dominio_launchd = "gui/501";
// The folder of the service definitions on the launchd road: home/.velandrino-nessun-servizio.
inline constexpr std::string_view cartella_definizioni = ".velandrino-nessun-servizio";

// The domain, a slash and the label.
std::string bersaglio_launchd(std::string_view etichetta);
// home/.velandrino-nessun-servizio/<label>.plist
std::string definizione_launchd(std::string_view home, std::string_view etichetta);

// The test log's line for a launchctl call of dry-run mode: the call that this system's own
// service manager would get in its place (POSIX: systemctl --user on the label's unit; Windows:
// schtasks on the label's task); a call with no counterpart, as it was given.
VRK_OSPITE_WINDOWS namespace windows {
std::string riga_servizi_a_secco(std::span<const std::string> argomenti);
}  // namespace windows
VRK_OSPITE_POSIX namespace posix {
std::string riga_servizi_a_secco(std::span<const std::string> argomenti);
}  // namespace posix

struct StatoServizio {
    bool installato = false;
    bool caricato = false;
    bool acceso = false;
    std::optional<std::uint64_t> pid;
    std::optional<std::string> ultima_uscita;  // at most 60 characters
    bool spento = false;
};
json in_json(const StatoServizio& stato);

// The services script's entry for the label in its `servizi` member; all false and null without
// a reply or an entry. A pid counts only while the service runs.
StatoServizio leggi_servizio_windows(const std::optional<json>& risposta, std::string_view etichetta);
// What launchctl's `print` says of a running service: the running state, its pid (the last
// "pid = " line decides; an invalid number clears it) and the last exit code (60 characters).
void leggi_print_launchd(std::string_view testo, StatoServizio& stato);
// A line of the disabled listing reads "<label>" ... "=> disabled" or "=> true".
bool servizio_disattivato(std::string_view elenco, std::string_view etichetta);

// The bridge's version, major then minor.
struct VersionePonte {
    std::uint32_t maggiore = 1;
    std::uint32_t minore = 0;
    auto operator<=>(const VersionePonte&) const = default;
};
// From the bridge's text: the PONTE_VERSIONE line's "major.minor"; 1.0 without a readable one.
VersionePonte versione_ponte_da_testo(std::string_view testo);
// Nothing when the file cannot be read as UTF-8 text.
std::optional<VersionePonte> leggi_versione_ponte(const std::string& file);

// The overall word: "da-collegare", "da-accendere", "acceso", "spento", "a-meta" or "fermo".
std::string_view parola_stato(bool collegato, const StatoServizio& ponte, const StatoServizio& ascolto);

// The bridge's environment Python, whose presence with media.py also makes media possible.
VRK_OSPITE_WINDOWS namespace windows {
inline constexpr std::string_view python_ponte[] = {"dorvanta", "telegram", "venv", "Scripts", "python.exe"};
}
VRK_OSPITE_POSIX namespace posix {
inline constexpr std::string_view python_ponte[] = {"dorvanta", "telegram", "venv", "bin", "python"};
}

// The Telegram state and its config.env rule are the connections module's.
using connessioni::chiave_presente;
using connessioni::stato_telegram;

// The unit file of a service as the services script for Linux writes it.
std::string unita_systemd(std::string_view home, std::string_view etichetta);
// Whether the system's service manager holds the services' definitions, outside dry-run mode: on
// Linux the services script's unit files, on Windows the services script's own answer. The second
// form reads that answer from a "stato-tutti" the caller already has (Linux ignores it).
ServiziInstallati servizi_definiti(std::string_view home);
ServiziInstallati servizi_definiti(std::string_view home, const std::optional<json>& stato_tutti);


// How a restart went: each service restarted, failed, or neither (turned off, not installed).
struct ConteggioRiavvio {
    int riavviati = 0;
    int falliti = 0;
};
// One services-script reply to "riavvia".
void conta_riavvio(ConteggioRiavvio& conteggio, const std::optional<json>& risposta);
// `ok` and `messaggio` of the restart.
json esito_riavvio(const ConteggioRiavvio& conteggio);

// The last `quante` non-blank lines of a log, cleaned of personal data, each at most 240
// characters; nothing for a file that is missing, unreadable or not UTF-8.
std::vector<std::string> ultime_righe(const std::string& file, std::size_t quante, std::string_view home);

// ---------------------------------------------------------------------------------------------
// Stop switches and autonomy.

// home/dorvanta/controllo/freni.py
std::string percorso_freni(std::string_view home);
// In dry-run mode without VRK_TERMINALE_VERO only the test log records the window.
Esito<> esegui_in_terminale(std::span<const std::string> lista, std::string_view cartella);
// The last `quante` lines of a text, in order.
std::vector<std::string> ultime_di(std::string_view testo, std::size_t quante);

// ---------------------------------------------------------------------------------------------
// Question sheets.

// Control characters (below U+0020 and U+007F to U+009F) removed, trimmed, at most `massimo`.
std::string pulisci_campo(std::string_view testo, std::size_t massimo);
// 1 to 20 bytes of ASCII letters, digits, "-" and "_".
bool id_domanda_valido(std::string_view id);
// A question that asks for a secret becomes the sign-in question.
json crea_domanda(std::string id, std::string_view testo, std::string_view aiuto);
// Up to ten numbered lines that end with "?".
std::vector<json> domande_da_markdown(std::string_view testo);
// The sheet of a piece of the (accepted) work folder.
Esito<json> leggi_domande(std::string_view cartella, std::string_view pezzo);
// risposte.md for the questions and their answers, in order.
std::string testo_risposte_md(std::string_view pezzo, std::string_view data_ora,
                              std::span<const std::pair<std::string, std::string>> domande_risposte);

// ---------------------------------------------------------------------------------------------
// Build runner.

// The action arguments of `costruzione`, or its refusal.
Esito<std::vector<std::string>> argomenti_azione(std::string_view azione, std::span<const std::string> pezzi);
bool costruzione_completa(const json& rapporto);
json errore_breve(std::string_view testo);
// Node with the build script; Claude Code named by CLAUDE_BIN when found.
Esito<processo::DescrizioneComando> comando_costruzione(const std::string& script, std::string_view cartella,
                                                        std::string_view home, std::span<const std::string> argomenti);
// Starts the command with both outputs appended to .vrk/costruzione/app-uscite.log and lets it run.
Esito<> avvia_costruzione_in_fondo(const processo::DescrizioneComando& comando, std::string_view cartella);
// Whether a run that avvia_costruzione_in_fondo started for the folder has not ended yet.
bool corsa_in_corso(std::string_view cartella);

// A consent file path that the panel script gave: inside the work folder, component by component,
// with no ".." component that could lead out of it.
bool consenso_dentro(std::string_view file, std::string_view cartella);
// Writes the consent record through the panel script and gives the file it made.
Esito<std::string> crea_consenso(const json& record, std::string_view cartella);

// ---------------------------------------------------------------------------------------------
// Welcome plan.

inline constexpr std::string_view modulo_benvenuto_app = "resources/benvenuto/benvenuto.mjs";

// The text after "const VERSIONE = '" up to the next "'": three unsigned 32-bit numbers.
std::optional<comune::VersioneModulo> versione_modulo(std::string_view testo);
// Which copy of the welcome module runs when both qualify.
enum class Copia { App, Kit };
Copia copia_preferita(std::optional<comune::VersioneModulo> app, std::optional<comune::VersioneModulo> kit);

// Connection records of the connections file.
bool collegamento_attivo(const json& voce);
bool collegamento_rotto(const json& voce);
using connessioni::leggi_collegamenti;
std::vector<std::string> passi_collegati(const json& collegamenti);
std::vector<std::string> passi_da_segnare(const json& piano, std::span<const std::string> collegati);
std::vector<std::string> passi_da_ricollegare(const json& piano, const json& collegamenti);
// The plan file of the work folder; an empty object when it cannot be read.
json leggi_piano(std::string_view cartella);

Esito<std::string> modulo_benvenuto(std::string_view cartella);
bool applica_allineamento(const std::string& modulo, std::string_view cartella, std::string_view home);
bool argomenti_benvenuto_validi(std::span<const std::string> argomenti);

// ---------------------------------------------------------------------------------------------
// Lessons.

// 8 digits, "-", 1 to 3 digits.
bool id_proposta_valido(std::string_view id);
// "R" and 1 to 5 digits.
bool id_regola_valido(std::string_view id);
// "HH:MM", 00:00 to 23:59.
bool e_ora_valida(std::string_view ora);
bool azione_impara_permessa(std::string_view azione, std::span<const std::string> argomenti);
std::optional<std::string> trova_impara(std::string_view cartella);
Esito<json> esegui_impara(std::string_view cartella, const std::string& modulo, std::span<const std::string> argomenti,
                          std::uint64_t secondi);
// The rule's text (240 characters) of the list's element with that id.
std::optional<std::string> testo_regola(const json& risposta, std::string_view lista, std::string_view id);
// The confirmation text of approving the rules' texts, in the interface language.
std::string testo_approva(std::span<const std::string> testi);

}  // namespace vrk::pannello::interno
