// An address the web view asks of the application's scheme, from its path to the answer.
#include "aiuto.hpp"

#include "guscio/contenuti.hpp"

using namespace vrk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dati, std::size_t n) {
    static const auto tabella = guscio::tabella_incorporata();
    const auto indirizzo = fuzz::come_testo(dati, n);
    const auto percorso = guscio::percorso_indirizzo(indirizzo);
    (void)guscio::chiave_richiesta(percorso);
    (void)guscio::rispondi(tabella, percorso);
    return 0;
}
