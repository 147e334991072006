#include "app/connessioni/ascolto.hpp"
#include "app/chat/regole/regole.hpp"
#include "supporto/guscio_finto.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace vrk::connessioni::interno {
namespace {

namespace fs = std::filesystem;
using prova::CasaProva;
using prova::LinguaTemporanea;
using prova::scrivi_file;
using prova::VariabileTemporanea;

std::vector<std::string> dopo(const std::vector<std::string>& argomenti, std::string_view opzione) {
    const auto inizio = std::find(argomenti.begin(), argomenti.end(), opzione);
    if (inizio == argomenti.end()) return {};
    const auto fine = std::find_if(inizio + 1, argomenti.end(), [](const std::string& a) { return a.starts_with("--"); });
    return {inizio + 1, fine};
}

TEST(ArgomentiAscolto, LeDueVarianti) {
    const std::string prompt = "Riga uno\n\"virgolette\" e 'apici'  --model opus";
    const auto regole = chat::regole::regole_settings_chat();
    const auto normali = argomenti_ascolto("opus", true, prompt, regole, "/home/anna/dorvanta/messaggi", false);
    const auto in_pausa = argomenti_ascolto("opus", true, prompt, regole, "/home/anna/dorvanta/messaggi", true);

    EXPECT_EQ(std::vector<std::string>(normali.begin(), normali.begin() + 9),
              (std::vector<std::string>{"--permission-mode", "auto", "--model", "opus", "--append-system-prompt", prompt,
                                        "--settings",
                                        R"x({"permissions":{"ask":["Edit(./.claude/**)","Write(./.claude/**)","Bash(*.claude*)"]}})x",
                                        "--allowedTools"}));
    EXPECT_EQ(std::count(normali.begin(), normali.end(), "--settings"), 1);
    EXPECT_EQ(dopo(normali, "--allowedTools").size(), 52u);
    EXPECT_EQ(dopo(in_pausa, "--allowedTools").size(), 25u);
    EXPECT_EQ(normali.size() - in_pausa.size(), 27u);
    // The fixed refusals, then the reserved folders closed to the read tools, which stay allowed.
    const auto vietate = dopo(normali, "--disallowedTools");
    EXPECT_EQ(vietate.size(), 133u + 9u + 1u + 12u);
    EXPECT_NE(std::find(vietate.begin(), vietate.end(), "Read(~/.ssh/**)"), vietate.end());
    EXPECT_NE(std::find(vietate.begin(), vietate.end(), "Write(./**/.mcp.json)"), vietate.end());
    EXPECT_NE(std::find(vietate.begin(), vietate.end(), "Read(~/dorvanta/telegram/**)"), vietate.end());
    EXPECT_EQ(dopo(normali, "--disallowedTools"), dopo(in_pausa, "--disallowedTools"));
    EXPECT_EQ(std::vector<std::string>(normali.end() - 2, normali.end()),
              (std::vector<std::string>{"--add-dir", "/home/anna/dorvanta/messaggi"}));

    const auto permessi = dopo(in_pausa, "--allowedTools");
    EXPECT_EQ(std::vector<std::string>(permessi.begin(), permessi.begin() + 5),
              (std::vector<std::string>{"Read", "Glob", "Grep", "Bash(node moduli/impara/impara.mjs stato)",
                                        "Bash(node moduli/impara/impara.mjs stato --json)"}));
    EXPECT_EQ(permessi.back(), "Bash(node kit.mjs stato --json)");
    EXPECT_EQ(dopo(normali, "--allowedTools").back(), "Edit(~/dorvanta/collegamenti/fattureincloud/da-preparare/**)");
}

TEST(ArgomentiAscolto, ModelloEModo) {
    struct Caso {
        std::string_view modello;
        std::string_view scelto;
    };
    const Caso casi[] = {{"opus", "opus"}, {"haiku", "haiku"}, {"sonnet", "sonnet"}, {"Opus", "sonnet"}, {"auto", "sonnet"}, {"", "sonnet"}};
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.modello);
        EXPECT_EQ(dopo(argomenti_ascolto(caso.modello, false, "p", "{}", "/m", false), "--model"),
                  std::vector<std::string>{std::string(caso.scelto)});
    }
    EXPECT_EQ(dopo(argomenti_ascolto("opus", false, "p", "{}", "/m", true), "--permission-mode"), std::vector<std::string>{"default"});
}

TEST(PathAscolto, IDueSapori) {
    const std::string due[] = {"/home/anna/.local/bin", "/usr/bin"};
    EXPECT_EQ(posix::unisci_path(due, "/bin:/usr/local/bin"), "/home/anna/.local/bin:/usr/bin:/bin:/usr/local/bin");
    EXPECT_EQ(posix::unisci_path(std::span(due, 1), ""), "/home/anna/.local/bin");
    const std::string finestre[] = {R"(C:\Users\anna\.local\bin)", R"(C:\Program Files\nodejs)"};
    EXPECT_EQ(windows::unisci_path(finestre, R"(C:\Windows)"), R"(C:\Users\anna\.local\bin;C:\Program Files\nodejs;C:\Windows)");
    EXPECT_EQ(windows::unisci_path(finestre, ""), R"(C:\Users\anna\.local\bin;C:\Program Files\nodejs)");
}

TEST(TestiAscolto, NelleDueLingue) {
    {
        LinguaTemporanea italiano(false);
        const auto t = testi_ascolto();
        EXPECT_EQ(t.size(), 7u);
        EXPECT_EQ(t["ferma"], "Mi fermo qui: questa azione va confermata sul PC. Apri l'app e chiedimelo dalla chat, lì premi Conferma.");
    }
    LinguaTemporanea inglese(true);
    const auto t = testi_ascolto();
    EXPECT_EQ(t["ferma"], "I’ll stop here: this action needs to be confirmed on the PC. Open the app and ask me from the chat, then press Confirm there.");
    EXPECT_EQ(t["accesso"], "Claude on your PC is no longer signed in to your account, so I can’t answer from here. Open the Velandrino VRK77 app on your PC: it takes you through signing in to Claude again in a minute. Then write to me again.");
    EXPECT_EQ(t["limiti"], "You’ve hit your Claude usage limit for now: try again in a few hours.");
}

// ---------------------------------------------------------------------------------------------

class Configurazione : public ::testing::Test, protected CasaProva {
protected:
    Configurazione() { fs::create_directories(lavoro); }

    void impostazioni(const json& valore) { scrivi_file(casa / ".velandrino-app.json", valore.dump()); }
    fs::path file() const { return casa / "dorvanta" / "ascolto" / "config.json"; }
    json letta() const { return json::parse(prova::leggi_file(file()).value_or("null")); }

    fs::path lavoro = casa.percorso() / "sistema";
    VariabileTemporanea claude{"VRK_CLAUDE_BIN", VRK_CARTELLA_FINTI "/claude"};
    VariabileTemporanea gancio{"VRK_GIUDICE", VRK_CARTELLA_BUILD "/velandrino-giudice"};
    VariabileTemporanea path{"PATH", "/usr/bin:/bin"};
    LinguaTemporanea italiano{false};
    prova::GuscioFinto guscio;
};

TEST_F(Configurazione, IlFileScritto) {
    impostazioni({{"auto", false}, {"modello", "opus"}});
    const auto esito = scrivi_config_ascolto(guscio.app, lavoro.string());
    ASSERT_TRUE(esito.has_value()) << esito.error().messaggio;
    EXPECT_EQ(*esito, file().string());

    const auto c = letta();
    std::vector<std::string> chiavi;
    for (const auto& [chiave, valore] : c.items()) chiavi.push_back(chiave);
    EXPECT_EQ(chiavi, (std::vector<std::string>{"aggiornato", "argomenti", "argomenti_pausa", "auto", "cartella", "claude",
                                                "formato", "lingua", "path", "testi"}));
    EXPECT_EQ(c["formato"], "velandrino-ascolto/1");
    EXPECT_EQ(c["auto"], false);
    EXPECT_EQ(c["cartella"], lavoro.string());
    EXPECT_EQ(c["claude"], VRK_CARTELLA_FINTI "/claude");
    EXPECT_EQ(c["lingua"], "it");
    EXPECT_EQ(c["path"], std::string(VRK_CARTELLA_FINTI) + ":/usr/bin:/usr/bin:/bin");
    EXPECT_EQ(dopo(c["argomenti"].get<std::vector<std::string>>(), "--model"), std::vector<std::string>{"opus"});
    EXPECT_EQ(dopo(c["argomenti_pausa"].get<std::vector<std::string>>(), "--model"), std::vector<std::string>{"opus"});
    EXPECT_EQ(dopo(c["argomenti"].get<std::vector<std::string>>(), "--add-dir"),
              std::vector<std::string>{(casa / "dorvanta" / "messaggi").string()});
    const auto prompt = dopo(c["argomenti"].get<std::vector<std::string>>(), "--append-system-prompt");
    ASSERT_EQ(prompt.size(), 1u);
    EXPECT_NE(prompt[0].find(" Il cliente ti scrive da Telegram, dal telefono"), std::string::npos);
    EXPECT_TRUE(prompt[0].ends_with("(la chiave del bot non sta lì)."));
    EXPECT_FALSE(fs::exists(casa / "dorvanta" / "messaggi"));

    // Pretty-printed with two spaces, the Node's path beside it without a line end.
    const auto testo = prova::leggi_file(file()).value();
    EXPECT_TRUE(testo.starts_with("{\n  \"aggiornato\": \""));
    EXPECT_EQ(prova::leggi_file(casa / "dorvanta" / "ascolto" / "node"), "/usr/bin/node");
    EXPECT_FALSE(fs::exists(file().string() + ".tmp"));
}

TEST_F(Configurazione, ImpostazioniMancantiEInInglese) {
    LinguaTemporanea inglese(true);
    impostazioni(json::array());
    ASSERT_TRUE(scrivi_config_ascolto(guscio.app, lavoro.string()).has_value());
    const auto c = letta();
    EXPECT_EQ(c["auto"], true);
    EXPECT_EQ(c["lingua"], "en");
    EXPECT_EQ(dopo(c["argomenti"].get<std::vector<std::string>>(), "--model"), std::vector<std::string>{"sonnet"});
    EXPECT_EQ(dopo(c["argomenti"].get<std::vector<std::string>>(), "--permission-mode"), std::vector<std::string>{"auto"});
    EXPECT_EQ(c["testi"]["tutto_fermo"], "“Stop everything” is on on the PC: I don’t read or answer until you turn it off from the app’s Home.");
}

// The listener's Claude Code runs without anybody to see a card: its calls reach the chat's rules
// only through the hook, judged in the work folder; without one that answers, no automatic mode.
TEST_F(Configurazione, IlGancioOLaModalitaNormale) {
    ASSERT_TRUE(scrivi_config_ascolto(guscio.app, lavoro.string()).has_value());
    for (const auto* chiave : {"argomenti", "argomenti_pausa"}) {
        SCOPED_TRACE(chiave);
        const auto argomenti = letta()[chiave].get<std::vector<std::string>>();
        EXPECT_EQ(dopo(argomenti, "--permission-mode"), std::vector<std::string>{"auto"});
        const auto impostazioni = json::parse(dopo(argomenti, "--settings").at(0));
        EXPECT_EQ(impostazioni["permissions"], json::parse(chat::regole::regole_settings_chat())["permissions"]);
        const std::string comando = impostazioni["hooks"]["PreToolUse"][0]["hooks"][0]["command"];
        EXPECT_EQ(comando, chat::regole::comando_gancio(VRK_CARTELLA_BUILD "/velandrino-giudice", {lavoro.string(), casa.testo(), false}));
    }
    EXPECT_EQ(letta()["auto"], true);

    VariabileTemporanea assente{"VRK_GIUDICE", (casa / "assente").string()};
    ASSERT_TRUE(scrivi_config_ascolto(guscio.app, lavoro.string()).has_value());
    const auto argomenti = letta()["argomenti"].get<std::vector<std::string>>();
    EXPECT_EQ(letta()["auto"], false);
    EXPECT_EQ(dopo(argomenti, "--permission-mode"), std::vector<std::string>{"default"});
    EXPECT_EQ(dopo(argomenti, "--settings"), std::vector<std::string>{chat::regole::regole_settings_chat()});
}

TEST_F(Configurazione, SenzaNodeESenzaPath) {
    VariabileTemporanea nascondi{"VRK_NASCONDI", "node"};
    VariabileTemporanea senza_path{"PATH", std::nullopt};
    ASSERT_TRUE(scrivi_config_ascolto(guscio.app, lavoro.string()).has_value());
    EXPECT_EQ(letta()["path"], VRK_CARTELLA_FINTI);
    EXPECT_FALSE(fs::exists(casa / "dorvanta" / "ascolto" / "node"));
}

TEST_F(Configurazione, SenzaClaudeIlVecchioResta) {
    scrivi_file(file(), "vecchio");
    VariabileTemporanea senza{"VRK_CLAUDE_BIN", (casa / "non-esiste").string()};
    const auto esito = scrivi_config_ascolto(guscio.app, lavoro.string());
    ASSERT_FALSE(esito.has_value());
    EXPECT_EQ(esito.error().messaggio, "Claude non si trova sul PC.");
    EXPECT_EQ(prova::leggi_file(file()), "vecchio");
    LinguaTemporanea inglese(true);
    EXPECT_EQ(scrivi_config_ascolto(guscio.app, lavoro.string()).error().messaggio, "Claude isn’t on this PC.");
}

TEST_F(Configurazione, CartellaNonScrivibile) {
    scrivi_file(casa / "dorvanta", "un file al posto della cartella");
    const auto esito = scrivi_config_ascolto(guscio.app, lavoro.string());
    ASSERT_FALSE(esito.has_value());
    // The customer reads why in their words; the system's own go to the technical log.
    EXPECT_NE(esito.error().messaggio.find(motivo_di_sistema(esito.error().codice)), std::string::npos)
        << esito.error().messaggio;
    EXPECT_EQ(esito.error().messaggio.find(std::generic_category().message(esito.error().codice)), std::string::npos);
    EXPECT_FALSE(esito.error().dettaglio.empty());
}

TEST_F(Configurazione, AggiornamentoAllAvvio) {
    // Never set up: nothing is written, even with a good saved folder.
    impostazioni({{"cartella", lavoro.string()}});
    avvia_ascolto(guscio.app);
    EXPECT_FALSE(fs::exists(file()));

    fs::create_directories(file());
    avvia_ascolto(guscio.app);
    EXPECT_TRUE(fs::is_directory(file()));
    fs::remove(file());

    struct Caso {
        std::string_view nome;
        json impostazioni;
        bool scritto;
    };
    const Caso casi[] = {
        {"nessuna cartella", json::object(), false},
        {"cartella non testo", {{"cartella", 3}}, false},
        {"cartella rifiutata", {{"cartella", "sistema"}}, false},
        {"cartella cancellata", {{"cartella", (casa / "sparita").string()}}, false},
        {"cartella buona", {{"cartella", lavoro.string()}, {"modello", "haiku"}}, true},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        scrivi_file(file(), "vecchio");
        impostazioni(caso.impostazioni);
        avvia_ascolto(guscio.app);
        const auto testo = prova::leggi_file(file()).value_or("");
        EXPECT_EQ(testo != "vecchio", caso.scritto);
    }
    EXPECT_EQ(dopo(letta()["argomenti"].get<std::vector<std::string>>(), "--model"), std::vector<std::string>{"haiku"});
}

}  // namespace
}  // namespace vrk::connessioni::interno
