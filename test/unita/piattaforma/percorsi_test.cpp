#include "piattaforma/cerca.hpp"
#include "piattaforma/percorsi.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

namespace vrk {
namespace {

namespace pw = percorsi::windows;
namespace pp = percorsi::posix;
using prova::VariabileTemporanea;

TEST(PercorsiWindows, Normalizza) {
    struct Caso {
        std::string_view ingresso, uscita;
    };
    const Caso casi[] = {
        {"  C://Dati//x/ ", "C:\\Dati\\x"},
        {"\\\\\\\\server\\share", "\\\\server\\share"},
        {"C:\\", "C:\\"},
        {"C:\\Dati\\\\", "C:\\Dati"},
        {"C:/Users/Mario//Progetto/", "C:\\Users\\Mario\\Progetto"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.ingresso);
        EXPECT_EQ(pw::normalizza_percorso(caso.ingresso), caso.uscita);
    }
}

TEST(PercorsiPosix, Normalizza) {
    struct Caso {
        std::string_view ingresso, uscita;
    };
    const Caso casi[] = {
        {"  /dati//x/ ", "/dati/x"},
        {"/", "/"},
        {"///", "/"},
        {"/home/mario//Progetto/", "/home/mario/Progetto"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.ingresso);
        EXPECT_EQ(pp::normalizza_percorso(caso.ingresso), caso.uscita);
    }
}

TEST(Percorsi, Unisci) {
    EXPECT_EQ(pw::unisci_percorso("C:", {"Users", "anna"}), "C:\\Users\\anna");
    EXPECT_EQ(pw::unisci_percorso("C:\\Users\\\\", {"\\anna\\"}), "C:\\Users\\anna");
    EXPECT_EQ(pw::unisci_percorso("C:\\Users", {"", "anna"}), "C:\\Users\\anna");
    EXPECT_EQ(pw::unisci_percorso("", {"anna"}), "\\anna");
    EXPECT_EQ(pw::unisci_percorso("\\\\", {"x"}), "\\x");
    EXPECT_EQ(pp::unisci_percorso("/home//", {"/anna/"}), "/home/anna");
    EXPECT_EQ(pp::unisci_percorso("/", {"etc"}), "/etc");
    EXPECT_EQ(pp::unisci_percorso("", {"anna"}), "/anna");
    EXPECT_EQ(pp::unisci_percorso("/home", {"", "anna"}), "/home/anna");
}

TEST(Percorsi, DentroCartella) {
    struct Caso {
        std::string_view percorso, cartella;
        bool windows, posix;
    };
    const Caso casi[] = {
        {"C:\\Users\\Anna\\Progetti\\", "c:/users/anna", true, false},
        {"C:\\Users\\Annabella", "C:\\Users\\Anna", false, false},
        {"C:\\Users\\Anna", "C:\\Users\\Anna", true, true},
        {"C:\\x", "", false, false},
        {"/home/anna/Progetti/", "/home//anna", true, true},
        {"/home/annabella", "/home/anna", false, false},
        {"/home/Anna/x", "/home/anna", true, false},  // POSIX names are case-sensitive
        {"/home/anna/./x", "/home/anna", true, true},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(std::string(caso.percorso) + " in " + std::string(caso.cartella));
        EXPECT_EQ(pw::dentro_cartella(caso.percorso, caso.cartella), caso.windows);
        EXPECT_EQ(pp::dentro_cartella(caso.percorso, caso.cartella), caso.posix);
    }
}

TEST(Percorsi, PrefissoEstesoBashApici) {
    EXPECT_EQ(pw::togli_prefisso_esteso("\\\\?\\UNC\\server\\share"), "\\\\server\\share");
    EXPECT_EQ(pw::togli_prefisso_esteso("\\\\?\\C:\\x"), "C:\\x");
    EXPECT_EQ(pw::togli_prefisso_esteso("\\\\?\\Volume{1}\\x"), "\\\\?\\Volume{1}\\x");
    EXPECT_EQ(pw::percorso_bash("C:\\Users\\anna"), "/c/Users/anna");
    EXPECT_EQ(pw::percorso_bash("D:\\"), "/d");
    EXPECT_EQ(pw::percorso_bash("\\\\server\\share\\x"), "//server/share/x");
    EXPECT_EQ(percorsi::apici_sh("senza"), "senza");
    EXPECT_EQ(percorsi::apici_sh("l'ora"), "l'\\''ora");
}

TEST(PercorsiWindows, Radice) {
    const struct {
        std::string_view percorso;
        std::size_t radice;
    } casi[] = {
        {"C:\\Users\\anna", 3},
        {"C:\\", 3},
        {"C:", 2},
        {"C:relativo", 2},
        {"\\\\server\\share\\cartella", 15},
        {"\\\\server\\share", 14},
        {"//server/share/x", 15},
        {"\\\\?\\C:\\Users", 7},
        {"\\\\?\\UNC\\server\\share\\x", 21},
        {"\\\\?\\Volume{1}\\x", 14},
        {"\\Users", 1},
        {"relativo\\x", 0},
        {"", 0},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.percorso);
        EXPECT_EQ(pw::lunghezza_radice(caso.percorso), caso.radice);
    }
}

TEST(PercorsiWindows, FormaEstesa) {
    const std::string lunga(pw::lunghezza_estesa, 'x');
    const std::string corta(pw::lunghezza_estesa - 10, 'x');
    const struct {
        std::string ingresso, uscita;
    } casi[] = {
        {"C:\\" + lunga, "\\\\?\\C:\\" + lunga},
        {"C:/dati//" + lunga + "/", "\\\\?\\C:\\dati\\" + lunga},
        {"\\\\server\\share\\" + lunga, "\\\\?\\UNC\\server\\share\\" + lunga},
        // Short paths, and long ones that the extended form would name otherwise, stay as they are.
        {"C:\\" + corta, "C:\\" + corta},
        {"C:\\a\\..\\" + lunga, "C:\\a\\..\\" + lunga},
        {"C:\\a\\.\\" + lunga, "C:\\a\\.\\" + lunga},
        {"C:\\" + lunga + ".", "C:\\" + lunga + "."},
        {"C:\\" + lunga + " \\x", "C:\\" + lunga + " \\x"},
        {" C:\\" + lunga, " C:\\" + lunga},
        {"relativo\\" + lunga, "relativo\\" + lunga},
        {"\\\\?\\C:\\" + lunga, "\\\\?\\C:\\" + lunga},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.ingresso.substr(0, 20));
        EXPECT_EQ(pw::forma_estesa(caso.ingresso), caso.uscita);
    }
}

