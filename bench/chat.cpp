// The chat's hot path: one streamed text delta of Claude Code, from its line to the event for the
// page, and the reader thread of a child over a pipe full of such lines.
#include "app/chat/chat.hpp"
#include "app/chat/figlio.hpp"
#include "app/chat/regole/regole.hpp"
#include "app/chat/stato.hpp"
#include "app/comune/fidata.hpp"
#include "app/comune/programmi.hpp"

#include "test/supporto/guscio_finto.hpp"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace {

using namespace vrk;
using namespace vrk::chat::interno;

// A delta line as the real CLI writes it.
constexpr std::string_view riga_delta =
    R"({"type":"stream_event","event":{"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"Ciao, come posso aiutarti oggi?"}},"session_id":"85cd358b-4c29-460c-ab16-969308a017cb","parent_tool_use_id":null,"uuid":"a09fd343-b1f5-4f65-a3f4-9d4d2558f034","api_message_id":"msg_finto00000284554"})";

StatoChat stato_in_turno() {
    StatoChat stato;
    stato.generazione = 1;
    stato.turno_in_corso = true;
    stato.messaggio_corrente = "msg_finto00000284554";
    return stato;
}

// Parse, the state machine under the lock, and the event in its PC wording, as one line of the
// reader goes.
void riga_di_testo(benchmark::State& misura) {
    Condiviso condiviso;
    condiviso.stato = stato_in_turno();
    const ConfigurazioneChat configurazione;
    const std::function<void(const json&)> emettitore = [](const json& evento) { benchmark::DoNotOptimize(evento); };
    for (auto _ : misura) {
        Lotto lotto;
        {
            Blocco stato(condiviso);
            lotto = gestisci_riga_claude(riga_delta, configurazione, *stato);
        }
        vrk::chat::regole::emetti_eventi_chat(emettitore, std::move(lotto.eventi));
    }
}
BENCHMARK(riga_di_testo);

// The reader thread of a child: N delta lines through a pipe until their N events reached the page.
void lettore_di_righe(benchmark::State& misura) {
    const auto righe = static_cast<std::size_t>(misura.range(0));
    std::string blocco;
    for (std::size_t i = 0; i < righe; ++i) (blocco += riga_delta) += '\n';

    for (auto _ : misura) {
        auto condiviso = std::make_shared<Condiviso>();
        condiviso->stato = stato_in_turno();
        std::mutex mutex;
        std::condition_variable fatto;
        std::size_t arrivati = 0;
        auto emettitore = std::make_shared<const Emettitore>([&](const json&) {
            std::lock_guard blocco_arrivati(mutex);
            if (++arrivati == righe) fatto.notify_one();
        });
        ContestoChat contesto{condiviso, std::make_shared<const ConfigurazioneChat>(), emettitore};
        int tubo[2];
        if (::pipe2(tubo, O_CLOEXEC) != 0) {
            misura.SkipWithError("pipe");
            return;
        }
        std::thread lettore(leggi_uscita_chat, contesto, 1, Fd(tubo[0]));
        std::thread scrittore([&] {
            Fd scrittura(tubo[1]);
            for (std::string_view resto = blocco; !resto.empty();) {
                const ssize_t scritti = ::write(scrittura.get(), resto.data(), resto.size());
                if (scritti <= 0) break;
                resto.remove_prefix(static_cast<std::size_t>(scritti));
            }
        });
        {
            std::unique_lock attesa(mutex);
            fatto.wait(attesa, [&] { return arrivati == righe; });
        }
        scrittore.join();
        lettore.join();
    }
    misura.SetItemsProcessed(static_cast<std::int64_t>(misura.iterations()) * static_cast<std::int64_t>(righe));
}
BENCHMARK(lettore_di_righe)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Marking the folder trusted at each child start, with a 5 MiB ~/.claude.json as a long-used one
// grows: read and parsed every time, against once while the file stays the same.
struct CasaGrande {
    std::filesystem::path home = std::filesystem::temp_directory_path() / ("vrk-bench-fidata-" + std::to_string(::getpid()));
    std::string cartella = (home / "lavoro").string();
    CasaGrande() {
        std::filesystem::create_directories(cartella);
        json progetti = json::object();
        // About 450 bytes a project: some 11,700 projects make 5 MiB.
        for (int i = 0; i < 11700; ++i)
            progetti["/home/anna/progetto-" + std::to_string(i)] = {{"allowedTools", json::array()}, {"history", std::string(400, 'x')}};
        std::ofstream(home / ".claude.json") << json{{"projects", progetti}}.dump();
    }
    ~CasaGrande() { std::filesystem::remove_all(home); }
};

void fidata_ogni_volta(benchmark::State& misura) {
    const CasaGrande casa;
    for (auto _ : misura) vrk::comune::segna_cartella_fidata(casa.home.string(), casa.cartella);
}
BENCHMARK(fidata_ogni_volta)->Unit(benchmark::kMillisecond);

void fidata_ricordata(benchmark::State& misura) {
    const CasaGrande casa;
    for (auto _ : misura) segna_fidata(casa.home.string(), casa.cartella);
}
BENCHMARK(fidata_ricordata)->Unit(benchmark::kMicrosecond);

