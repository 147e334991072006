// The folder picker's answer on GTK desktops: a path, or a file address that GLib turns into one.
#include "app/applicazione/interno.hpp"

#include <glib.h>

#include <memory>
#include <string_view>

namespace vrk::applicazione::interno {

std::optional<std::string> percorso_scelto(std::string scelta) {
    if (!scelta.starts_with("file:")) return scelta;
    gchar* host = nullptr;
    std::unique_ptr<gchar, decltype(&g_free)> percorso(g_filename_from_uri(scelta.c_str(), &host, nullptr),
                                                       &g_free);
    std::unique_ptr<gchar, decltype(&g_free)> nome_host(host, &g_free);
    // A file of another machine is no folder the application can live in.
    if (!percorso || (nome_host && std::string_view(nome_host.get()) != "localhost")) return std::nullopt;
    return std::string(percorso.get());
}

} // namespace vrk::applicazione::interno
