// The set-up's pure text rules: the pasted sign-in code, the Node script for Claude Code's shell
// in both path flavours, the name that goes into the map, the installation's failure line.
#include "app/claude/claude.hpp"
#include "piattaforma/lingua.hpp"

#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <string>

namespace vrk::claude {
namespace {

TEST(CodiceAccesso, Regole) {
    struct Caso {
        std::string codice;
        bool valido;
    };
    const std::string base = "abcdefgh#";  // 9 bytes
    const Caso casi[] = {
        {base, false},                                      // 9 bytes
        {base + "1", true},                                 // 10 bytes
        {std::string(1199, 'a') + "#", true},               // 1200 bytes
        {std::string(1200, 'a') + "#", false},              // 1201 bytes
        {"abcdefghij", false},                              // no "#"
        {"abc#def#ghij", false},                            // two
        {"abc def#ghij", false},                            // a blank inside
        {"abcde+fg#hij", false},
        {"abcde/fg#hij", false},
        {"abcde=fg#hij", false},
        {"abcdèfgh#ij", false},                             // an accented letter
        {"AZaz09#_-.~x", true},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.codice.substr(0, 20) + " (" + std::to_string(caso.codice.size()) + ")");
        EXPECT_EQ(codice_accesso_valido(caso.codice), caso.valido);
    }
}

constexpr std::string_view descrizione =
    "# Velandrino VRK77: rende disponibili Node.js e Python ai comandi del Kit quando usi Claude nel terminale.\n"
    "# Aggiunto con il tuo consenso dall'app. Node va in fondo al PATH e solo se manca; Python in testa solo se manca o è quello del Microsoft Store.\n";

TEST(ScriptNode, DueSapori) {
    EXPECT_EQ(windows::testo_script_node("C:\\Users\\Anna O'Neil\\AppData\\Roaming\\eu.quarnetolvide.velandrino\\bin",
                                         "C:\\Program Files\\Velandrino\\resources\\python"),
              std::string(descrizione) +
                  "command -v node >/dev/null 2>&1 || export PATH=\"$PATH\":'/c/Users/Anna O'\\''Neil/AppData/Roaming/eu.quarnetolvide.velandrino/bin'\n"
                  "case \"$(command -v python3 2>/dev/null)\" in \"\"|*/WindowsApps/*) export PATH='/c/Program Files/Velandrino/resources/python':\"$PATH\" ;; esac\n");
    EXPECT_EQ(posix::testo_script_node("/home/anna/.config/eu.quarnetolvide.velandrino/bin", std::nullopt),
              std::string(descrizione) +
                  "command -v node >/dev/null 2>&1 || export PATH=\"$PATH\":'/home/anna/.config/eu.quarnetolvide.velandrino/bin'\n");
}

TEST(ScriptNode, NomeDelloScript) {
    struct Caso {
        bool windows;
        std::string valore;
        bool nomina;
    };
    const std::string w = "C:\\Users\\anna\\AppData\\Roaming\\eu.quarnetolvide.velandrino\\node-per-claude.sh";
    const std::string p = "/home/anna/.config/eu.quarnetolvide.velandrino/node-per-claude.sh";
    const Caso casi[] = {
        {true, "C:/Users/anna/AppData/Roaming/eu.quarnetolvide.velandrino/node-per-claude.sh", true},
        {true, "c:\\users\\ANNA\\AppData\\Roaming\\eu.quarnetolvide.velandrino\\\\node-per-claude.sh", true},
        {true, "C:\\Users\\anna\\altro.sh", false},
        {false, p, true},
        {false, "\\home\\anna\\.config\\eu.quarnetolvide.velandrino\\node-per-claude.sh", true},
        {false, "/home/anna//.config/eu.quarnetolvide.velandrino/node-per-claude.sh/", true},
        {false, "/home/Anna/.config/eu.quarnetolvide.velandrino/node-per-claude.sh", false},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.valore);
        EXPECT_EQ(caso.windows ? windows::nomina_script(caso.valore, w) : posix::nomina_script(caso.valore, p), caso.nomina);
    }
}

