// The chat's hot path: one streamed text delta of Claude Code, from its line to the event for the
// page, and the reader thread of a child over a pipe full of such lines.
#include "app/chat/figlio.hpp"
#include "app/chat/regole/regole.hpp"
#include "app/chat/stato.hpp"
#include "app/comune/fidata.hpp"
#include "app/comune/programmi.hpp"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <condition_variable>
#include <mutex>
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

}  // namespace
