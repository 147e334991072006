// The release manifest as the update check downloads it.
#include "aiuto.hpp"

#include "app/aggiornamento/interno.hpp"

using namespace vrk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dati, std::size_t n) {
    (void)aggiornamento::valida_manifesto(fuzz::come_testo(dati, n), "https://quarnetolvide.eu/download/");
    return 0;
}
