// The native confirm box that a command shows before it changes the customer's system.
#pragma once

#include "guscio/guscio.hpp"

#include <optional>
#include <string_view>

namespace vrk::comune {

// Asks the customer with a native OK/Cancel box and waits for the answer: true for OK, false for
// Cancel, for any other way of closing the box and when no box can be shown. The four texts are
// already in the interface language. In dry-run mode VRK_AUTO may answer in advance (see
// `risposta_automatica`); the answer is then written to the test log and no box is shown.
// Called from a command's worker thread, never from the UI thread.
bool chiedi_conferma(guscio::Applicazione& app, std::string_view titolo, std::string_view testo,
                     std::string_view etichetta_ok, std::string_view etichetta_annulla);

// The answer that dry-run mode gives in advance: VRK_AUTO split at every comma, items compared
// exactly; true when one item is "conferma-si" (a yes anywhere wins), else false when one is
// "conferma-no", else nothing (the box must be shown). Nothing outside dry-run mode.
std::optional<bool> risposta_automatica();

}  // namespace vrk::comune
