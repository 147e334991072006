#include "app/connessioni/sessione.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>

namespace vrk::connessioni {
namespace {

using namespace std::chrono_literals;
using interno::Conversazione;
using interno::Passo;
using prova::CasaProva;
using prova::LinguaTemporanea;
using prova::scrivi_file;
using prova::VariabileTemporanea;

std::string risposta(std::string_view id, const json& carico, std::string_view tipo = "success") {
    json r = {{"subtype", tipo}, {"request_id", id}};
    if (tipo == "success")
        r["response"] = carico;
    else
        r["error"] = carico;
    return testo_json(json{{"type", "control_response"}, {"response", r}});
}

const json stato_mcp = {{"subtype", "mcp_status"}};
const Riprova se_in_attesa = [](const json& voce) { return voce.value("stato", "") == "pending"; };

TEST(RigaRichiesta, ChiaviInOrdineDiByteAOgniLivello) {
    EXPECT_EQ(Conversazione::riga_inizio(),
              "{\"request\":{\"subtype\":\"initialize\"},\"request_id\":\"vrk-init\",\"type\":\"control_request\"}\n");
    const json chiamata = richiesta_mcp_call("claude.ai Gmail", "search_threads", {{"query", "in:sent"}, {"pageSize", 1}});
    EXPECT_EQ(riga_richiesta_controllo("vrk-1", chiamata),
              "{\"request\":{\"arguments\":{\"pageSize\":1,\"query\":\"in:sent\"},\"subtype\":\"mcp_call\","
              "\"tool\":\"mcp__claude_ai_Gmail__search_threads\"},\"request_id\":\"vrk-1\",\"type\":\"control_request\"}\n");
}

TEST(RichiestaMcpCall, NomeDelloStrumento) {
    struct Caso {
        std::string_view server, strumento, nome;
    };
    const Caso casi[] = {
        {"Gmail (work)", "search_threads", "mcp__Gmail__work___search_threads"},
        {"claude.ai Google Calendar", "list_events", "mcp__claude_ai_Google_Calendar__list_events"},
        {"posta-1_A", "x", "mcp__posta-1_A__x"},
        {"Pòsta", "x", "mcp__P_sta__x"},  // one "_" for a character of two bytes
        {"", "x", "mcp____x"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.server);
        EXPECT_EQ(richiesta_mcp_call(caso.server, caso.strumento, json::object())["tool"], caso.nome);
    }
}

TEST(RisultatoStrumentoMcp, RisultatiEFallimenti) {
    const std::string lungo(300, 'x');
    struct Caso {
        std::string_view nome;
        json voce;
        std::optional<json> risultato;
        std::string fallimento;  // owned: some are built in the table
    };
    const Caso casi[] = {
        {"strutturato", {{"content", "{\"a\":1}"}, {"structuredContent", {{"b", 2}}}}, json{{"b", 2}}, ""},
        {"testo json", {{"content", "{\"a\":1}"}}, json{{"a", 1}}, ""},
        {"lista di pezzi", {{"content", {{{"type", "text"}, {"text", "{\"a\":"}}, 7, {{"text", 3}}, {{"text", "1}"}}}}}, json{{"a", 1}}, ""},
        {"testo non json", {{"content", "ciao"}}, std::nullopt, "risposta non leggibile"},
        {"lista json", {{"content", {{{"type", "text"}, {"text", "[1,2]"}}}}}, std::nullopt, "risposta non leggibile"},
        {"niente", json::object(), std::nullopt, "risposta non leggibile"},
        {"isError", {{"content", lungo}, {"isError", true}, {"structuredContent", {{"b", 2}}}}, std::nullopt,
         "isError " + lungo.substr(0, 120)},
        {"isError falso", {{"content", "{}"}, {"isError", false}}, json::object(), ""},
        {"errore testo", {{"errore", "MCP server not connected: x"}}, std::nullopt, "MCP server not connected: x"},
        {"errore null", {{"errore", nullptr}}, std::nullopt, "null"},
        {"errore oggetto", {{"errore", {{"codice", 1}}}}, std::nullopt, "{\"codice\":1}"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        const auto esito = leggi_risultato_strumento_mcp(caso.voce);
        if (caso.risultato) {
            ASSERT_TRUE(esito.has_value()) << esito.error().messaggio;
            EXPECT_EQ(*esito, *caso.risultato);
        } else {
            ASSERT_FALSE(esito.has_value());
            EXPECT_EQ(esito.error().dettaglio, caso.fallimento);
            // The customer reads a sentence, never the connector's own words.
            EXPECT_EQ(esito.error().messaggio, "Il collegamento non ha risposto come doveva: riprova tra poco.");
        }
    }
    // The reading is Italian whatever the language; the sentence is the customer's.
    LinguaTemporanea inglese(true);
    const auto inglese_e = leggi_risultato_strumento_mcp(json{{"content", "x"}}).error();
    EXPECT_EQ(inglese_e.dettaglio, "risposta non leggibile");
    EXPECT_EQ(inglese_e.messaggio, "The connection didn’t answer as it should: try again in a moment.");
}

TEST(Conversazione, LaRispostaAInitializeApreComunqueLeRichieste) {
    const json richieste[] = {stato_mcp, {{"subtype", "mcp_authenticate"}, {"serverName", "s"}}};
    Conversazione c(richieste, mai, 25);
    EXPECT_EQ(c.leggi(risposta("vrk-init", "rifiutato", "error"), 0ms), Passo::Invia);
    EXPECT_EQ(c.riga_corrente(), riga_richiesta_controllo("vrk-1", stato_mcp));
    EXPECT_EQ(c.leggi(risposta("vrk-1", {{"mcpServers", json::array()}}), 10ms), Passo::Invia);
    EXPECT_EQ(c.atteso(), "vrk-2");
    EXPECT_EQ(c.leggi(risposta("vrk-2", "Server not found: s", "error"), 20ms), Passo::Fatto);
    const auto risposte = std::move(c).risposte();
    EXPECT_EQ(risposte, (std::vector<json>{{{"mcpServers", json::array()}}, {{"errore", "Server not found: s"}}}));
}

TEST(Conversazione, RigheCheNonSonoLaRispostaAttesa) {
    Conversazione c(std::span<const json>(&stato_mcp, 1), mai, 25);
    const std::string righe[] = {
        "Benvenuto in Claude Code",
        "",
        "[1,2]",
        R"({"type":"system","subtype":"init"})",
        R"({"type":"control_response","response":{"subtype":"success","request_id":"vrk-1"}})",  // not awaited yet
        R"({"type":"control_response","response":{"subtype":"success","request_id":7}})",
        R"({"type":"control_response","response":"vrk-init"})",
        R"({"type":"control_request","request_id":"vrk-init","request":{"subtype":"initialize"}})",
    };
    for (const auto& riga : righe) {
        SCOPED_TRACE(riga);
        EXPECT_EQ(c.leggi(riga, 0ms), Passo::Ignora);
    }
    EXPECT_EQ(c.leggi("  " + risposta("vrk-init", json::object()) + " \r", 0ms), Passo::Invia);
}

TEST(Conversazione, VociDiRisposta) {
    struct Caso {
        std::string riga;
        json voce;
    };
    const Caso casi[] = {
        {R"({"type":"control_response","response":{"subtype":"success","request_id":"vrk-1"}})", nullptr},
        {R"({"type":"control_response","response":{"subtype":"error","request_id":"vrk-1"}})", {{"errore", nullptr}}},
        {R"({"type":"control_response","response":{"subtype":"boh","request_id":"vrk-1","error":{"c":1},"response":{"a":1}}})",
         {{"errore", {{"c", 1}}}}},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.riga);
        Conversazione c(std::span<const json>(&stato_mcp, 1), mai, 25);
        c.leggi(risposta("vrk-init", nullptr), 0ms);
        ASSERT_EQ(c.leggi(caso.riga, 0ms), Passo::Fatto);
        EXPECT_EQ(std::move(c).risposte(), (std::vector<json>{caso.voce}));
    }
}

TEST(Conversazione, SenzaRichiesteBastaInitialize) {
    Conversazione c({}, mai, 25);
    EXPECT_EQ(c.leggi(risposta("vrk-init", nullptr), 0ms), Passo::Fatto);
    EXPECT_TRUE(std::move(c).risposte().empty());
}

TEST(Conversazione, UnaRispostaProvvisoriaSiChiedeDiNuovoEQuellaVecchiaNonConta) {
    Conversazione c(std::span<const json>(&stato_mcp, 1), se_in_attesa, 25);
    c.leggi(risposta("vrk-init", nullptr), 0ms);
    EXPECT_EQ(c.leggi(risposta("vrk-1", {{"stato", "pending"}}), 40ms), Passo::Ripeti);
    EXPECT_EQ(c.riga_ripetuta(1541ms), riga_richiesta_controllo("vrk-1-1541", stato_mcp));
    // The first sending's late answer is no longer awaited.
    EXPECT_EQ(c.leggi(risposta("vrk-1", {{"stato", "connected"}}), 1600ms), Passo::Ignora);
    EXPECT_EQ(c.leggi(risposta("vrk-1-1541", {{"stato", "connected"}}), 1650ms), Passo::Fatto);
    EXPECT_EQ(std::move(c).risposte(), (std::vector<json>{{{"stato", "connected"}}}));
}

TEST(Conversazione, VicinoAlLimiteLaRispostaProvvisoriaResta) {
    struct Caso {
        std::chrono::milliseconds trascorso;
        Passo passo;
    };
    // Elapsed plus the pause, in whole seconds, must stay below the 25 seconds.
    const Caso casi[] = {{0ms, Passo::Ripeti}, {23499ms, Passo::Ripeti}, {23500ms, Passo::Fatto}, {24999ms, Passo::Fatto}};
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.trascorso.count());
        Conversazione c(std::span<const json>(&stato_mcp, 1), se_in_attesa, 25);
        c.leggi(risposta("vrk-init", nullptr), 0ms);
        EXPECT_EQ(c.leggi(risposta("vrk-1", {{"stato", "pending"}}), caso.trascorso), caso.passo);
    }
}

