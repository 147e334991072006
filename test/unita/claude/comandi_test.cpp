// The set-up commands through the built headless runner in dry-run mode, with a temporary home
// and the fake Claude Code and Kit scripts.
#include "comando.hpp"
#include "piattaforma/path_utente.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <sys/utsname.h>
#include <unistd.h>

#include <filesystem>
#include <regex>

namespace vrk::claude {
namespace {

namespace fs = std::filesystem;
using prova::CartellaTemporanea;
using prova::leggi_file;
using prova::scrivi_file;
using prove::eseguibile;
using prove::Risposta;
using prove::righe_registro;

class Comandi : public ::testing::Test {
protected:
    CartellaTemporanea casa;
    fs::path registro = casa / "registro-finti.jsonl";
    fs::path scenario = casa / "scenario.json";
    fs::path lavoro = casa / "Lavoro" / "Mio Sistema";
    prove::Variabili variabili = {
        {"HOME", casa.testo()},
        {"VRK_INSTALLER_DRY_RUN", "1"},
        {"XDG_CONFIG_HOME", casa.testo() + "/.config"},
        {"XDG_DATA_HOME", casa.testo() + "/.local/share"},
        {"XDG_RUNTIME_DIR", casa.testo() + "/run"},
        {"VRK_FINTO_REGISTRO", registro.string()},
        {"VRK_FINTO_SCENARIO", scenario.string()},
        {"VRK_CLAUDE_BIN", casa.testo() + "/nessun-claude"},
    };

