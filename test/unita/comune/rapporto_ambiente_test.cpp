#include "app/claude/claude.hpp"
#include "app/comune/rapporto_ambiente.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace vrk::comune {
namespace {

namespace fs = std::filesystem;
using prova::CartellaTemporanea;
using prova::scrivi_file;
using prova::VariabileTemporanea;

TEST(DescrizioneSistema, Windows) {
    struct Caso {
        std::string_view ver;
        std::optional<std::string_view> attesa;
    };
    const Caso casi[] = {
        {"\r\nMicrosoft Windows [Version 10.0.22000.1]\r\n", "Windows 11 (build 22000)"},
        {"Microsoft Windows [Version 10.0.21999.2]", "Windows 10 (build 21999)"},
        {"Microsoft Windows [Versione 10.0.100000]", "Windows 11 (build 100000)"},
        {"Microsoft Windows [Version 6.3.9600]", "Windows 6.3 (build 9600)"},
        {"[v10b.0c.22621x]", "Windows 11 (build 22621)"},
        {"Microsoft Windows 10.0.22000", std::nullopt},
        {"[Version 10.0]", std::nullopt},
        {"[Version 10.x.1]", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.ver);
        EXPECT_EQ(windows::descrizione_sistema(caso.ver), caso.attesa);
    }
}

TEST(DescrizioneSistema, Linux) {
    const std::string_view debian = "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n";
    EXPECT_EQ(posix::descrizione_sistema(debian, "Linux", "6.1.0-18-amd64"),
              "Debian GNU/Linux 12 (bookworm) (Linux 6.1.0-18-amd64)");
    EXPECT_EQ(posix::descrizione_sistema("NAME='Mia \\\"Distro\\\"'\nVERSION=3\n", "Linux", "6.1"),
              "Mia \"Distro\" 3 (Linux 6.1)");
    EXPECT_EQ(posix::descrizione_sistema(std::nullopt, "Linux", "6.1"), "Linux 6.1");
    EXPECT_EQ(posix::descrizione_sistema("ID=x\n", "", ""), std::nullopt);
    EXPECT_EQ(posix::valore_os_release("PRETTY_NAME\nPRETTY_NAME=x\n", "PRETTY_NAME"), "x");
    EXPECT_TRUE(descrizione_di_questo_sistema().has_value());
}

TEST(PassoIniziale, Forma) {
    struct Caso {
        std::string_view testo;
        std::optional<int> atteso;
    };
    const Caso casi[] = {{"3", 3}, {"+7", 7}, {"0", 0}, {"255", 255}, {"007", 7}, {"256", std::nullopt},
                         {"-1", std::nullopt}, {" 3", std::nullopt}, {"3a", std::nullopt}, {"", std::nullopt},
                         {"+", std::nullopt}, {"1000", std::nullopt}};
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.testo);
        EXPECT_EQ(passo_iniziale(caso.testo), caso.atteso);
    }
}

// A temporary home in dry-run mode with the fake claude, whose scenario the test writes.
class Ambiente : public ::testing::Test, protected prova::CasaProva {
protected:
    VariabileTemporanea bin{"VRK_CLAUDE_BIN", std::string(VRK_CARTELLA_FINTI) + "/claude"};
    VariabileTemporanea scenario{"VRK_FINTO_SCENARIO", (casa / "scenario.json").string()};
    VariabileTemporanea passo{"VRK_PASSO", "+3"};
    VariabileTemporanea automatico{"VRK_AUTO", "conferma-si"};

    void SetUp() override { claude::dimentica_prova_claude(); }
    void scenario_con(const json& valore) { scrivi_file(casa / "scenario.json", valore.dump()); }
    json rapporto() { return json::parse(testo_json(in_json(cerca_ambiente(std::nullopt)))); }
};