// ---------------------------------------------------------------------------------------------
// The session with the fake claude of test/finti.

class SessioneFinta : public ::testing::Test, protected CasaProva {
protected:
    SessioneFinta() { std::filesystem::create_directories(lavoro); }

    void scenario(const json& s) {
        scrivi_file(casa / "scenario.json", s.dump());
        m_scenario.emplace("VRK_FINTO_SCENARIO", (casa / "scenario.json").string());
    }

    // What the fake recorded, one JSON object a line.
    std::vector<json> registro() const {
        std::vector<json> voci;
        std::ifstream file(casa / "registro.jsonl");
        for (std::string riga; std::getline(file, riga);) voci.push_back(json::parse(riga));
        return voci;
    }
    std::vector<std::string> righe_lette() const {
        std::vector<std::string> righe;
        for (const auto& v : registro())
            if (v["evento"] == "stdin") righe.push_back(v["riga"]);
        return righe;
    }

    Esito<std::vector<json>> chiama(std::vector<json> richieste, std::uint64_t secondi = 10, const Riprova& riprova = mai) {
        return chiama_claude_una_volta(lavoro.string(), richieste, secondi, riprova);
    }

    std::filesystem::path lavoro = casa.percorso() / "sistema";
    VariabileTemporanea claude{"VRK_CLAUDE_BIN", VRK_CARTELLA_FINTI "/claude"};
    VariabileTemporanea registro_finto{"VRK_FINTO_REGISTRO", (casa.percorso() / "registro.jsonl").string()};
    VariabileTemporanea chiave{"ANTHROPIC_API_KEY", "sk-ant-della-app"};
    std::optional<VariabileTemporanea> m_scenario;
    LinguaTemporanea italiano{false};
};

