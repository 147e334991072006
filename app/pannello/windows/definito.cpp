// Whether the services are defined, on Windows: the Task Scheduler keeps its tasks where a user may
// not read them, so the answer is the services script's, the same "installato" that the services
// state shows. No Node or a silent script reads as not installed.
#include "app/pannello/interno.hpp"
#include "app/pannello/pannello.hpp"

namespace vrk::pannello::interno {

ServiziInstallati servizi_definiti(std::string_view, const std::optional<json>& stato_tutti) {
    return {leggi_servizio_windows(stato_tutti, etichetta_ponte).installato,
            leggi_servizio_windows(stato_tutti, etichetta_ascolto).installato};
}

ServiziInstallati servizi_definiti(std::string_view home) {
    const std::string azione[] = {"stato-tutti"};
    return servizi_definiti(home, avvia_servizi_windows(azione));
}

} // namespace vrk::pannello::interno