    void SetUp() override {
        fs::create_directories(casa / "run");
        scrivi_file(scenario, "{}");
    }
    void imposta(const std::string& nome, const std::string& valore) {
        for (auto& [n, v] : variabili)
            if (n == nome) {
                v = valore;
                return;
            }
        variabili.emplace_back(nome, valore);
    }
    Risposta chiama(const std::string& nome, const json& argomenti = json::object()) {
        return prove::chiama(variabili, nome, argomenti);
    }
    std::string log_installer() { return leggi_file(casa / "installer-stub.log").value_or(""); }
    std::size_t quante(std::string_view testo, std::string_view cosa) {
        std::size_t n = 0;
        for (auto pos = testo.find(cosa); pos != std::string_view::npos; pos = testo.find(cosa, pos + 1)) ++n;
        return n;
    }
    // Runs from the registry of the fakes, of one program.
    std::vector<json> esecuzioni(std::string_view programma) {
        std::vector<json> scelte;
        for (auto& riga : righe_registro(registro))
            if (riga.value("programma", "") == programma) scelte.push_back(std::move(riga));
        return scelte;
    }
};

// ---------------------------------------------------------------------------------------------
// The folder preparation.

class Preparazione : public Comandi {
protected:
    fs::path starter = casa / "starter";
    void SetUp() override {
        Comandi::SetUp();
        fs::copy(fs::path(prove::finti) / "starter", starter, fs::copy_options::recursive);
        scrivi_file(starter / ".DS_Store", "finder");
        scrivi_file(starter / "memoria" / ".DS_Store", "finder");
        imposta("VRK_STARTER_DIR", starter.string());
    }
    json prepara(const std::string& nome = "Anna Rossi") {
        const auto r = chiama("prepara_cartella", {{"cartella", lavoro.string()}, {"nome", nome}, {"telegram", "pannello"}});
        EXPECT_TRUE(r.ok) << r.valore;
        return r.valore;
    }
};

TEST_F(Preparazione, DueVolteSullaStessaCartella) {
    const auto righe = prepara("  Anna\n# Rossi <b>  ");
    const auto aggiunti = righe[5].get<std::string>();
    EXPECT_EQ(righe, (json{"Cartella pronta: " + lavoro.string(), "\tStarter: 4 file copiati",
                           "Mappa personalizzata con il tuo nome.", "Client del Kit VRK77 copiato.", "Impostazioni salvate.",
                           aggiunti, "A SECCO: nessun servizio automatico registrato, nessun accesso."}));
    EXPECT_TRUE(std::regex_match(aggiunti, std::regex("Permessi di Claude per i comandi di sola lettura del Kit: [1-9][0-9]* aggiunti\\.")))
        << aggiunti;

    // The name cannot add lines or markup to the map that Claude reads.
    const auto mappa = leggi_file(lavoro / "CLAUDE.md").value_or("");
    EXPECT_EQ(mappa, "## Chi sono\nMi chiamo Anna Rossi b. Il Velandrino risponde e firma a nome mio. Niente esce senza il mio ok.\n\n"
                     "# Mappa di prova\n\nLe regole del sistema.\n");
    // The starter's top-level client and the finder's files stay behind; a subfolder's kit.mjs
    // is an ordinary file. The folder's client is the application's own.
    EXPECT_EQ(leggi_file(lavoro / "kit.mjs"), leggi_file(std::string(VRK_CARTELLA_BUILD) + "/resources/kit.mjs"));
    EXPECT_EQ(leggi_file(lavoro / "strumenti" / "kit.mjs"), leggi_file(starter / "strumenti" / "kit.mjs"));
    EXPECT_FALSE(fs::exists(lavoro / ".DS_Store"));
    EXPECT_FALSE(fs::exists(lavoro / "memoria" / ".DS_Store"));

    const auto installer = leggi_file(lavoro / ".kit" / "installer.json").value_or("");
    const auto record = json::parse(installer);
    EXPECT_TRUE(installer.starts_with("{\n  \"a_secco\": true,\n  \"installato_il\": "));
    EXPECT_TRUE(installer.ends_with("\"versione_installer\": \"0.5.13\"\n}"));
    EXPECT_EQ(record["nome"], "Anna\n# Rossi <b>");
    EXPECT_EQ(record["telegram"], "pannello");
    EXPECT_TRUE(std::regex_match(record["installato_il"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d{4})")));
    // Trusted for Claude Code, and Claude Code may run the Kit's read-only commands.
    const auto fiducia = json::parse(leggi_file(casa / ".claude.json").value_or("{}"));
    EXPECT_EQ(fiducia["projects"][lavoro.string()]["hasTrustDialogAccepted"], true);
    EXPECT_TRUE(fs::is_regular_file(lavoro / ".claude" / "settings.json"));

    // The customer changes one starter file, removes another and edits the map.
    scrivi_file(lavoro / "memoria" / "nota.md", "La mia nota.\n");
    fs::remove(lavoro / "registro" / "README.md");
    scrivi_file(lavoro / "CLAUDE.md", mappa + "Una riga mia.\n");
    EXPECT_EQ(prepara("Anna Rossi"), (json{"Cartella pronta: " + lavoro.string(),
                                           "\tStarter: 1 file copiati, 3 già presenti lasciati com'erano",
                                           "Impostazioni salvate.",
                                           "A SECCO: nessun servizio automatico registrato, nessun accesso."}));
    EXPECT_EQ(leggi_file(lavoro / "memoria" / "nota.md"), "La mia nota.\n");
    EXPECT_EQ(leggi_file(lavoro / "registro" / "README.md"), "Il registro.\n");
    EXPECT_EQ(leggi_file(lavoro / "CLAUDE.md"), mappa + "Una riga mia.\n");
    EXPECT_EQ(json::parse(*leggi_file(lavoro / ".kit" / "installer.json"))["nome"], "Anna Rossi");
}

TEST_F(Preparazione, Rifiuti) {
    struct Caso {
        std::string nome, cartella, messaggio;
    };
    const Caso casi[] = {
        {"   ", lavoro.string(), "Nome mancante."},
        {std::string(81, 'a'), lavoro.string(), "Nome mancante."},
        {"<#>", lavoro.string(), "Nome mancante."},  // nothing left once cleaned
        {"Anna", "Lavoro", "La cartella deve essere un percorso completo."},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        const auto r = chiama("prepara_cartella", {{"cartella", caso.cartella}, {"nome", caso.nome}, {"telegram", ""}});
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.valore, caso.messaggio);
    }
    EXPECT_FALSE(fs::exists(lavoro));
    // 80 bytes are still a name.
    EXPECT_TRUE(chiama("prepara_cartella", {{"cartella", lavoro.string()}, {"nome", std::string(80, 'a')}, {"telegram", ""}}).ok);
    // In dry-run mode a client the folder already has is the test's: it is left alone.
    scrivi_file(lavoro / "kit.mjs", "// un client di prova\n");
    EXPECT_EQ(prepara().size(), 4u);
    EXPECT_EQ(leggi_file(lavoro / "kit.mjs"), "// un client di prova\n");
}

// Outside dry-run mode, in a home that is not temporary: the starter is the application's own
// (VRK_STARTER_DIR counts no more) and a client that is not the application's is replaced, even
// with the official stamp line.
TEST_F(Preparazione, FuoriDalSeccoIlClientUfficiale) {
    const fs::path vera = prova::cartella_non_temporanea("casa-kit");
    fs::create_directories(vera / "run");
    const auto cartella = vera / "Lavoro";
    imposta("HOME", vera.string());
    imposta("VRK_INSTALLER_DRY_RUN", "0");
    imposta("XDG_CONFIG_HOME", (vera / ".config").string());
    imposta("XDG_DATA_HOME", (vera / ".local" / "share").string());
    imposta("XDG_RUNTIME_DIR", (vera / "run").string());
    const auto ufficiale = leggi_file(std::string(VRK_CARTELLA_BUILD) + "/resources/kit.mjs").value_or("");
    const std::string timbro = ufficiale.substr(ufficiale.find("const TIMBRO"), ufficiale.find('\n', ufficiale.find("const TIMBRO")) - ufficiale.find("const TIMBRO"));
    scrivi_file(cartella / "kit.mjs", timbro + "\nconsole.log('un altro client');\n");

    auto r = chiama("prepara_cartella", {{"cartella", cartella.string()}, {"nome", "Anna"}, {"telegram", "pannello"}});
    ASSERT_TRUE(r.ok) << r.valore;
    EXPECT_EQ(r.valore[1], "\tStarter: 4 file copiati");
    EXPECT_EQ(r.valore[3], "Client del Kit VRK77 sostituito con quello ufficiale.");
    EXPECT_NE(r.valore.back(), "A SECCO: nessun servizio automatico registrato, nessun accesso.");
    EXPECT_EQ(leggi_file(cartella / "kit.mjs"), ufficiale);
    EXPECT_TRUE(fs::is_regular_file(cartella / "memoria" / "README.md"));
    EXPECT_FALSE(json::parse(*leggi_file(cartella / ".kit" / "installer.json"))["a_secco"].get<bool>());

    // The official client is left as it is: no client line.
    r = chiama("prepara_cartella", {{"cartella", cartella.string()}, {"nome", "Anna"}, {"telegram", "pannello"}});
    ASSERT_TRUE(r.ok) << r.valore;
    for (const auto& riga : r.valore) EXPECT_EQ(riga.get<std::string>().find("Client del Kit"), std::string::npos) << riga;
    fs::remove_all(vera);
}

// ---------------------------------------------------------------------------------------------
// The Kit client commands.

TEST_F(Comandi, EseguiKit) {
    const auto finto = fs::path(prove::finti) / "kit.mjs";
    imposta("VRK_KIT_CLIENT", finto.string());
    imposta("KIT_SERVER", "https://altrove.invalid");
    imposta("kit_minuscolo", "resta");
    imposta("NODE_OPTIONS", "--require=/nessuno.js");
    EXPECT_EQ(chiama("esegui_kit", {{"cartella", lavoro.string()}, {"argomenti", {"stato"}}}).valore,
              "La cartella non esiste ancora.");
    fs::create_directories(lavoro);
    // The folder's own kit.mjs is a folder here: the application's client runs.
    fs::create_directories(lavoro / "kit.mjs");
    auto r = chiama("esegui_kit", {{"cartella", lavoro.string()}, {"argomenti", {"ripristina", "CLAUDE.md", "--tutto"}}});
    ASSERT_TRUE(r.ok) << r.valore;
    EXPECT_EQ(r.valore, (json{{"codice", 0}, {"testo", "kit finto: ripristina CLAUDE.md --tutto\n"}}));
    const auto corse = esecuzioni("kit.mjs");
    ASSERT_EQ(corse.size(), 1u);
    EXPECT_EQ(corse[0]["argv"], (json{"ripristina", "CLAUDE.md", "--tutto"}));
    EXPECT_EQ(corse[0]["cartella"], lavoro.string());
    EXPECT_FALSE(corse[0]["ambiente"].contains("KIT_SERVER"));
    EXPECT_FALSE(corse[0]["ambiente"].contains("NODE_OPTIONS"));
    EXPECT_EQ(corse[0]["ambiente"]["kit_minuscolo"], "resta");
    EXPECT_EQ(corse[0]["ambiente"]["NO_COLOR"], "1");

    struct Rifiuto {
        json argomenti;
        std::string messaggio;
    };
    const Rifiuto rifiuti[] = {
        {json::array(), "Comando del kit non permesso: "},
        {{"installa", "moduli"}, "Comando del kit non permesso: installa"},
        {{"Stato"}, "Comando del kit non permesso: Stato"},
    };
    for (const auto& rifiuto : rifiuti) {
        SCOPED_TRACE(rifiuto.argomenti.dump());
        r = chiama("esegui_kit", {{"cartella", lavoro.string()}, {"argomenti", rifiuto.argomenti}});
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.valore, rifiuto.messaggio);
    }
    EXPECT_EQ(esecuzioni("kit.mjs").size(), 1u);

    // A failing client is a result: its errors, trimmed, after its output (here none).
    scrivi_file(scenario, R"({"kit":{"stato":{"stderr":"  manca la mappa  \n","codice":3},
                              "aggiorna":{"stdout":"fatto\n","stderr":" \n"}}})");
    EXPECT_EQ(chiama("esegui_kit", {{"cartella", lavoro.string()}, {"argomenti", {"stato"}}}).valore,
              (json{{"codice", 3}, {"testo", "\nmanca la mappa"}}));
    EXPECT_EQ(chiama("esegui_kit", {{"cartella", lavoro.string()}, {"argomenti", {"aggiorna"}}}).valore,
              (json{{"codice", 0}, {"testo", "fatto\n"}}));