TEST(Percorsi, CartelleSistema) {
    percorsi::AmbienteUtente a;
    a.systemroot = "C:\\Windows\\";
    a.programfiles = "C:\\Program Files";
    a.programdata = "C:\\ProgramData";
    EXPECT_EQ(pw::cartelle_sistema(a),
              (std::vector<std::string>{"C:\\Windows", "C:\\Program Files", "C:\\ProgramData"}));

    a.home = "/home/anna";
    const auto tutte = pp::cartelle_sistema(a);
    EXPECT_NE(std::find(tutte.begin(), tutte.end(), "/root"), tutte.end());
    a.home = "/root";
    const auto senza_root = pp::cartelle_sistema(a);
    EXPECT_EQ(std::find(senza_root.begin(), senza_root.end(), "/root"), senza_root.end());
    EXPECT_NE(std::find(senza_root.begin(), senza_root.end(), "/etc"), senza_root.end());
}

TEST(AmbienteUtente, WindowsDaVariabili) {
    VariabileTemporanea profilo("USERPROFILE", "");
    VariabileTemporanea drive("HOMEDRIVE", "C:");
    VariabileTemporanea cartella("HOMEPATH", "\\Users\\anna");
    VariabileTemporanea x86("ProgramFiles(x86)", std::nullopt);
    VariabileTemporanea appdata("APPDATA", std::nullopt);
    const auto a = pw::cerca_cartelle_programmi();
    EXPECT_EQ(a.home, "C:\\Users\\anna");
    EXPECT_EQ(a.programfiles_x86, "C:\\Program Files (x86)");
    EXPECT_EQ(a.appdata, "C:\\Users\\anna\\AppData\\Roaming");
    // The fallbacks derive from the real home, not from the one given.
    EXPECT_EQ(pw::cartelle_con_home("D:\\Prova").appdata, "C:\\Users\\anna\\AppData\\Roaming");
}

