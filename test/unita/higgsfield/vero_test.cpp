// Outside dry-run mode, with the fake claude where the customer's Claude Code would be: the
// registration, the sign-in child, the live check and the credits through Claude Code itself.
#include "app/higgsfield/higgsfield.hpp"
#include "app/higgsfield/interno.hpp"
#include "supporto/guscio_finto.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <thread>

namespace vrk::higgsfield {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using prova::scrivi_file;
using prova::VariabileTemporanea;

class DalVivo : public ::testing::Test {
protected:
    DalVivo() {
        fs::create_directories(casa / ".local" / "bin");
        // The scenario fake answers `claude mcp ...` and hands every other call to the fake claude.
        fs::create_symlink(VRK_CARTELLA_FINTI "/scenario.py", casa / ".local" / "bin" / "claude");
        // The Kit's script runs with the real Python here: it prints the cap report.
        scrivi_file(lavoro / "moduli" / "collega-higgsfield" / "higgsfield.py",
                    "import sys\nVERSIONE = \"1.0.0\"\nprint('{\"tetto\": \"ok\"}')\n");
        scrivi_file(lavoro / "moduli" / "autonomia" / "freni.py", "#\n");
    }
    ~DalVivo() override {
        ferma_accesso_higgsfield();
        std::error_code ignorato;
        fs::remove_all(casa, ignorato);
    }

    void scenario_mcp(const json& s) const { scrivi_file(casa / "scenario.json", testo_json(s)); }
    void scenario_sessione(const json& s) const { scrivi_file(casa / "sessione.json", testo_json(s)); }
    std::vector<std::vector<std::string>> chiamate_mcp() const {
        std::vector<std::vector<std::string>> elenco;
        const auto testo = prova::leggi_file(casa / "registro.jsonl").value_or("");
        for (std::size_t inizio = 0; inizio < testo.size();) {
            const auto fine = testo.find('\n', inizio);
            const auto voce = analizza_json(std::string_view(testo).substr(inizio, fine - inizio));
            if (voce && voce->contains("argv")) {
                const auto argv = (*voce)["argv"].get<std::vector<std::string>>();
                elenco.emplace_back(argv.begin() + 1, argv.end());
            }
            if (fine == std::string::npos) break;
            inizio = fine + 1;
        }
        return elenco;
    }
    json claude_json() const {
        return analizza_json(prova::leggi_file(casa / ".claude.json").value_or("")).value_or(nullptr);
    }