    // A client that hangs is stopped at the time limit, with a sentence of its own.
    scrivi_file(scenario, R"({"kit":{"*":{"ritardo_ms":5000}}})");
    imposta("VRK_LIMITE_KIT", "1");
    r = chiama("esegui_kit", {{"cartella", lavoro.string()}, {"argomenti", {"motore-config"}}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.valore, "Il client del Kit ci ha messo troppo e l'ho fermato: riprova tra poco.");
}

TEST_F(Preparazione, IlClientDellAppNellaCartellaPreparata) {
    prepara();
    for (std::string comando : {"aggiorna", "stato"}) {
        SCOPED_TRACE(comando);
        const auto r = chiama("esegui_kit", {{"cartella", lavoro.string()}, {"argomenti", {comando}}});
        ASSERT_TRUE(r.ok) << r.valore;
        EXPECT_EQ(r.valore["codice"], 0) << r.valore;
    }
    EXPECT_TRUE(fs::is_directory(lavoro / "moduli"));
    const auto r = chiama("esegui_kit", {{"cartella", lavoro.string()}, {"argomenti", {"stato", "--json"}}});
    EXPECT_EQ(json::parse(r.valore["testo"].get<std::string>())["ok"], true);
    EXPECT_EQ(chiama("motore_kit", {{"cartella", lavoro.string()}}).valore, "https://kit.quarnetolvide.eu/api");
}

TEST_F(Comandi, MotoreKit) {
    imposta("VRK_KIT_CLIENT", (fs::path(prove::finti) / "kit.mjs").string());
    fs::create_directories(lavoro);
    struct Caso {
        std::string nome;
        std::optional<std::string> client;  // the folder's kit.mjs; nothing: none
        bool inglese;
        bool ok;
        std::string risposta;
    };
    const Caso casi[] = {
        {"the application's client, a test one", std::nullopt, false, true, "https://kit.esempio.invalid/api (client di prova)"},
        {"in English", std::nullopt, true, true, "https://kit.esempio.invalid/api (test client)"},
        {"the folder's own", "const TIMBRO = {\"server\":\"https://k.esempio.it//\"};;  \n", false, true, "https://k.esempio.it"},
        {"no stamp", "console.log(1);\n", false, false, "timbro del client non leggibile"},
        {"no stamp, in English", "const TIMBRO = {\"server\":1};\n", true, false, "client stamp not readable"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        fs::remove_all(lavoro / "kit.mjs");
        if (caso.client) scrivi_file(lavoro / "kit.mjs", *caso.client);
        imposta("VRK_LINGUA", caso.inglese ? "en" : "it");
        const auto r = chiama("motore_kit", {{"cartella", lavoro.string()}});
        EXPECT_EQ(r.ok, caso.ok);
        EXPECT_EQ(r.valore, caso.risposta);
    }
    // A kit.mjs folder is not the folder's client.
    fs::remove_all(lavoro / "kit.mjs");
    fs::create_directories(lavoro / "kit.mjs");
    imposta("VRK_LINGUA", "it");
    EXPECT_EQ(chiama("motore_kit", {{"cartella", lavoro.string()}}).valore, "https://kit.esempio.invalid/api (client di prova)");
    imposta("VRK_KIT_CLIENT", (casa / "manca.mjs").string());
    EXPECT_EQ(chiama("motore_kit", {{"cartella", lavoro.string()}}).valore, "VRK_KIT_CLIENT non trovato: " + (casa / "manca.mjs").string());
}

// ---------------------------------------------------------------------------------------------
// Module installation.

class Moduli : public Comandi {
protected:
    void SetUp() override {
        Comandi::SetUp();
        fs::create_directories(lavoro);
        imposta("VRK_PANNELLO_AIUTO", (fs::path(prove::finti) / "pannello.mjs").string());
        imposta("VRK_INSTALLA", (fs::path(prove::finti) / "installa.mjs").string());
        imposta("VRK_STRUMENTI_APPLE", "1");
        imposta("INSTALLA_PYTHON", "/dall/ambiente/dell/app");
    }
    Risposta installa(const std::string& modulo) {
        return chiama("installa_modulo", {{"cartella", lavoro.string()}, {"modulo", modulo}});
    }
};

TEST_F(Moduli, ConsensoDatoENegato) {
    imposta("VRK_AUTO", "conferma-si");
    auto r = installa("collega-outlook");
    ASSERT_TRUE(r.ok) << r.valore;
    EXPECT_EQ(r.valore, (json{{"ok", true}, {"modulo", "collega-outlook"}, {"righe", {"Modulo collega-outlook installato."}}}));

    const auto pannello = esecuzioni("pannello.mjs");
    ASSERT_EQ(pannello.size(), 1u);
    EXPECT_EQ(pannello[0]["argv"], json{"consenso"});
    EXPECT_EQ(pannello[0]["ambiente"]["COLLEGA_FINTO"], "1");
    const auto richiesta = pannello[0]["ingresso"].get<std::string>();
    EXPECT_EQ(json::parse(richiesta).dump(), richiesta) << "compact, keys in order";
    const auto consenso = json::parse(richiesta);
    EXPECT_EQ(consenso["azione"], "installa-modulo");
    EXPECT_EQ(consenso["cartella"], lavoro.string());
    EXPECT_EQ(consenso["livello"], "L1");
    EXPECT_EQ(consenso["modulo"], "collega-outlook");
    EXPECT_TRUE(consenso["testo"].get<std::string>().starts_with("Installo il collegamento con Outlook nella cartella del tuo sistema"));

    const auto installatore = esecuzioni("installa.mjs");
    ASSERT_EQ(installatore.size(), 1u);
    const auto file_consenso = (lavoro / ".vrk" / "consensi" / "collega-outlook.json").string();
    EXPECT_EQ(installatore[0]["argv"], (json{"collega-outlook", "--cartella", lavoro.string(), "--consenso", file_consenso}));
    EXPECT_EQ(installatore[0]["cartella"], lavoro.string());
    EXPECT_EQ(installatore[0]["ingresso"], "");
    const auto& env = installatore[0]["ambiente"];
    EXPECT_EQ(env["INSTALLA_SENZA_LAUNCHCTL"], "1");
    EXPECT_EQ(env["INSTALLA_SENZA_RETE"], "1");
    EXPECT_FALSE(env.contains("INSTALLA_PYTHON")) << "the application's own INSTALLA_ variables are not passed on";
    EXPECT_NE(log_installer().find("conferma nativa «Installo sul tuo PC?»: risposta automatica SI"), std::string::npos);

    imposta("VRK_AUTO", "conferma-no");
    r = installa("monitor");
    EXPECT_EQ(r.valore, (json{{"ok", false}, {"annullato", true}}));
    EXPECT_EQ(esecuzioni("pannello.mjs").size(), 1u);
    EXPECT_EQ(esecuzioni("installa.mjs").size(), 1u);
}

TEST_F(Moduli, RisposteSenzaDomanda) {
    imposta("VRK_AUTO", "conferma-si");
    imposta("VRK_STRUMENTI_APPLE", "0");
    struct Caso {
        std::string modulo;
        json risposta;
    };
    const json in_arrivo = {{"ok", false}, {"motivo", "in-arrivo"},
                            {"messaggio", "Questa installazione arriva nell'app con un prossimo aggiornamento."}};
    const Caso casi[] = {
        {"Impara", in_arrivo},
        {"vocali", in_arrivo},
        {"telegram", {{"ok", false}, {"motivo", "strumenti-apple"}}},
        {"decisioni", {{"ok", false}, {"motivo", "strumenti-apple"}}},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.modulo);
        EXPECT_EQ(installa(caso.modulo).valore, caso.risposta);
    }
    EXPECT_EQ(quante(log_installer(), "conferma nativa"), 0u);
    EXPECT_TRUE(esecuzioni("pannello.mjs").empty());
    // A module without Python needs no tools: the question is asked.
    EXPECT_TRUE(installa("impara").ok);
    EXPECT_EQ(quante(log_installer(), "conferma nativa"), 1u);
    EXPECT_EQ(chiama("strumenti_apple").valore, false);
    imposta("VRK_STRUMENTI_APPLE", "1");
    EXPECT_EQ(chiama("strumenti_apple").valore, true);
}

TEST_F(Moduli, RisposteDelloScriptDelPannelloEDellInstallatore) {
    imposta("VRK_AUTO", "conferma-si");
    struct Caso {
        std::string nome, scenario, messaggio;
        std::size_t installazioni;
    };
    // The step's own failures come back as its report, with a message: never a rejection.
    const std::string niente = "Non sono riuscito a registrare il tuo consenso, quindi non ho installato niente: ";
    const Caso casi[] = {
        {"consent without a file", R"({"pannello":{"consenso":{"stdout":{"ok":true}}}})", niente + "il pannello non ha risposto come doveva.", 0},
        {"consent file a number", R"({"pannello":{"consenso":{"stdout":{"file":3}}}})", niente + "il pannello non ha risposto come doveva.", 0},
        {"consent refused", R"({"pannello":{"consenso":{"stdout":{"ok":false,"errore":"Consenso senza azione."},"codice":1}}})",
         niente + "Consenso senza azione.", 0},
        {"panel without JSON", R"({"pannello":{"consenso":{"stdout":"niente\n","stderr":"prima\nerrore finale\r\n","codice":1}}})",
         niente + "Risposta non valida. errore finale", 0},
        {"installer without a report", R"({"installa":{"*":{"stdout":"","stderr":"uno\nmodulo rotto in /home/anna\n","codice":1}}})",
         "Installazione senza risposta. modulo rotto in /home/anna", 1},
        {"installer silent", R"({"installa":{"*":{"stdout":""}}})", "Installazione senza risposta.", 1},
    };
    std::size_t fatte = 0;
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        scrivi_file(scenario, caso.scenario);
        const auto r = installa("monitor");
        EXPECT_TRUE(r.ok) << r.valore;
        EXPECT_EQ(r.valore, (json{{"ok", false}, {"messaggio", caso.messaggio}, {"righe", json::array()}}));
        fatte += caso.installazioni;
        EXPECT_EQ(esecuzioni("installa.mjs").size(), fatte);
    }
    // A consent record whose script then exits with an error still counts.
    scrivi_file(scenario, R"({"pannello":{"consenso":{"stdout":{"file":"/consensi/c.json"},"codice":4}}})");
    EXPECT_TRUE(installa("monitor").ok);
    EXPECT_EQ(esecuzioni("installa.mjs").back()["argv"][4], "/consensi/c.json");
    // An installer that says no is answered as it said it.
    scrivi_file(scenario, R"({"installa":{"*":{"stdout":"lavoro...\n{\"ok\":false,\"motivo\":\"collega-prima\"}\n","codice":2}}})");
    EXPECT_EQ(installa("monitor").valore, (json{{"ok", false}, {"motivo", "collega-prima"}}));
}

