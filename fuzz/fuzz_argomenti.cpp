// A page call's body read against a command's row: the first byte picks the command, the rest is
// the JSON body the page sent.
#include "aiuto.hpp"

#include "app/comandi/argomenti.hpp"
#include "app/comandi/tabella.hpp"
#include "piattaforma/json.hpp"

using namespace vrk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dati, std::size_t n) {
    if (n == 0) return 0;
    const auto& comando = comandi::comandi[dati[0] % comandi::comandi.size()];
    auto corpo_json = analizza_json(fuzz::come_testo(dati + 1, n - 1));
    if (!corpo_json) return 0;
    guscio::Corpo corpo = std::move(*corpo_json);
    (void)comandi::leggi_argomenti(comando, corpo);
    return 0;
}
