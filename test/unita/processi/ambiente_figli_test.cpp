#include "app/comune/ambiente_figli.hpp"
#include "app/comune/processo.hpp"
#include "piattaforma/json.hpp"
#include "piattaforma/lingua.hpp"
#include "supporto/supporto.hpp"
#include "unita/processi/aiuti.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vrk {
namespace {

using namespace prova;

// The environment that the fake child saw, as a JSON object.
json ambiente_visto(processo::DescrizioneComando comando, const CartellaTemporanea& cartella) {
    const auto file = (cartella / "registro.json").string();
    comando.argomenti = {"registra", file};
    auto r = comune::esegui_processo(comando, std::nullopt, 10);
    EXPECT_TRUE(r) << (r ? "" : r.error().messaggio);
    return analizza_json(leggi_file(file).value_or("{}")).value_or(json::object())["ambiente"];
}

// A `locale -a` of its own for one test: it prints the list and counts its runs.
std::string locale_finto(const CartellaTemporanea& cartella, std::string_view elenco) {
    const auto programma = cartella / "locale";
    scrivi_file(programma, "#!/bin/sh\necho x >> \"$0.corse\"\n[ \"$1\" = -a ] || exit 2\nprintf '" + std::string(elenco) + "'\n");
    std::filesystem::permissions(programma, std::filesystem::perms::owner_all);
    return programma.string();
}

TEST(AmbienteBase, VariabiliTolteEImpostate) {
    CartellaTemporanea cartella;
    VariabileTemporanea secco("VRK_INSTALLER_DRY_RUN", "1");
    VariabileTemporanea locale("VRK_LOCALE", locale_finto(cartella, "C\\nC.utf8\\nen_US.utf8\\nPOSIX\\n"));
    VariabileTemporanea kit("KIT_TOKEN", "segreto");
    VariabileTemporanea opzioni("NODE_OPTIONS", "--require x");
    VariabileTemporanea chiave("ANTHROPIC_API_KEY", "sk-x");
    VariabileTemporanea indirizzo("ANTHROPIC_BASE_URL", "http://altrove");
    VariabileTemporanea kite("KITE", "resta");
    VariabileTemporanea modello("ANTHROPIC_MODEL", "resta");
    VariabileTemporanea path("PATH", "/usr/bin:/bin");
    LinguaTemporanea inglese(true);

    processo::DescrizioneComando comando{.programma = finto_figlio()};
    const std::vector<std::string> programmi = {"/opt/claude/bin/claude", "node"};
    const std::vector<std::string> extra = {"/opt/extra"};
    comune::ambiente_base(comando, "/home/anna", programmi, extra);
    EXPECT_EQ(comando.console, processo::Console::Nascosta);
    const auto ambiente = ambiente_visto(comando, cartella);
    for (const char* tolta : {"KIT_TOKEN", "NODE_OPTIONS", "ANTHROPIC_API_KEY", "ANTHROPIC_BASE_URL"}) {
        SCOPED_TRACE(tolta);
        EXPECT_FALSE(ambiente.contains(tolta));
    }
    EXPECT_EQ(ambiente.value("KITE", ""), "resta");
    EXPECT_EQ(ambiente.value("ANTHROPIC_MODEL", ""), "resta");
    EXPECT_EQ(ambiente.value("HOME", ""), "/home/anna");
    EXPECT_EQ(ambiente.value("PATH", ""), "/opt/claude/bin:/opt/extra:/usr/bin:/bin");
    EXPECT_EQ(ambiente.value("NO_COLOR", ""), "1");
    // The interface's language, as the machine has it.
    EXPECT_EQ(ambiente.value("LANG", ""), "en_US.UTF-8");
    EXPECT_EQ(ambiente.value("PYTHONUTF8", ""), "1");
    EXPECT_EQ(ambiente.value("VRK_LINGUA", ""), "en");
}

// A child's locale is one the machine has: on a machine with only C, C.UTF-8 and POSIX (Debian's
// default) a Perl-based program started by Claude prints no warning about a missing it_IT.
TEST(AmbienteBase, UnaLinguaCheLaMacchinaHa) {
    struct Caso {
        const char* elenco;
        std::string italiano, inglese;
    } const casi[] = {
        {"C\nC.utf8\nPOSIX\n", "C.UTF-8", "C.UTF-8"},
        {"C\nC.utf8\nit_IT.utf8\nPOSIX\n", "it_IT.UTF-8", "C.UTF-8"},
        {"C.UTF-8\nen_GB.utf8\nen_US.UTF-8\nit_IT.UTF-8\n", "it_IT.UTF-8", "en_US.UTF-8"},
        {"C.utf8\nen_GB.utf8\n", "C.UTF-8", "en_GB.UTF-8"},
        {"C\nit_IT\nit_IT.iso88591\nPOSIX\n", "C.UTF-8", "C.UTF-8"},  // Italian, but not UTF-8
        {"", "C.UTF-8", "C.UTF-8"},                                      // no answer
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.elenco);
        EXPECT_EQ(comune::posix::locale_da_elenco(caso.elenco, false), caso.italiano);
        EXPECT_EQ(comune::posix::locale_da_elenco(caso.elenco, true), caso.inglese);
    }

