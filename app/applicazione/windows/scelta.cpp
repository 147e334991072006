// The folder picker's answer on Windows: the common item dialog answers file system paths, so an
// address in their place names no folder the application can live in.
#include "app/applicazione/interno.hpp"

namespace vrk::applicazione::interno {

std::optional<std::string> percorso_scelto(std::string scelta) {
    if (scelta.starts_with("file:")) return std::nullopt;
    return scelta;
}

} // namespace vrk::applicazione::interno
