// The dispatcher's cost per call: name lookup and argument reading. Run with
// --benchmark_repetitions=10 to read the median.
#include "app/comandi/argomenti.hpp"
#include "app/comandi/gestori.hpp"
#include "app/comandi/motore.hpp"
#include "app/comandi/tabella.hpp"

#include <benchmark/benchmark.h>

#include <optional>
#include <string>

namespace vrk::comandi {
namespace {

const json tre_chiavi = {{"cartella", "/home/anna/il-mio-sistema"}, {"nome", "Anna"}, {"telegram", "pannello"}};

void Trova(benchmark::State& stato) {
    const std::string nomi[] = {"prepara_cartella", "risposte_facili_documenti", "chat_invia", "Chat_invia"};
    for (auto _ : stato)
        for (const auto& nome : nomi) benchmark::DoNotOptimize(trova(nome));
    stato.SetItemsProcessed(static_cast<std::int64_t>(stato.iterations()) * 4);
}
BENCHMARK(Trova);

// The body arrives parsed and owned by the call; the copy that stands in for it is measured
// alone below.
void CopiaDelCorpo(benchmark::State& stato) {
    for (auto _ : stato) {
        guscio::Corpo corpo = tre_chiavi;
        benchmark::DoNotOptimize(corpo);
    }
}
BENCHMARK(CopiaDelCorpo);

void TrovaELeggiTreChiavi(benchmark::State& stato) {
    const std::string nome = "prepara_cartella";
    for (auto _ : stato) {
        guscio::Corpo corpo = tre_chiavi;
        const Comando* comando = trova(nome);
        auto valori = leggi_argomenti(*comando, corpo);
        benchmark::DoNotOptimize(valori);
    }
}
BENCHMARK(TrovaELeggiTreChiavi);

class DialoghiMuti : public guscio::Dialoghi {
public:
    void messaggio(const std::string&, const std::string&) override {}
    bool conferma(const guscio::RichiestaConferma&) override { return false; }
    std::optional<std::string> scegli_cartella(const std::string&) override { return std::nullopt; }
    std::vector<std::string> scegli_file(const guscio::RichiestaFile&) override { return {}; }
};
class EventiMuti : public guscio::Eventi {
public:
    void emetti(std::string_view, const json&) override {}
};

// A whole sync call through the dispatcher, reply included: the call is built, looked up, its
// arguments read, its body run and its reply sent.
void SmistaSync(benchmark::State& stato) {
    DialoghiMuti dialoghi;
    EventiMuti eventi;
    guscio::Applicazione app{dialoghi, eventi, std::nullopt};
    Motore motore(app, gestori());
    const json corpo = {{"cartella", "/home/anna/il-mio-sistema"}, {"fase", "chat"}, {"altro", 1}};
    for (auto _ : stato) {
        bool risposto = false;
        motore.smista(guscio::Chiamata{"app_salva", corpo, guscio::Risposta([&](bool, json) { risposto = true; })});
        benchmark::DoNotOptimize(risposto);
    }
}
BENCHMARK(SmistaSync);

}  // namespace
}  // namespace vrk::comandi
