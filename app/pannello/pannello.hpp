// Background services and control panel: what other modules see of it.
#pragma once

#include "piattaforma/custodito.hpp"
#include "piattaforma/esito.hpp"
#include "piattaforma/fd.hpp"
#include "piattaforma/json.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/processo.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vrk::guscio {
struct Applicazione;
}
namespace vrk::chat {
class Chat;
}

namespace vrk::pannello {

// The running Claude Code sign-in, one for the whole run, kept behind a mutex by the dispatcher.
// At start no sign-in runs and nothing has been printed.
struct Accesso {
    // The sign-in child; its output pipes belong to the threads that read them.
    std::optional<processo::Figlio> figlio;
    // Its standard input, kept apart from the child so that a pasted code can be written to it.
    Fd ingresso = Fd();
    // The last child has ended, its end seen by the progress command, with this exit code.
    bool finito = false;
    std::int32_t codice_uscita = 0;
    // What the sign-in has printed so far, both outputs in arrival order. The threads that read
    // the child's output append to it while the commands read it, so it has its own lock.
    std::shared_ptr<Custodito<std::string>> uscita = std::make_shared<Custodito<std::string>>();
    // A sign-in was started during this run.
    bool avviato = false;
};

// The services script among the application's resources, which answers the action words
// ("riprendi-se-interrotto", "togli-per-disinstallazione", ...) for the system's service manager:
// the Windows one, or systemctl --user on Linux.
VRK_OSPITE_WINDOWS namespace windows {
inline constexpr std::string_view script_servizi = "resources/pannello/servizi-windows.mjs";
}
VRK_OSPITE_POSIX namespace posix {
inline constexpr std::string_view script_servizi = "resources/pannello/servizi-linux.mjs";
}

// Runs the services script with Node and the action words, bounded to 120 seconds, and gives the
// JSON it printed; nothing for no Node, no script, a failed start, a time-out or no JSON. In
// dry-run mode VRK_SERVIZI_WINDOWS names the script.
std::optional<json> avvia_servizi_windows(std::span<const std::string> azioni);

// The start-up's check: services that an update or a crash left stopped are started again.
void riprendi_servizi_interrotti();

// What launchctl answered: 0 is success; 113 means nothing was run; -1 a program that did not
// start or did not end in time. `testo` is its standard output followed by its standard error.
struct EsitoLaunchctl {
    std::int32_t codice = 113;
    std::string testo;
};
// The macOS service manager, which this system never runs for real: outside dry-run mode 113 and a
// not-available text; in dry-run mode VRK_LAUNCHCTL (bounded to 30 seconds), or a line in the test
// log and 113. The services' commands take this road exactly in dry-run mode.
EsitoLaunchctl esegui_launchctl(std::span<const std::string> argomenti);

// The secretary's two background services, the bot and the bridge's version, as the page shows them.
json stato_servizi();

// The brake state: `livello` ("tutto", "azioni" or "nessuno"), `pausa_azioni`, `tutto_fermo` and
// `freni` (the Kit's brakes script is there).
json stato_stop(std::string_view home);

// Piece names of the build: 1 to 40 bytes of a-z, 0-9 and "-", beginning with a letter; at most 60.
bool nomi_pezzi_validi(std::span<const std::string> nomi);
// The work folder's build script (VRK_COSTRUZIONE in dry-run mode), when it is a file.
std::optional<std::string> script_costruzione(std::string_view cartella);
// The body of `costruzione` for an accepted work folder ("ferma" with no pieces stops the build).
Esito<json> azione_costruzione(std::string_view cartella, std::string_view azione, std::span<const std::string> pezzi);

// Whether each background service counts as installed: on the launchd road of dry-run mode its
// agent file exists as a regular file; otherwise the system's service manager holds it (on Linux
// the services script's unit file, on Windows the services script's "installato", asked once for
// both, since each run of that script starts Node).
struct ServiziInstallati {
    bool ponte = false;
    bool ascolto = false;
};
ServiziInstallati servizi_installati(std::string_view home);

// Marks the welcome plan's mail and calendar steps after the connections file, through the
// welcome module; true when a step changed. Starts nothing when there is nothing to change.
bool piano_allinea(std::string_view cartella);

// ---------------------------------------------------------------------------------------------
// The page's commands. Each error's message is the text the page shows.

Esito<json> velandrino_stato();
Esito<json> velandrino_spegni(guscio::Applicazione& app);
Esito<json> velandrino_riavvia(guscio::Applicazione& app);
Esito<json> velandrino_accendi(guscio::Applicazione& app, std::string cartella);
Esito<json> velandrino_registro();
Esito<json> stop_accendi(guscio::Applicazione& app, chat::Chat& chat, std::string cartella, std::string livello);
Esito<json> stop_spegni(guscio::Applicazione& app, std::optional<std::string> quale);
Esito<json> stop_stato();
Esito<json> autonomia_alza(guscio::Applicazione& app, std::string cartella);
Esito<json> domande_leggi(std::string cartella, std::string pezzo);
Esito<json> domande_salva(std::string cartella, std::string pezzo, std::vector<json> risposte);
Esito<json> costruzione(std::string cartella, std::string azione, std::vector<std::string> argomenti);
// {motore: "assente"}, {annullato: true}, {avviato: <azione>} once started, or {in_corso: true}
// when a build already runs in the folder (nothing more is started).
Esito<json> costruzione_avvia(guscio::Applicazione& app, std::string cartella, std::string azione, double minutiClaude,
                              double minutiTuoi, std::vector<std::string> funzioni);
Esito<json> benvenuto(std::string cartella, std::vector<std::string> argomenti, std::optional<std::string> testo);
Esito<json> impara(std::string cartella, std::string azione, std::vector<std::string> argomenti);
Esito<json> impara_conferma(guscio::Applicazione& app, std::string cartella, std::string azione,
                            std::vector<std::string> argomenti, std::optional<std::string> ora);

// Runs the application's panel script (VRK_PANNELLO_AIUTO in dry-run mode, where it also
// simulates the outside services) with Node and one panel command, `ingresso` on its standard
// input, bounded to 60 seconds; the JSON object it printed, whatever its exit code.
Esito<json> esegui_pannello_mjs(std::string_view comando, std::optional<std::string_view> ingresso);
// The panel script that esegui_pannello_mjs runs.
Esito<std::string> script_pannello();
// What the customer reads when the panel script is not there (what is missing and what still
// works); nothing when it is.
std::optional<std::string> pannello_assente();

// The stamp that a Kit client carries in its text: the line "const TIMBRO = {...};".
struct Timbro {
    std::string server;  // without trailing "/"
    bool prova = false;  // a test client
};
std::optional<Timbro> leggi_timbro(std::string_view testo);

}  // namespace vrk::pannello