// Choosing the Node for a child: its --version asked at every start, against once while the
// program stays the same file. The home's Node is this machine's own.
constexpr std::string_view node_di_sistema = "/usr/bin/node";

struct CasaConNode {
    std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("vrk-bench-node-" + std::to_string(::getpid()));
    CasaConNode() {
        std::filesystem::create_directories(home / ".local/bin");
        std::filesystem::create_symlink(node_di_sistema, home / ".local/bin/node");
    }
    ~CasaConNode() { std::filesystem::remove_all(home); }
};

void node_ogni_volta(benchmark::State& misura) {
    const CasaConNode casa;
    if (!vrk::comune::scegli_node(casa.home.string())) misura.SkipWithError("no Node on this machine");
    for (auto _ : misura) benchmark::DoNotOptimize(vrk::comune::scegli_node(casa.home.string()));
}
BENCHMARK(node_ogni_volta)->Unit(benchmark::kMillisecond);

void node_ricordato(benchmark::State& misura) {
    const CasaConNode casa;
    if (!vrk::comune::scegli_node_ricordato(casa.home.string()))
        misura.SkipWithError("no Node on this machine");
    for (auto _ : misura) benchmark::DoNotOptimize(vrk::comune::scegli_node_ricordato(casa.home.string()));
}
BENCHMARK(node_ricordato)->Unit(benchmark::kMicrosecond);

// A whole child start as the customer's message asks for one: from `chat_invia` to the exec of
// the program in Claude Code's place (a static stand-in that notes the monotonic clock at entry),
// in a home with a 5 MiB ~/.claude.json, Node in ~/.local/bin and the stand-in as ~/.local/bin/claude.
// Each start has a chat of its own, closed (child killed and reaped) after the measurement, so
// every start is a new child as after "Nuova conversazione" or a change of folder or model.
struct CasaAvvio : CasaGrande {
    std::optional<std::string> home_prima;
    std::optional<std::string> a_secco_prima;
    CasaAvvio() {
        std::filesystem::create_directories(home / ".local/bin");
        std::filesystem::copy_file(VRK_BENCH_OROLOGIO, home / ".local/bin/claude");
        std::filesystem::create_symlink(node_di_sistema, home / ".local/bin/node");
        // Marked already, as the set-up step leaves a customer's folder; the chat has not seen it yet.
        vrk::comune::segna_cartella_fidata(home.string(), cartella);
        if (const char* h = std::getenv("HOME")) home_prima = h;
        if (const char* s = std::getenv("VRK_INSTALLER_DRY_RUN")) a_secco_prima = s;
        // The customer's road: a real start, not the dry run.
        ::unsetenv("VRK_INSTALLER_DRY_RUN");
        ::setenv("HOME", home.c_str(), 1);
    }
    ~CasaAvvio() {
        if (home_prima) ::setenv("HOME", home_prima->c_str(), 1);
        if (a_secco_prima) ::setenv("VRK_INSTALLER_DRY_RUN", a_secco_prima->c_str(), 1);
    }
};

std::int64_t ora_monotona_ns() {
    timespec ora{};
    ::clock_gettime(CLOCK_MONOTONIC, &ora);
    return std::int64_t{ora.tv_sec} * 1'000'000'000 + ora.tv_nsec;
}

// Seconds from the call to the stand-in's entry, or nothing when no child started within 10 s.
std::optional<double> un_avvio(vrk::prova::GuscioFinto& guscio, const CasaAvvio& casa) {
    const auto nota = std::filesystem::path(casa.cartella) / "avvio.ora";
    std::filesystem::remove(nota);
    vrk::chat::Chat chat;
    const auto inizio = ora_monotona_ns();
    if (!vrk::chat::chat_invia(guscio.app, chat, casa.cartella, "ciao")) return std::nullopt;
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(nota)) {
        if (std::chrono::steady_clock::now() > limite) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    long long entrata = 0;
    std::ifstream(nota) >> entrata;
    vrk::chat::chiudi_chat(chat);
    return static_cast<double>(entrata - inizio) / 1e9;
}

// `dopo`: one start first, so that every measured one is a later start of the run. `cambiato`:
// Claude Code rewrites ~/.claude.json as it runs, so a later start may find it changed.
void avvio_figlio(benchmark::State& misura, bool dopo, bool cambiato) {
    const CasaAvvio casa;
    vrk::prova::GuscioFinto guscio;
    const auto file = casa.home / ".claude.json";
    if (dopo && !un_avvio(guscio, casa)) return misura.SkipWithError("the stand-in did not start");
    for (auto _ : misura) {
        if (cambiato)
            std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) +
                                                       std::chrono::seconds(1));
        const auto secondi = un_avvio(guscio, casa);
        if (!secondi) return misura.SkipWithError("the stand-in did not start");
        misura.SetIterationTime(*secondi);
    }
}

// The first start of the run: nothing remembered yet (alone in its program with
// --benchmark_filter=avvio_figlio/primo, as scripts/banco_chat.sh runs it).
BENCHMARK_CAPTURE(avvio_figlio, primo, false, false)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// Later starts of the same run, with ~/.claude.json as the last start left it, and changed since.
BENCHMARK_CAPTURE(avvio_figlio, dopo, true, false)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(avvio_figlio, file_cambiato, true, true)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
