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

// Runs the application's panel script (VRK_PANNELLO_AIUTO in dry-run mode, where it also
// simulates the outside services) with Node and one panel command, `ingresso` on its standard
// input, bounded to 60 seconds; the JSON object it printed, whatever its exit code.
Esito<json> esegui_pannello_mjs(std::string_view comando, std::optional<std::string_view> ingresso);

// The stamp that a Kit client carries in its text: the line "const TIMBRO = {...};".
struct Timbro {
    std::string server;  // without trailing "/"
    bool prova = false;  // a test client
};
std::optional<Timbro> leggi_timbro(std::string_view testo);

}  // namespace vrk::pannello
