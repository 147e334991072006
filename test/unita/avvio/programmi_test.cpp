// The built programs run for real: the application's windowless roads, and the headless runner.
#include "app/avvio/avvio.hpp"
#include "app/comune/log.hpp"
#include "app/comune/path_app.hpp"
#include "piattaforma/json.hpp"
#include "piattaforma/processo.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

namespace vrk::avvio {
namespace {

namespace fs = std::filesystem;
using prova::CartellaTemporanea;
using prova::leggi_file;
using prova::scrivi_file;
using prova::VariabileTemporanea;

const std::string velandrino = std::string(VRK_CARTELLA_BUILD) + "/velandrino";

// A temporary home in dry-run mode, with every folder variable inside it.
class Programmi : public ::testing::Test {
protected:
    CartellaTemporanea casa;
    std::vector<std::pair<std::string, std::string>> variabili = {
        {"HOME", casa.testo()},
        {"VRK_INSTALLER_DRY_RUN", "1"},
        {"XDG_CONFIG_HOME", casa.testo() + "/.config"},
        {"XDG_DATA_HOME", casa.testo() + "/.local/share"},
        {"XDG_RUNTIME_DIR", casa.testo() + "/run"},
        {"VRK_CLAUDE_BIN", casa.testo() + "/nessun-claude"},
    };

