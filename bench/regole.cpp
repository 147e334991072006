// The permission decision for the three kinds of request the chat sees most.
#include "app/chat/regole/regole.hpp"
#include "casa_di_prova.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using vrk::json;
namespace regole = vrk::chat::regole;

// The home, with a data folder in the work folder.
class Luoghi : public vrk::bench::CasaDiProva {
public:
    Luoghi() { std::filesystem::create_directories(in_cartella("dati")); }
};

const Luoghi& luoghi() {
    static const Luoghi unici;
    return unici;
}

void decidi(benchmark::State& stato, const std::string& strumento, const json& ingresso) {
    const auto cartella = luoghi().cartella();
    const auto home = luoghi().home();
    for (auto _ : stato) benchmark::DoNotOptimize(regole::decidi_permesso(strumento, ingresso, cartella, home, ""));
}

void Bash(benchmark::State& stato) {
    decidi(stato, "Bash", json{{"command", "git log --oneline -20 -- app/chat"}, {"description", "Mostra gli ultimi cambiamenti"}});
}

void ScritturaNellaCartella(benchmark::State& stato) {
    decidi(stato, "Write", json{{"file_path", luoghi().cartella() + "/dati/nota.md"}, {"content", "# Nota\n\nTesto della nota."}});
}

void Mcp(benchmark::State& stato) {
    decidi(stato, "mcp__posta__search_threads", json{{"query", "fatture marzo"}, {"max_results", 20}});
}

BENCHMARK(Bash);
BENCHMARK(ScritturaNellaCartella);
BENCHMARK(Mcp);

}  // namespace
