// The application's road on a Windows build without a web view (the WebView2 SDK does not reach
// the machine that builds it): what needs no window still runs as in the application, the single
// instance (a second start hands over to the running copy) and the start test, and a start that
// would open the window says that this build has none and fails, as one whose window cannot be
// built does.
#include "app/avvio/avvio.hpp"
#include "app/avvio/interno.hpp"

#include "piattaforma/lingua.hpp"

namespace vrk::avvio::interno {

void esegui_applicazione(const std::vector<std::string>& argomenti, std::chrono::steady_clock::time_point) {
    const auto istanza = istanza_unica(argomenti);
    if (const auto rapporto = rapporto_prova_avvio(argomenti)) esci(prova_avvio(*rapporto));
    fallimento_avvio(std::string(tr("questa versione per Windows non ha la vista web (WebView2): la finestra non si apre",
                                    "this Windows build has no web view (WebView2): the window does not open")));
}

}  // namespace vrk::avvio::interno
