// The texts that the modules build read in this computer's words through every road that shows
// them: the chat's rules, the confirm boxes.
#include "app/chat/chat.hpp"
#include "app/claude/claude.hpp"
#include "app/comune/conferma.hpp"
#include "supporto/guscio_finto.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

namespace vrk::comune {
namespace {

const std::regex solo_altrove(R"(Windows|PowerShell|Finder|\bMac\b)");

TEST(Parole, ITestiPerCuiEsiste) {
    // The chat's rules and the machine line, in both languages.
    EXPECT_TRUE(
        chat::prompt_chat(false).starts_with("Sei nella chat dell'app «Velandrino VRK77» per Linux:"));
    EXPECT_TRUE(
        chat::prompt_chat(true).starts_with("You are in the chat of the Linux app «Velandrino VRK77»:"));
    for (bool inglese : {false, true}) {
        const auto prompt = chat::prompt_chat(inglese);
        std::smatch trovato;
        EXPECT_FALSE(std::regex_search(prompt, trovato, solo_altrove)) << trovato.str() << " in " << prompt;
    }

    // The confirmation for Claude in the terminal, asked through the dialogs.
    prova::CartellaTemporanea home;
    prova::VariabileTemporanea h("HOME", home.testo());
    prova::VariabileTemporanea secco("VRK_INSTALLER_DRY_RUN", std::nullopt);
    prova::VariabileTemporanea automatico("VRK_AUTO", std::nullopt);
    prova::VariabileTemporanea configurazione("XDG_CONFIG_HOME", (home.percorso() / ".config").string());
    const auto bin = home.percorso() / ".local" / "bin";
    std::filesystem::create_directories(bin);
    std::ofstream(bin / "claude") << "#!/bin/sh\necho '2.1.3 (Claude Code)'\n";
    std::filesystem::permissions(bin / "claude", std::filesystem::perms::owner_all);
    for (bool inglese : {false, true}) {
        prova::GuscioFinto guscio;
        imposta_inglese(inglese);
        const auto r = claude::claude_terminale_collega(guscio.app);
        imposta_inglese(false);
        ASSERT_TRUE(r.has_value()) << r.error().messaggio;
        const auto conferme = guscio.dialoghi.conferme();
        ASSERT_EQ(conferme.size(), 1u) << r->dump();
        SCOPED_TRACE(conferme[0].testo);
        EXPECT_FALSE(std::regex_search(conferme[0].testo, solo_altrove));
        EXPECT_NE(conferme[0].testo.find(".profile"), std::string::npos);
    }
}

TEST(Parole, NelBoxDiConferma) {
    prova::CartellaTemporanea home;
    prova::VariabileTemporanea h("HOME", home.testo());
    prova::VariabileTemporanea automatico("VRK_AUTO", std::nullopt);
    prova::GuscioFinto guscio;
    chiedi_conferma(guscio.app, "Installo sul tuo Mac?", "Copio i file sul tuo Mac.", "Usa il Mac", "Non adesso");
    const auto conferme = guscio.dialoghi.conferme();
    ASSERT_EQ(conferme.size(), 1u);
    EXPECT_EQ(conferme[0].titolo, "Installo sul tuo PC?");
    EXPECT_EQ(conferme[0].testo, "Copio i file sul tuo PC.");
    EXPECT_EQ(conferme[0].etichetta_ok, "Usa il PC");
}

} // namespace
} // namespace vrk::comune
