// The services and control panel commands through the built headless runner in dry-run mode, with
// a temporary home, the fake launchctl and the fake Kit scripts of test/finti.
#include "unita/claude/comando.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <cerrno>

#include <chrono>
#include <filesystem>
#include <thread>

namespace vrk::pannello {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using prova::CartellaTemporanea;
using prova::leggi_file;
using prova::scrivi_file;
using claude::prove::Risposta;

constexpr std::string_view ponte = "com.dorvanta.telegram-ponte";
constexpr std::string_view ascolto = "com.dorvanta.velandrino-ascolto";

class Pannello : public ::testing::Test {
protected:
    CartellaTemporanea casa;
    fs::path registro = casa / "registro-finti.jsonl";
    fs::path file_scenario = casa / "scenario.json";
    fs::path lavoro = casa / "Lavoro" / "Mio Sistema";
    fs::path controllo = casa / "dorvanta" / "controllo";
    fs::path telegram = casa / "dorvanta" / "telegram";
    claude::prove::Variabili variabili = {
        {"HOME", casa.testo()},
        {"VRK_INSTALLER_DRY_RUN", "1"},
        {"XDG_CONFIG_HOME", casa.testo() + "/.config"},
        {"XDG_DATA_HOME", casa.testo() + "/.local/share"},
        {"XDG_RUNTIME_DIR", casa.testo() + "/run"},
        {"VRK_FINTO_REGISTRO", registro.string()},
        {"VRK_FINTO_SCENARIO", file_scenario.string()},
        {"VRK_CLAUDE_BIN", casa.testo() + "/nessun-claude"},
        {"VRK_LINGUA", "it"},
    };

    void SetUp() override {
        fs::create_directories(casa / "run");
        fs::create_directories(lavoro);
        scrivi_file(file_scenario, "{}");
    }
    void imposta(const std::string& nome, const std::string& valore) {
        for (auto& [n, v] : variabili)
            if (n == nome) {
                v = valore;
                return;
            }
        variabili.emplace_back(nome, valore);
    }
    void scenario(const json& valore) { scrivi_file(file_scenario, valore.dump()); }
    Risposta chiama(const std::string& nome, json argomenti = json::object()) {
        return claude::prove::chiama(variabili, nome, argomenti);
    }
    json con_cartella(json argomenti = json::object()) {
        argomenti["cartella"] = lavoro.string();
        return argomenti;
    }
    std::string log_installer() { return leggi_file(casa / "installer-stub.log").value_or(""); }
    // Runs from the registry of the fakes, of one program.
    std::vector<json> esecuzioni(std::string_view programma) {
        std::vector<json> scelte;
        for (auto& riga : claude::prove::righe_registro(registro))
            if (riga.value("programma", "") == programma) scelte.push_back(std::move(riga));
        return scelte;
    }
    // The runs of the build script that start a build (the state reads left out).
    std::vector<json> corse_costruzione() {
        std::vector<json> corse;
        for (auto& riga : esecuzioni("costruzione.mjs"))
            if (riga["argv"].empty() || riga["argv"][0] != "stato") corse.push_back(std::move(riga));
        return corse;
    }
    // A Kit module in its place of the work folder that runs the fake of the same name.
    void metti_modulo(std::initializer_list<std::string_view> parti, std::string_view finto) {
        fs::path file = lavoro;
        for (auto parte : parti) file /= parte;
        scrivi_file(file, "import '" + claude::prove::finti + "/" + std::string(finto) + "';\n");
    }
    void metti_freni() {
        fs::create_directories(controllo);
        fs::copy_file(fs::path(claude::prove::finti) / "kit_python.py", controllo / "freni.py");
    }
    void metti_launchctl() { imposta("VRK_LAUNCHCTL", claude::prove::finti + "/launchctl.mjs"); }
    void definizione(std::string_view etichetta) {
        scrivi_file(casa / ".velandrino-nessun-servizio" / (std::string(etichetta) + ".plist"), "<plist/>");
    }
    void bot_collegato() { scrivi_file(telegram / "config.env", "BOT_TOKEN=123:abc\nCHAT_ID=42\n"); }
    std::vector<std::string> argv_launchctl() {
        std::vector<std::string> chiamate;
        for (const auto& riga : esecuzioni("launchctl")) {
            std::string testo;
            for (const auto& a : riga["argv"]) testo += (testo.empty() ? "" : " ") + a.get<std::string>();
            chiamate.push_back(testo);
        }
        return chiamate;
    }
    static std::vector<std::string> argv_di(const json& riga) { return riga["argv"].get<std::vector<std::string>>(); }
    std::vector<std::string> coda_kit() { return {"--json", "--cartella", lavoro.string()}; }
};

// ---------------------------------------------------------------------------------------------
// Background services, on the launchd road of dry-run mode.

TEST_F(Pannello, StatoDeiServiziEDelPonte) {
    auto r = chiama("velandrino_stato");
    ASSERT_TRUE(r.ok) << r.valore;
    EXPECT_EQ(r.valore["stato"], "da-collegare");
    // Without a fake launchctl each query is only written down, and the services read as not loaded.
    EXPECT_NE(log_installer().find("AVREBBE ESEGUITO: systemctl --user status com.dorvanta.telegram-ponte.service\n"), std::string::npos);
    EXPECT_EQ(r.valore["ponte"], (json{{"installato", false}, {"caricato", false}, {"acceso", false}, {"pid", nullptr},
                                       {"ultima_uscita", nullptr}, {"spento", false}}));
    EXPECT_EQ(r.valore["versione_ponte"], nullptr);
    EXPECT_EQ(r.valore["ponte_da_aggiornare"], false);

    bot_collegato();
    definizione(ponte);
    metti_launchctl();
    scrivi_file(telegram / "bridge.py", "print('ponte')\n");
    scrivi_file(casa / "ponte-app.py", "PONTE_VERSIONE = \"1.2\"\n");
    imposta("VRK_PONTE_APP", (casa / "ponte-app.py").string());
    scenario({{"launchctl",
               {{"print-disabled gui/501", {{"stdout", "disabled services = {\n\t\"com.dorvanta.velandrino-ascolto\" => true\n}\n"}}},
                {"print gui/501/com.dorvanta.telegram-ponte",
                 {{"stdout", "\tstate = running\n\tpid = 77\n\tlast exit code = " + std::string(100, 'x') + "\n"}}}}}});
    r = chiama("velandrino_stato");
    ASSERT_TRUE(r.ok) << r.valore;
    EXPECT_EQ(r.valore["stato"], "a-meta");
    EXPECT_EQ(r.valore["ponte"]["pid"], 77);
    EXPECT_EQ(r.valore["ponte"]["ultima_uscita"], std::string(60, 'x'));
    EXPECT_EQ(r.valore["ascolto"]["spento"], true);
    EXPECT_EQ(r.valore["ascolto"]["installato"], false);
    EXPECT_EQ(r.valore["telegram"]["collegato"], true);
    EXPECT_EQ(r.valore["telegram"]["ponte"], true);
    EXPECT_EQ(r.valore["vocali"], "no");
    // A bridge without a version line counts as 1.0, older than the application's 1.2.
    EXPECT_EQ(r.valore["versione_ponte"], "1.0");
    EXPECT_EQ(r.valore["ponte_da_aggiornare"], true);
}

// Outside dry-run mode the services script among the resources answers. Here no test switch
// counts: the script asks the real user service manager, read only; without one (no user bus) it
// says so and the state still shows the unit that is installed.
TEST_F(Pannello, FuoriDalModoASeccoRispondeLoScriptDeiServizi) {
    imposta("VRK_INSTALLER_DRY_RUN", "0");
    bot_collegato();
    scrivi_file(casa / ".config" / "systemd" / "user" / "com.dorvanta.telegram-ponte.service", "[Service]\n");
    const auto r = chiama("velandrino_stato");
    ASSERT_TRUE(r.ok) << r.valore;
    EXPECT_EQ(r.valore["ponte"]["installato"], true);
    EXPECT_EQ(r.valore["ascolto"]["installato"], false);
    EXPECT_EQ(r.valore["telegram"]["ponte"], true);
    EXPECT_EQ(r.valore["telegram"]["attivo"], false);
    EXPECT_EQ(log_installer(), "") << "no launchctl road outside dry-run mode";
}

TEST_F(Pannello, SpegnereChiedePrimaESpegneSoloIServiziDefiniti) {
    metti_launchctl();
    auto r = chiama("velandrino_spegni");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.valore, (json{{"ok", false}, {"annullato", true}}));
    EXPECT_NE(r.errori.find("conferma: Spengo il Velandrino?: no"), std::string::npos);
    EXPECT_TRUE(argv_launchctl().empty());