TEST_F(SessioneFinta, SenzaConnettoriConfigurati) {
    const auto esito = chiama({stato_mcp});
    ASSERT_TRUE(esito.has_value()) << esito.error().messaggio;
    EXPECT_EQ(*esito, (std::vector<json>{{{"mcpServers", json::array()}}}));

    const auto voci = registro();
    ASSERT_FALSE(voci.empty());
    const auto& avvio = voci.front();
    EXPECT_EQ(avvio["argv"], json({"-p", "--input-format", "stream-json", "--output-format", "stream-json", "--verbose", "--model", "haiku"}));
    EXPECT_EQ(avvio["cartella"], lavoro.string());
    EXPECT_EQ(avvio["ambiente"].value("CLAUDE_CODE_DISABLE_AUTO_MEMORY", ""), "1");
    EXPECT_FALSE(avvio["ambiente"].contains("ANTHROPIC_API_KEY"));
    EXPECT_EQ(righe_lette(), (std::vector<std::string>{
                                 R"({"request":{"subtype":"initialize"},"request_id":"vrk-init","type":"control_request"})",
                                 R"({"request":{"subtype":"mcp_status"},"request_id":"vrk-1","type":"control_request"})"}));
}

TEST_F(SessioneFinta, InAttesaSiRiprovaFinoAlCollegamento) {
    scenario({{"avvio", {{"stdout", "Benvenuto\nnon è JSON\n"}}},
              {"mcp", {{"server", {{{"name", "claude.ai Gmail"}, {"stati", {"pending", "connected"}}, {"strumenti", {"search_threads"}}}}}}}});
    const Riprova gmail_in_attesa = [](const json& v) { return v["mcpServers"][0]["status"] == "pending"; };
    const auto esito = chiama({stato_mcp}, 10, gmail_in_attesa);
    ASSERT_TRUE(esito.has_value()) << esito.error().messaggio;
    EXPECT_EQ((*esito)[0]["mcpServers"][0]["status"], "connected");
    const auto righe = righe_lette();
    ASSERT_EQ(righe.size(), 3u);
    EXPECT_EQ(json::parse(righe[1])["request_id"], "vrk-1");
    EXPECT_TRUE(json::parse(righe[2])["request_id"].get<std::string>().starts_with("vrk-1-"));
}