TEST(CercaWindows, CartelleNode) {
    percorsi::AmbienteUtente a;
    a.home = "C:\\Users\\anna";
    a.appdata = "C:\\Users\\anna\\AppData\\Roaming";
    a.localappdata = "C:\\Users\\anna\\AppData\\Local";
    a.programfiles = "C:\\Program Files";
    // The first PATH entry repeats a fixed folder in another spelling; relative and network
    // entries are dropped.
    a.path = " \"c:\\users\\ANNA\\.local\\bin\\\" ;relativa;\\\\server\\x;;D:\\Strumenti";
    const auto cartelle = cerca::windows::cartelle_node(a, "; commento\nprefix = \"${APPDATA}\\npm-globale\"\n");
    const std::vector<std::string> attese = {
        "C:\\Users\\anna\\.local\\bin",
        "C:\\Users\\anna\\AppData\\Roaming\\npm",
        "C:\\Users\\anna\\AppData\\Local\\Microsoft\\WinGet\\Links",
        "C:\\Program Files\\nodejs",
        "D:\\Strumenti",
        "C:\\Users\\anna\\.claude\\local",
        "C:\\Users\\anna\\.bun\\bin",
        "C:\\Users\\anna\\AppData\\Local\\Volta\\bin",
        "C:\\Users\\anna\\AppData\\Local\\pnpm",
        "C:\\Users\\anna\\scoop\\shims",
        "C:\\Users\\anna\\AppData\\Local\\mise\\shims",
        "C:\\Users\\anna\\AppData\\Roaming\\nvm",
        "C:\\nvm4w\\nodejs",
        "C:\\Users\\anna\\AppData\\Roaming\\npm-globale",
    };
    EXPECT_EQ(cartelle, attese);
}

TEST(CercaWindows, PrefissoNpm) {
    percorsi::AmbienteUtente a;
    a.home = "C:\\Users\\anna";
    struct Caso {
        std::string_view npmrc;
        std::optional<std::string> prefisso;
    };
    const Caso casi[] = {
        {"prefix=~\\npm", "C:\\Users\\anna\\npm"},
        {"prefix = '$HOME/npm'\r\n", "C:\\Users\\anna\\npm"},
        {"prefix=relativa\nprefix=C:\\buona", std::nullopt},  // the first prefix line decides
        {"prefix=C:\\a\\..\\b", std::nullopt},
        {"prefisso=C:\\x\nprefix=C:\\y", "C:\\y"},
        {"registry=x", std::nullopt},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.npmrc);
        EXPECT_EQ(cerca::windows::prefisso_npm(a, caso.npmrc), caso.prefisso);
    }
}

TEST(CercaPosix, CartelleNode) {
    percorsi::AmbienteUtente a;
    a.home = "/home/anna";
    a.localappdata = "/home/anna/.local/share";
    a.path = "/home/anna/.local/bin/:relativa:/opt/node/bin::/usr/bin";
    const auto cartelle = cerca::posix::cartelle_node(a, "prefix=~/.npm-globale");
    const std::vector<std::string> attese = {
        "/home/anna/.local/bin",     "/opt/node/bin",
        "/usr/bin",                  "/home/anna/.claude/local",
        "/home/anna/.bun/bin",       "/home/anna/.volta/bin",
        "/home/anna/.local/share/pnpm", "/home/anna/.local/share/mise/shims",
        "/usr/local/bin",            "/home/anna/.npm-globale/bin",
    };
    EXPECT_EQ(cartelle, attese);
    EXPECT_EQ(cerca::posix::candidati_programma("node", a, std::nullopt).front(), "/home/anna/.local/bin/node");
}

TEST(Cerca, AliasStoreEPrimoPercorso) {
    EXPECT_TRUE(cerca::windows::e_alias_python_store("C:\\Users\\a\\AppData\\Local\\Microsoft\\WindowsApps\\python.exe"));
    EXPECT_TRUE(cerca::windows::e_alias_python_store("c:/x/MICROSOFT/windowsapps/Python3.exe"));
    EXPECT_FALSE(cerca::windows::e_alias_python_store("C:\\x\\Microsoft\\WindowsApps\\pip.exe"));
    EXPECT_FALSE(cerca::windows::e_alias_python_store("WindowsApps\\python.exe"));

    EXPECT_EQ(cerca::windows::primo_percorso_valido("rumore\n  \xEF\xBB\xBF\xEF\xBB\xBF" "C:\\x\\claude.exe  \n"),
              "C:\\x\\claude.exe");
    EXPECT_EQ(cerca::windows::primo_percorso_valido("C:\\" + std::string(397, 'a')), std::nullopt);
    EXPECT_EQ(cerca::windows::primo_percorso_valido("C:\\" + std::string(396, 'a')).has_value(), true);
    EXPECT_EQ(cerca::posix::primo_percorso_valido("x\n/usr//bin/claude\n"), "/usr/bin/claude");
    EXPECT_EQ(cerca::windows::componi_path({"C:\\a", "C:\\b"}, "X"), "C:\\a;C:\\b;X");
    EXPECT_EQ(cerca::posix::componi_path({"/a", "/b"}, ""), "/a:/b");
}

}  // namespace
}  // namespace vrk