// ---------------------------------------------------------------------------------------------
// Claude Code and Node in the customer's terminal.

class TerminaleUtente : public Comandi {
protected:
    std::string locale = casa.testo() + "/.local/bin";
    std::string supporto = casa.testo() + "/.velandrino-supporto";
    void SetUp() override {
        Comandi::SetUp();
        eseguibile(casa / ".local" / "bin" / "claude", "#!/bin/sh\necho '2.1.3 (Claude Code)'\n");
        imposta("VRK_CLAUDE_BIN", locale + "/claude");
        // No Node of the customer's: the application's own is the one the terminal needs.
        fs::create_directories(casa / "sistema");
        imposta("PATH", (casa / "sistema").string());
        eseguibile(casa / "app" / "node", "#!/bin/sh\necho v22.1.0\n");
        imposta("VRK_NODE_INCORPORATO", (casa / "app" / "node").string());
        scrivi_file(casa / ".profile", "# il mio profilo\n");
    }
};

TEST_F(TerminaleUtente, ClaudeNelTerminaleEPulizia) {
    imposta("VRK_AUTO", "conferma-no");
    EXPECT_EQ(chiama("claude_terminale_collega").valore, (json{{"stato", "serve"}, {"annullato", true}}));
    EXPECT_FALSE(fs::exists(supporto + "/path.sh"));
    EXPECT_EQ(leggi_file(casa / ".profile"), "# il mio profilo\n");

    imposta("VRK_AUTO", "conferma-si");
    auto r = chiama("claude_terminale_collega");
    ASSERT_TRUE(r.ok) << r.valore;
    EXPECT_EQ(r.valore, (json{{"stato", "fatto"}}));
    EXPECT_EQ(leggi_file(supporto + "/path-utente-prima.txt"), "tipo assente\n\n");
    EXPECT_EQ(leggi_file(supporto + "/path-utente-aggiunte.txt"), locale + "\n" + supporto + "/bin\n");
    EXPECT_EQ(leggi_file(supporto + "/bin/node"), leggi_file(casa / "app" / "node"));
    const auto path_sh = leggi_file(supporto + "/path.sh").value_or("");
    EXPECT_NE(path_sh.find(locale), std::string::npos);
    EXPECT_NE(leggi_file(casa / ".profile"), "# il mio profilo\n");
    EXPECT_TRUE(fs::exists(casa / ".bashrc"));

    // Done already: no question, nothing written again.
    EXPECT_EQ(chiama("claude_terminale_collega").valore, (json{{"stato", "fatto"}}));
    EXPECT_EQ(quante(log_installer(), "conferma nativa"), 2u);

    // The uninstall clean-up gives the start files back as they were.
    auto pulizia = processo::esegui(prove::descrizione(prove::velandrino, {"--pulisci"}, variabili), {.limite = std::chrono::seconds(60)});
    ASSERT_TRUE(pulizia.has_value());
    EXPECT_EQ(pulizia->codice, 0) << pulizia->errori;
    EXPECT_EQ(leggi_file(casa / ".profile"), "# il mio profilo\n");
    EXPECT_FALSE(fs::exists(casa / ".bashrc"));
    EXPECT_FALSE(fs::exists(supporto + "/path.sh"));
    EXPECT_FALSE(fs::exists(supporto + "/bin/node"));
    // The snapshot stays: it is what the customer had.
    EXPECT_EQ(leggi_file(supporto + "/path-utente-prima.txt"), "tipo assente\n\n");
}

