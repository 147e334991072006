// Outlook link: what other modules see of it.
#pragma once

namespace vrk::outlook {

// The running Outlook sign-in, one for the whole run, kept behind a mutex by the dispatcher.
// At start no sign-in runs.
struct Accesso {
    // FIXME: the sign-in child's slot arrives with the Outlook commands.
};

}  // namespace vrk::outlook