    void SetUp() override { fs::create_directories(casa / "run"); }
    processo::UscitaGrezza esegui(const std::vector<std::string>& argomenti) {
        processo::DescrizioneComando comando{.programma = velandrino, .argomenti = argomenti, .imposta = variabili,
                                             .togli = {"VRK_LINGUA", "VRK_PASSO", "VRK_AUTO", "DISPLAY"}};
        auto uscita = processo::esegui(comando, {.limite = std::chrono::seconds(60)});
        EXPECT_TRUE(uscita.has_value()) << uscita.error().messaggio;
        return uscita.value_or(processo::UscitaGrezza{-1, "", ""});
    }
    void imposta(const std::string& nome, const std::string& valore) {
        for (auto& [n, v] : variabili)
            if (n == nome) v = valore;
    }
    // A PATH with every program of the system's but Node, as on a machine that never had it.
    std::string path_senza_node() {
        const auto cartella = casa / "senza-node";
        fs::create_directories(cartella);
        for (const auto& voce : fs::directory_iterator("/usr/bin")) {
            const auto nome = voce.path().filename().string();
            if (nome.starts_with("node") || nome == "npm" || nome == "npx") continue;
            std::error_code ec;
            fs::create_symlink(voce.path(), cartella / nome, ec);
        }
        return cartella.string();
    }
};

TEST_F(Programmi, ProvaAmbiente) {
    const auto uscita = esegui({"--prova-ambiente"});
    ASSERT_EQ(uscita.codice, 0) << uscita.errori;
    ASSERT_TRUE(uscita.uscita.ends_with("}\n"));
    EXPECT_EQ(uscita.uscita.find('\n'), uscita.uscita.size() - 1);
    const auto rapporto = json_ordinato::parse(uscita.uscita);
    std::vector<std::string> chiavi;
    for (const auto& [chiave, valore] : rapporto.items()) chiavi.push_back(chiave);
    EXPECT_EQ(chiavi, (std::vector<std::string>{"secco", "macos", "home", "cartella_proposta", "node", "node_ok",
                                                 "node_origine", "claude", "login", "piano_claude", "account",
                                                 "prova_claude", "accesso_scaduto", "node_mac", "claude_terminale",
                                                 "versione_app", "passo_iniziale", "auto", "scrivania", "sistema"}));
    EXPECT_EQ(rapporto["sistema"], "linux");
    EXPECT_EQ(rapporto["home"], casa.testo());
    EXPECT_EQ(rapporto["claude"], nullptr);
}

TEST_F(Programmi, ProveRifiutateFuoriDalSecco) {
    const fs::path vera = prova::cartella_non_temporanea("casa-prove");
    fs::create_directories(vera);
    struct Caso {
        std::string nome, secco, home;
    };
    const Caso casi[] = {{"casa vera", "1", vera.string()}, {"secco true", "true", casa.testo()}};
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        imposta("VRK_INSTALLER_DRY_RUN", caso.secco);
        imposta("HOME", caso.home);
        for (std::string prova : {"--prova-ambiente", "--prova-scrivania", "--prova-apri-cartella"}) {
            const auto uscita = esegui({prova, casa.testo() + "/Lavoro"});
            EXPECT_EQ(uscita.codice, 2);
            EXPECT_EQ(uscita.uscita, "");
            EXPECT_EQ(uscita.errori,
                      "Prove senza finestra solo a secco (VRK_INSTALLER_DRY_RUN=1) e con una HOME temporanea.\n");
        }
    }
    fs::remove_all(vera);
}

TEST_F(Programmi, ProvaScrivaniaEApriCartella) {
    const auto lavoro = casa / "Lavoro" / "Ditta";
    fs::create_directories(lavoro);
    fs::create_directories(casa / "Desktop");
    auto uscita = esegui({"--prova-scrivania", lavoro.string(), "spento"});
    EXPECT_EQ(uscita.codice, 0);
    EXPECT_EQ(uscita.uscita,
              R"({"esito":"spento","riga":"Collegamento sulla Scrivania: spento, non creato.","avviso":null,"tipo":null})" "\n");
    EXPECT_TRUE(fs::is_empty(casa / "Desktop"));
    uscita = esegui({"--prova-scrivania", lavoro.string(), "Spento"});
    EXPECT_EQ(json::parse(uscita.uscita)["esito"], "creato");
    // The shortcut carries the application's mark that the build ships.
    const auto icona = std::string(VRK_CARTELLA_BUILD) + "/resources/icone/velandrino.png";
    EXPECT_NE(leggi_file(casa / "Desktop" / "Velandrino VRK77 (cartella).desktop")->find("\nIcon=" + icona + "\n"),
              std::string::npos);
    EXPECT_TRUE(fs::is_regular_file(icona));
    uscita = esegui({"--prova-scrivania", (casa / "Lavoro" / "Manca").string()});
    EXPECT_EQ(uscita.codice, 3);
    EXPECT_EQ(uscita.errori, "La cartella non esiste ancora.\n");

    uscita = esegui({"--prova-apri-cartella", lavoro.string()});
    EXPECT_EQ(uscita.codice, 0);
    EXPECT_EQ(uscita.uscita, "ok\n");
    EXPECT_NE(leggi_file(casa / comune::nome_log_installer)->find("xdg-open '" + lavoro.string() + "'"),
              std::string::npos);
    uscita = esegui({"--prova-apri-cartella"});
    EXPECT_EQ(uscita.codice, 3);
    EXPECT_EQ(uscita.errori, "La cartella deve essere un percorso completo.\n");
}

TEST_F(Programmi, PuliziaRimetteComeErano) {
    // What the application had changed: the PATH file and its blocks, the record of the entries,
    // the Node link for the terminal and its Git in the work folder's Claude settings.
    const std::string profile = "# ~/.profile\nPATH=\"$HOME/bin:$PATH\"\n", bashrc = "alias ll='ls -l'";
    scrivi_file(casa / ".profile", profile);
    scrivi_file(casa / ".bashrc", bashrc);
    const std::string locale = casa.testo() + "/.local/bin";
    {
        VariabileTemporanea home("HOME", casa.testo());
        VariabileTemporanea secco("VRK_INSTALLER_DRY_RUN", "1");
        const auto posto = comune::posto_path_utente(casa.testo());
        ASSERT_TRUE(path_utente::scrivi_path_utente(posto, locale, path_utente::TipoValore::Espandibile));
        scrivi_file(fs::path(posto.cartella) / comune::nome_aggiunte_path, locale + "\n");
        scrivi_file(fs::path(posto.cartella) / "bin" / "node", "node");
    }
    ASSERT_NE(leggi_file(casa / ".profile"), profile);
    const auto lavoro = casa / "Lavoro" / "Ditta";
    scrivi_file(casa / ".velandrino-app.json", json{{"cartella", lavoro.string()}}.dump());
    scrivi_file(lavoro / ".claude" / "settings.json",
                json{{"env", {{"CLAUDE_CODE_GIT_BASH_PATH", std::string(VRK_CARTELLA_BUILD) + "/resources/git/bin/bash"},
                              {"CLAUDE_CODE_USE_POWERSHELL_TOOL", "0"}}}}
                    .dump());

    const auto uscita = esegui({"--pulisci"});
    EXPECT_EQ(uscita.codice, 0);
    EXPECT_EQ(leggi_file(casa / ".profile"), profile);
    EXPECT_EQ(leggi_file(casa / ".bashrc"), bashrc);
    EXPECT_FALSE(fs::exists(casa / ".velandrino-supporto" / "path.sh"));
    EXPECT_FALSE(fs::exists(casa / ".velandrino-supporto" / "bin"));
    EXPECT_EQ(json::parse(*leggi_file(lavoro / ".claude" / "settings.json")), (json{{"env", json::object()}}));
    EXPECT_EQ(leggi_file(casa / "run" / "velandrino-vrk77-pulizia.txt"),
              "servizi del Velandrino tolti: no o non c'erano\n"
              "PATH dell'utente: tolte le voci dell'app (1)\n"
              "Node per il terminale tolto\n"
              "Impostazioni di Claude della cartella: tolto il Git dell'app\n");

    // Once more: nothing left to do, and a link where the report goes is replaced, not followed.
    fs::create_symlink(casa / "bersaglio", casa / "run" / "velandrino-vrk77-pulizia.txt.x");
    fs::remove(casa / "run" / "velandrino-vrk77-pulizia.txt");
    fs::create_symlink(casa / "bersaglio", casa / "run" / "velandrino-vrk77-pulizia.txt");
    EXPECT_EQ(esegui({"--pulisci"}).codice, 0);
    EXPECT_FALSE(fs::exists(casa / "bersaglio"));
    EXPECT_EQ(leggi_file(casa / "run" / "velandrino-vrk77-pulizia.txt"), "servizi del Velandrino tolti: no o non c'erano\n");
}

// The Kit's pieces the start test looks for among the resources, in its order.
const std::vector<std::string> pezzi_kit = {
    "resources/pannello/installa.mjs",
    "resources/pannello/moduli/collega-outlook/collega_outlook.py",
    "resources/pannello/moduli/collega-vercel/collega_vercel.py",
    "resources/pannello/moduli/collega-supabase/collega_supabase.py",
    "resources/pannello/moduli/collega-fatture-in-cloud/collega_fattureincloud.py",
    "resources/pannello/moduli/collega-higgsfield/higgsfield.py",
    "resources/pannello/moduli/collega-higgsfield/passi_app.json",
    "resources/pannello/moduli/collega-whatsapp/collega_whatsapp.py",
    "resources/pannello/telegram/bridge.py",
};

TEST(ProvaAvvio, RisorseMancantiEFuoriDalSecco) {
    CartellaTemporanea casa;
    VariabileTemporanea home("HOME", casa.testo());
    VariabileTemporanea client("VRK_KIT_CLIENT", (casa / "kit.mjs").string());
    scrivi_file(casa / "kit.mjs", "console.log('Kit Dorvanta: ' + process.argv.slice(2).join(' '));\n");
    const auto rapporto = casa / "rapporto.json";
    {
        VariabileTemporanea secco("VRK_INSTALLER_DRY_RUN", "1");
        // Beside the test program there are no resources: the client answers, the report says no.
        EXPECT_EQ(prova_avvio(rapporto.string()), 1);
        const auto r = json::parse(*leggi_file(rapporto));
        EXPECT_EQ(r["ok"], false);
        EXPECT_EQ(r["casa"], casa.testo());
        EXPECT_EQ(r["risorse"].size(), 4u + pezzi_kit.size());
        EXPECT_EQ(r["risorse"]["resources/kit.mjs"]["ok"], false);
        EXPECT_TRUE(r["risorse"]["resources/starter"]["percorso"].get<std::string>().ends_with("/resources/starter"));
        EXPECT_EQ(r["client"], (json{{"ok", true}, {"codice", 0}, {"inizio", "Kit Dorvanta: aiuto\n"}}));
        EXPECT_TRUE(r["node"].get<std::string>().ends_with("(sistema)"));
        EXPECT_EQ(r["kit_dato"], false);
        EXPECT_EQ(r["kit_assenti"], json(pezzi_kit));
        EXPECT_EQ(r["risorse"]["resources/pannello/installa.mjs"]["di"], "kit");
        EXPECT_EQ(r["risorse"]["resources/pannello/pannello.mjs"]["di"], "app");
        EXPECT_TRUE(fs::is_directory(casa / "Velandrino VRK77"));
    }
    EXPECT_EQ(prova_avvio(rapporto.string()), 2);
    EXPECT_EQ(leggi_file(rapporto),
              R"({"ok":false,"errore":"solo a secco (VRK_INSTALLER_DRY_RUN=1) e con una casa temporanea"})");
}

// The start test of a built application, run by `programma` on a virtual display of its own: its
// exit status and its report.
struct EsitoProvaAvvio {
    int codice = -1;
    json rapporto;
    std::string errori;
};

class ProvaAvvioCostruita : public Programmi {
protected:
    EsitoProvaAvvio prova_avvio_di(const std::string& programma) {
        const auto xvfb_run = processo::cerca_nel_path("xvfb-run", "/usr/bin:/bin");
        if (!xvfb_run) return {};
        const auto rapporto = casa / "rapporto.json";
        fs::remove(rapporto);
        auto ambiente = variabili;
        ambiente.insert(ambiente.end(), {{"GDK_BACKEND", "x11"}, {"GSETTINGS_BACKEND", "memory"}, {"NO_AT_BRIDGE", "1"}});
        processo::DescrizioneComando comando{
            .programma = *xvfb_run,
            // A display of its own: two that `xvfb-run -a` starts together can pick the same one, and
            // the tests' processes have neighbouring ids.
            .argomenti = {"-n", std::to_string(100 + ::getpid() % 300 * 3 + m_prove++ % 3), "-s", "-screen 0 1280x900x24",
                          programma, "--prova-avvio", rapporto.string()},
            .imposta = ambiente,
            .togli = {"VRK_LINGUA", "VRK_PASSO", "VRK_AUTO", "DISPLAY"},
        };
        const auto uscita = processo::esegui(comando, {.limite = std::chrono::seconds(60)});
        EXPECT_TRUE(uscita.has_value()) << uscita.error().messaggio;
        if (!uscita) return {};
        const auto testo = leggi_file(rapporto).value_or("");
        EXPECT_FALSE(testo.ends_with("\n"));
        return {uscita->codice, json::parse(testo.empty() ? "null" : testo), uscita->errori};
    }
    int m_prove = 0;
    void SetUp() override {
        Programmi::SetUp();
        if (!processo::cerca_nel_path("xvfb-run", "/usr/bin:/bin")) GTEST_SKIP() << "xvfb-run is missing";
    }
};

// A copy of the program with resources laid out by hand: the Kit's pieces count only once the
// build's list of what it took from a Kit is there.
TEST_F(ProvaAvvioCostruita, IPezziDelKitContanoSoloSeLaBuildHaAvutoIlKit) {
    const fs::path cartella = fs::path(VRK_CARTELLA_BUILD) / ("prova-avvio-" + std::to_string(::getpid()));
    fs::create_directories(cartella / "resources" / "starter");
    std::error_code ec;
    fs::create_hard_link(velandrino, cartella / "velandrino", ec);
    if (ec) fs::copy_file(velandrino, cartella / "velandrino");
    scrivi_file(cartella / "resources" / "kit.mjs", "console.log('Kit Dorvanta ' + process.argv[2]);\n");
    for (auto nome : {"pannello/pannello.mjs", "pannello/installa.mjs", "benvenuto/benvenuto.mjs"})
        scrivi_file(cartella / "resources" / nome, "");
    const auto programma = (cartella / "velandrino").string();
    const std::vector<std::string> senza_installatore(pezzi_kit.begin() + 1, pezzi_kit.end());

    // Not given a Kit: the absent pieces are named, and the test passes.
    auto esito = prova_avvio_di(programma);
    EXPECT_EQ(esito.codice, 0) << esito.errori;
    EXPECT_EQ(esito.rapporto["ok"], true) << esito.rapporto;
    EXPECT_EQ(esito.rapporto["kit_dato"], false);
    EXPECT_EQ(esito.rapporto["risorse"]["resources/kit.mjs"]["percorso"], (cartella / "resources" / "kit.mjs").string());
    EXPECT_EQ(esito.rapporto["risorse"]["resources/pannello/installa.mjs"]["ok"], true);
    EXPECT_EQ(esito.rapporto["client"]["inizio"], "Kit Dorvanta aiuto\n");
    EXPECT_EQ(esito.rapporto["kit_assenti"], json(senza_installatore));

    // Given a Kit that lacks pieces: every resource must be there, so it fails, naming them.
    scrivi_file(cartella / "resources" / "pannello" / "dal-kit.txt", "pannello/installa.mjs\n");
    esito = prova_avvio_di(programma);
    EXPECT_EQ(esito.codice, 1);
    EXPECT_EQ(esito.rapporto["ok"], false);
    EXPECT_EQ(esito.rapporto["kit_dato"], true);
    EXPECT_EQ(esito.rapporto["kit_assenti"], json(senza_installatore));
    EXPECT_EQ(esito.rapporto["client"]["ok"], true);
    fs::remove_all(cartella);
}

// The built application as the build lays it out, on a machine without a Node of its own: every
// resource the build ships is there, the Kit's pieces are named as absent (and do not fail the
// test), none of them ships, and the Kit client runs on the application's Node beside the programs.
TEST_F(ProvaAvvioCostruita, DellApplicazioneCostruitaSenzaNode) {
    variabili.insert(variabili.end(), {{"PATH", path_senza_node()}, {"VRK_NASCONDI", "node"}});
    const auto esito = prova_avvio_di(velandrino);
    const auto& r = esito.rapporto;
    ASSERT_TRUE(r.is_object()) << esito.errori;
    const fs::path sorgenti = fs::path(VRK_CARTELLA_SORGENTI) / "risorse";
    bool tutte = true;
    for (const auto& [nome, voce] : r["risorse"].items()) {
        SCOPED_TRACE(nome);
        if (voce["di"] == "kit") {
            EXPECT_EQ(voce["ok"], false);
            continue;
        }
        // What risorse/ holds is what the build ships, and the report must find all of it.
        const bool spedita = fs::exists(sorgenti / fs::path(nome).lexically_relative("resources"));
        EXPECT_EQ(voce["ok"], spedita);
        tutte = tutte && spedita;
    }
    EXPECT_EQ(r["kit_dato"], false);
    EXPECT_EQ(r["kit_assenti"], json(pezzi_kit));
    EXPECT_FALSE(fs::exists(fs::path(VRK_CARTELLA_BUILD) / "resources" / "pannello" / "dal-kit.txt"));
    EXPECT_EQ(r["node"].get<std::string>().rfind(std::string(VRK_CARTELLA_BUILD) + "/node v", 0), 0u) << r["node"];
    EXPECT_TRUE(r["node"].get<std::string>().ends_with(" (incorporato)")) << r["node"];
    EXPECT_EQ(r["client"]["ok"], true) << r["client"];
    EXPECT_EQ(r["ok"], tutte);
    EXPECT_EQ(esito.codice, tutte ? 0 : 1);
}

// The application laid out with the test Kit by the build's own Kit step (as VRK_KIT_DIR does):
// every resource is found, each where the build put it, and the test passes.
TEST_F(ProvaAvvioCostruita, DellApplicazioneCostruitaConIlKitDiProva) {
    const fs::path cartella = fs::path(VRK_CARTELLA_BUILD) / "e2e-kit";
    const auto esito = prova_avvio_di((cartella / "velandrino").string());
    const auto& r = esito.rapporto;
    ASSERT_TRUE(r.is_object()) << esito.errori;
    EXPECT_EQ(esito.codice, 0) << r;
    EXPECT_EQ(r["ok"], true);
    EXPECT_EQ(r["kit_dato"], true);
    EXPECT_EQ(r["kit_assenti"], json::array());
    for (const auto& nome : pezzi_kit) {
        SCOPED_TRACE(nome);
        EXPECT_EQ(r["risorse"][nome], (json{{"percorso", (cartella / nome).string()}, {"ok", true}, {"di", "kit"}}));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(cartella / nome)));
    }
}

