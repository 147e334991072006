#include "aiuto.hpp"

#include "app/chat/figlio.hpp"
#include "app/chat/regole/regole.hpp"
#include "app/comune/file.hpp"
#include "piattaforma/testo.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace vrk::chat::interno {
namespace {

std::vector<std::string> tra(const std::vector<std::string>& argomenti, std::string_view da, std::string_view a) {
    const auto inizio = std::find(argomenti.begin(), argomenti.end(), da);
    const auto fine = std::find(inizio, argomenti.end(), a);
    if (inizio == argomenti.end()) return {};
    return {inizio + 1, fine};
}

TEST(RigaDiComando, OrdineEScelte) {
    struct Caso {
        const char* nome;
        ParametriFiglio parametri;
        std::vector<std::string> attesi;  // the arguments before --append-system-prompt
    };
    const std::vector<std::string> fissi = {"-p", "--input-format", "stream-json", "--output-format", "stream-json", "--verbose",
                                            "--include-partial-messages", "--permission-prompt-tool", "stdio", "--permission-mode"};
    auto con = [&](std::vector<std::string> resto) {
        auto tutti = fissi;
        tutti.insert(tutti.end(), resto.begin(), resto.end());
        return tutti;
    };
    const Caso casi[] = {
        {"automatic mode", {.modo_auto = true, .modello = "sonnet"}, con({"auto", "--model", "sonnet"})},
        {"default mode and opus", {.modo_auto = false, .modello = "opus"}, con({"default", "--model", "opus"})},
        {"a model the chat does not know", {.modo_auto = false, .modello = "auto"}, con({"default", "--model", "sonnet"})},
        {"a session to resume", {.modo_auto = true, .modello = "haiku", .sessione = "5eff8b16-4d7e-43f1-b212-10a434a97851"},
         con({"auto", "--model", "haiku", "--resume", "5eff8b16-4d7e-43f1-b212-10a434a97851"})},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        const auto argomenti = argomenti_chat(caso.parametri);
        const auto prompt = std::find(argomenti.begin(), argomenti.end(), "--append-system-prompt");
        EXPECT_EQ(std::vector<std::string>(argomenti.begin(), prompt), caso.attesi);
    }
}

TEST(RigaDiComando, ListeDiRegole) {
    const ParametriFiglio parametri{.modello = "sonnet", .prompt = "Regole.", .permesse = {"Read", "Bash(ls -la)"}};
    const auto argomenti = argomenti_chat(parametri);
    EXPECT_EQ(tra(argomenti, "--append-system-prompt", "--settings"), std::vector<std::string>{"Regole."});
    EXPECT_EQ(tra(argomenti, "--settings", "--allowedTools"), std::vector<std::string>{regole::regole_settings_chat()});
    EXPECT_EQ(tra(argomenti, "--allowedTools", "--disallowedTools"), (std::vector<std::string>{"Read", "Bash(ls -la)"}));
    const auto vietate = tra(argomenti, "--disallowedTools", "");
    const auto aggiunte = regole::regole_vietate_aggiunte();
    ASSERT_EQ(vietate.size(), 133u + aggiunte.size());
    EXPECT_EQ(vietate.front(), "Edit(./moduli/**)");
    EXPECT_EQ(vietate[132], "Bash(node moduli/benvenuto/benvenuto.mjs passo calendario-1*)");
    EXPECT_TRUE(std::equal(regole_vietate_fisse().begin(), regole_vietate_fisse().end(), vietate.begin()));
    // Claude Code's own rules hold in its automatic mode too, where the chat's rules are not asked:
    // the reserved folders stay closed to reads and the files a program runs by itself to writes.
    EXPECT_TRUE(std::equal(aggiunte.begin(), aggiunte.end(), vietate.begin() + 133));
    for (std::string_view regola : {"Read(~/.ssh/**)", "Read(~/.claude/**)", "Read(~/dorvanta/controllo/**)", "Read(//proc/**)",
                                    "Edit(./**/.mcp.json)", "Write(./**/.mcp.json)", "Write(./**/.git/hooks/**)",
                                    "Edit(./**/.git/config)", "Write(./**/.envrc)", "Edit(./**/.npmrc)", "Write(./**/.yarnrc*)"})
        EXPECT_NE(std::find(vietate.begin(), vietate.end(), regola), vietate.end()) << regola;
}

TEST(RigaDiComando, PromptDiSistema) {
    EXPECT_EQ(prompt_con_collegamenti(false, ""), prompt_chat(false));
    EXPECT_EQ(prompt_con_collegamenti(true, "Stato."), std::string(prompt_chat(true)) + " Stato.");
    EXPECT_NE(prompt_chat(false).find("non usare mai pkill, taskkill, Stop-Process, launchctl, schtasks, systemctl o crontab"), std::string_view::npos);
    EXPECT_NE(prompt_chat(true).find("never use pkill, taskkill, Stop-Process, launchctl, schtasks, systemctl or crontab"), std::string_view::npos);
}

TEST(RigaDiComando, ClaudeDiNpm) {
    struct Caso {
        const char* percorso;
        bool npm;
    };
    const Caso casi[] = {
        {R"(C:\Users\anna\AppData\Roaming\npm\CLAUDE.CMD)", true},
        {R"(C:\npm\claude.cmd)", true},
        {R"(C:\npm\claude.bat)", true},
        {R"(C:\Users\anna\.local\bin\claude.exe)", false},
        {"/home/anna/.local/bin/claude", false},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.percorso);
        EXPECT_EQ(e_claude_npm(caso.percorso), caso.npm);
    }
    LinguaTemporanea italiano(false);
    EXPECT_TRUE(rifiuto_npm().ends_with(". Poi riapri la chat."));
}