    imposta("VRK_AUTO", "conferma-si");
    definizione(ascolto);
    definizione(ponte);
    r = chiama("velandrino_spegni");
    ASSERT_TRUE(r.ok) << r.valore;
    EXPECT_EQ(r.valore["ok"], true);
    EXPECT_EQ(r.valore["messaggio"], "Il Velandrino è spento. Lo riaccendi da qui quando vuoi.");
    EXPECT_TRUE(r.valore["stato"].is_object());
    const auto chiamate = argv_launchctl();
    const std::vector<std::string> attese = {
        "disable gui/501/com.dorvanta.velandrino-ascolto", "bootout gui/501/com.dorvanta.velandrino-ascolto",
        "disable gui/501/com.dorvanta.telegram-ponte", "bootout gui/501/com.dorvanta.telegram-ponte"};
    ASSERT_GE(chiamate.size(), attese.size());
    EXPECT_EQ(std::vector<std::string>(chiamate.begin(), chiamate.begin() + 4), attese);
}

TEST_F(Pannello, RiavvioSaltaIServiziSpentiECaricaQuelliNonCaricati) {
    metti_launchctl();
    auto r = chiama("velandrino_riavvia");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.valore["ok"], false);
    EXPECT_EQ(r.valore["messaggio"], "Non c'è niente da riavviare: premi «Accendi il Velandrino».");

    definizione(ponte);
    definizione(ascolto);
    scenario({{"launchctl", {{"print-disabled gui/501", {{"stdout", "\"com.dorvanta.telegram-ponte\" => disabled\n"}}}}}});
    r = chiama("velandrino_riavvia");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.valore["ok"], true);
    EXPECT_EQ(r.valore["messaggio"], "Fatto: il Velandrino è ripartito.");
    const auto chiamate = argv_launchctl();
    const auto plist = (casa / ".velandrino-nessun-servizio" / "com.dorvanta.velandrino-ascolto.plist").string();
    EXPECT_NE(std::ranges::find(chiamate, "bootstrap gui/501 " + plist), chiamate.end());
    // The disabled bridge is never started.
    for (const auto& c : chiamate) EXPECT_EQ(c.find("kickstart"), std::string::npos) << c;

    // A loaded service is kicked; a failure counts.
    scenario({{"launchctl", {{"print", {{"codice", 0}}}, {"kickstart", {{"codice", 5}}}}}});
    r = chiama("velandrino_riavvia");
    EXPECT_EQ(r.valore["ok"], false);
    EXPECT_EQ(r.valore["messaggio"], "Non sono ripartiti tutti: premi «Accendi il Velandrino».");
}

TEST_F(Pannello, AccendereVuoleIlBotPrimaDiOgniDomanda) {
    imposta("VRK_STRUMENTI_APPLE", "0");
    auto r = chiama("velandrino_accendi", con_cartella());
    ASSERT_TRUE(r.ok) << r.valore;
    EXPECT_EQ(r.valore, (json{{"ok", false},
                              {"motivo", "collega-prima"},
                              {"messaggio", "Prima collega il tuo bot: chiave e codice di abbinamento."}}));
    bot_collegato();
    r = chiama("velandrino_accendi", con_cartella());
    EXPECT_EQ(r.valore, (json{{"ok", false}, {"motivo", "strumenti-apple"}}));
    EXPECT_EQ(r.errori.find("conferma:"), std::string::npos);

    imposta("VRK_STRUMENTI_APPLE", "1");
    // Without the Kit's installer nothing can be turned on: the report says so, nothing is asked.
    imposta("VRK_INSTALLA", (casa / "nessun-installatore.mjs").string());
    r = chiama("velandrino_accendi", con_cartella());
    EXPECT_EQ(r.valore["motivo"], "in-arrivo");
    EXPECT_EQ(r.valore["righe"], json::array());
    EXPECT_TRUE(r.valore["messaggio"].get<std::string>().starts_with(
        "La parte del Kit che installa i moduli non c'è su questo computer, quindi da qui non installo moduli."))
        << r.valore;
    EXPECT_EQ(r.errori.find("conferma:"), std::string::npos);

    imposta("VRK_INSTALLA", claude::prove::finti + "/installa.mjs");
    // Nor without Claude Code, whom the listener runs.
    r = chiama("velandrino_accendi", con_cartella());
    EXPECT_EQ(r.valore["messaggio"], "Claude non si trova sul PC.");
    EXPECT_EQ(r.errori.find("conferma:"), std::string::npos);

    imposta("VRK_CLAUDE_BIN", claude::prove::finti + "/claude");
    r = chiama("velandrino_accendi", con_cartella());
    EXPECT_EQ(r.valore, (json{{"ok", false}, {"annullato", true}}));
    EXPECT_NE(r.errori.find("conferma: Accendo il Velandrino?: no"), std::string::npos);

    r = chiama("velandrino_accendi", {{"cartella", "relativa"}});
    EXPECT_FALSE(r.ok);
}

