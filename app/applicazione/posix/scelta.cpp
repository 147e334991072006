// The folder picker's answer on GTK desktops: a path, or a file address that GLib turns into one.
#include "app/applicazione/interno.hpp"

#include "piattaforma/posix/glib.hpp"

#include <string_view>

namespace vrk::applicazione::interno {

std::optional<std::string> percorso_scelto(std::string scelta) {
    if (!scelta.starts_with("file:")) return scelta;
    std::string host;
    auto percorso = glib::file_di_uri(scelta, &host);
    // A file of another machine is no folder the application can live in.
    if (!percorso || (!host.empty() && host != "localhost")) return std::nullopt;
    return percorso;
}

} // namespace vrk::applicazione::interno
