// Google links: what other modules see of them.
#pragma once

#include <string_view>

namespace vrk::collegamenti {

// The running Google authorisation, one for the whole run, kept behind a mutex by the dispatcher.
// At start no authorisation runs.
struct Autorizzazione {
    // FIXME: the authorisation child's slot arrives with the linking commands.
};

// Whether the page may have an address opened: one of the fixed pages (also followed by "?" and
// a query), or an address of at most 399 bytes, without blanks or control characters, under one
// of the consoles of the linked services.
bool link_console(std::string_view indirizzo);

}  // namespace vrk::collegamenti
