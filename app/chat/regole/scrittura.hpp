// The file tools of Claude Code over the shared path rules: the paths that a request of a writing
// tool (Edit, Write, MultiEdit, NotebookEdit) or of a reading tool (Read, Glob, Grep, LS,
// NotebookRead) carries, judged in two flavours, Windows and POSIX. The host's flavour is the
// inline namespace, used with the real disk by regole.hpp.
#pragma once

#include "app/chat/regole/percorsi.hpp"

#include <optional>
#include <string_view>

namespace vrk::chat::regole {

VRK_OSPITE_WINDOWS namespace windows {

// Every path of a writing tool's input judged; the folder's local permissions and the customer's
// skills are judged by what the request writes.
DecisionePermesso decidi_scrittura(std::string_view strumento, const json& ingresso, const Luoghi& luoghi);
// A refusal for a reading tool whose path or pattern reaches what the read rule shuts; nothing
// when the read may go ahead.
std::optional<Rifiuta> rifiuto_lettura(std::string_view strumento, const json& ingresso, const Luoghi& luoghi);

}  // namespace windows

VRK_OSPITE_POSIX namespace posix {

DecisionePermesso decidi_scrittura(std::string_view strumento, const json& ingresso, const Luoghi& luoghi);
std::optional<Rifiuta> rifiuto_lettura(std::string_view strumento, const json& ingresso, const Luoghi& luoghi);

}  // namespace posix

}  // namespace vrk::chat::regole
