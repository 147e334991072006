// Background services and control panel: what other modules see of it.
#pragma once

#include "piattaforma/custodito.hpp"
#include "piattaforma/json.hpp"
#include "piattaforma/percorsi.hpp"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vrk::pannello {

// The running Claude Code sign-in, one for the whole run, kept behind a mutex by the dispatcher.
// At start no sign-in runs and nothing has been printed.
struct Accesso {
    // FIXME: the sign-in child's slot arrives with the sign-in commands; until then none runs.
    // What the sign-in has printed so far. The thread that reads the child's output appends to it
    // while the commands read it, so it is shared and has its own lock.
    std::shared_ptr<Custodito<std::string>> uscita = std::make_shared<Custodito<std::string>>();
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

}  // namespace vrk::pannello
