// Road bodies that come later. Each says so in one line and ends as its road's status asks.
#include "app/avvio/avvio.hpp"

#include <cstdio>
#include <cstdlib>

namespace vrk::avvio {

// FIXME: the uninstaller's clean-up is not written yet.
void esegui_pulizia() {
    std::puts("pulizia: non ancora disponibile");
    std::fflush(stdout);
    std::_Exit(0);
}

// FIXME: the windowless self-tests are not written yet.
void esegui_prova(std::span<const std::string> argomenti) {
    std::printf("%s: non ancora disponibile\n", argomenti.size() >= 2 ? argomenti[1].c_str() : "prova");
    std::fflush(stdout);
    std::_Exit(2);
}

// FIXME: the set-up step (language, fitting the window, the background jobs) is not written yet;
// the window keeps its configured size, centred.
void preparazione(guscio::Finestra&, guscio::Applicazione&, std::span<const std::string>) {
    std::fputs("preparazione: non ancora disponibile\n", stderr);
}

}  // namespace vrk::avvio