TEST_F(Pannello, RegistroDeiServizi) {
    std::string ascolto_log;
    for (int i = 1; i <= 50; ++i) ascolto_log += "ascolto " + std::to_string(i) + "\n";
    ascolto_log += "\n   \n\n";
    scrivi_file(casa / "dorvanta" / "ascolto" / "ascolto.log", ascolto_log);
    scrivi_file(casa / "dorvanta" / "ascolto" / "servizio.log",
                "avvio da " + casa.testo() + "/dorvanta\r\n" + std::string(500, 'e') + "\nfine\n");
    auto r = chiama("velandrino_registro");
    ASSERT_TRUE(r.ok);
    const auto& righe = r.valore["ascolto"];
    ASSERT_EQ(righe.size(), 33u);
    EXPECT_EQ(righe[0], "ascolto 21");
    EXPECT_EQ(righe[29], "ascolto 50");
    EXPECT_EQ(righe[30], "avvio da ~/dorvanta");
    EXPECT_EQ(righe[31], std::string(240, 'e'));
    EXPECT_EQ(r.valore["ponte"], json::array());
}

// ---------------------------------------------------------------------------------------------
// Stop switches and autonomy.

TEST_F(Pannello, StatoDegliStop) {
    struct Caso {
        std::vector<std::string> marcatori;
        json atteso;
    };
    const Caso casi[] = {
        {{}, {{"livello", "nessuno"}, {"pausa_azioni", false}, {"tutto_fermo", false}, {"freni", false}}},
        {{"STOP"}, {{"livello", "azioni"}, {"pausa_azioni", true}, {"tutto_fermo", false}, {"freni", false}}},
        {{"STOP", "FERMA-TUTTO"}, {{"livello", "tutto"}, {"pausa_azioni", true}, {"tutto_fermo", true}, {"freni", false}}},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.atteso.dump());
        fs::remove_all(controllo);
        fs::create_directories(controllo);
        for (const auto& m : caso.marcatori) scrivi_file(controllo / m, "");
        EXPECT_EQ(chiama("stop_stato").valore, caso.atteso);
    }
    // A brakes script behind a link is not the Kit's.
    fs::create_symlink(claude::prove::finti + "/kit_python.py", controllo / "freni.py");
    EXPECT_EQ(chiama("stop_stato").valore["freni"], false);
    fs::remove(controllo / "freni.py");
    metti_freni();
    EXPECT_EQ(chiama("stop_stato").valore["freni"], true);
}

TEST_F(Pannello, StopAccesoFermaLaCostruzioneETiraIlFreno) {
    auto r = chiama("stop_accendi", con_cartella({{"livello", "metà"}}));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.valore, "STOP sconosciuto: «azioni» oppure «tutto».");

    // Without the Kit's brakes the application sets the marker itself, and only such a marker
    // is taken away again without the script.
    imposta("VRK_AUTO", "conferma-si");
    r = chiama("stop_accendi", con_cartella({{"livello", "azioni"}}));
    ASSERT_TRUE(r.ok) << r.valore;
    EXPECT_EQ(r.valore["costruzione"], -2);
    EXPECT_EQ(r.valore["freni"], "assenti");
    EXPECT_EQ(r.valore["ok"], true);
    EXPECT_EQ(r.valore["stop"], true);
    EXPECT_EQ(r.valore["livello"], "azioni");
    EXPECT_EQ(r.valore["messaggio"], "I freni del Kit non ci sono ancora: lo STOP l'ho segnato io.");
    EXPECT_EQ(chiama("stop_stato").valore["livello"], "azioni");
    r = chiama("stop_spegni", {{"quale", "tutto"}});
    ASSERT_TRUE(r.ok) << r.valore;
    EXPECT_EQ(r.valore["ok"], true);
    EXPECT_EQ(r.valore["stop"], false);
    EXPECT_FALSE(fs::exists(controllo / "STOP"));

    metti_freni();
    metti_modulo({"moduli", "costruzione", "costruzione.mjs"}, "costruzione.mjs");
    r = chiama("stop_accendi", con_cartella({{"livello", "tutto"}}));
    ASSERT_TRUE(r.ok) << r.valore;
    EXPECT_EQ(r.valore["costruzione"], 0);
    EXPECT_EQ(r.valore["freni"], "acceso");
    EXPECT_EQ(r.valore["ok"], true);
    EXPECT_EQ(r.valore["stop"], true);
    EXPECT_EQ(r.valore["livello"], "tutto");
    const auto costruzione = esecuzioni("costruzione.mjs");
    ASSERT_EQ(costruzione.size(), 1u);
    EXPECT_EQ(argv_di(costruzione[0]), (std::vector<std::string>{"ferma", "--json", "--cartella", lavoro.string()}));
    const auto freni = esecuzioni("freni.py");
    ASSERT_EQ(freni.size(), 1u);
    EXPECT_EQ(argv_di(freni[0]), (std::vector<std::string>{"ferma", "--tutto", "Ferma tutto premuto nell'app"}));

    // A build script with no Node to run it: the brake is pulled all the same, and what failed
    // is told beside it.
    fs::remove_all(controllo);
    metti_freni();
    imposta("VRK_NASCONDI", "node");
    imposta("VRK_NODE_INCORPORATO", casa.testo() + "/nessun-node");
    r = chiama("stop_accendi", con_cartella({{"livello", "azioni"}}));
    ASSERT_TRUE(r.ok) << r.valore;
    EXPECT_EQ(r.valore["ok"], true);
    EXPECT_EQ(r.valore["livello"], "azioni");
    EXPECT_EQ(r.valore["costruzione"], -1);
    EXPECT_EQ(r.valore["messaggio"], "Node.js non trovato, né sul PC né dentro l'app.");
    EXPECT_EQ(esecuzioni("freni.py").size(), 2u);
}

