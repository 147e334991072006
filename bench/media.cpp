// The media link's and the WhatsApp link's work that the panel waits for: the sign-in address
// found in the sign-in's output (at most 64,000 characters are kept so that this stays small),
// the pairing picture read and encoded (at most 512 KiB), the day's messages counted in the
// bridge's logs, the content plan summarised, and the quick state of the media link, which skips
// Claude Code but still runs the Kit's script.
#include "app/comune/domande_risposte.hpp"
#include "app/higgsfield/interno.hpp"
#include "app/whatsapp/interno.hpp"

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace vrk;
namespace fs = std::filesystem;

// A temporary folder for one benchmark, removed at its end.
struct Cartella {
    fs::path percorso;
    Cartella() {
        std::string modello = (fs::temp_directory_path() / "vrk-bench-XXXXXX").string();
        percorso = ::mkdtemp(modello.data());
    }
    ~Cartella() {
        std::error_code ignorato;
        fs::remove_all(percorso, ignorato);
    }
};

void scrivi(const fs::path& percorso, const std::string& contenuto) {
    fs::create_directories(percorso.parent_path());
    std::ofstream(percorso, std::ios::binary) << contenuto;
}

// What a sign-in prints: coloured lines of text, then the address near the end of the kept text.
std::string uscita_accesso() {
    std::string testo;
    while (testo.size() < 62000) testo += "\x1b[2mAttendo il login nel browser...\x1b[0m\r\n";
    testo += "Apri \x1b]8;;https://higgsfield.ai/x\x07https://higgsfield.ai/oauth/authorize?client=velandrino&state=" +
             std::string(300, 'q') + "\x1b]8;;\x07\r\n";
    return testo;
}

void indirizzo_dall_uscita(benchmark::State& stato) {
    const auto uscita = uscita_accesso();
    for (auto _ : stato) {
        auto indirizzo = higgsfield::primo_indirizzo(comune::togli_sequenze_terminale(uscita));
        benchmark::DoNotOptimize(indirizzo && higgsfield::indirizzo_accesso_ammesso(*indirizzo));
    }
}
BENCHMARK(indirizzo_dall_uscita)->Unit(benchmark::kMicrosecond);

void qr_di_512_kib(benchmark::State& stato) {
    Cartella cartella;
    const auto qr = cartella.percorso / "qr.png";
    scrivi(qr, std::string("\x89PNG\r\n\x1a\n", 8) + std::string(512 * 1024 - 8, 'x'));
    for (auto _ : stato) benchmark::DoNotOptimize(whatsapp::leggi_qr(qr.string(), std::chrono::system_clock::now()));
}
BENCHMARK(qr_di_512_kib)->Unit(benchmark::kMicrosecond);

void messaggi_di_oggi(benchmark::State& stato) {
    Cartella casa;
    std::string log;
    for (int i = 0; log.size() < 1024 * 1024; ++i)
        log += (i % 2 ? "2025-03-14 10:00:01 messaggio in inbox: da +39 333 000 " : "2025-03-13 10:00:01 inviato a ") +
               std::to_string(i) + "\n";
    const auto dati = casa.percorso / ".config" / "dorvanta" / "whatsapp";
    scrivi(dati / "ponte.log", log);
    scrivi(dati / "ponte.log.1", log);
    for (auto _ : stato) benchmark::DoNotOptimize(whatsapp::conta_messaggi_oggi(casa.percorso.string(), "2025-03-14"));
}
BENCHMARK(messaggi_di_oggi)->Unit(benchmark::kMicrosecond);

void piano_social_di_sessanta_post(benchmark::State& stato) {
    Cartella lavoro;
    for (int giorno = 1; giorno <= 30; ++giorno)
        for (int numero = 1; numero <= 2; ++numero) {
            char nome[32];
            std::snprintf(nome, sizeof nome, "2025-03-%02d_post-%d", giorno, numero);
            scrivi(lavoro.percorso / "social" / nome / "post.json",
                   R"({"numero":)" + std::to_string(numero) + R"(,"giorno":")" + std::string(nome, 10) +
                       R"(","orario":"10:00","tipo":"video","stato":"pronto","idea":"Una prova","crediti":2.5})");
        }
    for (int settimana = 0; settimana < 10; ++settimana)
        scrivi(lavoro.percorso / "social" / ("piano_2025-0" + std::to_string(settimana) + ".json"),
               R"({"settimana":"2025-03-03","post":[1,2,3]})");
    for (auto _ : stato) benchmark::DoNotOptimize(higgsfield::stato_piano_social(lavoro.percorso.string()));
}
BENCHMARK(piano_social_di_sessanta_post)->Unit(benchmark::kMicrosecond);

// The quick form: files only, and one run of the Kit's script (the fake interpreter here).
void stato_higgsfield_veloce(benchmark::State& stato) {
    Cartella casa;
    const auto lavoro = casa.percorso / "Ditta";
    scrivi(lavoro / "moduli" / "collega-higgsfield" / "higgsfield.py", "VERSIONE = \"1.0.0\"\n");
    scrivi(lavoro / "moduli" / "autonomia" / "freni.py", "#\n");
    ::setenv("VRK_INSTALLER_DRY_RUN", "1", 1);
    // The sources' fake interpreter, found beside this file.
    const auto finto = fs::path(__FILE__).parent_path().parent_path() / "test" / "finti" / "scenario.py";
    ::setenv("VRK_PYTHON", finto.c_str(), 1);
    for (auto _ : stato)
        benchmark::DoNotOptimize(
            higgsfield::valuta_higgsfield(lavoro.string(), casa.percorso.string(), std::nullopt, false));
    ::unsetenv("VRK_PYTHON");
    ::unsetenv("VRK_INSTALLER_DRY_RUN");
}
BENCHMARK(stato_higgsfield_veloce)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
