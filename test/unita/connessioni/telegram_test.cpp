#include "app/connessioni/ascolto.hpp"
#include "supporto/guscio_finto.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace vrk::connessioni {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using prova::CasaProva;
using prova::LinguaTemporanea;
using prova::scrivi_file;
using prova::VariabileTemporanea;

// The Kit's scripts are the fakes of test/finti, which record every run.
class ConKit : public ::testing::Test, protected CasaProva {
protected:
    ConKit() { fs::create_directories(lavoro); }
    ~ConKit() override {
        // The voice-note preparation outlives the command; it must end before the home goes.
        for (int i = 0; i < 200 && interno::preparazione_vocali_in_corso(); ++i) std::this_thread::sleep_for(50ms);
    }

    void scenario(const json& s) {
        scrivi_file(casa / "scenario.json", s.dump());
        m_scenario.emplace("VRK_FINTO_SCENARIO", (casa / "scenario.json").string());
    }
    void bot_collegato() { scrivi_file(casa / "dorvanta" / "telegram" / "config.env", "BOT_TOKEN=123:abc\nCHAT_ID=42\n"); }
    // The runs of one fake script, in order.
    std::vector<json> esecuzioni(std::string_view programma) const {
        std::vector<json> voci;
        std::ifstream file(casa / "registro.jsonl");
        for (std::string riga; std::getline(file, riga);) {
            auto voce = json::parse(riga);
            if (voce.value("programma", "") == programma) voci.push_back(std::move(voce));
        }
        return voci;
    }
    std::vector<std::string> moduli_installati() const {
        std::vector<std::string> moduli;
        for (const auto& v : esecuzioni("installa.mjs")) moduli.push_back(v["argv"][0]);
        return moduli;
    }
    bool attendi_vocali() const {
        for (int i = 0; i < 200 && interno::preparazione_vocali_in_corso(); ++i) std::this_thread::sleep_for(50ms);
        return !interno::preparazione_vocali_in_corso();
    }
    fs::path configurazione() const { return casa / "dorvanta" / "ascolto" / "config.json"; }

    fs::path lavoro = casa.percorso() / "sistema";
    VariabileTemporanea claude{"VRK_CLAUDE_BIN", VRK_CARTELLA_FINTI "/claude"};
    VariabileTemporanea pannello{"VRK_PANNELLO_AIUTO", VRK_CARTELLA_FINTI "/pannello.mjs"};
    VariabileTemporanea installa{"VRK_INSTALLA", VRK_CARTELLA_FINTI "/installa.mjs"};
    VariabileTemporanea registro{"VRK_FINTO_REGISTRO", (casa.percorso() / "registro.jsonl").string()};
    VariabileTemporanea strumenti{"VRK_STRUMENTI_APPLE", "1"};
    std::optional<VariabileTemporanea> m_scenario;
    LinguaTemporanea italiano{false};
    prova::GuscioFinto guscio;
};

TEST_F(ConKit, PrimaIlBot) {
    scrivi_file(casa / "dorvanta" / "telegram" / "config.env", "BOT_TOKEN=123:abc\n");
    const auto esito = telegram_attiva(guscio.app, lavoro.string());
    ASSERT_TRUE(esito.has_value()) << esito.error().messaggio;
    EXPECT_EQ(*esito, json({{"ok", false}, {"motivo", "collega-prima"},
                            {"messaggio", "Prima collega il tuo bot: chiave e codice di abbinamento."}}));
    EXPECT_TRUE(guscio.dialoghi.conferme().empty());
    EXPECT_TRUE(esecuzioni("pannello.mjs").empty());
}

