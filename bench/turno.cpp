// One chat turn of the headless application (velandrino-comando chat_invia) with the real Claude
// Code on the fake Messages API, side by side with a minimal Node driver of the same program with
// the same arguments, environment and folder (bench/figli/driver.mjs), round after round in one
// run; and a turn of ten commands with the application's hook and without it, from the application
// and from the driver.
//
// Claude Code's place is taken by bench/figli/lancia.cpp, which notes when it starts and starts
// the real program out of the driver's reach. Each driver's own CPU time and peak memory come
// from itself: Node's own account, and for the runner bench/figli/uscita.cpp, preloaded, at its
// _Exit; the drivers' waits add what their short-lived children took (the hook's probe, a Node's
// --version). Needs the real CLI that the
// contract tests install (build/<preset>/claude-code) and Node; skips without them.
#include "app/chat/chat.hpp"
#include "piattaforma/json.hpp"

#include "test/supporto/guscio_finto.hpp"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using vrk::json;

std::int64_t ora_ns() {
    timespec ora{};
    ::clock_gettime(CLOCK_MONOTONIC, &ora);
    return std::int64_t{ora.tv_sec} * 1'000'000'000 + ora.tv_nsec;
}

std::optional<std::string> leggi(const fs::path& file) {
    std::ifstream ingresso(file, std::ios::binary);
    if (!ingresso) return std::nullopt;
    std::ostringstream testo;
    testo << ingresso.rdbuf();
    return testo.str();
}

std::vector<std::string> pezzi_nul(const std::string& testo) {
    std::vector<std::string> pezzi;
    for (std::size_t inizio = 0; inizio < testo.size();) {
        const auto fine = testo.find('\0', inizio);
        pezzi.push_back(testo.substr(inizio, fine - inizio));
        inizio = fine == std::string::npos ? testo.size() : fine + 1;
    }
    return pezzi;
}

// A child with its output on a pipe; `ambiente` as NAME=value texts (the harness's own when empty).
struct Corsa {
    pid_t pid = -1;
    int uscita = -1;
};

