// Where the web view may go: only the application's own origin loads; links elsewhere leave for
// the system's opener when they are addresses a person would open, and go nowhere otherwise.
#pragma once

#include <string_view>

namespace vrk::guscio {

// The address belongs to the application's origin, exactly (no other port, no longer host name).
bool e_origine_app(std::string_view indirizzo) noexcept;

// An address the system may open outside the window: http://, https://, mailto:, tel:.
bool indirizzo_esterno_consentito(std::string_view indirizzo) noexcept;

enum class Navigazione {
    Carica,    // our own page: the web view goes there
    ApriFuori, // refused in the window, handed to the system's opener
    Rifiuta,   // refused and dropped
};

// `dal_cliente`: the navigation comes from a link the customer followed (or a new window the
// page asked for), not from a script or a redirect.
Navigazione decidi_navigazione(std::string_view indirizzo, bool dal_cliente) noexcept;

}  // namespace vrk::guscio