// The shell's commands through the headless runner, as the page calls them.
class Comandi : public Programmi {
protected:
    const std::string runner = std::string(VRK_CARTELLA_BUILD) + "/velandrino-comando";
    json chiama(const std::string& nome, const json& argomenti = json::object()) {
        processo::DescrizioneComando comando{.programma = runner, .argomenti = {nome, argomenti.dump()},
                                             .imposta = variabili, .togli = {"VRK_LINGUA", "VRK_PASSO", "VRK_AUTO"}};
        auto uscita = processo::esegui(comando, {.limite = std::chrono::seconds(60)});
        EXPECT_TRUE(uscita.has_value());
        if (!uscita) return nullptr;
        const auto riga = uscita->uscita.substr(0, uscita->uscita.find('\n'));
        auto valore = json::parse(riga);
        EXPECT_EQ(uscita->codice, valore.contains("ok") ? 0 : 1) << riga;
        return valore;
    }
};

TEST_F(Comandi, Impostazioni) {
    const auto lavoro = casa / "Lavoro" / "Ditta";
    fs::create_directories(lavoro);
    scrivi_file(lavoro / "CLAUDE.md", "# il sistema");
    scrivi_file(casa / ".velandrino-app.json", R"({"modello":"opus","mio":[1]})");

    EXPECT_EQ(chiama("app_salva", {{"cartella", lavoro.string()}, {"fase", "Casa"}}), (json{{"errore", "fase sconosciuta"}}));
    EXPECT_EQ(chiama("app_salva", {{"cartella", lavoro.string()}, {"fase", "casa"}}), (json{{"ok", nullptr}}));
    const auto letto = chiama("app_leggi")["ok"];
    EXPECT_EQ(letto["cartella"], lavoro.string());
    EXPECT_EQ(letto["fase"], "casa");
    EXPECT_EQ(letto["cartella_stato"], "ok");
    EXPECT_EQ(letto["lingua"], "it");
    EXPECT_EQ(letto["mio"], json({1}));
    EXPECT_TRUE(fs::exists(lavoro / ".claude" / "settings.json"));

    EXPECT_EQ(chiama("impostazioni_app"), (json{{"ok", {{"auto", true}, {"modello", "opus"}}}}));
    EXPECT_EQ(chiama("impostazioni_app", {{"auto", false}, {"modello", "haiku"}}),
              (json{{"ok", {{"auto", false}, {"modello", "haiku"}}}}));
    EXPECT_EQ(chiama("impostazioni_app", {{"modello", "Haiku"}}), (json{{"errore", "Scelta sconosciuta."}}));
    EXPECT_EQ(chiama("lingua_salva", {{"lingua", "fr"}}), (json{{"errore", "lingua sconosciuta: «it» oppure «en»"}}));
    EXPECT_EQ(chiama("lingua_salva", {{"lingua", " en "}}), (json{{"ok", "en"}}));
    // The next run starts in the saved language.
    EXPECT_EQ(chiama("impostazioni_app", {{"modello", "x"}}), (json{{"errore", "Unknown choice."}}));
    EXPECT_EQ(chiama("app_leggi")["ok"]["lingua"], "en");
    const auto file = json::parse(*leggi_file(casa / ".velandrino-app.json"));
    EXPECT_EQ(file["mio"], json({1}));
    EXPECT_EQ(file["auto"], false);
    EXPECT_EQ(file["lingua"], "en");
}

