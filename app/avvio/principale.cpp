// The process's main routine: the road its arguments choose. What the roads share is condivisi.cpp;
// the application's road itself is finestra.cpp (the window), or windows/senza_vista.cpp on a
// Windows build without a web view.
#include "app/avvio/avvio.hpp"
#include "app/avvio/interno.hpp"

#include "piattaforma/lingua.hpp"

#include <csignal>

namespace vrk::avvio {

void principale(std::vector<std::string> argomenti) {
    const auto inizio = std::chrono::steady_clock::now();
#ifndef _WIN32
    // A child that closes its input early must give EPIPE, not kill the application.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    // Before any thread starts: GTK's dialogs will follow the interface language.
    prepara_traduzioni_di_sistema();
    switch (scegli_strada(argomenti)) {
    case Strada::Pulizia: esegui_pulizia();
    case Strada::ProvaAutonoma: esegui_prova(argomenti);
    case Strada::Applicazione: break;
    }
    interno::esegui_applicazione(argomenti, inizio);
}

}  // namespace vrk::avvio
