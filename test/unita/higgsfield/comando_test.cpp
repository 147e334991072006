// The media link's and the content plan's commands as the page calls them, through the headless
// runner in dry-run mode.
#include "aiuto.hpp"
#include "supporto/comando_senza_finestra.hpp"

#include <gtest/gtest.h>

namespace vrk::higgsfield {
namespace {

using prova::esegui_comando;

class Comando : public prova_hf::Casa {
protected:
    prova::VariabileTemporanea lingua{"VRK_LINGUA", "it"};
    json cartella_json() const { return {{"cartella", cartella()}}; }
};

TEST_F(Comando, StatoEPassi) {
    script();
    freni();
    registra_utente();
    rapporto_tetto({{"tetto", "ok"}});
    // Without `veloce` the live check runs: no test switch says the server is connected.
    auto esecuzione = esegui_comando("higgsfield_stato", {{"cartella", cartella()}});
    EXPECT_EQ(esecuzione.risposta()["login"], "login");
    esecuzione = esegui_comando("higgsfield_stato", {{"cartella", cartella()}, {"veloce", true}});
    ASSERT_EQ(esecuzione.stato, 0) << testo_json(json(esecuzione.righe));
    EXPECT_EQ(esecuzione.risposta()["login"], "login");
    EXPECT_EQ(esecuzione.risposta()["hook"], true);

    {
        prova::VariabileTemporanea collegato("VRK_HIGGSFIELD", "collegato");
        prova::VariabileTemporanea crediti("VRK_HIGGSFIELD_CREDITI", "120,Pro,30");
        esecuzione = esegui_comando("higgsfield_stato", {{"cartella", cartella()}, {"veloce", false}});
        EXPECT_EQ(esecuzione.risposta()["stato"], "collegato");
        EXPECT_EQ(esecuzione.risposta()["conto"]["crediti"], 120.0);
    }
    esecuzione = esegui_comando("higgsfield_stato", {{"cartella", cartella()}, {"veloce", "sì"}});
    EXPECT_EQ(esecuzione.stato, 1);
    EXPECT_NE(esecuzione.errore().find("veloce"), std::string::npos) << esecuzione.errore();

    prova::scrivi_file(lavoro / "moduli" / "collega-higgsfield" / "passi_app.json",
                       testo_json(json{{"formato", "dorvanta-passi-collegamento/1"}, {"fornitore", "higgsfield"}, {"una_riga", "x"}}));
    esecuzione = esegui_comando("higgsfield_passi", cartella_json());
    EXPECT_EQ(esecuzione.risposta(), json({{"formato", "dorvanta-passi-collegamento/1"}, {"fornitore", "higgsfield"}, {"una_riga", "x"}}));
}

TEST_F(Comando, CollegaEScollega) {
    script();
    freni();
    rapporto_tetto({{"tetto", "ok"}});
    pannello({{"login", "collegato"}, {"conto", {{"crediti", 1.0}}}, {"tuo", 1}});
    {
        prova::VariabileTemporanea no("VRK_AUTO", "conferma-no");
        EXPECT_EQ(esegui_comando("higgsfield_collega", cartella_json()).risposta(), json({{"ok", false}, {"annullato", true}}));
        EXPECT_FALSE(std::filesystem::exists(casa / ".claude.json"));
        EXPECT_EQ(esegui_comando("higgsfield_scollega", cartella_json()).risposta(), json({{"ok", false}, {"annullato", true}}));
        EXPECT_EQ(leggi_pannello()["login"], "collegato");
    }
    prova::scrivi_file(casa / ".claude.json", R"({"numStartups":3,"mcpServers":{"altro":{"type":"stdio"}}})");
    prova::VariabileTemporanea si("VRK_AUTO", "conferma-si");
    auto esecuzione = esegui_comando("higgsfield_collega", cartella_json());
    ASSERT_EQ(esecuzione.stato, 0) << testo_json(json(esecuzione.righe));
    EXPECT_EQ(esecuzione.risposta()["ok"], true);
    EXPECT_EQ(esecuzione.risposta()["stato"]["ambito"], "utente");
    const auto claude = analizza_json(prova::leggi_file(casa / ".claude.json").value_or("")).value_or(nullptr);
    EXPECT_EQ(claude, json::parse(R"({"numStartups":3,"mcpServers":{"altro":{"type":"stdio"},
        "higgsfield":{"type":"http","url":"https://mcp.higgsfield.ai/mcp"}}})"));
    EXPECT_NE(log_installer().find("claude mcp add --transport http --scope user higgsfield https://mcp.higgsfield.ai/mcp"),
              std::string::npos);
    EXPECT_NE(log_installer().find("claude mcp login higgsfield (login nel browser)"), std::string::npos);

