// Whether a service is defined, on Windows: the Task Scheduler keeps its tasks where a user may not
// read them, so the answer is the services script's, the same "installato" that the services state
// shows. No Node or a silent script reads as not installed.
#include "app/pannello/interno.hpp"
#include "app/pannello/pannello.hpp"

namespace vrk::pannello::interno {

bool servizio_definito(std::string_view, std::string_view etichetta) {
    const std::string azione[] = {"stato-tutti"};
    return leggi_servizio_windows(avvia_servizi_windows(azione), etichetta).installato;
}

} // namespace vrk::pannello::interno
