// The hook program's whole start to answer, as Claude Code pays it at every tool call: the
// program started with its arguments, the request written to its input, its answer read to the
// end and its exit reaped. Beside it, the same for /bin/true, the floor of any process start here.
#include "app/chat/regole/regole.hpp"
#include "piattaforma/json.hpp"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using vrk::json;

struct Casa {
    fs::path home = fs::temp_directory_path() / ("vrk-bench-gancio-" + std::to_string(::getpid()));
    std::string cartella = (home / "sistema").string();
    Casa() {
        fs::create_directories(home / ".ssh");
        fs::create_directories(cartella);
        std::ofstream(home / ".ssh" / "id_ed25519") << "chiave\n";
    }
    ~Casa() { fs::remove_all(home); }
};

// One run: false when the program could not be started or did not end well.
bool una_corsa(const std::vector<std::string>& argomenti, const std::string& richiesta, std::string& risposta) {
    int ingresso[2], uscita[2];
    if (::pipe2(ingresso, O_CLOEXEC) != 0) return false;
    if (::pipe2(uscita, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t azioni;
    posix_spawn_file_actions_init(&azioni);
    posix_spawn_file_actions_adddup2(&azioni, ingresso[0], 0);
    posix_spawn_file_actions_adddup2(&azioni, uscita[1], 1);
    std::vector<char*> argv;
    for (const auto& a : argomenti) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int esito = ::posix_spawn(&pid, argv[0], &azioni, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&azioni);
    ::close(ingresso[0]);
    ::close(uscita[1]);
    if (esito == 0) {
        for (std::string_view resto = richiesta; !resto.empty();) {
            const ssize_t scritti = ::write(ingresso[1], resto.data(), resto.size());
            if (scritti <= 0) break;
            resto.remove_prefix(static_cast<std::size_t>(scritti));
        }
    }
    ::close(ingresso[1]);
    risposta.clear();
    char buffer[4096];
    for (ssize_t letti; (letti = ::read(uscita[0], buffer, sizeof buffer)) > 0;) risposta.append(buffer, static_cast<std::size_t>(letti));
    ::close(uscita[0]);
    int stato = 0;
    return esito == 0 && ::waitpid(pid, &stato, 0) == pid && WIFEXITED(stato) && WEXITSTATUS(stato) == 0;
}

std::string richiesta(std::string_view strumento, const json& ingresso) {
    return json{{"hook_event_name", "PreToolUse"}, {"tool_name", strumento}, {"tool_input", ingresso}, {"cwd", "/"}}.dump();
}

void gancio(benchmark::State& misura, std::string_view strumento, json ingresso, bool rifiuto) {
    const Casa casa;
    std::vector<std::string> argomenti = {VRK_BENCH_GIUDICE};
    for (auto& a : vrk::chat::regole::argomenti_gancio({casa.cartella, casa.home.string(), false})) argomenti.push_back(std::move(a));
    // "{home}" in a field stands for the bench's home.
    auto campi = ingresso.dump();
    for (std::size_t at; (at = campi.find("{home}")) != std::string::npos;) campi.replace(at, 6, casa.home.string());
    const auto testo = richiesta(strumento, json::parse(campi));
    const auto corretta = [&](std::string_view r) { return rifiuto ? vrk::chat::regole::e_rifiuto_gancio(r) : r.empty(); };
    std::string risposta;
    for (auto _ : misura)
        if (!una_corsa(argomenti, testo, risposta) || !corretta(risposta)) return misura.SkipWithError("the hook did not answer as expected");
    misura.SetBytesProcessed(static_cast<std::int64_t>(misura.iterations()) * static_cast<std::int64_t>(testo.size()));
}

void vero(benchmark::State& misura) {
    std::string risposta;
    for (auto _ : misura)
        if (!una_corsa({"/bin/true"}, "", risposta)) return misura.SkipWithError("/bin/true did not run");
}
BENCHMARK(vero)->Unit(benchmark::kMillisecond)->UseRealTime();

const std::string cento_kb = std::string(100 * 1024, 'x');

BENCHMARK_CAPTURE(gancio, lettura_di_una_chiave, "Read", json{{"file_path", "{home}/.ssh/id_ed25519"}}, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(gancio, comando_ordinario, "Bash", json{{"command", "git status"}, {"description", "Stato"}}, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(gancio, scrittura_di_100_kb, "Write", json{{"file_path", "dati.csv"}, {"content", cento_kb}}, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(gancio, heredoc_di_100_kb, "Bash", json{{"command", "cat > dati.json <<'FINE'\n{\"righe\": \"" + cento_kb + "\"}\nFINE"}}, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
