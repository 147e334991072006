#include "app/higgsfield/interno.hpp"
#include "aiuto.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vrk::higgsfield {
namespace {

using prova::leggi_file;
using prova::scrivi_file;
using prova_hf::endpoint;

TEST(PercorsoConBarre, DueSapori) {
    struct Caso {
        std::string_view percorso, windows, posix;
    };
    const Caso casi[] = {
        {R"(C:\Users\utente\Progetto\\)", "C:/Users/utente/Progetto", R"(C:\Users\utente\Progetto\\)"},
        {R"(\\\)", "", R"(\\\)"},
        {"/home/anna/progetto//", "/home/anna/progetto", "/home/anna/progetto"},
        {"/", "", ""},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.percorso);
        EXPECT_EQ(windows::percorso_con_barre(caso.percorso), caso.windows);
        EXPECT_EQ(posix::percorso_con_barre(caso.percorso), caso.posix);
    }
}

json server(std::string_view url) { return {{"higgsfield", {{"type", "http"}, {"url", url}}}}; }

class Ambiti : public prova_hf::Casa {};

TEST_F(Ambiti, DoveERegistrato) {
    const auto reale = lavoro.string();
    const auto collegata = (casa / "collegata").string();
    std::filesystem::create_directory_symlink(lavoro, collegata);
    const std::string altro = "https://MCP.higgsfield.ai/mcp";
    struct Caso {
        const char* nome;
        json claude;  // ~/.claude.json, null for none
        json mcp;     // .mcp.json of the work folder, null for none
        std::string cartella;
        std::optional<Ambito> atteso;
    };
    const Caso casi[] = {
        {"utente, due barre in fondo", {{"mcpServers", server(std::string(endpoint) + "//")}}, nullptr, reale, Ambito::Utente},
        {"host con altre maiuscole", {{"mcpServers", server(altro)}}, nullptr, reale, std::nullopt},
        {"percorso più lungo", {{"mcpServers", server(std::string(endpoint) + "/v2")}}, nullptr, reale, std::nullopt},
        {"cartella per chiave esatta", {{"projects", {{reale, {{"mcpServers", server(endpoint)}}}}}}, nullptr, reale,
         Ambito::Cartella},
        {"cartella con barra in fondo (prova c)", {{"projects", {{reale + "/", {{"mcpServers", server(endpoint)}}}}}},
         nullptr, reale, Ambito::Cartella},
        {"cartella per collegamento (prova b)", {{"projects", {{reale, {{"mcpServers", server(endpoint)}}}}}}, nullptr,
         collegata, Ambito::Cartella},
        {"chiave giusta ma voce d'altri", {{"projects", {{reale, {{"mcpServers", server("https://altro/mcp")}}}}}},
         nullptr, reale, std::nullopt},
        {"utente e progetto: vince l'utente", {{"mcpServers", server(endpoint)}}, {{"mcpServers", server(endpoint)}},
         reale, Ambito::Utente},
        {"solo progetto", nullptr, {{"mcpServers", server(endpoint)}}, reale, Ambito::Progetto},
        {"mcpServers non oggetto", {{"mcpServers", json::array({server(endpoint)})}}, nullptr, reale, std::nullopt},
        {"url non testo", {{"mcpServers", {{"higgsfield", {{"url", 5}}}}}}, nullptr, reale, std::nullopt},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        std::filesystem::remove(casa / ".claude.json");
        std::filesystem::remove(lavoro / ".mcp.json");
        if (!caso.claude.is_null()) scrivi_file(casa / ".claude.json", testo_json(caso.claude));
        if (!caso.mcp.is_null()) scrivi_file(lavoro / ".mcp.json", testo_json(caso.mcp));
        EXPECT_EQ(ambito_higgsfield(home(), caso.cartella), caso.atteso);
    }
    scrivi_file(casa / ".claude.json", "{non json");
    EXPECT_EQ(ambito_higgsfield(home(), reale), std::nullopt);
}

TEST(ScopeClaude, DaOgniAmbito) {
    EXPECT_EQ(scope_claude(Ambito::Utente), "user");
    EXPECT_EQ(scope_claude(Ambito::Cartella), "local");
    EXPECT_EQ(scope_claude(Ambito::Progetto), "project");
    EXPECT_EQ(scope_claude(std::nullopt), "user");
}

class Gancio : public prova_hf::Casa {
protected:
    std::filesystem::path impostazioni = lavoro / ".claude" / "settings.json";
    std::filesystem::path copia = lavoro / ".claude" / "settings.json.prima-higgsfield";
    json elenco() const {
        const auto testo = leggi_file(impostazioni);
        auto valore = testo ? analizza_json(*testo) : std::nullopt;
        return valore ? (*valore)["hooks"]["PreToolUse"] : json(nullptr);
    }
};

TEST_F(Gancio, CartellaSenzaImpostazioni) {
    ASSERT_EQ(metti_gancio_higgsfield(cartella()), higgsfield::Gancio::Scritto);
    EXPECT_EQ(analizza_json(*leggi_file(impostazioni)), json({{"hooks", {{"PreToolUse", json::array({voce_gancio()})}}}}));
    EXPECT_FALSE(std::filesystem::exists(copia));
    const auto testo = *leggi_file(impostazioni);
    EXPECT_TRUE(testo.ends_with("}\n"));
    EXPECT_NE(testo.find("\n  \"hooks\""), std::string::npos) << testo;
    EXPECT_EQ(voce_gancio()["hooks"][0]["timeout"], 10);
}