Corsa avvia(const std::vector<std::string>& argomenti, const std::vector<std::string>& ambiente, const std::string& cartella) {
    int tubo[2];
    if (::pipe2(tubo, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t azioni;
    posix_spawn_file_actions_init(&azioni);
    posix_spawn_file_actions_adddup2(&azioni, tubo[1], 1);
    posix_spawn_file_actions_addopen(&azioni, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&azioni, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&azioni, cartella.c_str());
    std::vector<char*> argv, envp;
    for (const auto& a : argomenti) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : ambiente) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int esito = ::posix_spawnp(&pid, argv[0], &azioni, nullptr, argv.data(), ambiente.empty() ? environ : envp.data());
    posix_spawn_file_actions_destroy(&azioni);
    ::close(tubo[1]);
    if (esito != 0) {
        ::close(tubo[0]);
        return {};
    }
    return {pid, tubo[0]};
}

// Reads lines until one holds `segno`: the time it came, or nothing at the end of the output.
std::optional<std::int64_t> attendi_riga(int fd, std::string_view segno, std::string* riga_trovata = nullptr) {
    std::string attesa;
    char buffer[8192];
    for (;;) {
        for (std::size_t a_capo; (a_capo = attesa.find('\n')) != std::string::npos;) {
            const auto riga = attesa.substr(0, a_capo);
            attesa.erase(0, a_capo + 1);
            if (riga.find(segno) != std::string::npos) {
                if (riga_trovata) *riga_trovata = riga;
                return ora_ns();
            }
        }
        const ssize_t letti = ::read(fd, buffer, sizeof buffer);
        if (letti < 0 && errno == EINTR) continue;
        if (letti <= 0) return std::nullopt;
        attesa.append(buffer, static_cast<std::size_t>(letti));
    }
}

struct Esito {
    double avvio_ms = 0;       // start -> Claude Code's process running
    double risultato_ms = 0;   // start -> the turn's result
    double cpu_ms = 0;         // the driver's own CPU time: every thread, no child
    double cpu_figli_ms = 0;   // the same with the children it waited for (a probe, a --version)
    double memoria_mib = 0;    // its peak resident memory
};

class Banco {
public:
    Banco() {
        m_claude = leggi(fs::path(VRK_CARTELLA_BUILD) / "claude-code" / "claude.percorso").value_or("");
        while (!m_claude.empty() && (m_claude.back() == '\n' || m_claude.back() == ' ')) m_claude.pop_back();
        if (m_claude.empty() || !fs::exists(m_claude)) {
            m_motivo = "the real Claude Code is not installed (run the contract tests first)";
            return;
        }
        fs::create_directories(m_home / ".claude");
        fs::create_directories(m_home / "bin");
        fs::create_directories(m_home / "tmp");
        fs::create_directories(cartella());
        fs::copy_file(VRK_BENCH_LANCIA, m_home / "bin" / "claude");
        std::ofstream(m_home / "bin" / "claude.vero") << m_claude << '\n';
        std::ofstream(m_home / ".velandrino-app.json") << R"({"auto": true})";

        m_api = avvia({"node", VRK_CARTELLA_SORGENTI "/test/contratto/api_finta.mjs"}, {}, m_home.string());
        std::string riga;
        if (m_api.pid < 0 || !attendi_riga(m_api.uscita, "porta ", &riga)) {
            m_motivo = "the fake Messages API did not start";
            return;
        }
        const auto porta = riga.substr(riga.find("porta ") + 6);
        std::ofstream(m_home / ".claude" / "settings.json")
            << json{{"env",
                     {{"ANTHROPIC_BASE_URL", "http://127.0.0.1:" + porta},
                      {"ANTHROPIC_API_KEY", "test"},
                      {"CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC", "1"},
                      {"CLAUDE_CODE_MAX_RETRIES", "1"}}}}
                   .dump();
    }
    ~Banco() {
        if (m_api.pid > 0) {
            ::kill(m_api.pid, SIGKILL);
            ::waitpid(m_api.pid, nullptr, 0);
        }
        std::error_code errore;
        fs::remove_all(m_home, errore);
    }

    const std::string& motivo() const { return m_motivo; }
    std::string cartella() const { return (m_home / "sistema").string(); }

    // The runner's environment, as a test of the chat gives it.
    std::vector<std::string> ambiente_app(const std::vector<std::string>& altre = {}) const {
        std::vector<std::string> ambiente = {
            std::string("PATH=") + std::getenv("PATH"), "HOME=" + m_home.string(), "TMPDIR=" + (m_home / "tmp").string(),
            "LANG=it_IT.UTF-8", "VRK_INSTALLER_DRY_RUN=1", "VRK_LINGUA=it", "VRK_CLAUDE_BIN=" + (m_home / "bin" / "claude").string(),
        };
        ambiente.insert(ambiente.end(), altre.begin(), altre.end());
        return ambiente;
    }

    std::optional<Esito> turno_app(const std::string& messaggio, const std::vector<std::string>& altre = {}) {
        const json argomenti = {{"cartella", cartella()}, {"messaggio", messaggio}};
        const auto uscita = m_home / "uscita";
        auto ambiente = ambiente_app(altre);
        ambiente.push_back("LD_PRELOAD=" VRK_BENCH_USCITA);
        ambiente.push_back("VRK_BENCH_USCITA=" + uscita.string());
        fs::remove(uscita);
        // A new conversation each time, as the driver's: a resumed one would carry every turn before.
        fs::remove(m_home / ".velandrino-supporto" / "chat.json");
        auto esito = misura({VRK_CARTELLA_BUILD "/velandrino-comando", "--attendi", "chat-evento:fine", "--secondi", "120", "chat_invia", argomenti.dump()},
                            ambiente, R"("tipo":"fine")");
        const auto nota = leggi(uscita);
        if (!esito || !nota) return std::nullopt;
        std::istringstream campi(*nota);
        double micro = 0, kib = 0;
        campi >> micro >> kib;
        esito->cpu_ms = micro / 1e3;
        esito->memoria_mib = kib / 1024;
        return esito;
    }

    // The command line and environment that the application gave Claude Code, for the driver.
    bool prepara_driver() {
        const auto riga = m_home / "riga";
        if (!turno_app("ciao", {"VRK_BENCH_RIGA=" + riga.string()})) return false;
        const auto argomenti = leggi(riga);
        const auto ambiente = leggi(riga.string() + ".ambiente");
        if (!argomenti || !ambiente) return false;
        auto argv = pezzi_nul(*argomenti);
        json env = json::object();
        for (const auto& voce : pezzi_nul(*ambiente)) {
            const auto uguale = voce.find('=');
            if (uguale != std::string::npos && !voce.starts_with("VRK_BENCH_RIGA=")) env[voce.substr(0, uguale)] = voce.substr(uguale + 1);
        }
        std::vector<std::string> riga_claude(argv.begin() + 1, argv.end());
        const auto scrivi = [&](const fs::path& file, const std::vector<std::string>& a) {
            std::ofstream(file) << json{{"programma", (m_home / "bin" / "claude").string()}, {"argomenti", a}, {"ambiente", env}, {"cartella", cartella()}}
                                       .dump();
        };
        m_riga_driver = m_home / "driver.json";
        scrivi(m_riga_driver, riga_claude);
        // The same command line without the hook, for what the hook alone costs Claude Code.
        const auto impostazioni = std::find(riga_claude.begin(), riga_claude.end(), "--settings");
        if (impostazioni == riga_claude.end() || impostazioni + 1 == riga_claude.end()) return false;
        auto senza = json::parse(*(impostazioni + 1));
        senza.erase("hooks");
        *(impostazioni + 1) = senza.dump();
        m_riga_driver_senza = m_home / "driver-senza-giudice.json";
        scrivi(m_riga_driver_senza, riga_claude);
        return true;
    }

    std::optional<Esito> turno_driver(const std::string& messaggio, bool con_giudice = true) {
        std::string riga;
        const auto& configurazione = con_giudice ? m_riga_driver : m_riga_driver_senza;
        auto esito = misura({"node", VRK_CARTELLA_SORGENTI "/bench/figli/driver.mjs", configurazione.string(), messaggio}, {}, "risultato ", &riga);
        if (!esito) return std::nullopt;
        std::istringstream campi(riga.substr(riga.find("risultato ") + 10));
        double ms = 0, micro = 0, kib = 0;
        campi >> ms >> micro >> kib;
        esito->cpu_ms = micro / 1e3;
        esito->memoria_mib = kib / 1024;
        return esito;
    }

private:
    std::optional<Esito> misura(const std::vector<std::string>& argomenti, const std::vector<std::string>& ambiente, std::string_view fine,
                                std::string* riga = nullptr) {
        const auto nota = fs::path(cartella()) / "avvio.ora";
        fs::remove(nota);
        const auto inizio = ora_ns();
        const auto corsa = avvia(argomenti, ambiente, m_home.string());
        if (corsa.pid < 0) return std::nullopt;
        const auto risultato = attendi_riga(corsa.uscita, fine, riga);
        // The rest of the output, so that the driver never blocks on a full pipe while it ends.
        char scarto[8192];
        while (::read(corsa.uscita, scarto, sizeof scarto) > 0) {
        }
        ::close(corsa.uscita);
        int stato = 0;
        rusage uso{};
        if (::wait4(corsa.pid, &stato, 0, &uso) != corsa.pid || !risultato) return std::nullopt;
        const auto avvio = leggi(nota);
        if (!avvio) return std::nullopt;
        const auto secondi = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
        return Esito{.avvio_ms = static_cast<double>(std::stoll(*avvio) - inizio) / 1e6,
                     .risultato_ms = static_cast<double>(*risultato - inizio) / 1e6,
                     .cpu_figli_ms = secondi(uso.ru_utime) + secondi(uso.ru_stime)};
    }

    fs::path m_home = fs::temp_directory_path() / ("vrk-bench-turno-" + std::to_string(::getpid()));
    std::string m_claude;
    std::string m_motivo;
    Corsa m_api;
    fs::path m_riga_driver;
    fs::path m_riga_driver_senza;
};

// Summed over the iterations and reported as their mean.
void conta(benchmark::State& misura, const std::string& nome, double valore) {
    auto& contatore = misura.counters[nome];
    contatore = benchmark::Counter(contatore.value + valore, benchmark::Counter::kAvgIterations);
}

// One round: the application's turn, then the driver's, each in a new process with a new child.
void turno_a_confronto(benchmark::State& misura) {
    Banco banco;
    if (!banco.motivo().empty()) return misura.SkipWithError(banco.motivo().c_str());
    if (!banco.prepara_driver()) return misura.SkipWithError("the application's first turn did not end");
    for (auto _ : misura) {
        const auto app = banco.turno_app("ciao");
        const auto driver = banco.turno_driver("ciao");
        if (!app || !driver) return misura.SkipWithError("a turn did not end");
        misura.SetIterationTime(app->risultato_ms / 1e3);
        conta(misura, "app_avvio_ms", app->avvio_ms);
        conta(misura, "driver_avvio_ms", driver->avvio_ms);
        conta(misura, "app_risultato_ms", app->risultato_ms);
        conta(misura, "driver_risultato_ms", driver->risultato_ms);
        conta(misura, "app_cpu_ms", app->cpu_ms);
        conta(misura, "driver_cpu_ms", driver->cpu_ms);
        conta(misura, "app_cpu_con_figli_ms", app->cpu_figli_ms);
        conta(misura, "driver_cpu_con_figli_ms", driver->cpu_figli_ms);
        conta(misura, "app_memoria_MiB", app->memoria_mib);
        conta(misura, "driver_memoria_MiB", driver->memoria_mib);
    }
}
BENCHMARK(turno_a_confronto)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

// Ten commands in one turn, with the hook before each and without it: without a hook that
// answers, the application turns the automatic mode off, and Claude Code runs `ls` unasked in
// both modes, so the two differ by the hook alone.
void dieci_comandi(benchmark::State& misura) {
    Banco banco;
    if (!banco.motivo().empty()) return misura.SkipWithError(banco.motivo().c_str());
    const std::vector<std::string> senza = {"VRK_GIUDICE=" + (fs::path(banco.cartella()) / "assente").string()};
    for (auto _ : misura) {
        const auto con_giudice = banco.turno_app("scenario-dieci-comandi");
        const auto senza_giudice = banco.turno_app("scenario-dieci-comandi", senza);
        if (!con_giudice || !senza_giudice) return misura.SkipWithError("a turn did not end");
        misura.SetIterationTime(con_giudice->risultato_ms / 1e3);
        conta(misura, "con_giudice_ms", con_giudice->risultato_ms);
        conta(misura, "senza_giudice_ms", senza_giudice->risultato_ms);
        conta(misura, "differenza_ms", con_giudice->risultato_ms - senza_giudice->risultato_ms);
    }
}
BENCHMARK(dieci_comandi)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same ten commands from the minimal driver, with the application's command line and with
// that line's hook taken out: the same permission mode, so the two differ by the hook's runs alone.
void dieci_comandi_driver(benchmark::State& misura) {
    Banco banco;
    if (!banco.motivo().empty()) return misura.SkipWithError(banco.motivo().c_str());
    if (!banco.prepara_driver()) return misura.SkipWithError("the application's first turn did not end");
    for (auto _ : misura) {
        const auto con_giudice = banco.turno_driver("scenario-dieci-comandi", true);
        const auto senza_giudice = banco.turno_driver("scenario-dieci-comandi", false);
        if (!con_giudice || !senza_giudice) return misura.SkipWithError("a turn did not end");
        misura.SetIterationTime(con_giudice->risultato_ms / 1e3);
        conta(misura, "con_giudice_ms", con_giudice->risultato_ms);
        conta(misura, "senza_giudice_ms", senza_giudice->risultato_ms);
        conta(misura, "differenza_ms", con_giudice->risultato_ms - senza_giudice->risultato_ms);
    }
}
BENCHMARK(dieci_comandi_driver)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// The chat's events, with a wait for the turn's end that takes no CPU time of its own.
class AttesaFine : public vrk::guscio::Eventi {
public:
    void emetti(std::string_view, const json& dati) override {
        if (dati.value("tipo", "") != "fine") return;
        std::lock_guard blocco(m_mutex);
        m_finito = true;
        m_segnale.notify_all();
    }
    bool attendi(std::chrono::seconds limite) {
        std::unique_lock blocco(m_mutex);
        return m_segnale.wait_for(blocco, limite, [&] { return m_finito; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_segnale;
    bool m_finito = false;
};

// The same turn inside one process, as the desktop application has it: the chat's own CPU time
// for a message from chat_invia to its `fine` and the child's end, without a process start
// (every thread of the process, none of its children).
void turno_nel_processo(benchmark::State& misura) {
    Banco banco;
    if (!banco.motivo().empty()) return misura.SkipWithError(banco.motivo().c_str());
    for (const auto& voce : banco.ambiente_app({"VRK_GIUDICE=" VRK_CARTELLA_BUILD "/velandrino-giudice"})) {
        const auto uguale = voce.find('=');
        ::setenv(voce.substr(0, uguale).c_str(), voce.c_str() + uguale + 1, 1);
    }
    const auto cpu_ms = [] {
        rusage uso{};
        ::getrusage(RUSAGE_SELF, &uso);
        return (static_cast<double>(uso.ru_utime.tv_sec + uso.ru_stime.tv_sec) * 1e3 +
                static_cast<double>(uso.ru_utime.tv_usec + uso.ru_stime.tv_usec) / 1e3);
    };
    for (auto _ : misura) {
        vrk::prova::DialoghiFinti dialoghi;
        AttesaFine eventi;
        vrk::guscio::Applicazione app{dialoghi, eventi, std::nullopt};
        vrk::chat::Chat chat;
        const auto prima = cpu_ms();
        const auto inizio = ora_ns();
        if (!vrk::chat::chat_invia(app, chat, banco.cartella(), "ciao")) return misura.SkipWithError("chat_invia refused");
        if (!eventi.attendi(std::chrono::seconds(120))) return misura.SkipWithError("no fine");
        const auto fine = ora_ns();
        vrk::chat::chiudi_chat(chat);
        misura.SetIterationTime(static_cast<double>(fine - inizio) / 1e9);
        conta(misura, "cpu_ms", cpu_ms() - prima);
    }
}
BENCHMARK(turno_nel_processo)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
