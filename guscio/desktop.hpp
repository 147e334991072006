// The desktop application: the one window "main" showing the embedded page, its bridge, the
// dialogs, the events to the page and the single-instance callback. The thread that creates it
// becomes the UI thread and runs its event loop.
#pragma once

#include "guscio/contenuti.hpp"
#include "guscio/finestra.hpp"
#include "guscio/guscio.hpp"
#include "guscio/istanza.hpp"
#include "piattaforma/esito.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace vrk::guscio {

struct OpzioniDesktop {
    // The front end that the window serves.
    Tabella contenuti = tabella_incorporata();
    // Lets WebKitWebDriver drive the window (automation on the web context, a view created as
    // controlled by automation).
    bool automazione = false;
    // When the process started, for the start-up times written in dry-run mode.
    std::chrono::steady_clock::time_point inizio = std::chrono::steady_clock::now();
};

class Desktop {
public:
    // Starts the window system on the calling thread. Fails when there is no display.
    static Esito<std::unique_ptr<Desktop>> crea(const OpzioniDesktop& opzioni);
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // Valid as long as the Desktop; usable from any thread.
    Dialoghi& dialoghi();
    Eventi& eventi();

    // The handler of every command that the page calls.
    void imposta_gestore(Gestore gestore);
    // Runs once, on the UI thread, after the loop has started and the window exists, before the
    // page is loaded (so before its first command).
    void imposta_preparazione(std::move_only_function<void(Finestra&)> preparazione);
    // Chosen application-menu items arrive here by identifier.
    void imposta_menu(std::function<void(std::string_view voce)> gestore);
    // From now on a second start brings the window forward.
    void imposta_istanza(IstanzaUnica istanza);
    // Un-minimises the window and gives it the focus; from any thread, without waiting.
    void porta_avanti();

    // Creates and shows the window, loads the page and runs the loop until the window is closed;
    // answers the loop's exit status.
    int esegui();
    // Closes the window from any thread, which ends the loop of esegui().
    void chiudi();

private:
    Desktop();
    struct Nativo;
    std::shared_ptr<Nativo> m_nativo;
};

}  // namespace vrk::guscio
