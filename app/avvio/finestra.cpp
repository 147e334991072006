// The application's road with its window: the generated context built on a thread of its own,
// the single instance, the desktop, the managed records and the dispatcher, then the event loop.
#include "app/avvio/avvio.hpp"
#include "app/avvio/interno.hpp"

#include "app/comandi/comandi.hpp"
#include "guscio/contenuti.hpp"
#include "guscio/desktop.hpp"
#include "piattaforma/ambiente.hpp"

#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace vrk::avvio::interno {

namespace {

constexpr std::size_t pila_contesto = 8388608;  // 8 MiB
// Lets WebKitWebDriver drive the window; honoured only in dry-run mode, the test road.
constexpr std::string_view switch_automazione = "--automation";
// The step videos' recording: with the automation switch only, so never in a customer's start.
constexpr std::string_view switch_registrazione = "--registrazione";

// The compiled-in configuration and front end, checked once before anything is built on them.
struct Contesto {
    guscio::Tabella tabella;
};

Esito<Contesto> costruisci_contesto() {
    Contesto contesto{guscio::tabella_incorporata()};
    if (!guscio::cerca_file(contesto.tabella, "/index.html"))
        return errore(TipoErrore::Formato, "the embedded page /index.html is missing or does not decompress");
    return contesto;
}

// The context is built on its own thread with a deep stack, as the platforms whose web view
// runtimes need one expect; the main thread waits for it.
Contesto contesto_su_thread() {
    struct Lavoro {
        std::optional<Esito<Contesto>> esito;
    } lavoro;
    pthread_attr_t attributi;
    pthread_attr_init(&attributi);
    pthread_attr_setstacksize(&attributi, pila_contesto);
    pthread_t thread;
    const int creato = pthread_create(
        &thread, &attributi,
        [](void* p) -> void* {
            static_cast<Lavoro*>(p)->esito = costruisci_contesto();
            return nullptr;
        },
        &lavoro);
    pthread_attr_destroy(&attributi);
    if (creato != 0) {
        std::fputs("unable to create thread with 8MiB stack\n", stderr);
        std::abort();
    }
    pthread_join(thread, nullptr);
    if (!lavoro.esito || !*lavoro.esito) {
        std::fprintf(stderr, "the generated context failed during creation: %s\n",
                     lavoro.esito ? lavoro.esito->error().messaggio.c_str() : "no result");
        std::fflush(stderr);
        std::_Exit(101);
    }
    return **std::move(lavoro.esito);
}

}  // namespace

void esegui_applicazione(const std::vector<std::string>& argomenti, std::chrono::steady_clock::time_point inizio) {
    const Contesto contesto = contesto_su_thread();

    const bool automazione =
        e_a_secco() && std::find(argomenti.begin() + 1, argomenti.end(), switch_automazione) != argomenti.end();
    // Single instance, opener and dialog facilities, in this order; the opener and the dialogs
    // come with the desktop itself. A second start ends here, before it touches the display.
    auto istanza = istanza_unica(argomenti);
    auto desktop = guscio::Desktop::crea({.contenuti = contesto.tabella, .automazione = automazione, .inizio = inizio});
    if (!desktop) fallimento_avvio(desktop.error().messaggio);
    if (istanza) (*desktop)->imposta_istanza(std::move(*istanza));

    guscio::Applicazione app{(*desktop)->dialoghi(), (*desktop)->eventi(), cartella_configurazione(),
                             [finestra = desktop->get()] { finestra->porta_avanti(); },
                             [finestra = desktop->get()] { finestra->chiudi(); }};
    app.registrazione =
        automazione && std::find(argomenti.begin() + 1, argomenti.end(), switch_registrazione) != argomenti.end();
    // The dispatcher builds the managed records in their empty state.
    comandi::Smistatore smistatore(app);

    (*desktop)->imposta_preparazione([&app, &argomenti](guscio::Finestra& finestra) { preparazione(finestra, app, argomenti); });
    (*desktop)->imposta_gestore([&smistatore](guscio::Chiamata&& chiamata) { return smistatore.smista(std::move(chiamata)); });
    (*desktop)->imposta_menu([&app](std::string_view voce) {
        if (const auto evento = evento_menu(voce)) app.eventi.emetti(*evento, nullptr);
    });
    const int stato = (*desktop)->esegui();
    smistatore.chiudi_record();
    esci(stato);
}

}  // namespace vrk::avvio::interno