TEST_F(Pannello, StopSpentoSenzaDomandaQuandoNonCeNienteDaFare) {
    struct Caso {
        const char* nome;
        json quale;
        std::vector<std::string> marcatori;
        bool freni;
        json atteso_stop;
    };
    const Caso casi[] = {
        {"no brake on", "tutto", {}, true, false},
        {"no brakes script", "tutto", {"STOP"}, false, true},
        {"reading while only actions are paused", "letture", {"STOP"}, true, true},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        fs::remove_all(controllo);
        fs::create_directories(controllo);
        if (caso.freni) metti_freni();
        for (const auto& m : caso.marcatori) scrivi_file(controllo / m, "");
        const auto r = chiama("stop_spegni", {{"quale", caso.quale}});
        ASSERT_TRUE(r.ok) << r.valore;
        EXPECT_EQ(r.valore["ok"], true);
        EXPECT_EQ(r.valore["stop"], caso.atteso_stop);
        EXPECT_EQ(r.errori.find("conferma:"), std::string::npos);
    }
    EXPECT_TRUE(esecuzioni("freni.py").empty());
    const auto r = chiama("stop_spegni", {{"quale", "azioni"}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.valore, "«tutto» oppure «letture».");
}

TEST_F(Pannello, StopSpentoRispondeAlloScriptOApreIlTerminale) {
    metti_freni();
    scrivi_file(controllo / "STOP", "");
    scrivi_file(controllo / "FERMA-TUTTO", "");
    auto r = chiama("stop_spegni", {{"quale", "letture"}});
    EXPECT_EQ(r.valore, (json{{"livello", "tutto"}, {"pausa_azioni", true}, {"tutto_fermo", true}, {"freni", true},
                              {"ok", false}, {"annullato", true}}));
    EXPECT_NE(r.errori.find("conferma: Riprendo letture e report?: no"), std::string::npos);

    imposta("VRK_AUTO", "conferma-si");
    r = chiama("stop_spegni", {{"quale", "letture"}});
    ASSERT_TRUE(r.ok) << r.valore;
    EXPECT_EQ(r.valore["ok"], true);
    EXPECT_EQ(r.valore["livello"], "azioni");
    EXPECT_EQ(r.valore["stop"], true);
    auto freni = esecuzioni("freni.py");
    ASSERT_EQ(freni.size(), 1u);
    EXPECT_EQ(argv_di(freni[0]), (std::vector<std::string>{"riprendi", "--letture"}));
    EXPECT_EQ(freni[0]["risposta"], "RIPRENDI");

    // Released in full.
    r = chiama("stop_spegni", {{"quale", "tutto"}});
    ASSERT_TRUE(r.ok) << r.valore;
    EXPECT_EQ(r.valore["livello"], "nessuno");
    EXPECT_EQ(r.valore["stop"], false);

    // A Python that does not start: the customer types the word in a terminal window, which dry
    // run only writes down.
    scrivi_file(controllo / "STOP", "");
    imposta("VRK_PYTHON", casa.testo() + "/nessun-python");
    r = chiama("stop_spegni", {{"quale", "tutto"}});
    ASSERT_TRUE(r.ok) << r.valore;
    EXPECT_EQ(r.valore["terminale"], true);
    EXPECT_EQ(r.valore["ok"], false);
    EXPECT_EQ(r.valore["messaggio"],
              "Ho aperto una finestra del Terminale: scrivi RIPRENDI e premi Invio. Poi chiudi la finestra: la casa si aggiorna da sola.");
    EXPECT_NE(log_installer().find("Terminale aperto con " + casa.testo() + "/nessun-python " + (controllo / "freni.py").string() +
                                   " riprendi"),
              std::string::npos);
}

TEST_F(Pannello, AutonomiaDallaPropostaAllaConferma) {
    imposta("VRK_STRUMENTI_APPLE", "0");
    EXPECT_EQ(chiama("autonomia_alza", con_cartella()).valore, (json{{"ok", false}, {"motivo", "strumenti-apple"}}));
    imposta("VRK_STRUMENTI_APPLE", "1");
    fs::create_directories(lavoro / "moduli" / "benvenuto");
    fs::copy_file(fs::path(claude::prove::finti) / "kit_python.py", lavoro / "moduli" / "benvenuto" / "tetti_dal_profilo.py");
    auto r = chiama("autonomia_alza", con_cartella());
    EXPECT_EQ(r.valore["motivo"], "freni");
    EXPECT_EQ(r.valore["messaggio"], "Prima servono i freni: arrivano con la costruzione del sistema.");
    EXPECT_TRUE(esecuzioni("tetti_dal_profilo.py").empty());

    metti_freni();
    scenario({{"tetti_dal_profilo.py", {{"--mostra", {{"codice", 1}}}}}});
    r = chiama("autonomia_alza", con_cartella());
    EXPECT_EQ(r.valore, (json{{"ok", false}, {"motivo", "proposta"}, {"messaggio", "Non c'è ancora una proposta di livelli e tetti."}}));
    EXPECT_EQ(r.errori.find("conferma:"), std::string::npos);

    scenario(json::object());
    r = chiama("autonomia_alza", con_cartella());
    EXPECT_EQ(r.valore, (json{{"ok", false}, {"annullato", true}}));
    imposta("VRK_AUTO", "conferma-si");
    r = chiama("autonomia_alza", con_cartella());
    ASSERT_TRUE(r.ok) << r.valore;
    EXPECT_EQ(r.valore["ok"], true);
    ASSERT_FALSE(r.valore["righe"].empty());
    EXPECT_LE(r.valore["righe"].size(), 6u);
    EXPECT_EQ(r.valore["righe"].back(), "Applicato.");
    const auto tetti = esecuzioni("tetti_dal_profilo.py");
    ASSERT_EQ(tetti.size(), 4u);
    EXPECT_EQ(tetti[2]["cartella"], lavoro.string()) << "the proposal runs in the work folder";
    EXPECT_EQ(argv_di(tetti[3]), std::vector<std::string>{});
    EXPECT_EQ(tetti[3]["risposta"], "SI");
}

// ---------------------------------------------------------------------------------------------
// Question sheets.

TEST_F(Pannello, FoglioDelleDomandeEAnswers) {
    const auto pezzo = lavoro / "preparati" / "sito-web";
    scrivi_file(pezzo / "domande.json", json{{"titolo", std::string(150, 't')},
                                             {"domande", {{{"id", "accesso-portale"}, {"testo", "Qual è il PIN della carta?"}},
                                                          "no?",
                                                          "Chi aggiorna il sito?",
                                                          {{"id", "non valido!"}, {"testo", "Quali pagine servono?"}, {"aiuto", "Una per riga"}}}}}
                                                .dump());
    scrivi_file(pezzo / "risposte.json", "[1, 2]");
    auto r = chiama("domande_leggi", con_cartella({{"pezzo", "sito-web"}}));
    ASSERT_TRUE(r.ok) << r.valore;
    EXPECT_EQ(r.valore["titolo"], std::string(120, 't'));
    EXPECT_EQ(r.valore["trovate"], true);
    EXPECT_EQ(r.valore["risposte"], nullptr);
    const auto& domande = r.valore["domande"];
    ASSERT_EQ(domande.size(), 3u);
    EXPECT_EQ(domande[0]["id"], "accesso-portale");
    EXPECT_EQ(domande[0]["accesso"], true);
    EXPECT_EQ(domande[1], (json{{"id", "d3"}, {"testo", "Chi aggiorna il sito?"}, {"aiuto", ""}}));
    EXPECT_EQ(domande[2], (json{{"id", "d4"}, {"testo", "Quali pagine servono?"}, {"aiuto", "Una per riga"}}));

    EXPECT_EQ(chiama("domande_leggi", con_cartella({{"pezzo", "Sito"}})).valore, "Pezzo sconosciuto.");

    // Both shapes of an answer; line breaks go, answers to unknown questions are dropped.
    r = chiama("domande_salva", con_cartella({{"pezzo", "sito-web"},
                                              {"risposte", {{{"id", "d3"}, {"testo", "Io,\r\nla sera"}}, {"d4", " Home "}, {"zz", "x"}}}}));
    ASSERT_TRUE(r.ok) << r.valore;
    EXPECT_EQ(r.valore, (json{{"ok", true}, {"date", 2}, {"totale", 3}, {"file", "preparati/sito-web/risposte.md"}}));
    const auto salvate = leggi_file(pezzo / "risposte.json").value_or("");
    EXPECT_TRUE(salvate.starts_with("{\n  \"formato\": \"risposte/1\",\n  \"pezzo\": \"sito-web\",\n  \"salvate\": \"")) << salvate;
    const auto letto = analizza_json(salvate);
    ASSERT_TRUE(letto);
    EXPECT_EQ((*letto)["risposte"], (json{{"accesso-portale", ""}, {"d3", "Io,la sera"}, {"d4", "Home"}}));
    const auto md = leggi_file(pezzo / "risposte.md").value_or("");
    EXPECT_TRUE(md.starts_with("# Risposte del cliente: sito-web\n\nScritte nell'app il ")) << md;
    EXPECT_NE(md.find("## Chi aggiorna il sito?\nIo,la sera\n\n"), std::string::npos) << md;
    EXPECT_NE(md.find("\n(nessuna risposta)\n\n"), std::string::npos) << md;
    EXPECT_EQ(chiama("domande_leggi", con_cartella({{"pezzo", "sito-web"}})).valore["risposte"]["d4"], "Home");
}

TEST_F(Pannello, RisposteRifiutateSenzaToccareIFile) {
    const auto pezzo = lavoro / "preparati" / "agenda";
    scrivi_file(pezzo / "scheda.md", "# Scheda\n1. Chi prende gli appuntamenti?\n2) **Quale agenda usi oggi?**\n3. Breve?\n");
    const auto sheet = chiama("domande_leggi", con_cartella({{"pezzo", "agenda"}}));
    ASSERT_EQ(sheet.valore["domande"].size(), 2u);
    EXPECT_EQ(sheet.valore["domande"][1], (json{{"id", "d2"}, {"testo", "Quale agenda usi oggi?"}, {"aiuto", ""}}));
    EXPECT_EQ(sheet.valore["risposte"], json::object());

    json undici = json::array();
    for (int i = 0; i < 11; ++i) undici.push_back({{"id", "d1"}, {"testo", "x"}});
    const json casi[] = {
        undici,
        {{{"id", "d1"}, {"testo", std::string(2001, 'a')}}},
        {{{"id", std::string(21, 'd')}, {"testo", "x"}}},
    };
    for (const auto& risposte : casi) {
        const auto r = chiama("domande_salva", con_cartella({{"pezzo", "agenda"}, {"risposte", risposte}}));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.valore, "Risposte non valide: al massimo 2000 caratteri ciascuna.");
    }
    EXPECT_FALSE(fs::exists(pezzo / "risposte.json"));
    const auto r = chiama("domande_salva", con_cartella({{"pezzo", "vuoto"}, {"risposte", json::array()}}));
    EXPECT_EQ(r.valore, "Non trovo le domande di questo passo.");
    const auto nessuna = chiama("domande_salva", con_cartella({{"pezzo", "agenda"}, {"risposte", json::array()}}));
    EXPECT_EQ(nessuna.valore["date"], 0);
}