TEST_F(Comandi, CartelleELink) {
    const auto lavoro = casa / "Lavoro" / "Ditta";
    fs::create_directories(lavoro);
    EXPECT_EQ(chiama("apri_cartella", {{"cartella", lavoro.string()}}), (json{{"ok", nullptr}}));
    EXPECT_EQ(chiama("apri_cartella", {{"cartella", "Lavoro"}}),
              (json{{"errore", "La cartella deve essere un percorso completo."}}));
    fs::remove_all(lavoro);
    EXPECT_EQ(chiama("apri_cartella", {{"cartella", lavoro.string()}}),
              (json{{"errore", "La cartella non c'è più: rifai l'installazione."}}));

    EXPECT_EQ(chiama("apri_link", {{"url", "https://nodejs.org/it/download"}}), (json{{"ok", nullptr}}));
    EXPECT_EQ(chiama("apri_link", {{"url", "https://nodejs.org/it/download/altro"}}), (json{{"errore", "Link non permesso."}}));
    EXPECT_EQ(chiama("apri_link", {{"url", "https://console.cloud.google.com/apis credentials"}}),
              (json{{"errore", "Link non permesso."}}));
    const auto registro = *leggi_file(casa / comune::nome_log_installer);
    EXPECT_NE(registro.find("xdg-open '" + lavoro.string() + "'"), std::string::npos);
    EXPECT_NE(registro.find("xdg-open 'https://nodejs.org/it/download'\n"), std::string::npos);
    EXPECT_EQ(registro.find("altro"), std::string::npos);
}

