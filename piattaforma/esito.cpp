#include "piattaforma/esito.hpp"

#include <system_error>

namespace vrk {

Errore Errore::da_errno(std::string_view chiamata, int numero) {
    // The C library's own description, read in a thread-safe way on every system.
    std::string messaggio = std::generic_category().message(numero);
    if (!chiamata.empty()) messaggio = std::string(chiamata) + ": " + messaggio;
    return Errore{TipoErrore::Sistema, std::move(messaggio), numero};
}

}  // namespace vrk
