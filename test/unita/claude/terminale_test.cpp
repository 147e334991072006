#include "app/claude/claude.hpp"
#include "app/comune/kit.hpp"
#include "app/comune/log.hpp"
#include "app/comune/path_app.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace vrk::claude {
namespace {

namespace fs = std::filesystem;
using prova::CartellaTemporanea;
using prova::leggi_file;
using prova::scrivi_file;
using prova::VariabileTemporanea;

fs::path eseguibile(const fs::path& percorso, std::string_view testo) {
    scrivi_file(percorso, testo);
    fs::permissions(percorso, fs::perms::owner_all);
    return percorso;
}

class Terminale : public ::testing::Test, protected prova::CasaProva {
protected:
    std::string claude = eseguibile(casa / ".local" / "bin" / "claude", "#!/bin/sh\n").string();
    std::string locale = (casa / ".local" / "bin").string();
    std::string bin_supporto = comune::cartella_supporto(casa.testo()) + "/bin";

    // A node of the customer's on PATH, answering --version with `versione`.
    void node_sul_path(std::string_view versione) {
        eseguibile(casa / "sistema" / "node", "#!/bin/sh\necho " + std::string(versione) + "\n");
    }
};

TEST_F(Terminale, CartelleEStato) {
    VariabileTemporanea path("PATH", (casa / "sistema").string() + ":/usr/bin:/bin");
    VariabileTemporanea incorporato("VRK_NODE_INCORPORATO", eseguibile(casa / "app" / "node", "#!/bin/sh\necho v22.1.0\n").string());
    struct Caso {
        std::string_view versione;
        std::vector<std::string> attese;
    };
    const Caso casi[] = {
        {"v20.19.2", {locale, bin_supporto}},
        {"v20.19.3", {locale}},
        {"v22.0.0", {locale}},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.versione);
        node_sul_path(caso.versione);
        EXPECT_EQ(cartelle_per_terminale(casa.testo(), claude), caso.attese);
    }
    EXPECT_EQ(node_di_sistema(casa.testo()), "v22.0.0");
    EXPECT_EQ(node_dell_app(casa.testo()), (casa / "app" / "node").string());
    // The application's own Node found on PATH is not the customer's.
    VariabileTemporanea solo_app("PATH", (casa / "app").string() + ":/usr/bin:/bin");
    EXPECT_FALSE(node_di_sistema(casa.testo()).has_value());
}

TEST_F(Terminale, ServeFatto) {
    node_sul_path("v22.0.0");
    VariabileTemporanea path("PATH", (casa / "sistema").string() + ":/usr/bin:/bin");
    EXPECT_EQ(stato_serve_fatto(casa.testo(), std::nullopt), "");
    EXPECT_EQ(stato_serve_fatto(casa.testo(), (casa / "altrove" / "claude").string()), "");
    EXPECT_EQ(stato_serve_fatto(casa.testo(), claude), "serve");

    const auto posto = comune::posto_path_utente(casa.testo());
    ASSERT_TRUE(path_utente::scrivi_path_utente(posto, "/opt/x:" + locale + "/", path_utente::TipoValore::Espandibile));
    EXPECT_EQ(stato_serve_fatto(casa.testo(), claude), "fatto");
    // A PATH file that does not read back: nothing to tell.
    scrivi_file(fs::path(posto.cartella) / "path.sh", "PATH=/x\n");
    EXPECT_EQ(stato_serve_fatto(casa.testo(), claude), "");
}

class Client : public ::testing::Test, protected prova::CasaProva {
protected:
    fs::path cartella = casa / "lavoro";
    fs::path client_app = casa / "app" / "kit.mjs";
    VariabileTemporanea client{"VRK_KIT_CLIENT", client_app.string()};

    void SetUp() override {
        fs::create_directories(cartella);
        scrivi_file(client_app,
                    "const v = Object.keys(process.env).filter((k) => /^(KIT_|kit_|NODE_OPTIONS|ANTHROPIC_)/.test(k)).sort();\n"
                    "process.stdout.write(JSON.stringify({app: true, argv: process.argv.slice(2), cwd: process.cwd(),\n"
                    "  home: process.env.HOME, colore: process.env.NO_COLOR, v}));\n"
                    "process.stderr.write(process.argv[2] === 'errore' ? '  male  \\n' : '   \\n');\n"
                    "process.exit(process.argv[2] === 'errore' ? 3 : 0);\n");
    }
};

