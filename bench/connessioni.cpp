// The connection checks: the lines of the one-shot session (the long initialize answer, the
// status answer), the choice of a connector's server, the quick status read that the page makes
// on every visit to the links screen, and a whole session with the fake Claude Code.
#include "app/connessioni/connettori.hpp"
#include "app/connessioni/sessione.hpp"

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace vrk;
using namespace vrk::connessioni;
using namespace std::chrono_literals;

// The initialize answer is the longest line of a session: the real CLI lists its commands, agents
// and models in it, some 30 KB.
std::string risposta_inizio() {
    json comandi = json::array();
    for (int i = 0; i < 80; ++i)
        comandi.push_back({{"name", "comando-" + std::to_string(i)}, {"description", std::string(300, 'x')},
                           {"argumentHint", "<argomenti>"}, {"builtin", true}});
    return testo_json(json{{"type", "control_response"},
                           {"response", {{"subtype", "success"}, {"request_id", "vrk-init"}, {"response", {{"commands", comandi}}}}}});
}

json stato_con_server(int quanti) {
    json server = json::array();
    for (int i = 0; i < quanti; ++i)
        server.push_back({{"name", "server " + std::to_string(i)}, {"status", "connected"}, {"config", {{"type", "stdio"}}},
                          {"tools", json::array({{{"name", "a"}}, {{"name", "b"}}})}});
    server.push_back({{"name", "claude.ai Gmail"}, {"status", "needs-auth"}, {"config", {{"type", "claudeai-proxy"}}}});
    server.push_back({{"name", "claude.ai Google Calendar"}, {"status", "connected"}, {"config", {{"type", "claudeai-proxy"}}}});
    return {{"mcpServers", server}};
}

void riga_inizio(benchmark::State& misura) {
    const auto riga = risposta_inizio();
    const json richiesta[] = {{{"subtype", "mcp_status"}}};
    for (auto _ : misura) {
        interno::Conversazione conversazione(richiesta, mai, 25);
        benchmark::DoNotOptimize(conversazione.leggi(riga, 0ms));
    }
    misura.SetBytesProcessed(misura.iterations() * static_cast<std::int64_t>(riga.size()));
}
BENCHMARK(riga_inizio);

void riga_di_stato(benchmark::State& misura) {
    const auto riga = testo_json(json{{"type", "control_response"},
                                      {"response", {{"subtype", "success"}, {"request_id", "vrk-1"}, {"response", stato_con_server(20)}}}});
    const json richiesta[] = {{{"subtype", "mcp_status"}}};
    for (auto _ : misura) {
        interno::Conversazione conversazione(richiesta, interno::riprova_se_in_attesa, 25);
        conversazione.leggi(R"({"type":"control_response","response":{"subtype":"success","request_id":"vrk-init"}})", 0ms);
        benchmark::DoNotOptimize(conversazione.leggi(riga, 0ms));
    }
}
BENCHMARK(riga_di_stato);

void scelta_del_server(benchmark::State& misura) {
    const auto stato = stato_con_server(20);
    for (auto _ : misura) {
        const auto server = interno::leggi_server_mcp(stato);
        benchmark::DoNotOptimize(interno::scegli_server(server, "gmail"));
        benchmark::DoNotOptimize(interno::scegli_server(server, "calendar"));
    }
}
BENCHMARK(scelta_del_server);

// A home in dry-run mode with the files that the quick form reads.
class CasaDiProva {
public:
    CasaDiProva() {
        std::string modello = (std::filesystem::temp_directory_path() / "vrk-bench-XXXXXX").string();
        if (!::mkdtemp(modello.data())) std::abort();
        m_casa = modello;
        std::filesystem::create_directories(m_casa / ".velandrino-supporto");
        std::filesystem::create_directories(m_casa / "dorvanta" / "telegram");
        std::filesystem::create_directories(m_casa / "sistema");
        std::ofstream(m_casa / ".velandrino-supporto" / "collegamenti.json")
            << R"({"gmail":{"stato":"collegato","server":"claude.ai Gmail","account":"a@b.it","lettura":"ok"},"calendario":{"stato":"da-collegare"}})";
        std::ofstream(m_casa / "dorvanta" / "telegram" / "config.env") << "BOT_TOKEN=1:abc\nCHAT_ID=42\nTRASCRIVI=1\n";
        ::setenv("HOME", m_casa.c_str(), 1);
        ::setenv("VRK_INSTALLER_DRY_RUN", "1", 1);
    }
    ~CasaDiProva() {
        std::error_code ignorato;
        std::filesystem::remove_all(m_casa, ignorato);
    }
    std::string cartella() const { return (m_casa / "sistema").string(); }
    const std::filesystem::path& casa() const { return m_casa; }

private:
    std::filesystem::path m_casa;
};

void stato_veloce(benchmark::State& misura) {
    CasaDiProva casa;
    for (auto _ : misura) benchmark::DoNotOptimize(connessioni_stato(casa.cartella(), true));
}
BENCHMARK(stato_veloce)->Unit(benchmark::kMicrosecond);

// What a status check costs at least: the start of a Claude Code process (here the fake, a Node
// program) and its initialize and mcp_status answers.
void sessione_con_il_finto(benchmark::State& misura) {
    CasaDiProva casa;
    // The fake lies in the source tree, beside this file's folder.
    const auto finto = std::filesystem::path(__FILE__).parent_path().parent_path() / "test" / "finti" / "claude";
    ::setenv("VRK_CLAUDE_BIN", finto.c_str(), 1);
    const json richiesta[] = {{{"subtype", "mcp_status"}}};
    for (auto _ : misura) {
        const auto risposte = chiama_claude_una_volta(casa.cartella(), richiesta, 25, interno::riprova_se_in_attesa);
        if (!risposte) misura.SkipWithError(risposte.error().messaggio.c_str());
        benchmark::DoNotOptimize(risposte);
    }
    ::unsetenv("VRK_CLAUDE_BIN");
}
BENCHMARK(sessione_con_il_finto)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