TEST_F(SessioneFinta, ClaudeCheEsceSubito) {
    scenario({{"avvio", {{"esci", 0}}}});
    const auto inizio = std::chrono::steady_clock::now();
    const auto esito = chiama({stato_mcp}, 20);
    ASSERT_FALSE(esito.has_value());
    EXPECT_EQ(esito.error().messaggio, "Claude si è chiuso.");
    EXPECT_LT(std::chrono::steady_clock::now() - inizio, 5s);
}

TEST_F(SessioneFinta, ClaudeMutoFinoAlLimite) {
    scenario({{"mcp", {{"muto", true}}}});
    LinguaTemporanea inglese(true);
    const auto inizio = std::chrono::steady_clock::now();
    const auto esito = chiama({stato_mcp}, 2);
    ASSERT_FALSE(esito.has_value());
    EXPECT_EQ(esito.error().tipo, TipoErrore::TempoScaduto);
    EXPECT_EQ(esito.error().messaggio, "Claude didn’t answer in time.");
    EXPECT_GE(std::chrono::steady_clock::now() - inizio, 2s);
}

TEST_F(SessioneFinta, ClaudeAssenteONonAvviabile) {
    {
        VariabileTemporanea senza{"VRK_CLAUDE_BIN", std::nullopt};
        const auto esito = chiama({stato_mcp});
        ASSERT_FALSE(esito.has_value());
        EXPECT_EQ(esito.error().messaggio, "Claude non si trova sul PC.");
    }
    // An executable whose interpreter is missing: the start itself fails.
    const auto rotto = casa / "claude-rotto";
    scrivi_file(rotto, "#!/percorso/che/non/esiste\n");
    ::chmod(rotto.c_str(), 0755);
    VariabileTemporanea rotto_bin{"VRK_CLAUDE_BIN", rotto.string()};
    const auto esito = chiama({stato_mcp});
    ASSERT_FALSE(esito.has_value());
    EXPECT_TRUE(esito.error().messaggio.starts_with("Claude non parte: ")) << esito.error().messaggio;
}

TEST_F(SessioneFinta, ChiamataDiUnoStrumento) {
    const std::string strumento = "mcp__claude_ai_Gmail__search_threads";
    scenario({{"mcp",
               {{"server", {{{"name", "claude.ai Gmail"}, {"strumenti", {"search_threads"}}}}},
                {"chiamate", {{strumento, {{"content", "{}"}, {"structuredContent", {{"threads", json::array()}}}}}}}}}});
    const auto esito = chiama({richiesta_mcp_call("claude.ai Gmail", "search_threads", {{"pageSize", 1}}),
                               richiesta_mcp_call("claude.ai Altro", "x", json::object())});
    ASSERT_TRUE(esito.has_value()) << esito.error().messaggio;
    EXPECT_EQ(leggi_risultato_strumento_mcp((*esito)[0]).value(), json({{"threads", json::array()}}));
    EXPECT_EQ(leggi_risultato_strumento_mcp((*esito)[1]).error().dettaglio, "MCP server not connected: claude_ai_Altro");
}

}  // namespace
}  // namespace vrk::connessioni
