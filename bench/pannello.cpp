// The control panel's reads that run at every refresh of the page: the services' log tails, read
// whole before their last lines are taken, and the welcome plan's alignment when nothing changed,
// which must start no program.
#include "app/pannello/interno.hpp"
#include "app/pannello/pannello.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace vrk;
namespace fs = std::filesystem;

// One temporary folder for the whole run, removed at its end.
struct CartellaProva {
    fs::path percorso;
    CartellaProva() {
        auto modello = (fs::temp_directory_path() / "bench-pannello-XXXXXX").string();
        if (!::mkdtemp(modello.data())) std::abort();
        percorso = modello;
    }
    ~CartellaProva() {
        std::error_code ec;
        fs::remove_all(percorso, ec);
    }
};

const fs::path& cartella_prova() {
    static const CartellaProva cartella;
    return cartella.percorso;
}

void scrivi(const fs::path& file, const std::string& testo) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << testo;
}

// A listener's log: a time, a kind and a path in the home on every line, blank lines between runs.
fs::path log_di(std::size_t righe) {
    const auto file = cartella_prova() / ("ascolto-" + std::to_string(righe) + ".log");
    if (fs::exists(file)) return file;
    std::string testo;
    for (std::size_t i = 0; i < righe; ++i) {
        testo += "2026-03-07T09:05:42+0100 messaggio " + std::to_string(i) + " ricevuto, risposta in /home/mario/Sistema/registro\n";
        if (i % 50 == 49) testo += "\n";
    }
    scrivi(file, testo);
    return file;
}

void ultime_righe_del_registro(benchmark::State& stato) {
    const auto file = log_di(static_cast<std::size_t>(stato.range(0))).string();
    for (auto _ : stato) benchmark::DoNotOptimize(pannello::interno::ultime_righe(file, 30, "/home/mario"));
    stato.SetBytesProcessed(static_cast<std::int64_t>(stato.iterations()) * static_cast<std::int64_t>(fs::file_size(file)));
}
BENCHMARK(ultime_righe_del_registro)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Gmail linked and its step done, the calendar never linked: there is nothing to align.
void piano_allinea_senza_cambi(benchmark::State& stato) {
    const auto casa = cartella_prova() / "casa";
    const auto lavoro = casa / "Sistema";
    scrivi(casa / ".velandrino-supporto" / "collegamenti.json",
           R"({"gmail":{"stato":"collegato","lettura":"ok"},"calendario":{"stato":"da-collegare"}})");
    scrivi(lavoro / ".vrk" / "benvenuto" / "piano.json",
           R"({"passi":[{"id":"racconto","stato":"fatto"},{"id":"posta-1","stato":"fatto"},{"id":"calendario-1","stato":"da-fare"}]})");
    ::setenv("HOME", casa.c_str(), 1);
    ::setenv("VRK_INSTALLER_DRY_RUN", "1", 1);
    for (auto _ : stato) benchmark::DoNotOptimize(pannello::piano_allinea(lavoro.string()));
}
BENCHMARK(piano_allinea_senza_cambi)->Unit(benchmark::kMicrosecond);

}  // namespace