TEST_F(ConKit, SenzaPythonOSenzaSi) {
    bot_collegato();
    {
        VariabileTemporanea senza{"VRK_STRUMENTI_APPLE", "0"};
        EXPECT_EQ(telegram_attiva(guscio.app, lavoro.string()).value(), json({{"ok", false}, {"motivo", "strumenti-apple"}}));
        EXPECT_TRUE(guscio.dialoghi.conferme().empty());
    }
    guscio.dialoghi.risposta = false;
    EXPECT_EQ(telegram_attiva(guscio.app, lavoro.string()).value(), json({{"ok", false}, {"annullato", true}}));
    const auto conferme = guscio.dialoghi.conferme();
    ASSERT_EQ(conferme.size(), 1u);
    EXPECT_EQ(conferme[0].titolo, "Attivo Telegram?");
    EXPECT_TRUE(conferme[0].testo.starts_with("Attivo Telegram sul tuo PC: il ponte")) << conferme[0].testo;
    EXPECT_EQ(conferme[0].etichetta_ok, "Attiva");
    EXPECT_EQ(conferme[0].etichetta_annulla, "Non adesso");
    EXPECT_TRUE(esecuzioni("installa.mjs").empty());
}

TEST_F(ConKit, AttivazioneCompleta) {
    bot_collegato();
    guscio.dialoghi.risposta = true;
    const auto esito = telegram_attiva(guscio.app, lavoro.string());
    ASSERT_TRUE(esito.has_value()) << esito.error().messaggio;
    EXPECT_EQ(*esito, json({{"ok", true}, {"vocali", "in-preparazione"},
                            {"righe", {"Modulo telegram installato.", "Modulo ascolto installato."}},
                            {"messaggio", "Telegram è attivo: scrivi al tuo bot, Claude ti risponde anche ad app chiusa."}}));
    ASSERT_TRUE(attendi_vocali());
    EXPECT_EQ(moduli_installati(), (std::vector<std::string>{"telegram", "ascolto", "vocali"}));

    const auto installazioni = esecuzioni("installa.mjs");
    const auto& ascolto = installazioni[1]["argv"];
    EXPECT_EQ(ascolto[ascolto.size() - 2], "--config");
    EXPECT_EQ(ascolto.back(), configurazione().string());
    EXPECT_EQ(installazioni[1]["cartella"], lavoro.string());
    EXPECT_TRUE(fs::is_regular_file(configurazione()));
    // Every consent records the text the customer accepted, as it is written.
    for (const auto& consenso : esecuzioni("pannello.mjs")) {
        const auto richiesta = json::parse(consenso["ingresso"].get<std::string>());
        EXPECT_TRUE(richiesta["testo"].get<std::string>().starts_with("Attivo Telegram sul tuo PC:"));
    }
}

// The Home's "turn on" runs the same activation after its own confirmation.
TEST_F(ConKit, LaCasaAccendeConLaStessaAttivazione) {
    bot_collegato();
    guscio.dialoghi.risposta = true;
    const auto esito = pannello::velandrino_accendi(guscio.app, lavoro.string());
    ASSERT_TRUE(esito.has_value()) << esito.error().messaggio;
    EXPECT_EQ((*esito)["ok"], true) << *esito;
    EXPECT_EQ((*esito)["vocali"], "in-preparazione");
    EXPECT_TRUE(esito->contains("stato"));
    ASSERT_TRUE(attendi_vocali());
    EXPECT_EQ(moduli_installati(), (std::vector<std::string>{"telegram", "ascolto", "vocali"}));
    EXPECT_TRUE(fs::is_regular_file(configurazione()));
}

TEST_F(ConKit, VocaliGiaPronti) {
    scrivi_file(casa / "dorvanta" / "telegram" / "config.env", "BOT_TOKEN=123:abc\nCHAT_ID=42\nTRASCRIVI=1\n");
    fs::create_directories(casa / "dorvanta" / "telegram" / "venv" / "bin");
    scrivi_file(casa / "dorvanta" / "telegram" / "venv" / "bin" / "python", "");
    const auto esito = telegram_attiva_servizi(guscio.app, lavoro.string(), "Testo accettato");
    ASSERT_TRUE(esito.has_value()) << esito.error().messaggio;
    EXPECT_EQ((*esito)["vocali"], "pronti");
    EXPECT_FALSE(interno::preparazione_vocali_in_corso());
    EXPECT_EQ(moduli_installati(), (std::vector<std::string>{"telegram", "ascolto"}));
}