TEST_F(TerminaleUtente, IstantaneaTenutaEAggiunteSenzaRipetizioni) {
    imposta("VRK_AUTO", "conferma-si");
    ASSERT_EQ(chiama("claude_terminale_collega").valore, (json{{"stato", "fatto"}}));
    // The customer rewrites their PATH by hand: the terminal needs the folders again.
    const path_utente::PostoPath posto{casa.testo(), supporto};
    ASSERT_TRUE(path_utente::scrivi_path_utente(posto, "/opt/mio", path_utente::TipoValore::Espandibile));
    EXPECT_EQ(chiama("claude_terminale_collega").valore, (json{{"stato", "fatto"}}));
    EXPECT_EQ(leggi_file(supporto + "/path-utente-prima.txt"), "tipo assente\n\n");
    EXPECT_EQ(leggi_file(supporto + "/path-utente-aggiunte.txt"), locale + "\n" + supporto + "/bin\n");
    const auto valore = path_utente::leggi_path_utente(posto);
    ASSERT_TRUE(valore && *valore);
    EXPECT_EQ((*valore)->testo, "/opt/mio:" + locale + ":" + supporto + "/bin");
}

// Dry-run mode with a home that is not temporary: nothing asked, nothing written.
TEST_F(TerminaleUtente, ASeccoConUnaCasaVera) {
    const fs::path vera = prova::cartella_non_temporanea("casa-terminale");
    eseguibile(vera / ".local" / "bin" / "claude", "#!/bin/sh\n");
    imposta("HOME", vera.string());
    imposta("VRK_CLAUDE_BIN", (vera / ".local" / "bin" / "claude").string());
    imposta("VRK_AUTO", "conferma-si");
    EXPECT_EQ(chiama("claude_terminale_collega").valore, (json{{"stato", "serve"}, {"annullato", true}}));
    const auto log = leggi_file(vera / "installer-stub.log").value_or("");
    EXPECT_TRUE(log.ends_with(" AVREBBE ESEGUITO: claude nel Terminale: a secco si scrive solo in una HOME temporanea\n")) << log;
    EXPECT_EQ(log.find("conferma nativa"), std::string::npos);
    EXPECT_FALSE(fs::exists(vera / ".profile"));
    EXPECT_FALSE(fs::exists(vera / ".velandrino-supporto" / "path.sh"));
    fs::remove_all(vera);
}

TEST_F(TerminaleUtente, ClaudeNelTerminaleSenzaNienteDaFare) {
    imposta("VRK_AUTO", "conferma-si");
    // Claude Code elsewhere and a Node of the customer's: nothing the terminal needs.
    eseguibile(casa / "sistema" / "node", "#!/bin/sh\necho v20.19.3\n");
    imposta("VRK_CLAUDE_BIN", eseguibile(casa / "altrove" / "claude", "#!/bin/sh\n").string());
    EXPECT_EQ(chiama("claude_terminale_collega").valore, (json{{"stato", ""}}));
    imposta("VRK_CLAUDE_BIN", casa.testo() + "/nessuno");
    EXPECT_EQ(chiama("claude_terminale_collega").valore, (json{{"stato", ""}}));
    EXPECT_EQ(log_installer(), "");
}

