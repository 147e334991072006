#include "piattaforma/esito.hpp"

#include <cstring>

namespace vrk {

Errore Errore::da_errno(std::string_view chiamata, int numero) {
    // strerror_r in its GNU form may return a static text instead of filling the buffer.
    char buffer[256];
    const char* descrizione = ::strerror_r(numero, buffer, sizeof buffer);
    std::string messaggio(descrizione);
    if (!chiamata.empty()) messaggio = std::string(chiamata) + ": " + messaggio;
    return Errore{TipoErrore::Sistema, std::move(messaggio), numero};
}

}  // namespace vrk
