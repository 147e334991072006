// The runner's own cost: running /bin/true through esegui_processo (pipes for both outputs, the
// child's environment, our PATH search, its own process group, the wait) against a bare
// posix_spawn and waitpid of the same program.
#include "app/comune/processo.hpp"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

void EseguiProcesso(benchmark::State& stato) {
    const vrk::processo::DescrizioneComando comando{.programma = "/bin/true"};
    for (auto _ : stato) {
        auto esito = vrk::comune::esegui_processo(comando, std::nullopt, 10);
        if (!esito || esito->codice != 0) stato.SkipWithError("run failed");
        benchmark::DoNotOptimize(esito);
    }
}

void PosixSpawnNudo(benchmark::State& stato) {
    char programma[] = "/bin/true";
    char* argv[] = {programma, nullptr};
    for (auto _ : stato) {
        pid_t pid = -1;
        if (::posix_spawn(&pid, programma, nullptr, nullptr, argv, environ) != 0) stato.SkipWithError("spawn failed");
        int esito = 0;
        ::waitpid(pid, &esito, 0);
        benchmark::DoNotOptimize(esito);
    }
}

BENCHMARK(EseguiProcesso)->UseRealTime()->Unit(benchmark::kMicrosecond)->Repetitions(9);
BENCHMARK(PosixSpawnNudo)->UseRealTime()->Unit(benchmark::kMicrosecond)->Repetitions(9);

}  // namespace
