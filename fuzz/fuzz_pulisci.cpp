// The cleaning of texts for logs and reports over any bytes: whatever shapes it finds, the output
// is valid UTF-8 within its bound and comes back unchanged when cleaned again, and the one-line
// message made from a child's output is valid and within its bound too.
#include "aiuto.hpp"

#include "app/comune/redazione.hpp"
#include "piattaforma/testo.hpp"

#include <cstdlib>

using namespace vrk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dati, std::size_t n) {
    const auto ingresso = fuzz::come_testo(dati, n);
    const auto pulito = comune::pulisci_testo(ingresso, "/home/anna");
    if (!testo::utf8_valido(pulito) || testo::conta_caratteri(pulito) > comune::massimo_testo_pulito) std::abort();
    // The report cleans its log lines once more: a cleaned text must come back as it is.
    if (comune::pulisci_testo(pulito, "/home/anna") != pulito) std::abort();
    const auto messaggio = comune::maschera_uscita(ingresso, "/home/anna", "segreto-lungo");
    if (!testo::utf8_valido(messaggio) || testo::conta_caratteri(messaggio) > comune::massimo_messaggio_uscita) std::abort();
    return 0;
}
