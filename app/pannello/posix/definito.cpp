// Whether the services are defined, on Linux: the unit files that the services script writes.
#include "app/pannello/interno.hpp"

namespace vrk::pannello::interno {

ServiziInstallati servizi_definiti(std::string_view home) {
    return {e_file(unita_systemd(home, etichetta_ponte)), e_file(unita_systemd(home, etichetta_ascolto))};
}

ServiziInstallati servizi_definiti(std::string_view home, const std::optional<json>&) {
    return servizi_definiti(home);
}

} // namespace vrk::pannello::interno
