#include "aiuto.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace vrk::chat::regole {
namespace {

const std::string password_it = "Questo comando chiede la password del PC: dalla chat non si fa.";

TEST(GuardRails, RifiutoComando) {
    struct Caso {
        std::string_view comando;
        std::string_view chiave;  // "" none, "password", or a refusal key
    };
    const Caso casi[] = {
        {"SUDO ls", "password"},
        {"ls;sudo rm x", "password"},
        {"echo x|sudo tee y", "password"},
        {"pseudo-tool", ""},
        {"ls -la", ""},
        {"cat ~/.config/dorvanta/x", "chiavi"},
        {"security find-generic-password -s x", "chiavi"},
        {"type C:\\Users\\a\\.config\\dorvanta\\x", "chiavi"},
        {"cmdkey /list", "chiavi"},
        {"sudo cat approvazioni.md", "password"},  // the first thing judged decides
        {"touch ~/dorvanta/controllo/STOP", "freni"},
        {"del C:\\Users\\a\\dorvanta\\controllo\\STOP", "freni"},
        {"echo x > memory/regole_apprese.md", "regole"},
        {"rm .vrk/impara/x.json", "regole"},
        {"type .vrk\\impara\\x.json", "regole"},
        {"echo x >> registro/approvazioni.md", "registro"},
        {"rm -rf .kit/x", "kit"},
        {"del .kit\\x", "kit"},
        {"rm .claude/settings.json", "claude"},
        {"rm .Claude/Hooks/x.sh", "claude"},
        {"type .claude\\settings.local.json", "claude"},
        {"launchctl list", "moduli"},
        {"node installa.mjs", "moduli"},
        {"schtasks /create /tn x", "moduli"},
        {"reg add HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", "moduli"},
        {"claude --dangerously-skip-permissions", "kit"},
        {"claude --permission-mode bypassPermissions", "kit"},
        {"runas /user:admin cmd", "password"},
        {"xrunas x", ""},
        // The places are named by paths, read or written; words that are not paths are free.
        {"cat .kit/x", "kit"},
        {"cat memory/regole_apprese.md", "regole"},
        {"cat registro/approvazioni.md", "registro"},
        {"ls ordini.kit/", ""},
        {"grep -n approvazioni.md note.txt", ""},
        {"sed 's/\\.kit\\//x/' note.txt", ""},
    };
    const prova::CartellaTemporanea home;
    const auto lavoro = home / "sistema";
    std::filesystem::create_directories(lavoro);
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.comando);
        const auto testo = rifiuto_comando(caso.comando, lavoro.string(), home.testo());
        if (caso.chiave.empty()) {
            EXPECT_FALSE(testo) << *testo;
        } else {
            ASSERT_TRUE(testo);
            EXPECT_EQ(*testo, caso.chiave == "password" ? password_it : rifiuto(caso.chiave));
        }
    }
    // Without the disk only programs and options are judged.
    EXPECT_EQ(rifiuto_comando("sudo ls"), password_it);
    EXPECT_EQ(rifiuto_comando("rm -rf .kit/x"), std::nullopt);
}

TEST(GuardRails, RifiutoInInglese) {
    LinguaTemporanea inglese(true);
    const prova::CartellaTemporanea home;
    EXPECT_EQ(rifiuto_comando("sudo ls"), "This command asks for the PC password: it can’t be done from the chat.");
    EXPECT_EQ(rifiuto_comando("rm .kit/x", home.testo(), home.testo() + "/.."), "This file is part of the Kit or of Claude’s settings: it can’t be changed from the chat. If needed, it’s done from the app (Home) or with a Kit update.");
}

