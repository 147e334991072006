// The cleaning of texts for logs and reports over any bytes: whatever shapes it finds, the output
// is valid UTF-8 within its bound, cleaning it once more still is, and so is the one-line
// message made from a child's output.
#include "aiuto.hpp"

#include "app/comune/redazione.hpp"
#include "piattaforma/testo.hpp"

#include <cstdlib>

using namespace vrk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dati, std::size_t n) {
    const auto ingresso = fuzz::come_testo(dati, n);
    const auto pulito = comune::pulisci_testo(ingresso, "/home/anna");
    if (!testo::utf8_valido(pulito) || testo::conta_caratteri(pulito) > comune::massimo_testo_pulito) std::abort();
    const auto due_volte = comune::pulisci_testo(pulito, "/home/anna");
    if (!testo::utf8_valido(due_volte) || testo::conta_caratteri(due_volte) > comune::massimo_testo_pulito) std::abort();
    const auto messaggio = comune::maschera_uscita(ingresso, "/home/anna", "segreto-lungo");
    if (!testo::utf8_valido(messaggio) || testo::conta_caratteri(messaggio) > comune::massimo_messaggio_uscita) std::abort();
    return 0;
}