TEST_F(Ambiente, ChiaviNelLoroOrdine) {
    scenario_con(json::object());
    const auto testo_rapporto = testo_json(in_json(cerca_ambiente(std::nullopt)));
    const char* chiavi[] = {"secco", "macos", "home", "cartella_proposta", "node", "node_ok", "node_origine", "claude",
                            "login", "piano_claude", "account", "prova_claude", "accesso_scaduto", "node_mac",
                            "claude_terminale", "versione_app", "passo_iniziale", "auto", "scrivania", "sistema"};
    std::size_t prima = 0;
    for (auto chiave : chiavi) {
        const auto dove = testo_rapporto.find("\"" + std::string(chiave) + "\":");
        ASSERT_NE(dove, std::string::npos) << chiave;
        EXPECT_GE(dove, prima) << chiave;
        prima = dove;
    }
    const auto r = json::parse(testo_rapporto);
    EXPECT_EQ(r["secco"], true);
    EXPECT_EQ(r["home"], casa.testo());
    EXPECT_EQ(r["cartella_proposta"], casa.testo() + "/Velandrino VRK77");
    EXPECT_EQ(r["node_ok"], true);
    EXPECT_EQ(r["node_origine"], "sistema");
    EXPECT_TRUE(r["node"].get<std::string>().starts_with("v"));
    EXPECT_EQ(r["versione_app"], "0.5.13");
    EXPECT_EQ(r["passo_iniziale"], 3);
    EXPECT_EQ(r["auto"], "conferma-si");
    EXPECT_EQ(r["scrivania"], true);
    EXPECT_EQ(r["sistema"], "linux");
    EXPECT_TRUE(r["macos"].is_string());
}

TEST_F(Ambiente, StatiDiClaude) {
    const json connesso = {{"loggedIn", true}, {"email", "anna@esempio.it"}, {"subscriptionType", "max"}};
    struct Caso {
        std::string_view nome;
        json scenario;
        bool credenziali;
        json login, piano, account, esito_prova;
        bool scaduto;
    };
    const Caso casi[] = {
        {"collegato", {{"stato_accesso", connesso}, {"prova", "ok"}}, false, true, "max", "a***@esempio.it", "ok", false},
        {"senza piano", {{"stato_accesso", connesso}, {"prova", "senza-piano"}}, false, true, "nessuno", "a***@esempio.it", "piano", false},
        {"scaduto", {{"stato_accesso", connesso}, {"prova", "non-connesso"}}, false, false, "max", "a***@esempio.it", "accesso", true},
        {"scollegato", {{"stato_accesso", {{"loggedIn", false}}}}, true, false, nullptr, nullptr, nullptr, false},
        {"ignoto con credenziali", {{"stato_accesso", {{"x", 1}}}, {"prova", "ok"}}, true, true, nullptr, nullptr, "ok", false},
        {"ignoto senza", {{"stato_accesso", {{"x", 1}}}, {"prova", "ok"}}, false, false, nullptr, nullptr, nullptr, false},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        claude::dimentica_prova_claude();
        fs::remove_all(casa / ".claude");
        if (caso.credenziali) scrivi_file(casa / ".claude" / ".credentials.json", "{}");
        scenario_con(caso.scenario);
        const auto r = rapporto();
        EXPECT_TRUE(r["claude"].get<std::string>().ends_with("(Claude Code)"));
        EXPECT_EQ(r["login"], caso.login);
        EXPECT_EQ(r["piano_claude"], caso.piano);
        EXPECT_EQ(r["account"], caso.account);
        EXPECT_EQ(r["accesso_scaduto"], caso.scaduto);
        if (caso.esito_prova.is_null())
            EXPECT_EQ(r["prova_claude"], nullptr);
        else
            EXPECT_EQ(r["prova_claude"]["esito"], caso.esito_prova);
    }
}

TEST_F(Ambiente, SenzaClaudeEFuoriDalSecco) {
    VariabileTemporanea nessuno("VRK_CLAUDE_BIN", (casa / "manca").string());
    auto r = rapporto();
    for (auto chiave : {"claude", "login", "account", "piano_claude", "prova_claude"}) EXPECT_EQ(r[chiave], nullptr) << chiave;
    EXPECT_EQ(r["accesso_scaduto"], false);
    EXPECT_EQ(r["claude_terminale"], "");

    // The desktop record of the saved folder says whether the shortcut is wanted.
    scrivi_file(casa / "Lavoro" / ".kit" / "scrivania.json", R"({"collegamento":false})");
    scrivi_file(casa / "app.json", "{\"cartella\":\"" + (casa / "Lavoro").string() + "\"}");
    EXPECT_EQ(json::parse(testo_json(in_json(cerca_ambiente((casa / "app.json").string()))))["scrivania"], false);

    VariabileTemporanea vero("VRK_INSTALLER_DRY_RUN", std::nullopt);
    VariabileTemporanea path("PATH", "/usr/bin:/bin");
    r = rapporto();
    EXPECT_EQ(r["secco"], false);
    EXPECT_EQ(r["passo_iniziale"], nullptr);
    EXPECT_EQ(r["auto"], nullptr);
}

}  // namespace
}  // namespace vrk::comune