// ---------------------------------------------------------------------------------------------
// Build runner.

TEST_F(Pannello, CostruzioneStatoEFerma) {
    auto r = chiama("costruzione", con_cartella({{"azione", "stato"}, {"argomenti", json::array()}}));
    EXPECT_EQ(r.valore, (json{{"motore", "assente"}}));
    metti_modulo({"moduli", "costruzione", "costruzione.mjs"}, "costruzione.mjs");
    // A test's script that is missing hides the Kit's.
    imposta("VRK_COSTRUZIONE", casa.testo() + "/manca.mjs");
    EXPECT_EQ(chiama("costruzione", con_cartella({{"azione", "stato"}, {"argomenti", json::array()}})).valore,
              (json{{"motore", "assente"}}));
    imposta("VRK_COSTRUZIONE", " ");

    r = chiama("costruzione", con_cartella({{"azione", "stato"}, {"argomenti", {"email"}}}));
    ASSERT_TRUE(r.ok) << r.valore;
    EXPECT_EQ(r.valore["uscita"], 0);
    EXPECT_EQ(r.valore["finita"], false);
    EXPECT_EQ(argv_di(esecuzioni("costruzione.mjs").back()), (std::vector<std::string>{"stato", "--json", "--cartella", lavoro.string()}));

    scenario({{"costruzione", {{"stato", {{"stdout", {{"stato", "completata"}}}, {"codice", 3}}},
                               {"ferma", {{"stdout", "niente JSON\n"}, {"stderr", "prima riga\r\nseconda\n"}}}}}});
    r = chiama("costruzione", con_cartella({{"azione", "stato"}, {"argomenti", json::array()}}));
    EXPECT_EQ(r.valore, (json{{"stato", "completata"}, {"uscita", 3}, {"finita", true}}));
    r = chiama("costruzione", con_cartella({{"azione", "ferma"}, {"argomenti", json::array()}}));
    EXPECT_EQ(r.valore, (json{{"errore", "prima riga"}, {"uscita", 0}, {"finita", false}}));

    const json rifiuti[] = {
        {{"azione", "cancella"}, {"argomenti", json::array()}},
        {{"azione", "continua"}, {"argomenti", {"Pezzo"}}},
    };
    for (const auto& caso : rifiuti)
        EXPECT_EQ(chiama("costruzione", con_cartella(caso)).valore, "Azione della costruzione non permessa.") << caso;
    EXPECT_EQ(chiama("costruzione", con_cartella({{"azione", "rifai-pezzo"}, {"argomenti", {"email", "agenda"}}})).valore,
              "Quale pezzo?");
    EXPECT_EQ(chiama("costruzione", con_cartella({{"azione", "rimanda"}, {"argomenti", json::array()}})).valore, "Quale pezzo?");
}

TEST_F(Pannello, CostruzioneInFondoScriveNelSuoRegistro) {
    metti_modulo({"moduli", "costruzione", "costruzione.mjs"}, "costruzione.mjs");
    auto r = chiama("costruzione", con_cartella({{"azione", "rimanda"}, {"argomenti", {"email", "agenda"}}}));
    ASSERT_TRUE(r.ok) << r.valore;
    EXPECT_EQ(r.valore, (json{{"avviato", "rimanda"}}));
    const auto log = lavoro / ".vrk" / "costruzione" / "app-uscite.log";
    const auto attesa = "costruzione: continua --dopo email,agenda --json --cartella " + lavoro.string() + "\n";
    for (int i = 0; i < 100 && leggi_file(log).value_or("").find("nota della costruzione") == std::string::npos; ++i)
        std::this_thread::sleep_for(50ms);
    const auto testo = leggi_file(log).value_or("");
    EXPECT_NE(testo.find(attesa), std::string::npos) << testo;
    EXPECT_NE(testo.find("nota della costruzione\n"), std::string::npos) << testo;
    EXPECT_EQ(esecuzioni("costruzione.mjs").back()["ingresso"], "");
}

// A log that cannot be opened stops the start with the reason in the customer's words.
TEST_F(Pannello, CostruzioneSenzaRegistroLoDiceAParole) {
    metti_modulo({"moduli", "costruzione", "costruzione.mjs"}, "costruzione.mjs");
    fs::create_directories(lavoro / ".vrk" / "costruzione" / "app-uscite.log");
    const auto r = chiama("costruzione", con_cartella({{"azione", "rimanda"}, {"argomenti", {"email", "agenda"}}}));
    ASSERT_FALSE(r.ok);
    const auto testo = r.valore.get<std::string>();
    EXPECT_NE(testo.find(motivo_di_sistema(EISDIR)), std::string::npos) << testo;
    EXPECT_EQ(testo.find("Is a directory"), std::string::npos) << testo;
    EXPECT_TRUE(esecuzioni("costruzione.mjs").empty());
}