    // The machine is asked once for many children; the Italian customer gets C.UTF-8 here.
    CartellaTemporanea cartella;
    VariabileTemporanea secco("VRK_INSTALLER_DRY_RUN", "1");
    const auto programma = locale_finto(cartella, "C\\nC.utf8\\nPOSIX\\n");
    VariabileTemporanea locale("VRK_LOCALE", programma);
    LinguaTemporanea italiano(false);
    for (int i = 0; i < 3; ++i) {
        processo::DescrizioneComando comando{.programma = finto_figlio()};
        comune::ambiente_base(comando, "/home/anna", {}, {});
        const auto ambiente = ambiente_visto(comando, cartella);
        EXPECT_EQ(ambiente.value("LANG", ""), "C.UTF-8");
        EXPECT_EQ(ambiente.value("PYTHONUTF8", ""), "1");
    }
    EXPECT_EQ(leggi_file(programma + ".corse"), "x\n");
}

// LC_ALL and LC_* override LANG: those naming a locale the machine lacks do not reach a child,
// those it has stay the customer's.
TEST(AmbienteBase, ILocaliCheLaMacchinaNonHaNonPassano) {
    const std::string elenco = "C\nC.utf8\nit_IT.utf8\nPOSIX\n";
    const std::vector<std::string> ambiente = {
        "LC_ALL=en_US.UTF-8", "LC_TIME=it_IT.UTF-8", "LC_NUMERIC=de_DE.utf8", "LC_COLLATE=C",
        "LC_MESSAGES=POSIX", "LC_CTYPE=", "LANG=en_US.UTF-8", "LCX=fr_FR.UTF-8", "PATH=/bin",
    };
    EXPECT_EQ(comune::posix::locali_assenti(ambiente, elenco), (std::vector<std::string>{"LC_ALL", "LC_NUMERIC"}));
    EXPECT_TRUE(comune::posix::locali_assenti({}, elenco).empty());

    CartellaTemporanea cartella;
    VariabileTemporanea secco("VRK_INSTALLER_DRY_RUN", "1");
    VariabileTemporanea locale("VRK_LOCALE", locale_finto(cartella, "C\\nC.utf8\\nPOSIX\\n"));
    VariabileTemporanea tutto("LC_ALL", "it_IT.UTF-8");
    VariabileTemporanea ore("LC_TIME", "C.UTF-8");
    LinguaTemporanea italiano(false);
    processo::DescrizioneComando comando{.programma = finto_figlio()};
    comune::ambiente_base(comando, "/home/anna", {}, {});
    const auto visto = ambiente_visto(comando, cartella);
    EXPECT_FALSE(visto.contains("LC_ALL"));
    EXPECT_EQ(visto.value("LC_TIME", ""), "C.UTF-8");
    EXPECT_EQ(visto.value("LANG", ""), "C.UTF-8");
}

// LANGUAGE is the application's for its own dialogs: a child gets the customer's value back.
TEST(AmbienteBase, LaLinguaDeiDialoghiNonPassaAiFigli) {
    CartellaTemporanea cartella;
    VariabileTemporanea language("LANGUAGE", "fr:en");
    prepara_traduzioni_di_sistema();
    LinguaTemporanea italiano(false);
    allinea_traduzioni_di_sistema();
    ASSERT_STREQ(std::getenv("LANGUAGE"), "it");
    processo::DescrizioneComando comando{.programma = finto_figlio()};
    comune::ambiente_base(comando, "/home/anna", {}, {});
    EXPECT_EQ(ambiente_visto(comando, cartella).value("LANGUAGE", ""), "fr:en");
}