TEST_F(ConKit, IlPonteRifiutato) {
    const json rifiuto = {{"ok", false}, {"messaggio", "Python troppo vecchio"}, {"righe", {"controllo"}}};
    scenario({{"installa", {{"telegram", {{"stdout", rifiuto}}}}}});
    const auto esito = telegram_attiva_servizi(guscio.app, lavoro.string(), "Testo accettato");
    ASSERT_TRUE(esito.has_value()) << esito.error().messaggio;
    EXPECT_EQ(*esito, rifiuto);
    EXPECT_FALSE(fs::exists(configurazione()));
    EXPECT_EQ(moduli_installati(), std::vector<std::string>{"telegram"});
}

TEST_F(ConKit, LAscoltoRifiutatoDopoIlPonte) {
    const json rifiuto = {{"ok", false}, {"messaggio", "servizio non installato"}};
    scenario({{"installa", {{"ascolto", {{"stdout", rifiuto}}}}}});
    const auto esito = telegram_attiva_servizi(guscio.app, lavoro.string(), "Testo accettato");
    ASSERT_TRUE(esito.has_value()) << esito.error().messaggio;
    EXPECT_EQ(*esito, rifiuto);
    EXPECT_TRUE(fs::is_regular_file(configurazione()));
}

TEST_F(ConKit, InstallatoreSenzaRisposta) {
    scenario({{"installa", {{"telegram", {{"stdout", "niente json\n"}, {"stderr", "ultima riga\n"}, {"codice", 1}}}}}});
    const auto esito = telegram_attiva_servizi(guscio.app, lavoro.string(), "Testo accettato");
    ASSERT_FALSE(esito.has_value());
    EXPECT_EQ(esito.error().messaggio, "Installazione senza risposta. ultima riga");
}

// A script the application names but does not find: the report says what is missing, before
// any confirm, consent record or Node run.
TEST_F(ConKit, ScriptAssentiDettiPrimaDiTutto) {
    bot_collegato();
    struct Caso {
        const char* variabile;
        const char* inizio;
    };
    const Caso casi[] = {
        {"VRK_INSTALLA", "La parte del Kit che installa i moduli non c'è su questo computer, quindi da qui non installo moduli."},
        {"VRK_PANNELLO_AIUTO", "Manca lo script del pannello dell'app («pannello.mjs»)"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.variabile);
        VariabileTemporanea assente{caso.variabile, (casa / "non-esiste.mjs").string()};
        for (const bool attivazione : {true, false}) {
            const auto esito = attivazione ? telegram_attiva(guscio.app, lavoro.string())
                                           : crea_consenso(lavoro.string(), "vocali", "Testo accettato", {});
            ASSERT_TRUE(esito.has_value()) << esito.error().messaggio;
            EXPECT_EQ((*esito)["ok"], false);
            EXPECT_EQ((*esito)["motivo"], "in-arrivo");
            EXPECT_EQ((*esito)["righe"], json::array());
            EXPECT_TRUE((*esito)["messaggio"].get<std::string>().starts_with(caso.inizio)) << *esito;
        }
    }
    EXPECT_TRUE(guscio.dialoghi.conferme().empty());
    EXPECT_TRUE(esecuzioni("pannello.mjs").empty());
    EXPECT_TRUE(esecuzioni("installa.mjs").empty());
    EXPECT_FALSE(fs::exists(configurazione()));
}

TEST_F(ConKit, SenzaClaudeNessunaConfigurazione) {
    VariabileTemporanea senza{"VRK_CLAUDE_BIN", (casa / "non-esiste").string()};
    const auto esito = telegram_attiva_servizi(guscio.app, lavoro.string(), "Testo accettato");
    ASSERT_FALSE(esito.has_value());
    EXPECT_EQ(esito.error().messaggio, "Claude non si trova sul PC.");
    EXPECT_EQ(moduli_installati(), std::vector<std::string>{"telegram"});
}

// ---------------------------------------------------------------------------------------------
// The panel secret command.