TEST_F(Pannello, CostruzioneAvviataConConsensoDentroLaCartella) {
    metti_modulo({"moduli", "costruzione", "costruzione.mjs"}, "costruzione.mjs");
    imposta("VRK_PANNELLO_AIUTO", claude::prove::finti + "/pannello.mjs");
    const json argomenti = con_cartella({{"azione", "costruisci"}, {"minutiClaude", 5000}, {"minutiTuoi", 15}, {"funzioni", json::array()}});
    auto r = chiama("costruzione_avvia", argomenti);
    EXPECT_EQ(r.valore, (json{{"annullato", true}}));
    EXPECT_TRUE(esecuzioni("pannello.mjs").empty());

    imposta("VRK_AUTO", "conferma-si");
    r = chiama("costruzione_avvia", argomenti);
    ASSERT_TRUE(r.ok) << r.valore;
    EXPECT_EQ(r.valore, (json{{"avviato", "costruisci"}}));
    const auto pannello = esecuzioni("pannello.mjs");
    ASSERT_EQ(pannello.size(), 1u);
    const auto record = analizza_json(pannello[0]["ingresso"].get<std::string>());
    ASSERT_TRUE(record);
    EXPECT_EQ((*record)["azione"], "costruisci");
    EXPECT_EQ((*record)["livello"], "L1");
    EXPECT_EQ((*record)["cartella"], lavoro.string());
    const auto testo = (*record)["testo"].get<std::string>();
    EXPECT_NE(testo.find("nella cartella «Mio Sistema»"), std::string::npos) << testo;
    EXPECT_NE(testo.find("circa 2000 minuti di lavoro"), std::string::npos) << testo;
    EXPECT_NE(testo.find("circa 15 minuti"), std::string::npos) << testo;
    const auto consenso = (lavoro / ".vrk" / "consensi" / "undefined.json").string();
    for (int i = 0; i < 100 && corse_costruzione().empty(); ++i) std::this_thread::sleep_for(50ms);
    ASSERT_EQ(corse_costruzione().size(), 1u);
    EXPECT_EQ(argv_di(corse_costruzione()[0]),
              (std::vector<std::string>{"costruisci", "--consenso", consenso, "--json", "--cartella", lavoro.string()}));

    struct Caso {
        json risposta;
        const char* rifiuto;
    };
    const Caso consensi[] = {
        {{{"ok", true}, {"file", "/etc/consenso.json"}}, "consenso fuori dalla cartella"},
        {{{"ok", true}, {"file", lavoro.string() + "/../../fuori.json"}}, "consenso fuori dalla cartella"},
        {{{"ok", false}, {"errore", "disco pieno"}}, "disco pieno"},
        {{{"ok", false}}, "consenso non creato"},
    };
    for (const auto& caso : consensi) {
        SCOPED_TRACE(caso.rifiuto);
        scenario({{"pannello", {{"consenso", {{"stdout", caso.risposta}}}}}});
        r = chiama("costruzione_avvia", argomenti);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.valore, caso.rifiuto);
    }
    EXPECT_EQ(corse_costruzione().size(), 1u) << "no build starts without its consent";

    const json numeri[] = {-1, 1.5};
    for (const auto& numero : numeri) {
        auto sbagliati = argomenti;
        sbagliati["minutiTuoi"] = numero;
        r = chiama("costruzione_avvia", sbagliati);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.valore.get<std::string>().starts_with("invalid args `minutiTuoi` for command `costruzione_avvia`")) << r.valore;
    }
    auto aggiungi = argomenti;
    aggiungi["azione"] = "sistema";
    EXPECT_EQ(chiama("costruzione_avvia", aggiungi).valore, "Azione non permessa.");
}

TEST_F(Pannello, CostruzioneNonParteDueVolte) {
    metti_modulo({"moduli", "costruzione", "costruzione.mjs"}, "costruzione.mjs");
    imposta("VRK_PANNELLO_AIUTO", claude::prove::finti + "/pannello.mjs");
    imposta("VRK_AUTO", "conferma-si");
    const json argomenti = con_cartella({{"azione", "costruisci"}, {"minutiClaude", 30}, {"minutiTuoi", 5}, {"funzioni", json::array()}});

    // In one application: the first build still runs when the second press comes.
    scenario({{"costruzione", {{"costruisci", {{"stdout", "costruzione lunga\n"}, {"ritardo_ms", 2000}}}}}});
    {
        claude::prove::Sessione s(variabili, "stop_stato");
        ASSERT_TRUE(s.attendi().ok);
        auto r = s.chiama("costruzione_avvia", argomenti);
        ASSERT_TRUE(r.ok) << r.valore;
        EXPECT_EQ(r.valore, (json{{"avviato", "costruisci"}}));
        r = s.chiama("costruzione_avvia", argomenti);
        ASSERT_TRUE(r.ok) << r.valore;
        EXPECT_EQ(r.valore, (json{{"in_corso", true}}));
        // Adding features while the build runs is the same second start.
        auto aggiungi = argomenti;
        aggiungi["azione"] = "aggiungi";
        aggiungi["funzioni"] = {"posta"};
        EXPECT_EQ(s.chiama("costruzione_avvia", aggiungi).valore, (json{{"in_corso", true}}));
    }
    for (int i = 0; i < 100 && corse_costruzione().empty(); ++i) std::this_thread::sleep_for(50ms);
    EXPECT_EQ(corse_costruzione().size(), 1u);
    EXPECT_EQ(esecuzioni("pannello.mjs").size(), 1u) << "no consent is recorded for a start refused";

    // A build started before the application was opened again: the script says it runs.
    const json corre = {{"stato", {{"stato", "in-corso"}, {"in_esecuzione", true}}}};
    scenario({{"costruzione", {{"stato", {{"stdout", corre}}}}}});
    auto r = chiama("costruzione_avvia", argomenti);
    ASSERT_TRUE(r.ok) << r.valore;
    EXPECT_EQ(r.valore, (json{{"in_corso", true}}));
    EXPECT_EQ(corse_costruzione().size(), 1u);

    // A state that does not say so, or that cannot be read, leaves the start to the script.
    const json ferma = {{"stato", {{"stato", "fermata"}, {"in_esecuzione", false}}}};
    for (const json& stato : {json{{"stdout", ferma}}, json{{"stdout", "niente di leggibile\n"}, {"codice", 3}}}) {
        SCOPED_TRACE(stato.dump());
        scenario({{"costruzione", {{"stato", stato}}}});
        r = chiama("costruzione_avvia", argomenti);
        ASSERT_TRUE(r.ok) << r.valore;
        EXPECT_EQ(r.valore, (json{{"avviato", "costruisci"}}));
    }
}

// ---------------------------------------------------------------------------------------------
// Welcome plan and panel.

