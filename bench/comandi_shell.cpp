// One permission decision on a long shell command: a here-document of JSON, words with brace
// groups, words with wildcards, at 1 KB, 100 KB and 1 MB, and one word of brace groups. Besides the time, the counters give the
// heap the decision held at its peak, in bytes and as a multiple of the command's length.
#include "app/chat/regole/regole.hpp"
#include "casa_di_prova.hpp"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include <malloc.h>

namespace {

// The heap in use and its peak, counted by the allocation functions below.
std::atomic<std::size_t> in_uso{0};
std::atomic<std::size_t> picco{0};

void conta(std::size_t byte) {
    const auto ora = in_uso.fetch_add(byte) + byte;
    auto visto = picco.load();
    while (ora > visto && !picco.compare_exchange_weak(visto, ora)) {
    }
}

}  // namespace

// These are the program's own allocation functions: malloc and free are their pair.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
    void* p = std::malloc(n == 0 ? 1 : n);
    if (!p) throw std::bad_alloc();
    conta(malloc_usable_size(p));
    return p;
}
void operator delete(void* p) noexcept {
    if (!p) return;
    in_uso.fetch_sub(malloc_usable_size(p));
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

using vrk::json;
namespace regole = vrk::chat::regole;

// The home, with some data files in the work folder.
class Luoghi : public vrk::bench::CasaDiProva {
public:
    Luoghi() {
        std::filesystem::create_directories(in_cartella("dati"));
        std::filesystem::create_directories(in_cartella("docs"));
        for (int i = 0; i < 50; ++i) {
            std::ofstream(in_cartella("dati/vendite-" + std::to_string(i) + ".csv")) << "data,importo\n";
            std::ofstream(in_cartella("docs/nota-" + std::to_string(i) + ".md")) << "# Nota\n";
        }
    }
};

const Luoghi& luoghi() {
    static const Luoghi unici;
    return unici;
}

std::string documento(std::size_t byte) {
    std::string comando = "cat > dati/clienti.json <<'EOF'\n[\n";
    for (int i = 0; comando.size() < byte; ++i)
        comando += "  {\"id\": " + std::to_string(i) + ", \"nome\": \"Mario Rossi\", \"citta\": \"Milano\", \"note\": \"consegna su appuntamento\"},\n";
    return comando + "  {}\n]\nEOF";
}

std::string graffe(std::size_t byte) {
    std::string comando = "mkdir -p";
    for (int i = 0; comando.size() < byte; ++i) comando += " progetto" + std::to_string(i) + "/{src,test,docs}";
    return comando;
}

// One word of brace groups one after the other, whose values no cap could list.
std::string graffe_unite(std::size_t byte) {
    std::string comando = "echo ";
    while (comando.size() < byte) comando += "{a,b}";
    return comando;
}

std::string jolly(std::size_t byte) {
    std::string comando = "wc -l dati/*.csv docs/nota-?.md && grep -c fattura";
    while (comando.size() < byte) comando += " dati/vendite-[0-9].csv docs/*.md";
    return comando;
}

void decidi(benchmark::State& stato, std::string (*comando_di)(std::size_t)) {
    const auto cartella = luoghi().cartella();
    const auto home = luoghi().home();
    const json ingresso = {{"command", comando_di(static_cast<std::size_t>(stato.range(0)))}, {"description", "Prova"}};
    const auto lunghezza = ingresso["command"].get_ref<const std::string&>().size();
    std::size_t massimo = 0;
    for (auto _ : stato) {
        const auto prima = in_uso.load();
        picco.store(prima);
        benchmark::DoNotOptimize(regole::decidi_permesso("Bash", ingresso, cartella, home, ""));
        massimo = std::max(massimo, picco.load() - prima);
    }
    stato.counters["byte"] = static_cast<double>(lunghezza);
    stato.counters["picco_heap"] = static_cast<double>(massimo);
    stato.counters["heap_per_byte"] = static_cast<double>(massimo) / static_cast<double>(lunghezza);
}

void Documento(benchmark::State& stato) { decidi(stato, documento); }
void Graffe(benchmark::State& stato) { decidi(stato, graffe); }
void Jolly(benchmark::State& stato) { decidi(stato, jolly); }
void GraffeUnite(benchmark::State& stato) { decidi(stato, graffe_unite); }

BENCHMARK(Documento)->Arg(1 << 10)->Arg(100 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(Graffe)->Arg(1 << 10)->Arg(100 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(Jolly)->Arg(1 << 10)->Arg(100 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(GraffeUnite)->Arg(1 << 10)->Arg(100 << 10)->Arg(200 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace
