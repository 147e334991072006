// The one-shot session against the real Claude Code CLI, offline, and the same answers from the
// fake of test/finti, so that the two cannot drift apart. These tests run only as the contract
// tests (label contratto): VRK_CONTRATTO_TIPO "vero" with the installed CLI's cache folder in
// VRK_CLAUDE_CODE_CACHE, or "finto"; without them they are skipped.
#include "app/connessioni/connessioni.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace vrk::connessioni {
namespace {

using prova::CasaProva;
using prova::scrivi_file;
using prova::VariabileTemporanea;

bool contro_il_finto() {
    const char* tipo = std::getenv("VRK_CONTRATTO_TIPO");
    return tipo && std::string_view(tipo) == "finto";
}

std::optional<std::string> claude_da_provare() {
    if (contro_il_finto()) return VRK_CARTELLA_FINTI "/claude";
    const char* cache = std::getenv("VRK_CLAUDE_CODE_CACHE");
    if (!cache) return std::nullopt;
    auto percorso = prova::leggi_file(std::filesystem::path(cache) / "claude.percorso");
    if (!percorso) return std::nullopt;
    while (!percorso->empty() && (percorso->back() == '\n' || percorso->back() == ' ')) percorso->pop_back();
    return percorso;
}

// A home in which the real CLI runs offline: its user settings carry a key and an address where
// nothing listens (no model turn is asked for, so nothing is ever sent there), its scratch files
// stay in the home.
class ContrattoSessione : public ::testing::Test, protected CasaProva {
protected:
    void SetUp() override {
        const auto claude = claude_da_provare();
        if (!claude) GTEST_SKIP() << "no Claude Code to test (VRK_CONTRATTO_TIPO, VRK_CLAUDE_CODE_CACHE)";
        m_claude.emplace("VRK_CLAUDE_BIN", *claude);
        std::filesystem::create_directories(casa / ".claude");
        std::filesystem::create_directories(casa / "tmp");
        std::filesystem::create_directories(lavoro);
        scrivi_file(casa / ".claude" / "settings.json",
                    R"({"env":{"ANTHROPIC_BASE_URL":"http://127.0.0.1:9","ANTHROPIC_API_KEY":"test",)"
                    R"("CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC":"1","CLAUDE_CODE_MAX_RETRIES":"1"}})");
    }

    // A local MCP server of the test's own, slow to start, under a name that contains "gmail".
    void server_locale() {
        const json configurazione = {
            {"mcpServers",
             {{"posta gmail",
               {{"type", "stdio"}, {"command", "node"}, {"args", {VRK_CARTELLA_FINTI "/mcp.mjs", "--ritardo-ms", "2500"}}}}}}};
        scrivi_file(casa / ".claude.json", configurazione.dump());
    }

    std::filesystem::path lavoro = casa.percorso() / "sistema";
    VariabileTemporanea tmp{"TMPDIR", (casa.percorso() / "tmp").string()};
    std::optional<VariabileTemporanea> m_claude;
    prova::LinguaTemporanea italiano{false};
};

TEST_F(ContrattoSessione, SenzaConnettori) {
    const json richieste[] = {
        {{"subtype", "mcp_status"}},
        {{"subtype", "mcp_authenticate"}, {"serverName", "claude.ai Gmail"}},
        richiesta_mcp_call("claude.ai Gmail", "search_threads", {{"query", "in:sent"}, {"pageSize", 1}}),
        {{"subtype", "qualcosa"}},
    };
    const auto esito = chiama_claude_una_volta(lavoro.string(), richieste, 60, mai);
    ASSERT_TRUE(esito.has_value()) << esito.error().messaggio;
    ASSERT_EQ(esito->size(), 4u);
    EXPECT_EQ((*esito)[0], json({{"mcpServers", json::array()}}));
    EXPECT_EQ((*esito)[1], json({{"errore", "Server not found: claude.ai Gmail"}}));
    // The text that the read tests take as "ask again".
    EXPECT_EQ((*esito)[2], json({{"errore", "MCP server not connected: claude_ai_Gmail"}}));
    EXPECT_EQ((*esito)[3], json({{"errore", "Unsupported control request subtype: qualcosa"}}));
}

// The fake runs no MCP server of its own: its scenarios say what the servers answer.
TEST_F(ContrattoSessione, ServerInAttesaPoiCollegatoEChiamato) {
    if (contro_il_finto()) GTEST_SKIP() << "the fake starts no MCP server";
    server_locale();
    const Riprova in_attesa = [](const json& voce) {
        const json* elenco = membro(voce, "mcpServers");
        if (!elenco || !elenco->is_array()) return false;
        for (const auto& s : *elenco)
            if (s.value("status", "") == "pending") return true;
        return false;
    };
    const json stato[] = {{{"subtype", "mcp_status"}}};
    const auto esito = chiama_claude_una_volta(lavoro.string(), stato, 25, in_attesa);
    ASSERT_TRUE(esito.has_value()) << esito.error().messaggio;
    const auto& server = (*esito)[0]["mcpServers"];
    ASSERT_EQ(server.size(), 1u) << server.dump();
    EXPECT_EQ(server[0]["name"], "posta gmail");
    EXPECT_EQ(server[0]["status"], "connected");
    EXPECT_EQ(server[0]["config"]["type"], "stdio");
    EXPECT_EQ(server[0]["tools"].size(), 2u);

    // A new session starts the server again: a call made while it connects is answered "not
    // connected" and asked again.
    const Riprova non_collegato = [](const json& voce) {
        const json* e = membro(voce, "errore");
        return e && e->is_string() && e->get_ref<const std::string&>().find("not connected") != std::string::npos;
    };
    const json chiamate[] = {
        richiesta_mcp_call("posta gmail", "search_threads", {{"query", "in:sent"}, {"pageSize", 1}}),
        richiesta_mcp_call("posta gmail", "rotto", json::object()),
    };
    const auto lette = chiama_claude_una_volta(lavoro.string(), chiamate, 30, non_collegato);
    ASSERT_TRUE(lette.has_value()) << lette.error().messaggio;
    const auto risultato = leggi_risultato_strumento_mcp((*lette)[0]);
    ASSERT_TRUE(risultato.has_value()) << risultato.error().messaggio << " " << (*lette)[0].dump();
    EXPECT_EQ((*risultato)["threads"][0]["messages"][0]["sender"], "Mario Rossi <Mario.Rossi@Esempio.it>");
    // A tool error comes as a failed control response with the tool's text.
    EXPECT_EQ(leggi_risultato_strumento_mcp((*lette)[1]).error().dettaglio, "401 unauthorized");
}

}  // namespace
}  // namespace vrk::connessioni