TEST_F(Gancio, AccantoAUnAltroUnaVoltaSola) {
    const json altra = {{"matcher", "Bash"}, {"hooks", json::array({{{"type", "command"}, {"command", "x"}}})}};
    const std::string prima = testo_json(json{{"hooks", {{"PreToolUse", json::array({altra})}}}, {"model", "sonnet"}});
    scrivi_file(impostazioni, prima);
    ASSERT_EQ(metti_gancio_higgsfield(cartella()), higgsfield::Gancio::Scritto);
    EXPECT_EQ(elenco(), json::array({altra, voce_gancio()}));
    EXPECT_EQ(leggi_file(copia), prima);
    EXPECT_EQ(analizza_json(*leggi_file(impostazioni)).value()["model"], "sonnet");

    const auto dopo = leggi_file(impostazioni);
    ASSERT_EQ(metti_gancio_higgsfield(cartella()), higgsfield::Gancio::GiaPresente);
    EXPECT_EQ(leggi_file(impostazioni), dopo);
    EXPECT_EQ(leggi_file(copia), prima);
}

TEST_F(Gancio, LaCopiaDiPrimaNonSiRifa) {
    scrivi_file(impostazioni, "{}");
    scrivi_file(copia, "la prima volta");
    ASSERT_EQ(metti_gancio_higgsfield(cartella()), higgsfield::Gancio::Scritto);
    EXPECT_EQ(leggi_file(copia), "la prima volta");
}

TEST_F(Gancio, StessoMatcherAltroComando) {
    json simile = voce_gancio();
    simile["hooks"][0]["command"] = "python3 altro.py hook || exit 2";
    scrivi_file(impostazioni, testo_json(json{{"hooks", {{"PreToolUse", json::array({simile})}}}}));
    ASSERT_EQ(metti_gancio_higgsfield(cartella()), higgsfield::Gancio::Scritto);
    EXPECT_EQ(elenco(), json::array({simile, voce_gancio()}));
}

TEST_F(Gancio, FormeSconosciuteRestanoComErano) {
    prova::LinguaTemporanea italiano(false);
    struct Caso {
        const char* contenuto;
        const char* messaggio;
    };
    const Caso casi[] = {
        {R"({"hooks":{"PreToolUse":{"a":1}}})", "Nelle impostazioni di Claude della cartella i controlli prima degli strumenti hanno una forma che non conosco: le lascio com'erano."},
        {R"({"hooks":"tutti"})", "Nelle impostazioni di Claude della cartella i controlli prima degli strumenti hanno una forma che non conosco: le lascio com'erano."},
        {"{non json", "Le impostazioni di Claude nella cartella non si leggono: lasciate com'erano."},
        {"[1,2]", "Le impostazioni di Claude nella cartella non si leggono: lasciate com'erano."},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.contenuto);
        scrivi_file(impostazioni, caso.contenuto);
        const auto esito = metti_gancio_higgsfield(cartella());
        ASSERT_FALSE(esito);
        EXPECT_EQ(esito.error().messaggio, caso.messaggio);
        EXPECT_EQ(leggi_file(impostazioni), caso.contenuto);
        EXPECT_FALSE(std::filesystem::exists(copia));
    }
}

TEST_F(Gancio, Riconosciuto) {
    struct Caso {
        const char* nome;
        json voci;
        bool atteso;
    };
    json senza_comando = voce_gancio();
    senza_comando["hooks"] = json::array({{{"type", "command"}}});
    json altro_tipo = voce_gancio();
    altro_tipo["hooks"][0]["type"] = "altro";
    const Caso casi[] = {
        {"la voce", json::array({voce_gancio()}), true},
        {"tipo e tempo non contano", json::array({altro_tipo}), true},
        {"senza comando", json::array({senza_comando}), false},
        {"non un elenco", voce_gancio(), false},
        {"vuoto", json::array(), false},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(gancio_presente(caso.voci), caso.atteso);
    }
}

TEST_F(Gancio, ComandoDiClaude) {
    prova::VariabileTemporanea claude("VRK_CLAUDE_BIN", std::string(VRK_CARTELLA_FINTI) + "/claude.sh");
    const auto comando = comando_claude_mcp(cartella(), home(), {"mcp", "get", "higgsfield"});
    ASSERT_TRUE(comando) << comando.error().messaggio;
    EXPECT_EQ(comando->programma, std::string(VRK_CARTELLA_FINTI) + "/claude.sh");
    EXPECT_EQ(comando->argomenti, (std::vector<std::string>{"mcp", "get", "higgsfield"}));
    EXPECT_EQ(comando->cartella_lavoro, cartella());

    prova::VariabileTemporanea nessuno("VRK_CLAUDE_BIN", (casa / "manca").string());
    prova::LinguaTemporanea inglese(true);
    const auto mancante = comando_claude_mcp(cartella(), home(), {"mcp"});
    ASSERT_FALSE(mancante);
    EXPECT_EQ(mancante.error().messaggio, "Claude isn’t on this PC.");
}

}  // namespace
}  // namespace vrk::higgsfield
