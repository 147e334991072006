// The path rules on a work folder of the size a customer's grows to: reads of plain paths and of
// patterns that walk the folder, the links that leave it, Git's search for its folder, and a
// pattern whose braces are far past the bound.
#include "app/chat/regole/percorsi.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
namespace regole = vrk::chat::regole;

// A home whose work folder holds 50 folders of 20 files (1,000 files), a Git repository and a
// link to the home, on the real disk; removed at the end of the run.
class Casa {
public:
    Casa() {
        std::string modello = (fs::temp_directory_path() / "vrk-bench-percorsi-XXXXXX").string();
        if (!::mkdtemp(modello.data())) std::abort();
        m_radice = fs::canonical(modello);
        fs::create_directories(m_radice / "home/.ssh");
        std::ofstream(m_radice / "home/.ssh/id_ed25519") << "chiave";
        for (int c = 0; c < 50; ++c) {
            const auto cartella = m_radice / "home/sistema/dati" / ("mese" + std::to_string(c));
            fs::create_directories(cartella);
            for (int f = 0; f < 20; ++f) std::ofstream(cartella / ("ordine" + std::to_string(f) + ".csv")) << "x";
        }
        fs::create_directories(m_radice / "home/sistema/.git/objects");
        std::ofstream(m_radice / "home/sistema/.git/HEAD") << "ref: refs/heads/main\n";
        fs::create_symlink(m_radice / "home", m_radice / "home/sistema/casa");
        m_cartella = (m_radice / "home/sistema").string();
        m_home = (m_radice / "home").string();
    }
    ~Casa() {
        std::error_code ignorato;
        fs::remove_all(m_radice, ignorato);
    }
    regole::Luoghi luoghi() const { return regole::luoghi_locali(m_cartella, m_home); }

private:
    fs::path m_radice;
    std::string m_cartella;
    std::string m_home;
};

const Casa& casa() {
    static const Casa unica;
    return unica;
}

void Lettura(benchmark::State& stato, std::string percorso) {
    const auto luoghi = casa().luoghi();
    for (auto _ : stato) benchmark::DoNotOptimize(regole::rifiuto_lettura_percorso(percorso, "", luoghi));
}

void LetturaNellaCartella(benchmark::State& stato) { Lettura(stato, "dati/mese7/ordine3.csv"); }
void LetturaFuori(benchmark::State& stato) { Lettura(stato, "~/Documenti/nota.txt"); }
// Every folder of the work folder listed: 1,050 entries.
void ModelloSuMilleFile(benchmark::State& stato) { Lettura(stato, "dati/*/*.csv"); }
void ModelloRicorsivo(benchmark::State& stato) { Lettura(stato, "dati/**/*.csv"); }
// Through the link to the home: refused at the first key.
void ModelloAttraversoUnCollegamento(benchmark::State& stato) { Lettura(stato, "*/.ssh/*"); }

void GraffeOltreIlLimite(benchmark::State& stato) {
    std::string modello;
    for (int i = 0; i < 40'000; ++i) modello += "{a,b}";
    Lettura(stato, modello);
    stato.SetBytesProcessed(static_cast<std::int64_t>(stato.iterations()) * static_cast<std::int64_t>(modello.size()));
}

void CollegamentiUscenti(benchmark::State& stato) {
    const auto luoghi = casa().luoghi();
    for (auto _ : stato) benchmark::DoNotOptimize(regole::collegamenti_uscenti("", luoghi));
}

void GitDaMostrare(benchmark::State& stato) {
    const auto luoghi = casa().luoghi();
    for (auto _ : stato) benchmark::DoNotOptimize(regole::git_da_mostrare("dati/mese7", luoghi));
}

void ScritturaDiUnComando(benchmark::State& stato) {
    const auto luoghi = casa().luoghi();
    for (auto _ : stato) benchmark::DoNotOptimize(regole::decidi_scrittura_percorso("dati/mese7/config", "", luoghi));
}

BENCHMARK(LetturaNellaCartella);
BENCHMARK(LetturaFuori);
BENCHMARK(ModelloSuMilleFile);
BENCHMARK(ModelloRicorsivo);
BENCHMARK(ModelloAttraversoUnCollegamento);
BENCHMARK(GraffeOltreIlLimite);
BENCHMARK(CollegamentiUscenti);
BENCHMARK(GitDaMostrare);
BENCHMARK(ScritturaDiUnComando);

}  // namespace
