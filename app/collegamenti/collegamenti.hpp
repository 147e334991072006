// Google links: what other modules see of them.
#pragma once

namespace vrk::collegamenti {

// The running Google authorisation, one for the whole run, kept behind a mutex by the dispatcher.
// At start no authorisation runs.
struct Autorizzazione {
    // FIXME: the authorisation child's slot arrives with the linking commands.
};

}  // namespace vrk::collegamenti
