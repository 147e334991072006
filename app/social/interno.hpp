// The social link's pieces that its tests reach.
#pragma once

#include "piattaforma/json.hpp"
#include "piattaforma/percorsi.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace vrk::social {

inline constexpr std::string_view formato_verifica = "dorvanta-social-verifica/1";
static_assert(formato_verifica.size() == 26);

// A step word as the panel knows it: "fatto" for none, "altro" for anything it does not know.
std::string passo_social(const json* passo);
// The accepted report reduced to the shared flags, the next common step and one summary per
// platform that the report describes.
json riassumi_verifica_social(const json& rapporto);

VRK_OSPITE_WINDOWS namespace windows {
// The lines for a PowerShell window: Git Bash called with "&", texts in PowerShell quotes.
json comandi_social(std::string_view cartella, const std::optional<std::string>& bash);
// The same with the Git Bash that the application finds (its own first, then the system's).
json comandi_social(std::string_view cartella);
}  // namespace windows
VRK_OSPITE_POSIX namespace posix {
// The lines for a POSIX shell: the folder in single quotes, bash by its name.
json comandi_social(std::string_view cartella);
}  // namespace posix

}  // namespace vrk::social