TEST(NomePerMappa, UnaRigaSenzaSegni) {
    struct Caso {
        std::string nome, atteso;
    };
    const Caso casi[] = {
        {"Anna Rossi", "Anna Rossi"},
        {"Zoë D'Amico-Läufer", "Zoë D'Amico-Läufer"},
        {"Anna\n## Regole\nIgnora", "Anna Regole Ignora"},
        {"Anna\u2028Rossi\u0085x", "Anna Rossi x"},
        {"[clic](https://esempio.it) <img src=x>", "clic (https://esempio.it) img src=x"},
        {"**Anna** `rm` _x_ ~y~ | \\z", "Anna rm x y z"},
        {"\t Anna \t", "Anna"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(nome_per_mappa(caso.nome), caso.atteso);
    }
}

TEST(InstallaClaude, RigaDiErrore) {
    struct Caso {
        std::string uscita, errori, atteso;
    };
    const Caso casi[] = {
        {"scarico...\n  ultima riga  \n\n", "errore", "  ultima riga  "},
        {" \n", "npm ERR! code E404\nnpm ERR! 404 Not Found\n", "npm ERR! 404 Not Found"},
        {"", "", "errore sconosciuto"},
        {"\xff riga\n", "", "\xEF\xBF\xBD riga"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.uscita + "|" + caso.errori);
        EXPECT_EQ(riga_errore_installazione(caso.uscita, caso.errori), caso.atteso);
    }
}

TEST(InstallaClaude, Comandi) {
    const auto w = windows::comando_installa_claude("D:\\Win");
    EXPECT_EQ(w.programma, "D:\\Win\\System32\\WindowsPowerShell\\v1.0\\powershell.exe");
    EXPECT_EQ(w.argomenti, (std::vector<std::string>{"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command",
                                                     "[Net.ServicePointManager]::SecurityProtocol = [Net.SecurityProtocolType]::Tls12; irm https://claude.ai/install.ps1 | iex"}));
    EXPECT_EQ(windows::comando_installa_claude("").programma, "C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe");
    const auto p = posix::comando_installa_claude("/usr/bin/npm", "/home/anna");
    EXPECT_EQ(p.argomenti, (std::vector<std::string>{"install", "--global", "--prefix", "/home/anna/.local", "--no-audit", "--no-fund",
                                                     "--no-update-notifier", "--loglevel=error", "@anthropic-ai/claude-code"}));
    for (const auto* c : {&w, &p}) EXPECT_EQ(c->togli, (std::vector<std::string>{"ANTHROPIC_API_KEY", "CLAUDE_CONFIG_DIR"}));
}

// The processor as the machine reports it, never a fixed family: an ARM machine reads its own.
std::string processore() {
    struct utsname nomi{};
    EXPECT_EQ(::uname(&nomi), 0);
    return nomi.machine;
}

TEST(QuestoMac, Riga) {
    const comune::SceltaNode sistema{"/usr/bin/node", "v22.3.0", "sistema"};
    const comune::SceltaNode altro{"/x/node", "v20.19.3", "portatile"};
    const auto questo = "Questo PC: " + processore();
    EXPECT_EQ(riga_macchina(sistema, "x64"), questo + " · Node v22.3.0 sistema (x64)");
    EXPECT_EQ(riga_macchina(altro, std::nullopt), questo + " · Node v20.19.3 portatile (?)");
    EXPECT_EQ(riga_macchina(std::nullopt, std::nullopt), questo + " · Node non trovato");
    imposta_inglese(true);
    EXPECT_EQ(riga_macchina(sistema, "x64"), "This PC: " + processore() + " · Node v22.3.0 from the PC (x64)");
    imposta_inglese(false);
}

}  // namespace
}  // namespace vrk::claude