TEST_F(ConKit, AzioniPermesse) {
    for (const auto* azione : {"Telegram-chiave", "telegram", "stripe", "", "collegamenti "}) {
        SCOPED_TRACE(azione);
        const auto esito = collega(azione, std::nullopt);
        ASSERT_FALSE(esito.has_value());
        EXPECT_EQ(esito.error().messaggio, "Azione non permessa.");
    }
    LinguaTemporanea inglese(true);
    EXPECT_EQ(collega("x", std::nullopt).error().messaggio, "Action not allowed.");
    EXPECT_TRUE(esecuzioni("pannello.mjs").empty());
}

TEST_F(ConKit, IlSegretoSoloSullIngresso) {
    const std::string chiave = "123456789:AAE-segreto_del_bot";
    const auto esito = collega("telegram-chiave", "  " + chiave + " \r\n");
    ASSERT_TRUE(esito.has_value()) << esito.error().messaggio;
    EXPECT_EQ(*esito, json({{"ok", true}}));
    const auto corse = esecuzioni("pannello.mjs");
    ASSERT_EQ(corse.size(), 1u);
    EXPECT_EQ(corse[0]["argv"], json({"telegram-chiave"}));
    EXPECT_EQ(corse[0]["ingresso"], chiave + "\n");
    EXPECT_EQ(corse[0]["ambiente"].value("COLLEGA_FINTO", ""), "1");
    for (const auto& [nome, valore] : corse[0]["ambiente"].items()) EXPECT_EQ(valore.get<std::string>().find(chiave), std::string::npos) << nome;

    EXPECT_TRUE(collega("telegram-codice", std::nullopt).has_value());
    EXPECT_EQ(esecuzioni("pannello.mjs")[1]["ingresso"], "");
}

TEST_F(ConKit, SegretiRifiutatiOTagliati) {
    const auto rifiutato = collega("stripe-chiave", "rk_live_\tabc");
    ASSERT_FALSE(rifiutato.has_value());
    EXPECT_EQ(rifiutato.error().messaggio, "La chiave contiene caratteri strani: copiala di nuovo.");
    EXPECT_FALSE(collega("stripe-chiave", "rk_live_\u0085abc").has_value());  // a C1 control
    LinguaTemporanea inglese(true);
    EXPECT_EQ(collega("stripe-chiave", "a\x7f").error().messaggio, "The key has strange characters in it: copy it again.");
    EXPECT_TRUE(esecuzioni("pannello.mjs").empty());

    // 500 characters, the last ones of two bytes: only the first 400 characters reach the script.
    const std::string lungo = std::string(300, 'a') + [] { std::string s; for (int i = 0; i < 200; ++i) s += "é"; return s; }();
    ASSERT_TRUE(collega("stripe-chiave", lungo).has_value());
    std::string atteso = std::string(300, 'a');
    for (int i = 0; i < 100; ++i) atteso += "é";
    EXPECT_EQ(esecuzioni("pannello.mjs")[0]["ingresso"], atteso + "\n");
}

TEST_F(ConKit, IlSegretoNascostoInCioCheTorna) {
    const std::string chiave = "123456789:AAE-segreto_del_bot";
    scenario({{"pannello",
               {{"telegram-chiave", {{"stdout", {{"ok", false}, {"errore", "Chiave " + chiave + " rifiutata"}, {"bot", {"x", chiave}}}}}},
                {"stripe-chiave", {{"stdout", "non json"}, {"stderr", "errore con " + chiave + "\n"}}}}}});
    const auto esito = collega("telegram-chiave", chiave);
    ASSERT_TRUE(esito.has_value());
    EXPECT_EQ(*esito, json({{"ok", false}, {"errore", "Chiave [nascosto] rifiutata"}, {"bot", {"x", "[nascosto]"}}}));
    const auto fallito = collega("stripe-chiave", chiave);
    ASSERT_FALSE(fallito.has_value());
    EXPECT_EQ(fallito.error().messaggio, "Risposta non valida. errore con [nascosto]");
}

}  // namespace
}  // namespace vrk::connessioni