    // Registered already: no question, the hook and the sign-in again.
    {
        prova::VariabileTemporanea no("VRK_AUTO", "conferma-no");
        EXPECT_EQ(esegui_comando("higgsfield_collega", cartella_json()).risposta()["ok"], true);
    }
    esecuzione = esegui_comando("higgsfield_scollega", cartella_json());
    EXPECT_EQ(esecuzione.risposta()["ok"], true);
    EXPECT_EQ(esecuzione.risposta()["stato"]["configurato"], false);
    EXPECT_EQ(leggi_pannello(), json({{"tuo", 1}}));
    EXPECT_EQ(analizza_json(prova::leggi_file(casa / ".claude.json").value_or("")).value_or(nullptr),
              json::parse(R"({"numStartups":3,"mcpServers":{"altro":{"type":"stdio"}}})"));
    EXPECT_NE(log_installer().find("claude mcp logout higgsfield; claude mcp remove higgsfield"), std::string::npos);
}

TEST_F(Comando, CollegaSenzaScriptNonChiede) {
    registra_utente();
    prova::VariabileTemporanea si("VRK_AUTO", "conferma-si");
    const auto esecuzione = esegui_comando("higgsfield_collega", cartella_json());
    EXPECT_EQ(esecuzione.risposta()["ok"], false);
    EXPECT_EQ(esecuzione.risposta()["stato"]["stato"], "da-installare");
    EXPECT_EQ(log_installer(), "");
}

TEST_F(Comando, CollegaCreaIlFileDiClaude) {
    script();
    prova::VariabileTemporanea si("VRK_AUTO", "conferma-si");
    EXPECT_EQ(esegui_comando("higgsfield_collega", cartella_json()).risposta()["ok"], true);
    EXPECT_EQ(analizza_json(prova::leggi_file(casa / ".claude.json").value_or("")).value_or(nullptr),
              json({{"mcpServers", {{"higgsfield", {{"type", "http"}, {"url", "https://mcp.higgsfield.ai/mcp"}}}}}}));
}

TEST_F(Comando, LoginControllaRiapri) {
    script();
    freni();
    registra_utente();
    EXPECT_EQ(esegui_comando("higgsfield_login", cartella_json()).risposta()["ok"], true);
    const auto controllo = esegui_comando("higgsfield_controlla", cartella_json()).risposta();
    EXPECT_EQ(controllo["ok"], true);
    EXPECT_EQ(controllo["stato"]["login"], "login");
    EXPECT_EQ(esegui_comando("higgsfield_riapri", json::object()).risposta(), json({{"ok", false}}));
    EXPECT_EQ(esegui_comando("higgsfield_login", {{"cartella", "relativa"}}).stato, 1);
}

TEST_F(Comando, Tetto) {
    script();
    freni();
    registra_utente();
    scenario({{"higgsfield.py tetto imposta", {{"chiedi", "Scrivi SI per confermare: "}}},
              {"higgsfield.py tetto stato", {{"stampa", R"({"tetto":"ok"})"}}}});
    prova::VariabileTemporanea si("VRK_AUTO", "conferma-si");
    auto esecuzione = esegui_comando("higgsfield_tetto", {{"cartella", cartella()}, {"crediti", "25"}});
    EXPECT_EQ(esecuzione.risposta()["ok"], true);
    EXPECT_EQ(esecuzione.risposta()["tetto"], 25);
    esecuzione = esegui_comando("higgsfield_tetto", {{"cartella", cartella()}, {"crediti", 25}});
    EXPECT_EQ(esecuzione.stato, 1);
    EXPECT_NE(esecuzione.errore().find("crediti"), std::string::npos) << esecuzione.errore();
}

TEST_F(Comando, PianoSocial) {
    prova::scrivi_file(lavoro / "social" / "2025-03-14_post-1" / "post.json", R"({"giorno":"2025-03-14","stato":"pronto"})");
    const auto stato = esegui_comando("social_stato", cartella_json());
    EXPECT_EQ(stato.risposta()["pronti"], 1);
    const auto apri = esegui_comando("social_apri", cartella_json());
    EXPECT_EQ(apri.stato, 0);
    EXPECT_EQ(apri.risposta(), nullptr);
    EXPECT_NE(log_installer().find(" AVREBBE ESEGUITO: xdg-open '"), std::string::npos);
}

}  // namespace
}  // namespace vrk::higgsfield