TEST(CartellaFidata, SiRileggeSoloUnFileCambiato) {
    prova::CartellaTemporanea home;
    const auto file = home / ".claude.json";
    const auto cartella = (home / "lavoro").string();
    std::filesystem::create_directories(cartella);
    const auto fidata = [&] {
        const auto valore = analizza_json(comune::leggi_testo(file.string()).value_or(""));
        return valore && valore->contains("projects") && (*valore)["projects"].contains(cartella) &&
               (*valore)["projects"][cartella]["hasTrustDialogAccepted"] == json(true);
    };
    // The file's mark taken away behind the application's back, keeping size and time.
    const auto togli_segno = [&] {
        const auto prima = std::filesystem::last_write_time(file);
        auto testo_file = comune::leggi_testo(file.string()).value_or("");
        const auto pos = testo_file.find("true");
        ASSERT_NE(pos, std::string::npos);
        testo_file.replace(pos, 4, "null");
        std::ofstream(file, std::ios::binary | std::ios::trunc) << testo_file;
        std::filesystem::last_write_time(file, prima);
    };
    std::ofstream(file) << R"({"numStartups": 3})";
    segna_fidata(home.testo(), cartella);
    EXPECT_TRUE(fidata());

    togli_segno();  // unchanged to the application: not read again
    segna_fidata(home.testo(), cartella);
    EXPECT_FALSE(fidata());

    std::ofstream(file) << R"({"numStartups": 40})";
    segna_fidata(home.testo(), cartella);
    EXPECT_TRUE(fidata()) << "a changed file is read and marked again";
}

TEST(ErroriDelFiglio, UnCarattereTagliatoDaDuePezzi) {
    std::string testo, resto;
    aggiungi_errori(testo, resto, "caff\xC3");
    aggiungi_errori(testo, resto, "\xA8 e bad\xFF!");
    EXPECT_EQ(testo, "caffè e bad\uFFFD!");
    EXPECT_TRUE(resto.empty());
}

TEST(ErroriDelFiglio, SiTengonoGliUltimi32000Byte) {
    std::string testo, resto;
    const std::string riga = std::string(99, 'x') + "\n";
    for (int i = 0; i < 640; ++i) aggiungi_errori(testo, resto, riga);
    EXPECT_EQ(testo.size(), 64000u) << "64000 bytes are still kept whole";
    aggiungi_errori(testo, resto, "è");
    EXPECT_LE(testo.size(), 32000u);
    EXPECT_TRUE(testo.ends_with("\nè"));

    // The cut never falls inside a character.
    std::string lettere;
    for (int i = 0; i < 33000; ++i) aggiungi_errori(lettere, resto, "è");
    EXPECT_TRUE(testo::utf8_valido(lettere));
    EXPECT_LE(lettere.size(), 64000u);
}

}  // namespace
}  // namespace vrk::chat::interno
