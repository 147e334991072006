// Background services and control panel: what other modules see of it.
#pragma once

#include "piattaforma/custodito.hpp"

#include <memory>
#include <string>

namespace vrk::pannello {

// The running Claude Code sign-in, one for the whole run, kept behind a mutex by the dispatcher.
// At start no sign-in runs and nothing has been printed.
struct Accesso {
    // FIXME: the sign-in child's slot arrives with the sign-in commands; until then none runs.
    // What the sign-in has printed so far. The thread that reads the child's output appends to it
    // while the commands read it, so it is shared and has its own lock.
    std::shared_ptr<Custodito<std::string>> uscita = std::make_shared<Custodito<std::string>>();
};

}  // namespace vrk::pannello