// No Node on PATH nor anywhere outside the home: the Kit client commands run on the Node that the
// build puts beside the programs, and linking the terminal copies that Node.
TEST_F(Comandi, SenzaNodeIlNodeDellApp) {
    const auto lavoro = casa / "Lavoro" / "Ditta";
    fs::create_directories(lavoro);
    scrivi_file(lavoro / "kit.mjs", "console.log('Kit Dorvanta ' + process.execPath + ' ' + process.version);\n");
    variabili.insert(variabili.end(), {{"PATH", path_senza_node()}, {"VRK_NASCONDI", "node"},
                                       {"VRK_AUTO", "conferma-si"}});
    const std::string node_app = std::string(VRK_CARTELLA_BUILD) + "/node";
    const auto kit = chiama("esegui_kit", {{"cartella", lavoro.string()}, {"argomenti", {"stato"}}});
    ASSERT_TRUE(kit.contains("ok")) << kit;
    EXPECT_TRUE(kit["ok"].dump().find("Kit Dorvanta " + node_app + " v") != std::string::npos) << kit;

    const auto collegato = chiama("node_terminale_collega", {{"cartella", lavoro.string()}});
    ASSERT_TRUE(collegato.contains("ok")) << collegato;
    EXPECT_EQ(collegato["ok"]["collegato"], true) << collegato;
    EXPECT_EQ(collegato["ok"]["node_app"], true);
    EXPECT_EQ(collegato["ok"]["serve"], true);
    const auto copia = casa / ".velandrino-supporto" / "bin" / "node";
    EXPECT_EQ(fs::file_size(copia), fs::file_size(node_app));
}

