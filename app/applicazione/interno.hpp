// Inside the application shell's commands: what the system's folder picker answered, as a path.
#pragma once

#include <optional>
#include <string>

namespace vrk::applicazione::interno {

// The local path of the picker's answer; nothing when it names no folder of this machine.
std::optional<std::string> percorso_scelto(std::string scelta);

} // namespace vrk::applicazione::interno
