// Linux's own wording: its table says nothing that only Windows or the Mac has, and the texts it
// is for read the Linux way through every road that shows them.
#include "app/chat/chat.hpp"
#include "app/claude/claude.hpp"
#include "app/comune/parole_linux.hpp"
#include "supporto/guscio_finto.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

namespace vrk::comune {
namespace {

const std::regex solo_altrove(R"(Windows|PowerShell|\bMac\b)");

TEST(ParoleLinux, NessunaNominaWindowsPowerShellOIlMac) {
    ASSERT_FALSE(parole_linux().empty());
    for (const auto& voce : parole_linux()) {
        SCOPED_TRACE(std::string(voce.sorgente));
        EXPECT_FALSE(std::regex_search(std::string(voce.linux), solo_altrove));
        // Each row changes something, once applied, and Windows keeps its own words.
        EXPECT_EQ(posix::parole_di_linux(voce.sorgente), voce.linux);
        EXPECT_EQ(windows::parole_di_linux(voce.sorgente), voce.sorgente);
    }
    EXPECT_EQ(posix::parole_del_computer("Installo sul tuo Mac?"), "Installo sul tuo PC?");
    EXPECT_EQ(windows::parole_del_computer("Installo sul tuo Mac?"), "Installo sul tuo PC?");
}

TEST(ParoleLinux, ITestiPerCuiEsiste) {
    // The chat's rules and the machine line, in both languages.
    EXPECT_TRUE(
        chat::prompt_chat(false).starts_with("Sei nella chat dell'app «Velandrino VRK77» per Linux:"));
    EXPECT_TRUE(
        chat::prompt_chat(true).starts_with("You are in the chat of the Linux app «Velandrino VRK77»:"));
    for (bool inglese : {false, true}) {
        const auto inizio = chat::prompt_chat(inglese).substr(0, 80);
        EXPECT_FALSE(std::regex_search(inizio, solo_altrove)) << inizio;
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

} // namespace
} // namespace vrk::comune