TEST(AmbienteBase, PathDelFiglio) {
    struct Caso {
        const char* nome;
        std::vector<std::string> programmi, extra;
        std::string_view attuale, atteso;
    };
    const Caso casi_windows[] = {
        {"due programmi", {"C:\\A\\claude.exe", "C:\\B\\node.exe"}, {}, "C:\\Windows", "C:\\A;C:\\B;C:\\Windows"},
        {"PATH vuoto", {"C:\\A\\claude.exe", "C:\\B\\node.exe"}, {}, "", "C:\\A;C:\\B"},
        {"nome senza cartella", {"node.exe"}, {"C:\\R\\python"}, "C:\\W", "C:\\R\\python;C:\\W"},
        {"alla radice", {"C:\\claude.exe"}, {}, "", "C:\\"},
        {"niente da aggiungere", {}, {}, "C:\\W", "C:\\W"},
    };
    for (const auto& caso : casi_windows) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(comune::windows::path_figlio(caso.programmi, caso.extra, caso.attuale), caso.atteso);
    }
    const Caso casi_posix[] = {
        {"due programmi", {"/a/claude", "/b/node"}, {}, "/usr/bin", "/a:/b:/usr/bin"},
        {"doppione non tolto", {"/a/claude", "/a/node"}, {"/x"}, "", "/a:/a:/x"},
        {"alla radice", {"/node"}, {}, "", "/"},
    };
    for (const auto& caso : casi_posix) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(comune::posix::path_figlio(caso.programmi, caso.extra, caso.attuale), caso.atteso);
    }
}

TEST(AmbienteClaude, CartelleDiWindows) {
    EXPECT_EQ(comune::windows::cartelle_extra_claude("C:\\App\\resources"),
              (std::vector<std::string>{"C:\\App\\resources\\python", "C:\\App\\resources\\git\\cmd"}));
    percorsi::AmbienteUtente a;
    a.programfiles = "C:\\Program Files";
    a.programfiles_x86 = "C:\\Program Files (x86)";
    a.localappdata = "C:\\Users\\anna\\AppData\\Local";
    // The application's own Git Bash comes before the installed one.
    EXPECT_EQ(comune::windows::candidati_git_bash("C:\\App\\resources", a),
              (std::vector<std::string>{"C:\\App\\resources\\git\\bin\\bash.exe",
                                        "C:\\Program Files\\Git\\bin\\bash.exe",
                                        "C:\\Program Files (x86)\\Git\\bin\\bash.exe",
                                        "C:\\Users\\anna\\AppData\\Local\\Programs\\Git\\bin\\bash.exe"}));
    EXPECT_EQ(comune::windows::candidati_git_bash(std::nullopt, a).size(), 3u);
}

TEST(AmbienteClaude, ClaudeENodeInTestaAlPath) {
    CartellaTemporanea casa, cartella;
    VariabileTemporanea secco("VRK_INSTALLER_DRY_RUN", "1");
    VariabileTemporanea path("PATH", "/usr/bin:/bin");
    VariabileTemporanea nessuno("VRK_NASCONDI", std::nullopt);
    metti_finto(casa / ".local/bin", "node.sh", "node");
    processo::DescrizioneComando comando{.programma = finto_figlio()};
    comune::ambiente_claude_code(comando, casa.testo(), "/opt/claude/claude");
    const auto ambiente = ambiente_visto(comando, cartella);
    EXPECT_EQ(ambiente.value("PATH", ""), "/opt/claude:" + casa.testo() + "/.local/bin:/usr/bin:/bin");
    EXPECT_EQ(ambiente.value("PYTHONUTF8", ""), "1");
    EXPECT_FALSE(ambiente.contains("CLAUDE_CODE_GIT_BASH_PATH"));
    EXPECT_FALSE(ambiente.contains("CLAUDE_CODE_USE_POWERSHELL_TOOL"));
}

}  // namespace
}  // namespace vrk
