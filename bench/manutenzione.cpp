// The maintenance work whose cost grows with its input: the installer's digest (one pass in 1 MiB
// blocks), the manifest validation at its size bound, the log tails of the technical report (each
// file read whole) and the whole report.
#include "app/aggiornamento/interno.hpp"
#include "app/rapporto/rapporto.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace vrk;
namespace fs = std::filesystem;

class CartellaBench {
public:
    CartellaBench() {
        char modello[] = "/tmp/vrk-bench-XXXXXX";
        m_percorso = ::mkdtemp(modello);
    }
    ~CartellaBench() {
        std::error_code ignorato;
        fs::remove_all(m_percorso, ignorato);
    }
    fs::path operator/(std::string_view parte) const { return m_percorso / parte; }
    std::string testo() const { return m_percorso.string(); }

private:
    fs::path m_percorso;
};

void scrivi(const fs::path& file, const std::string& dati) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << dati;
}

void sha256_installer(benchmark::State& stato) {
    CartellaBench cartella;
    const auto file = (cartella / "installer.exe").string();
    scrivi(file, std::string(static_cast<std::size_t>(stato.range(0)) << 20, 'x'));
    for (auto _ : stato) benchmark::DoNotOptimize(aggiornamento::sha256_del_file(file));
    stato.SetBytesProcessed(static_cast<std::int64_t>(stato.iterations()) * (stato.range(0) << 20));
}
BENCHMARK(sha256_installer)->Arg(16)->Arg(100)->Unit(benchmark::kMillisecond);

void manifesto_64_kib(benchmark::State& stato) {
    json note = json::array();
    for (int i = 0; i < 8; ++i) note.push_back(std::string(300, 'n'));
    json manifesto = {{"schema", 1},
                      {"app", "eu.quarnetolvide.velandrino"},
                      {"windows",
                       {{"versione", "0.5.14"},
                        {"url", "https://quarnetolvide.eu/download/Velandrino-VRK77-Windows-0.5.14.exe"},
                        {"byte", 50000000},
                        {"sha256", std::string(64, 'a')},
                        {"firmatario", aggiornamento::nome_editore},
                        {"note", {{"it", note}, {"en", note}}}}},
                      {"altro", std::string(60000, 'z')}};
    const auto testo = manifesto.dump();
    for (auto _ : stato) benchmark::DoNotOptimize(aggiornamento::valida_manifesto(testo, "https://quarnetolvide.eu/download/"));
}
BENCHMARK(manifesto_64_kib);

std::string log_di(std::size_t righe) {
    std::string testo;
    for (std::size_t i = 0; i < righe; ++i)
        testo += "2025-03-14T09:30:05+0100 avviso " + std::to_string(i) + " in /home/mario/Kit: chiave sk-abc per mario@example.com\n";
    return testo;
}

void coda_di_un_log(benchmark::State& stato) {
    CartellaBench cartella;
    const auto file = (cartella / "avvisi.log").string();
    scrivi(file, log_di(static_cast<std::size_t>(stato.range(0))));
    for (auto _ : stato) benchmark::DoNotOptimize(rapporto::coda_del_file(file, 80, "/home/mario"));
}
BENCHMARK(coda_di_un_log)->Arg(200)->Arg(100000)->Unit(benchmark::kMicrosecond);

void rapporto_intero(benchmark::State& stato) {
    CartellaBench casa;
    ::setenv("HOME", casa.testo().c_str(), 1);
    ::setenv("VRK_INSTALLER_DRY_RUN", "1", 1);
    // Claude Code is never found here: the report does not wait for its version query.
    ::setenv("VRK_CLAUDE_BIN", (casa / "nessun-claude").c_str(), 1);
    const auto kit = casa / "Kit";
    scrivi(casa / ".velandrino-supporto" / "avvisi.log", log_di(200));
    scrivi(casa / ".velandrino-supporto" / "ultimo-errore.json", R"({"dove":"chat","motivo":"rete"})");
    scrivi(kit / "registro" / "approvazioni.md", log_di(2000));
    json pezzi = json::array();
    for (int i = 0; i < 40; ++i) pezzi.push_back({{"id", "p" + std::to_string(i)}, {"titolo", "Pezzo"}, {"stato", "fatto"}});
    scrivi(kit / ".vrk" / "costruzione" / "stato.json", json{{"stato", "in-corso"}, {"pezzi", pezzi}}.dump());
    const json impostazioni = {{"auto", true}, {"modello", "sonnet"}};
    for (auto _ : stato) benchmark::DoNotOptimize(rapporto::componi_rapporto(kit.string(), casa.testo(), impostazioni));
}
BENCHMARK(rapporto_intero)->Unit(benchmark::kMicrosecond);

}  // namespace