    // Outside the temporary folders, where the folder check would refuse a work folder.
    fs::path casa = prova::cartella_non_temporanea("casa-higgsfield");
    fs::path lavoro = casa / "sistema";
    VariabileTemporanea home{"HOME", casa.string()};
    VariabileTemporanea secco{"VRK_INSTALLER_DRY_RUN", std::nullopt};
    VariabileTemporanea configurazione{"XDG_CONFIG_HOME", (casa / ".config").string()};
    VariabileTemporanea scenario_v{"FINTO_SCENARIO", (casa / "scenario.json").string()};
    VariabileTemporanea registro_v{"FINTO_REGISTRO", (casa / "registro.jsonl").string()};
    VariabileTemporanea sessione_v{"VRK_FINTO_SCENARIO", (casa / "sessione.json").string()};
    prova::LinguaTemporanea italiano{false};
    prova::GuscioFinto guscio;
};

TEST_F(DalVivo, LoginDaClaudeMcpGet) {
    struct Caso {
        json azione;
        std::string_view login;
    };
    const Caso casi[] = {
        {{{"stampa", "higgsfield:\n  Status: \x1b[32m✓ Connected\x1b[0m\n"}}, "collegato"},
        {{{"errori", "No MCP server found with name: higgsfield\n"}, {"codice", 1}}, "assente"},
        {{{"stampa", "  Status: ⚠ Needs authentication\n"}, {"codice", 3}}, "login"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.login);
        scenario_mcp({{"mcp get higgsfield", caso.azione}});
        EXPECT_EQ(login_dal_vivo(lavoro.string(), casa.string()), caso.login);
    }
    EXPECT_EQ(chiamate_mcp().back(), (std::vector<std::string>{"mcp", "get", "higgsfield"}));
    fs::remove(casa / ".local" / "bin" / "claude");
    EXPECT_EQ(login_dal_vivo(lavoro.string(), casa.string()), "errore");
}

TEST_F(DalVivo, CreditiDallaSessioneDiClaude) {
    // The server still connects at the first call: the balance is asked again until it answers.
    scenario_sessione({{"mcp",
                        {{"server", {{{"name", "higgsfield"}, {"type", "http"}, {"stati", {"pending", "connected"}},
                                      {"strumenti", {"balance", "transactions"}}}}},
                         {"chiamate",
                          {{"mcp__higgsfield__balance",
                            {{"content", R"j({"credits":75.5,"subscription_plan_type":"creator (mensile)"})j"}}},
                           {"mcp__higgsfield__transactions",
                            {{"structuredContent", {{"items", json::array({{{"created_at", "1999-01-01T00:00:00Z"},
                                                                            {"action", "spend"},
                                                                            {"credits", 3}}})}}}}}}}}}});
    const auto conto = leggi_conto_higgsfield(lavoro.string());
    ASSERT_TRUE(conto) << conto.error().messaggio;
    EXPECT_EQ(*conto, json({{"crediti", 75.5}, {"piano", "creator mensile"}, {"spesi_mese", 0.0}, {"completo", true}}));

    // A tool the server does not have fails at once: only "not connected" and "pending" wait.
    scenario_sessione({{"mcp", {{"server", {{{"name", "higgsfield"}, {"type", "http"}, {"strumenti", {"balance"}}}}}}}});
    EXPECT_FALSE(leggi_conto_higgsfield(lavoro.string()));
}

TEST_F(DalVivo, CollegaConClaude) {
    guscio.dialoghi.risposta = true;
    // Claude Code answers an error and registers nothing: the link stops there.
    scenario_mcp({{"mcp add", {{"stampa", "Aggiungo\n"}, {"errori", "\x1b[31mErrore:\x1b[0m rete assente\n"}, {"codice", 1}}}});
    auto risposta = higgsfield_collega(guscio.app, lavoro.string());
    ASSERT_TRUE(risposta) << risposta.error().messaggio;
    EXPECT_EQ((*risposta)["ok"], false);
    EXPECT_EQ((*risposta)["dettaglio"], "Errore: rete assente");
    EXPECT_EQ((*risposta)["stato"]["stato"], "errore");
    EXPECT_EQ((*risposta)["stato"]["motivo"], "aggiunta");
    EXPECT_FALSE(fs::exists(lavoro / ".claude" / "settings.json"));
    EXPECT_EQ(chiamate_mcp().back(), (std::vector<std::string>{"mcp", "add", "--transport", "http", "--scope", "user",
                                                               "higgsfield", "https://mcp.higgsfield.ai/mcp"}));

    // An error answer that registered the server all the same counts as done: hook and sign-in.
    scenario_mcp({{"mcp add", {{"registra", true}, {"codice", 1}}},
                  {"mcp login higgsfield", {{"stampa", "Apri https://higgsfield.ai/oauth?s=1 nel browser\n"}, {"attendi", 30}}}});
    risposta = higgsfield_collega(guscio.app, lavoro.string());
    ASSERT_TRUE(risposta) << risposta.error().messaggio;
    EXPECT_EQ((*risposta)["ok"], true);
    EXPECT_EQ((*risposta)["stato"]["stato"], "login-in-corso");
    EXPECT_EQ((*risposta)["stato"]["hook"], true);
    std::optional<std::string> indirizzo;
    for (int i = 0; i < 50 && !indirizzo; ++i, std::this_thread::sleep_for(100ms)) indirizzo = indirizzo_accesso_higgsfield();
    EXPECT_EQ(indirizzo, "https://higgsfield.ai/oauth?s=1");

    // Unlinking stops the sign-in and asks Claude Code to sign out and forget the server.
    scenario_mcp({{"mcp remove", {{"togli", true}}}});
    risposta = higgsfield_scollega(guscio.app, lavoro.string());
    ASSERT_TRUE(risposta);
    EXPECT_EQ((*risposta)["ok"], true);
    EXPECT_FALSE(accesso_higgsfield_in_corso());
    const auto chiamate = chiamate_mcp();
    ASSERT_GE(chiamate.size(), 2u);
    EXPECT_EQ(chiamate[chiamate.size() - 2], (std::vector<std::string>{"mcp", "logout", "higgsfield"}));
    EXPECT_EQ(chiamate.back(), (std::vector<std::string>{"mcp", "remove", "--scope", "user", "higgsfield"}));
    EXPECT_EQ(claude_json()["mcpServers"], json::object());
}

TEST_F(DalVivo, ScollegaCheNonRiesce) {
    scrivi_file(casa / ".claude.json",
                testo_json(json{{"projects", {{lavoro.string(), {{"mcpServers", {{"higgsfield", {{"url", "https://mcp.higgsfield.ai/mcp"}}}}}}}}}}));
    guscio.dialoghi.risposta = true;
    const auto risposta = higgsfield_scollega(guscio.app, lavoro.string());
    ASSERT_TRUE(risposta);
    // Claude Code removed nothing: the state still shows the link, so it is not done.
    EXPECT_EQ((*risposta)["ok"], false);
    EXPECT_EQ((*risposta)["stato"]["ambito"], "cartella");
    EXPECT_EQ(chiamate_mcp().back(), (std::vector<std::string>{"mcp", "remove", "--scope", "local", "higgsfield"}));

    fs::remove(casa / ".local" / "bin" / "claude");
    const auto senza = higgsfield_scollega(guscio.app, lavoro.string());
    ASSERT_FALSE(senza);
    EXPECT_EQ(senza.error().messaggio, "Claude non si trova sul PC.");
}

}  // namespace
}  // namespace vrk::higgsfield