TEST_F(Pannello, BenvenutoControllaGliArgomentiEPassaLaRisposta) {
    EXPECT_EQ(chiama("benvenuto", {{"cartella", (casa / "Altro").string()}, {"argomenti", {"dati"}}}).valore,
              "La cartella non esiste ancora.");
    // Without a Kit copy the application's own answers.
    EXPECT_EQ(chiama("benvenuto", con_cartella({{"argomenti", {"dati"}}}))
                  .valore["dati"]["piano"]["passi"][0]["id"],
              "posta-1");
    // A Kit copy that has not the first message is never used, whatever its version.
    scrivi_file(lavoro / "moduli" / "benvenuto" / "benvenuto.mjs", "const VERSIONE = '9.0.0';\n");
    EXPECT_EQ(chiama("benvenuto", con_cartella({{"argomenti", {"dati"}}}))
                  .valore["dati"]["piano"]["passi"][0]["id"],
              "posta-1");
    scrivi_file(lavoro / "moduli" / "benvenuto" / "benvenuto.mjs",
                "// 'primo-messaggio'\nconst VERSIONE = '9.0.0';\nimport '" + claude::prove::finti +
                    "/benvenuto.mjs';\n");

    const std::vector<json> rifiutati = {
        {"dati", "a", "b", "c", "d", "e", "f"},
        {"risposta", std::string(601, 'x')},
        {"primo-messaggio", "--nome"},
        {"primo-messaggio", "--forza"},
        {"risposta", "due\nrighe"},
        {"cancella"},
    };
    for (const auto& argomenti : rifiutati)
        EXPECT_EQ(chiama("benvenuto", con_cartella({{"argomenti", argomenti}})).valore, "Comando del pannello non permesso.") << argomenti;
    EXPECT_TRUE(esecuzioni("benvenuto.mjs").empty());

    auto r = chiama("benvenuto", con_cartella({{"argomenti", {"primo-messaggio", "--nome", "--senza-claude"}}}));
    ASSERT_TRUE(r.ok) << r.valore;
    EXPECT_EQ(r.valore, (json{{"ok", true}, {"comando", "primo-messaggio"}}));
    r = chiama("benvenuto", con_cartella({{"argomenti", {"risposta", std::string(600, 'x')}}, {"testo", std::string(5000, 'y')}}));
    ASSERT_TRUE(r.ok) << r.valore;
    const auto corse = esecuzioni("benvenuto.mjs");
    ASSERT_EQ(corse.size(), 2u);
    EXPECT_EQ(corse[0]["ingresso"], "");
    EXPECT_EQ(corse[1]["ingresso"], std::string(4000, 'y'));
    EXPECT_EQ(corse[1]["ambiente"]["CLAUDE_BIN"], "/dev/null/claude-non-installato");
    EXPECT_EQ(corse[1]["cartella"], lavoro.string());
    auto attesi = std::vector<std::string>{"risposta", std::string(600, 'x')};
    for (auto& parola : coda_kit()) attesi.push_back(parola);
    EXPECT_EQ(argv_di(corse[1]), attesi);

    scenario({{"benvenuto", {{"stato", {{"stderr", "riga uno\nerrore finale\n"}}}, {"salta", {{"codice", 2}}}}}});
    EXPECT_EQ(chiama("benvenuto", con_cartella({{"argomenti", {"stato"}}})).valore, "Il pannello non ha risposto bene. errore finale");
    EXPECT_EQ(chiama("benvenuto", con_cartella({{"argomenti", {"salta"}}})).valore, "Il pannello non ha risposto bene.");
}

TEST_F(Pannello, BenvenutoAllineaIlPianoAiCollegamenti) {
    imposta("VRK_BENVENUTO", claude::prove::finti + "/benvenuto.mjs");
    scrivi_file(casa / ".velandrino-supporto" / "collegamenti.json",
                json{{"gmail", {{"stato", "collegato"}, {"lettura", "ok"}}},
                     {"calendario", {{"stato", "errore"}, {"server", "https://calendario.example"}}}}
                    .dump());
    scrivi_file(lavoro / ".vrk" / "benvenuto" / "piano.json",
                json{{"passi", {{{"id", "posta-1"}, {"stato", "da-fare"}}, {{"id", "calendario-1"}, {"stato", "fatto"}}}}}.dump());
    scenario({{"benvenuto", {{"dati", {{"stdout", {{"ok", true}, {"dati", {{"piano", "nuovo"}}}}}}}}}});
    auto r = chiama("benvenuto", con_cartella({{"argomenti", {"conferma-pannello"}}}));
    ASSERT_TRUE(r.ok) << r.valore;
    EXPECT_EQ(r.valore, (json{{"ok", true}, {"comando", "conferma-pannello"}, {"dati", {{"piano", "nuovo"}}}}));
    const auto corse = esecuzioni("benvenuto.mjs");
    ASSERT_EQ(corse.size(), 6u);
    const auto con_coda = [&](std::vector<std::string> v) {
        for (auto& parola : coda_kit()) v.push_back(parola);
        return v;
    };
    // The plan file is the module's: it never changed, so both alignments send both steps.
    EXPECT_EQ(argv_di(corse[0]), con_coda({"passo", "posta-1", "fatto", "--nota", "collegato sul tuo account Claude"}));
    EXPECT_EQ(argv_di(corse[1]),
              con_coda({"passo", "calendario-1", "da-fare", "--nota", "da ricollegare: Claude non lo vede collegato"}));
    EXPECT_EQ(argv_di(corse[2]), con_coda({"conferma-pannello"}));
    EXPECT_EQ(argv_di(corse[5]), con_coda({"dati"}));
}

// ---------------------------------------------------------------------------------------------
// Lessons.