TEST_F(Comandi, AmbienteConClaude) {
    imposta("VRK_CLAUDE_BIN", std::string(VRK_CARTELLA_FINTI) + "/claude");
    variabili.emplace_back("VRK_FINTO_SCENARIO", casa.testo() + "/scenario.json");
    scrivi_file(casa / "scenario.json",
                R"({"versione":"2.1.9","stato_accesso":{"loggedIn":true,"email":"anna@esempio.it","subscriptionType":"pro"},"prova":"ok"})");
    const auto r = chiama("ambiente")["ok"];
    EXPECT_EQ(r["sistema"], "linux");
    EXPECT_EQ(r["secco"], true);
    EXPECT_EQ(r["claude"], "2.1.9 (Claude Code)");
    EXPECT_EQ(r["login"], true);
    EXPECT_EQ(r["account"], "a***@esempio.it");
    EXPECT_EQ(r["piano_claude"], "pro");
    EXPECT_EQ(r["prova_claude"], (json{{"esito", "ok"}, {"messaggio", ""}}));
    EXPECT_EQ(r["claude_terminale"], "");  // the fake does not live in ~/.local/bin

    scrivi_file(casa / "scenario.json", R"({"prova":{"errore":429,"result":"x"}})");
    EXPECT_EQ(chiama("claude_prova")["ok"]["esito"], "limiti");
}

}  // namespace
}  // namespace vrk::avvio
