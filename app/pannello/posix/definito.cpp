// Whether a service is defined, on Linux: the unit file that the services script writes.
#include "app/pannello/interno.hpp"

namespace vrk::pannello::interno {

bool servizio_definito(std::string_view home, std::string_view etichetta) {
    return e_file(unita_systemd(home, etichetta));
}

} // namespace vrk::pannello::interno