TEST_F(Client, DellAppEAmbiente) {
    VariabileTemporanea kit("KIT_SEGRETO", "x");
    VariabileTemporanea kit_minuscolo("kit_mio", "y");
    VariabileTemporanea opzioni("NODE_OPTIONS", "--require=/x");
    VariabileTemporanea chiave("ANTHROPIC_API_KEY", "sk-ant-del-cliente");
    VariabileTemporanea indirizzo("ANTHROPIC_BASE_URL", "http://127.0.0.1:9");
    VariabileTemporanea gettone("ANTHROPIC_AUTH_TOKEN", "gettone");
    // A kit.mjs that is a folder is not the folder's client.
    fs::create_directories(cartella / "kit.mjs");
    const std::vector<std::string> argomenti = {"stato", "--json"};
    const auto risultato = lancia_client_kit(cartella.string(), casa.testo(), argomenti);
    ASSERT_TRUE(risultato.has_value()) << risultato.error().messaggio;
    EXPECT_EQ(risultato->codice, 0);
    EXPECT_EQ(json::parse(risultato->testo), (json{{"app", true}, {"argv", argomenti}, {"cwd", cartella.string()},
                                                   {"home", casa.testo()}, {"colore", "1"}, {"v", {"kit_mio"}}}));

    const std::vector<std::string> errore = {"errore"};
    const auto fallito = lancia_client_kit(cartella.string(), casa.testo(), errore);
    ASSERT_TRUE(fallito.has_value());
    EXPECT_EQ(fallito->codice, 3);
    EXPECT_TRUE(fallito->testo.ends_with("}\nmale")) << fallito->testo;
}

TEST_F(Client, QualeClient) {
    scrivi_file(cartella / "kit.mjs", "process.stderr.write('solo errori\\n');\n");
    const std::vector<std::string> aiuto = {"aiuto"};
    EXPECT_EQ(lancia_client_kit(cartella.string(), casa.testo(), aiuto)->testo, "\nsolo errori");

    fs::remove(cartella / "kit.mjs");
    {
        VariabileTemporanea manca("VRK_KIT_CLIENT", (casa / "manca.mjs").string());
        EXPECT_EQ(lancia_client_kit(cartella.string(), casa.testo(), aiuto).error().messaggio,
                  "VRK_KIT_CLIENT non trovato: " + (casa / "manca.mjs").string());
    }
    // Outside dry-run mode the override is not read: the resource beside the program is missing.
    VariabileTemporanea vero("VRK_INSTALLER_DRY_RUN", std::nullopt);
    const auto senza = percorso_client_kit();
    ASSERT_FALSE(senza.has_value());
    EXPECT_TRUE(senza.error().messaggio.starts_with("client kit.mjs non trovato in ")) << senza.error().messaggio;
    EXPECT_TRUE(senza.error().messaggio.ends_with("/resources/kit.mjs"));
}

// An absent script is said as such before any Node is looked for: on a machine with no Node at
// all the customer reads what is missing, not that Node is.
TEST_F(Client, ScriptAssentePrimaDiNode) {
    VariabileTemporanea nascosto("VRK_NASCONDI", "node");
    VariabileTemporanea dell_app("VRK_NODE_INCORPORATO", (casa / "nessun-node").string());
    VariabileTemporanea manca("VRK_KIT_CLIENT", (casa / "manca.mjs").string());
    const std::vector<std::string> aiuto = {"aiuto"};
    EXPECT_EQ(lancia_client_kit(cartella.string(), casa.testo(), aiuto).error().messaggio,
              "VRK_KIT_CLIENT non trovato: " + (casa / "manca.mjs").string());

    const auto script = comune::script_risorsa("resources/pannello/pannello.mjs");
    ASSERT_FALSE(script.has_value());
    EXPECT_EQ(script.error().tipo, TipoErrore::Lettura);
    EXPECT_EQ(script.error().messaggio,
              "In questa app non c'è pannello/pannello.mjs: quello che lo usa non è disponibile, il resto funziona.");
}

}  // namespace
}  // namespace vrk::claude