TEST_F(Pannello, ImparaAzioniLibere) {
    EXPECT_EQ(chiama("impara", con_cartella({{"azione", "regole"}, {"argomenti", json::array()}})).valore, (json{{"modulo", "assente"}}));
    metti_modulo({"moduli", "impara", "impara.mjs"}, "impara.mjs");
    const json rifiuti[] = {
        {{"azione", "scarta"}, {"argomenti", json(std::vector<std::string>(11, "20260301-1"))}},
        {{"azione", "scarta"}, {"argomenti", {"2026030-1"}}},
        {{"azione", "spegni"}, {"argomenti", {"pomeriggio"}}},
        {{"azione", "importa"}, {"argomenti", {"--telegram", "sempre"}}},
        {{"azione", "regole"}, {"argomenti", {"tutte"}}},
        {{"azione", "ritira"}, {"argomenti", {"R1"}}},
    };
    for (const auto& caso : rifiuti) EXPECT_EQ(chiama("impara", con_cartella(caso)).valore, "Azione non permessa.") << caso;
    EXPECT_TRUE(esecuzioni("impara.mjs").empty());

    scenario({{"impara", {{"stato", {{"stdout", {{"ok", true}}}, {"codice", 3}}},
                          {"brief", {{"stderr", "si è rotto\nsotto\n"}, {"codice", 1}}},
                          {"importa", {{"codice", 1}}}}}});
    auto r = chiama("impara", con_cartella({{"azione", "stato"}, {"argomenti", json::array()}}));
    EXPECT_EQ(r.valore, (json{{"ok", true}, {"uscita", 3}}));
    const auto stato = esecuzioni("impara.mjs").back();
    EXPECT_EQ(stato["ambiente"]["ROUTINE_LAUNCHCTL"], "/usr/bin/false");
    EXPECT_FALSE(stato["ambiente"].contains("CLAUDE_BIN"));
    r = chiama("impara", con_cartella({{"azione", "brief"}, {"argomenti", json::array()}}));
    EXPECT_EQ(r.valore, (json{{"ok", false}, {"messaggio", "Il modulo non ha risposto: riprova tra poco."},
                              {"errore", "si è rotto"}, {"uscita", 1}}));
    r = chiama("impara", con_cartella({{"azione", "proposte"}, {"argomenti", json::array()}}));
    ASSERT_TRUE(r.ok) << r.valore;
    EXPECT_EQ(r.valore["proposte"].size(), 2u);
    const auto corse = esecuzioni("impara.mjs");
    ASSERT_EQ(corse.size(), 4u);
    EXPECT_EQ(argv_di(corse[2])[0], "importa");
    EXPECT_EQ(argv_di(corse[3])[0], "proposte");

    // The Telegram preference as the page sends it reaches the module with its own word.
    r = chiama("impara", con_cartella({{"azione", "imposta"}, {"argomenti", {"--telegram", "no"}}}));
    ASSERT_TRUE(r.ok) << r.valore;
    const auto argv = argv_di(esecuzioni("impara.mjs").back());
    ASSERT_GE(argv.size(), 3u);
    EXPECT_EQ((std::vector<std::string>(argv.begin(), argv.begin() + 3)), (std::vector<std::string>{"imposta", "--telegram", "no"}));
}

TEST_F(Pannello, ImparaConfermaConConsenso) {
    EXPECT_EQ(chiama("impara_conferma", con_cartella({{"azione", "qualsiasi"}, {"argomenti", json::array()}})).valore,
              (json{{"modulo", "assente"}}));
    metti_modulo({"moduli", "impara", "impara.mjs"}, "impara.mjs");
    imposta("VRK_PANNELLO_AIUTO", claude::prove::finti + "/pannello.mjs");

    struct Rifiuto {
        json argomenti;
        const char* testo;
    };
    const Rifiuto rifiuti[] = {
        {{{"azione", "ritira"}, {"argomenti", {"R"}}}, "Quale regola?"},
        {{{"azione", "ritira"}, {"argomenti", {"R123456"}}}, "Quale regola?"},
        {{{"azione", "ritira"}, {"argomenti", {"r1"}}}, "Quale regola?"},
        {{{"azione", "approva"}, {"argomenti", json(std::vector<std::string>(6, "20260301-1"))}}, "Quali regole?"},
        {{{"azione", "accendi"}, {"argomenti", {"sera"}}, {"ora", "24:00"}}, "Cosa accendo, e a che ora?"},
        {{{"azione", "accendi"}, {"argomenti", {"sera"}}, {"ora", "7:30"}}, "Cosa accendo, e a che ora?"},
        {{{"azione", "accendi"}, {"argomenti", {"sera"}}}, "Cosa accendo, e a che ora?"},
        {{{"azione", "sera-adesso"}, {"argomenti", {"oggi"}}}, "Azione non permessa."},
        {{{"azione", "scarta"}, {"argomenti", json::array()}}, "Azione non permessa."},
    };
    for (const auto& caso : rifiuti) EXPECT_EQ(chiama("impara_conferma", con_cartella(caso.argomenti)).valore, caso.testo) << caso.argomenti;

    EXPECT_EQ(chiama("impara_conferma", con_cartella({{"azione", "ritira"}, {"argomenti", {"R9"}}})).valore,
              (json{{"ok", false}, {"messaggio", "Questa regola non è più attiva."}}));
    auto r = chiama("impara_conferma", con_cartella({{"azione", "approva"}, {"argomenti", {"20260301-1", "20260301-7"}}}));
    EXPECT_EQ(r.valore, (json{{"ok", false}, {"messaggio", "Questa regola non è più in attesa: aggiorno la pagina."}}));
    EXPECT_EQ(r.errori.find("conferma:"), std::string::npos);

    imposta("VRK_AUTO", "conferma-si");
    r = chiama("impara_conferma", con_cartella({{"azione", "approva"}, {"argomenti", {"20260301-1", "20260301-2"}}}));
    ASSERT_TRUE(r.ok) << r.valore;
    EXPECT_EQ(r.valore["azione"], "approva");
    const auto record = analizza_json(esecuzioni("pannello.mjs").back()["ingresso"].get<std::string>());
    ASSERT_TRUE(record);
    EXPECT_EQ((*record)["azione"], "impara-approva");
    EXPECT_EQ((*record)["routine"], "20260301-1,20260301-2");
    EXPECT_EQ((*record)["testo"], "Attivo queste regole?\n\n«Firma con il nome.»\n«Niente emoji.»\n\nDa adesso Claude le segue sempre. Puoi ritirarla quando vuoi.");
    const auto consenso = (lavoro / ".vrk" / "consensi" / "undefined.json").string();
    auto attesi = std::vector<std::string>{"approva", "20260301-1", "20260301-2", "--consenso", consenso};
    for (auto& parola : coda_kit()) attesi.push_back(parola);
    EXPECT_EQ(argv_di(esecuzioni("impara.mjs").back()), attesi);

    r = chiama("impara_conferma", con_cartella({{"azione", "accendi"}, {"argomenti", {"sera"}}, {"ora", "07:30"}}));
    ASSERT_TRUE(r.ok) << r.valore;
    const auto accendi = analizza_json(esecuzioni("pannello.mjs").back()["ingresso"].get<std::string>());
    EXPECT_EQ((*accendi)["ora"], "07:30");
    EXPECT_EQ((*accendi)["routine"], "impara-sera");
    EXPECT_EQ((*accendi)["azione"], "installa-routine");
    EXPECT_TRUE((*accendi)["testo"].get<std::string>().starts_with("Ogni sera alle 07:30 Claude legge"));

    const auto pannello_prima = esecuzioni("pannello.mjs").size();
    r = chiama("impara_conferma", con_cartella({{"azione", "sera-adesso"}, {"argomenti", json::array()}}));
    ASSERT_TRUE(r.ok) << r.valore;
    EXPECT_EQ(argv_di(esecuzioni("impara.mjs").back())[0], "sera");
    EXPECT_EQ(esecuzioni("pannello.mjs").size(), pannello_prima) << "looking now writes no consent";

    scenario({{"pannello", {{"consenso", {{"stdout", {{"file", "/tmp/altrove.json"}}}}}}}});
    const auto impara_prima = esecuzioni("impara.mjs").size();
    r = chiama("impara_conferma", con_cartella({{"azione", "ritira"}, {"argomenti", {"R1"}}}));
    EXPECT_EQ(r.valore, "consenso fuori dalla cartella");
    EXPECT_EQ(esecuzioni("impara.mjs").size(), impara_prima + 1) << "only the listing ran";
}

}  // namespace
}  // namespace vrk::pannello