TEST_F(TerminaleUtente, NodeCollegatoETolto) {
    fs::create_directories(lavoro);
    const auto script = supporto + "/node-per-claude.sh";
    const auto impostazioni = lavoro / ".claude" / "settings.json";
    auto stato = chiama("node_terminale", {{"cartella", lavoro.string()}});
    EXPECT_EQ(stato.valore, (json{{"collegato", false}, {"link_installazione", "https://nodejs.org/it/download"},
                                  {"node_app", true}, {"node_mac", nullptr}, {"serve", true}}));

    imposta("VRK_AUTO", "conferma-no");
    auto r = chiama("node_terminale_collega", {{"cartella", lavoro.string()}});
    EXPECT_EQ(r.valore["annullato"], true);
    EXPECT_EQ(r.valore["collegato"], false);
    EXPECT_FALSE(fs::exists(impostazioni));

    imposta("VRK_AUTO", "conferma-si");
    scrivi_file(impostazioni, R"({"permissions":{"allow":["Read"]},"env":{"ALTRO":"1"}})");
    for (int volta = 0; volta < 2; ++volta) {
        SCOPED_TRACE(volta);
        r = chiama("node_terminale_collega", {{"cartella", lavoro.string()}});
        ASSERT_TRUE(r.ok) << r.valore;
        EXPECT_EQ(r.valore["collegato"], true);
        EXPECT_FALSE(r.valore.contains("annullato"));
    }
    EXPECT_EQ(quante(log_installer(), "conferma nativa «Rendo disponibile Node.js?»: risposta automatica SI"), 2u);
    EXPECT_EQ(leggi_file(script), "# Velandrino VRK77: rende disponibili Node.js e Python ai comandi del Kit quando usi Claude nel terminale.\n"
                                  "# Aggiunto con il tuo consenso dall'app. Node va in fondo al PATH e solo se manca; Python in testa solo se manca o è quello del Microsoft Store.\n"
                                  "command -v node >/dev/null 2>&1 || export PATH=\"$PATH\":'" + supporto + "/bin'\n");
    auto letto = json::parse(*leggi_file(impostazioni));
    EXPECT_EQ(letto["env"], (json{{"ALTRO", "1"}, {"CLAUDE_ENV_FILE", script}}));
    EXPECT_EQ(letto["permissions"], (json{{"allow", {"Read"}}}));

    r = chiama("node_terminale_togli", {{"cartella", lavoro.string()}});
    EXPECT_EQ(r.valore["collegato"], false);
    EXPECT_EQ(json::parse(*leggi_file(impostazioni))["env"], (json{{"ALTRO", "1"}}));
    EXPECT_TRUE(fs::exists(script));

    // Written with back slashes it still names the script; with env holding only it, env goes.
    std::string rovescio = script;
    std::ranges::replace(rovescio, '/', '\\');
    scrivi_file(impostazioni, json{{"env", {{"CLAUDE_ENV_FILE", rovescio}}}}.dump());
    EXPECT_EQ(chiama("node_terminale", {{"cartella", lavoro.string()}}).valore["collegato"], true);
    chiama("node_terminale_togli", {{"cartella", lavoro.string()}});
    EXPECT_EQ(json::parse(*leggi_file(impostazioni)), json::object());

    // Another program's environment file is never replaced nor removed.
    scrivi_file(impostazioni, R"({"env":{"CLAUDE_ENV_FILE":"/altro/script.sh"}})");
    r = chiama("node_terminale_collega", {{"cartella", lavoro.string()}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.valore, "Nelle impostazioni della cartella c'è già un altro CLAUDE_ENV_FILE: lo lascio com'è. Installa Node.js da nodejs.org.");
    chiama("node_terminale_togli", {{"cartella", lavoro.string()}});
    EXPECT_EQ(json::parse(*leggi_file(impostazioni)), (json{{"env", {{"CLAUDE_ENV_FILE", "/altro/script.sh"}}}}));
    scrivi_file(impostazioni, R"({"env":"x"})");
    EXPECT_EQ(chiama("node_terminale_collega", {{"cartella", lavoro.string()}}).valore,
              "env nelle impostazioni non è un oggetto: lasciate com'erano");

    // A customer with a Node of their own is asked nothing.
    eseguibile(casa / "sistema" / "node", "#!/bin/sh\necho v22.0.0\n");
    r = chiama("node_terminale_collega", {{"cartella", lavoro.string()}});
    EXPECT_EQ(r.valore["serve"], false);
    EXPECT_EQ(r.valore["node_mac"], "v22.0.0");
    // Asked before each of the two refusals above, not now.
    EXPECT_EQ(quante(log_installer(), "conferma nativa «Rendo disponibile Node.js?»"), 5u);
}

// ---------------------------------------------------------------------------------------------
// The sign-in with a code pasted into the application, against the fake Claude Code.

TEST_F(Comandi, AccessoConCodiceIncollato) {
    imposta("VRK_CLAUDE_BIN", (fs::path(prove::finti) / "claude").string());
    scrivi_file(scenario, R"({"accesso":{"esito":"ok"},"account":{"email":"Cliente@Esempio.IT","piano":"max"}})");
    const std::string codice = "ABCdef-123#xyz_.~";
    prove::Sessione s(variabili, "accesso_stato");
    auto r = s.attendi();
    ASSERT_TRUE(r.ok) << r.valore;
    EXPECT_EQ(r.valore, (json{{"fase", "nessuno"}, {"link", false}, {"messaggio", ""},
                              {"accesso", nullptr}, {"piano", nullptr}, {"account", nullptr}}));
    EXPECT_EQ(s.chiama("accesso_codice", {{"codice", codice}}).valore,
              "L'accesso non è in corso: premi di nuovo «Accedi a Claude».");
    EXPECT_EQ(s.chiama("accesso_riapri").valore, "Il link non è ancora pronto: aspetta qualche secondo.");
    r = s.chiama("accesso_annulla");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.valore, nullptr);

    EXPECT_EQ(s.chiama("accesso_avvia").valore, "avviato");
    EXPECT_EQ(s.chiama("accesso_avvia").valore, "in corso");
    // The link comes when the child has printed it.
    for (int i = 0; i < 100 && !(r = s.chiama("accesso_riapri")).ok; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(r.ok) << r.valore;
    r = s.chiama("accesso_stato");
    EXPECT_EQ(r.valore["fase"], "attesa");
    EXPECT_EQ(r.valore["link"], true);

    EXPECT_EQ(s.chiama("accesso_codice", {{"codice", "ABC def#123456"}}).valore,
              "Il codice non sembra giusto: copialo tutto dalla pagina di Claude.");
    r = s.chiama("accesso_codice", {{"codice", "\n  " + codice + "  \r\n"}});
    EXPECT_TRUE(r.ok) << r.valore;
    for (int i = 0; i < 200 && (r = s.chiama("accesso_stato")).valore["fase"] == "attesa"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(r.valore, (json{{"fase", "fatto"}, {"link", true}, {"messaggio", ""},
                              {"accesso", true}, {"piano", "max"}, {"account", "C***@esempio.it"}}));
    EXPECT_EQ(s.chiama("accesso_codice", {{"codice", codice}}).valore,
              "L'accesso non è in corso: premi di nuovo «Accedi a Claude».");

    // The child read exactly the trimmed code; the code is in no log of the application.
    std::vector<std::string> lette;
    for (const auto& riga : righe_registro(registro))
        if (riga.value("evento", "") == "stdin") lette.push_back(riga["riga"]);
    EXPECT_EQ(lette, std::vector<std::string>{codice});
    const auto log = log_installer();
    EXPECT_EQ(log.find(codice), std::string::npos);
    EXPECT_EQ(quante(log, "claude auth login --claudeai, nascosto (a secco: il Claude finto delle prove)"), 1u);
    EXPECT_EQ(quante(log, "xdg-open '<link di accesso a Claude>' (a secco: niente browser)"), 1u);

    // Another account: signed out, and a new sign-in started, which a cancel ends.
    EXPECT_EQ(s.chiama("accesso_cambia").valore, "avviato");
    EXPECT_FALSE(fs::exists(casa / ".claude" / ".credentials.json"));
    EXPECT_TRUE(s.chiama("accesso_annulla").ok);
    EXPECT_EQ(s.chiama("accesso_stato").valore["fase"], "nessuno");
    EXPECT_NE(log_installer().find("claude auth logout (cambia account), poi claude auth login --claudeai"), std::string::npos);
}

TEST_F(Comandi, AccessoCheNonRiesce) {
    imposta("VRK_CLAUDE_BIN", (fs::path(prove::finti) / "claude").string());
    scrivi_file(scenario, R"({"accesso":{"esito":"errore","messaggio":"OAuth error: invalid code"}})");
    prove::Sessione s(variabili, "accesso_avvia");
    EXPECT_EQ(s.attendi().valore, "avviato");
    EXPECT_TRUE(s.chiama("accesso_codice", {{"codice", "sbagliato#1234"}}).ok);
    Risposta r;
    for (int i = 0; i < 200 && (r = s.chiama("accesso_stato")).valore["fase"] == "attesa"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(r.valore["fase"], "errore");
    EXPECT_EQ(r.valore["messaggio"], "Couldn't log in: OAuth error: invalid code");
    EXPECT_EQ(r.valore["accesso"], false);

    // Without Claude Code nothing starts.
    imposta("VRK_CLAUDE_BIN", casa.testo() + "/nessuno");
    for (std::string comando : {"accesso_avvia", "accesso_cambia"}) {
        SCOPED_TRACE(comando);
        EXPECT_EQ(chiama(comando).valore, "Claude Code non trovato: prima installalo.");
    }
}

// ---------------------------------------------------------------------------------------------
// The smaller commands of the set-up screens.

TEST_F(Comandi, FinestreDelTerminaleASecco) {
    for (std::string comando : {"claude_termini_apri", "accesso_terminale"}) {
        SCOPED_TRACE(comando);
        EXPECT_EQ(chiama(comando).valore, "Claude Code non trovato.");
    }
    EXPECT_EQ(log_installer(), "");
    const auto claude = eseguibile(casa / "bin" / "claude", "#!/bin/sh\n").string();
    imposta("VRK_CLAUDE_BIN", claude);
    EXPECT_EQ(chiama("claude_termini_apri").valore, "A secco: Terminale simulato.");
    EXPECT_EQ(chiama("accesso_terminale").valore, "A secco: ripiego simulato.");
    const auto log = log_installer();
    EXPECT_EQ(quante(log, "\n"), 2u);
    EXPECT_NE(log.find("x-terminal-emulator apre '" + claude + "' per accettare i Termini di Claude\n"), std::string::npos);
    EXPECT_NE(log.find("x-terminal-emulator apre '" + claude + " auth login' (ripiego dell'accesso)\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(casa / ".velandrino-supporto" / "claude-termini"));
}

// Outside dry-run mode, in a home that is not temporary, with a fake terminal emulator: the
// window runs Claude Code in the trusted terms folder, and its sign-in in the home.
TEST_F(Comandi, FinestreDelTerminaleVere) {
    const fs::path vera = prova::cartella_non_temporanea("casa-finestre");
    const auto visto = vera / "visto.txt";
    eseguibile(vera / ".local" / "bin" / "claude", "#!/bin/sh\nprintf '%s|%s\\n' \"$PWD\" \"$*\" >> '" + visto.string() + "'\n");
    // A window of its own prints nowhere near the application's output.
    eseguibile(vera / "emulatori" / "xterm", "#!/bin/sh\n[ \"$1\" = -e ] && shift\nexec \"$@\" >/dev/null 2>&1\n");
    fs::create_directories(vera / "alternative");
    fs::create_symlink(vera / "emulatori" / "xterm", vera / "alternative" / "x-terminal-emulator");
    imposta("HOME", vera.string());
    imposta("VRK_INSTALLER_DRY_RUN", "0");
    imposta("XDG_CONFIG_HOME", (vera / ".config").string());
    imposta("XDG_DATA_HOME", (vera / ".local" / "share").string());
    imposta("PATH", (vera / "alternative").string() + ":/usr/bin:/bin");
    imposta("SHELL", "/bin/true");
    const auto termini = vera / ".config" / "eu.quarnetolvide.velandrino" / "claude-termini";

    const auto attendi_righe = [&](std::size_t n) {
        for (int i = 0; i < 200; ++i) {
            const auto t = leggi_file(visto).value_or("");
            if (quante(t, "\n") >= n) return t;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return leggi_file(visto).value_or("");
    };
    for (int volta = 1; volta <= 2; ++volta) {
        SCOPED_TRACE(volta);
        EXPECT_EQ(chiama("claude_termini_apri").valore,
                  "Si è aperta una finestra del Terminale con Claude. Quando hai accettato, chiudi la finestra e premi «Ricontrolla».");
        EXPECT_TRUE(fs::is_directory(termini));
        attendi_righe(static_cast<std::size_t>(volta));
    }
    const auto fiducia = json::parse(leggi_file(vera / ".claude.json").value_or("{}"));
    EXPECT_EQ(fiducia["projects"][termini.string()]["hasTrustDialogAccepted"], true);
    EXPECT_EQ(chiama("accesso_terminale").valore,
              "Si è aperta una finestra: segui la pagina di Claude nel browser, poi torna qui. La finestra la puoi chiudere.");
    EXPECT_EQ(attendi_righe(3), termini.string() + "|\n" + termini.string() + "|\n" + vera.string() + "|auth login\n");
    EXPECT_FALSE(fs::exists(vera / "installer-stub.log"));
    fs::remove_all(vera);
}

TEST_F(Comandi, QuestoMac) {
    // Node is looked for only inside the home, and the application's own beside the programs is
    // named away.
    imposta("VRK_NASCONDI", "node");
    imposta("VRK_NODE_INCORPORATO", casa.testo() + "/nessun-node");
    struct utsname nomi{};
    ASSERT_EQ(::uname(&nomi), 0);
    const std::string processore = nomi.machine;
    EXPECT_EQ(chiama("questo_mac").valore, "Questo PC: " + processore + " · Node non trovato");
    // The application's Node in English, whose architecture run fails.
    eseguibile(casa / "app" / "node", "#!/bin/sh\n[ \"$1\" = --version ] && echo v22.1.0 && exit 0\nexit 1\n");
    imposta("VRK_NODE_INCORPORATO", (casa / "app" / "node").string());
    imposta("VRK_LINGUA", "en");
    const auto r = chiama("questo_mac");
    EXPECT_EQ(r.valore, "This PC: " + processore + " · Node v22.1.0 built in (?)");
    EXPECT_NE(r.errori.find("This PC: " + processore + " · Node v22.1.0 built in (?)\n"), std::string::npos);
}

TEST_F(Comandi, InstallazioniSimulate) {
    auto r = chiama("installa_claude");
    EXPECT_EQ(r.valore, "A secco: installazione di Claude Code simulata, niente toccato.");
    EXPECT_NE(log_installer().find(" AVREBBE ESEGUITO: /bin/bash -c \"curl -fsSL https://claude.ai/install.sh | bash\" con HOME=" +
                                   casa.testo() + " (scrive solo in ~/.local)\n"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(casa / ".local"));
    EXPECT_EQ(chiama("installa_strumenti_apple").valore, "A secco: proposta simulata.");
    EXPECT_NE(log_installer().find("/usr/bin/xcode-select --install (proposta di macOS per gli strumenti di Apple)"), std::string::npos);
    imposta("VRK_INSTALLER_DRY_RUN", "0");
    imposta("VRK_LINGUA", "en");
    r = chiama("installa_strumenti_apple");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.valore, "Su Linux questa parte non c'è ancora.") << "outside dry-run mode VRK_LINGUA counts no more";
}

// The real installation's road with a fake npm beside a fake Node of the home's.
TEST_F(Comandi, InstallaClaudeConUnNpmFinto) {
    imposta("VRK_PROVA_INSTALLA", "1");
    imposta("VRK_NASCONDI", "node,claude");
    imposta("VRK_CLAUDE_BIN", "");
    imposta("VRK_LINGUA", "it");
    const auto bin = casa / ".local" / "bin";
    eseguibile(bin / "node", "#!/bin/sh\necho v22.1.0\n");
    // The fake npm notes its arguments and PATH, prints what the test says and, when asked,
    // leaves a claude behind.
    eseguibile(bin / "npm", "#!/bin/sh\n"
                            "printf '%s\\n' \"$*\" \"$PATH\" > \"$HOME/npm-argomenti\"\n"
                            "[ -f \"$HOME/fai-claude\" ] && printf '#!/bin/sh\\necho \"2.1.9 (Claude Code)\"\\n' > \"$HOME/.local/bin/claude\" && chmod +x \"$HOME/.local/bin/claude\"\n"
                            "printf \"$(cat \"$HOME/npm-uscita\" 2>/dev/null)\"\n"
                            "printf \"$(cat \"$HOME/npm-errori\" 2>/dev/null)\" >&2\n"
                            "exit $(cat \"$HOME/npm-codice\" 2>/dev/null || echo 0)\n");
    struct Caso {
        std::string nome, uscita, errori, codice;
        bool inglese;
        std::string risposta;
    };
    const Caso casi[] = {
        {"exit 0, no claude", "added 2 packages\\n  ultima  \\n\\n", "", "0", false, "  ultima  "},
        {"exit 1, errors only", "", "npm error code E404\\nnpm error 404 Not Found\\n", "1", false, "npm error 404 Not Found"},
        {"nothing printed", "", "", "1", false, "errore sconosciuto"},
        {"nothing printed, in English", "", "", "0", true, "unknown error"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        scrivi_file(casa / "npm-uscita", caso.uscita);
        scrivi_file(casa / "npm-errori", caso.errori);
        scrivi_file(casa / "npm-codice", caso.codice);
        imposta("VRK_LINGUA", caso.inglese ? "en" : "it");
        const auto r = chiama("installa_claude");
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.valore, caso.risposta);
    }
    const auto argomenti = leggi_file(casa / "npm-argomenti").value_or("");
    const auto a_capo = argomenti.find('\n');
    EXPECT_EQ(argomenti.substr(0, a_capo), "install --global --prefix " + casa.testo() +
                                               "/.local --no-audit --no-fund --no-update-notifier --loglevel=error @anthropic-ai/claude-code");
    EXPECT_TRUE(argomenti.substr(a_capo + 1).starts_with(bin.string() + ":")) << "the chosen Node leads PATH: " << argomenti;

    scrivi_file(casa / "npm-codice", "0");
    scrivi_file(casa / "fai-claude", "");
    imposta("VRK_LINGUA", "it");
    EXPECT_EQ(chiama("installa_claude").valore, "Claude Code installato.");
    EXPECT_EQ(log_installer(), "") << "the real road notes nothing";
}

TEST_F(Comandi, CollegamentoScrivania) {
    fs::create_directories(lavoro);
    auto r = chiama("collegamento_scrivania", {{"cartella", lavoro.string()}, {"attivo", false}});
    EXPECT_EQ(r.valore, (json{{"esito", "spento"}, {"riga", "Collegamento sulla Scrivania: spento, non creato."},
                              {"avviso", nullptr}, {"tipo", nullptr}}));
    r = chiama("collegamento_scrivania", {{"cartella", (casa / "manca").string()}, {"attivo", true}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.valore, "La cartella non esiste ancora.");
}

}  // namespace
}  // namespace vrk::claude