TEST(GuardRails, ComandoABassoRischio) {
    struct Caso {
        std::string comando;
        bool atteso;
    };
    const Caso casi[] = {
        {"ls -la", true},
        {"git status", true},
        {"node moduli/impara/impara.mjs stato", true},
        {"cat postino.txt", true},  // post has four letters: only a whole word counts
        {"  git log -5  ", true},
        {"python3 moduli/decisioni/decisioni.py prima-di x", true},
        {"ls\t-la", true},
        {"git push", false},
        {"node moduli/../x.mjs stato", false},
        {"cat .env", false},
        {"echo hi > f", false},
        {"ls *", false},
        {"find . -delete", false},  // find is not a reading command either
        {"ls -f x", false},
        {"cat campagne.txt", false},  // begins with campagn
        {"cat post.txt", false},
        {"cat SEND.txt", false},
        {"cat cancellare.txt", false},
        {"echo spend\xC4\xB0", false},  // full lower-casing makes it spendi and a mark
        {"l", false},
        {"ls " + std::string(198, 'a'), false},
        {"ls " + std::string(197, 'a'), true},
        {"cat ~/.ssh/id", false},
        {"cat /home/a/.config/x", false},
        {"cat x.key", false},
        {"sudo ls", false},
        {"cat .kit/x", true},  // the folder-aware test keeps the Kit's folder out
        {"rm x", false},
        {"node moduli/x.mjs", false},
        {"node moduli/x.mjs avvia", false},
        {"npm moduli/x.mjs stato", false},
        {"git", false},
        {"git commit", false},
        {"echo $HOME", false},
        {"echo `id`", false},
        {"echo 'x'", false},
        {"ls\nrm x", false},
        // Windows forms that leave the folder: up, a drive, a server, the home.
        {"cat ../x", false},
        {"cat ..\\x", false},
        {"cat C:x", false},
        {"cat C:/Users/anna/x", false},
        {"cat \\\\server\\share\\x", false},
        {"cat //server/share/x", false},
        {"cat ~\\x", false},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.comando);
        EXPECT_EQ(comando_a_basso_rischio(caso.comando), caso.atteso);
    }
}

TEST(StartUp, RegoleSettingsChat) {
    const std::string attese = R"x({"permissions":{"ask":["Edit(./.claude/**)","Write(./.claude/**)","Bash(*.claude*)"]}})x";
    EXPECT_EQ(regole_settings_chat(), attese);
}

TEST(StartUp, RegoleStatoKit) {
    const auto regole = regole_stato_kit();
    ASSERT_EQ(regole.size(), 22u);
    EXPECT_EQ(regole[0], "Bash(node moduli/impara/impara.mjs stato)");
    EXPECT_EQ(regole[1], "Bash(node moduli/impara/impara.mjs stato --json)");
    EXPECT_EQ(regole[21], "Bash(node kit.mjs stato --json)");
}

TEST(StartUp, RegolePermesse) {
    const std::vector<std::string> salvate = {"Bash(ls -la)", "Bash(rm -rf x)", "Read(~/x)", "Bash()", "Bash(git status)",
                                              "Bash(ls", "Bash(git push)"};
    auto attese = std::vector<std::string>{"Read", "Glob", "Grep"};
    for (auto& regola : regole_stato_kit()) attese.push_back(regola);
    EXPECT_EQ(regole_permesse(true, salvate), attese);

    const auto piena = regole_permesse(false, salvate);
    ASSERT_EQ(piena.size(), 3u + 22u + 27u + 2u);
    EXPECT_EQ(piena[25], "Bash(node moduli/benvenuto/benvenuto.mjs *)");
    EXPECT_EQ(piena[51], "Edit(~/dorvanta/collegamenti/fattureincloud/da-preparare/**)");
    EXPECT_EQ(piena[52], "Bash(ls -la)");
    EXPECT_EQ(piena[53], "Bash(git status)");

    // The chat's list leaves the read tools to the permission decision.
    const prova::CartellaTemporanea home;
    const auto lavoro = home / "sistema";
    std::filesystem::create_directories(lavoro);
    EXPECT_EQ(regole_permesse_chat(false, salvate, lavoro.string(), home.testo()), std::vector<std::string>(piena.begin() + 3, piena.end()));
    EXPECT_EQ(regole_permesse_chat(true, salvate, lavoro.string(), home.testo()), std::vector<std::string>(attese.begin() + 3, attese.end()));
}

TEST(RefusalTexts, TraduciRifiuto) {
    const std::string italiano = "Il registro delle approvazioni lo scrive solo l'app: dalla chat non si cambia.";
    EXPECT_EQ(traduci_rifiuto(italiano), italiano);
    LinguaTemporanea inglese(true);
    EXPECT_EQ(traduci_rifiuto(italiano), "Only the app writes the approvals log: it can’t be changed from the chat.");
    EXPECT_EQ(traduci_rifiuto("Un testo qualsiasi."), "Un testo qualsiasi.");
    EXPECT_EQ(rifiuto("no del cliente"), "The customer said no on the app’s card. Don’t do it and don’t try another way: ask them how they’d like to proceed.");
}

}  // namespace
}  // namespace vrk::chat::regole
