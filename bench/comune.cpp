// The helpers every command runs before doing anything: the work-folder check and the cleaning
// of texts that leave the process.
#include "app/comune/cartella.hpp"
#include "app/comune/redazione.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace vrk;

void valida_cartella_accettata(benchmark::State& stato) {
    for (auto _ : stato)
        benchmark::DoNotOptimize(comune::valida_cartella("/home/mario/Progetti/Clienti//Rossi/", "/home/mario", false));
}
BENCHMARK(valida_cartella_accettata);

void valida_cartella_windows(benchmark::State& stato) {
    for (auto _ : stato)
        benchmark::DoNotOptimize(
            comune::windows::valida_cartella("C:/Users/Mario/Documenti//Clienti/", "C:\\Users\\Mario", false));
}
BENCHMARK(valida_cartella_windows);

void valida_cartella_rifiutata(benchmark::State& stato) {
    for (auto _ : stato)
        benchmark::DoNotOptimize(comune::valida_cartella("/home/mario/.config/velandrino", "/home/mario", false));
}
BENCHMARK(valida_cartella_rifiutata);

// A warning as the logs see it: paths in the home, a key, an address, numbers, ordinary words.
std::string testo_di_600() {
    const std::string pezzo =
        "errore in /home/mario/Documenti/Clienti: Authorization: Bearer abcdef123456 per mario.rossi@example.com, "
        "telefono +39 333-1234567, chiave sk-proj-XYZ0123456789abcdefghij, codice 2024-01-15 perché riprova. ";
    std::string testo;
    while (testo.size() < 600) testo += pezzo;
    testo.resize(600);
    return testo;
}

void pulisci_testo_600(benchmark::State& stato) {
    const auto testo = testo_di_600();
    for (auto _ : stato) benchmark::DoNotOptimize(comune::pulisci_testo(testo, "/home/mario"));
}
BENCHMARK(pulisci_testo_600);

}  // namespace
