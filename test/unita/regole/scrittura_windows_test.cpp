// The write target rules and the read rules in the Windows flavour, over a file system in memory.
#include "aiuto.hpp"
#include "disco_finto.hpp"
#include "lettura_windows_casi.hpp"

#include "app/chat/regole/scrittura.hpp"

#include <gtest/gtest.h>

namespace vrk::chat::regole {
namespace {

namespace w = windows;

std::vector<std::string> cartelle_sistema_windows(std::string_view) {
    return {"C:\\Windows", "C:\\Program Files", "C:\\Program Files (x86)", "C:\\ProgramData"};
}

enum class Atteso { Consenti, Rifiuta, Fuori, Irrisolvibile, Skill, Locali };

struct CasoScrittura {
    std::string_view percorso;
    Atteso atteso;
    std::string_view dettaglio;  // the refusal key, or the card's `comando`
};

class ScritturaWindows : public ::testing::Test {
protected:
    ScritturaWindows() {
        disco.aggiungi("C:\\Users\\anna\\sistema\\.claude\\skills");
        disco.aggiungi("C:\\Users\\anna\\Documenti");
        disco.aggiungi("C:\\Program Files");
        disco.aggiungi("D:\\");
        disco.collega("C:\\Users\\anna\\sistema\\fuori", "D:\\altrove");
        disco.aggiungi("C:\\Users\\anna\\sistema\\rotto");
        disco.rompi("C:\\Users\\anna\\sistema\\rotto");
    }

    DecisionePermesso decidi(std::string_view percorso, std::string_view cartella = "C:\\Users\\anna\\sistema") const {
        const Luoghi luoghi{cartella, "C:\\Users\\anna", disco, cartelle_sistema_windows};
        return w::decidi_scrittura("Write", json{{"file_path", percorso}, {"content", "x"}}, luoghi);
    }

    static DecisionePermesso atteso(const CasoScrittura& caso) {
        switch (caso.atteso) {
        case Atteso::Consenti: return Consenti{};
        case Atteso::Rifiuta: return Rifiuta{rifiuto(caso.dettaglio)};
        case Atteso::Fuori:
            return Chiedi{"Claude vuole scrivere un file fuori dalla cartella del tuo sistema",
                          "Di solito lavora solo nella cartella del sistema: dì di sì solo se gliel'hai chiesto tu.",
                          std::string(caso.dettaglio)};
        case Atteso::Irrisolvibile:
            return Chiedi{"Claude vuole scrivere un file", "Non riesco a capire dove finisce il file: decidi tu.",
                          std::string(caso.dettaglio)};
        case Atteso::Skill:
            return Chiedi{"Claude vuole salvare una tua skill",
                          "È un file di istruzioni tuo: Claude lo seguirà quando lo richiami. Dì di sì se gliel'hai chiesto tu.",
                          std::string(caso.dettaglio) + "\n\nx", true};
        case Atteso::Locali: return Rifiuta{rifiuto("locali")};  // "x" is no JSON: it reached the settings check
        }
        return Consenti{};
    }

    void verifica(std::span<const CasoScrittura> casi, std::string_view cartella = "C:\\Users\\anna\\sistema") const {
        for (const auto& caso : casi) {
            SCOPED_TRACE(caso.percorso);
            EXPECT_EQ(decidi(caso.percorso, cartella), atteso(caso));
        }
    }

    DiscoFinto disco;
};

TEST_F(ScritturaWindows, DentroLaCartella) {
    const CasoScrittura casi[] = {
        {"note.txt", Atteso::Consenti, ""},
        {"C:\\Users\\anna\\sistema\\note.txt", Atteso::Consenti, ""},
        {"c:/users/ANNA/sistema/dati/note.txt", Atteso::Consenti, ""},
        {"/c/Users/anna/sistema/a.txt", Atteso::Consenti, ""},
        {"", Atteso::Rifiuta, "kit"},  // the work folder itself
        {"C:\\Users\\anna\\sistema", Atteso::Rifiuta, "kit"},
        {".Claude\\Settings.Local.JSON", Atteso::Locali, ""},
        {".claude\\settings.local.json\\x", Atteso::Rifiuta, "claude"},
        {".claude\\skills\\MIA-x\\SKILL.md", Atteso::Rifiuta, "claude"},
        {".claude\\skills\\mia-vendite\\SKILL.md", Atteso::Skill, ".claude/skills/mia-vendite/SKILL.md"},
        {".CLAUDE\\Skills\\mia-vendite\\note\\uso.txt", Atteso::Skill, ".claude/skills/mia-vendite/note/uso.txt"},
        {".claude\\skills\\mia-vendite\\script.py", Atteso::Rifiuta, "claude"},
        {".claude\\skills\\mia-vendite", Atteso::Rifiuta, "claude"},
        {".claude\\skills\\mia-\\SKILL.md", Atteso::Rifiuta, "claude"},
        {".claude\\commands\\mia-report.md", Atteso::Skill, ".claude/commands/mia-report.md"},
        {".claude\\commands\\report.md", Atteso::Rifiuta, "claude"},
        {".claude\\settings.json", Atteso::Rifiuta, "claude"},
        {".claude", Atteso::Rifiuta, "claude"},
        {".vrk\\impara_stato.json", Atteso::Consenti, ""},
        {".VRK\\Impara_Stato.JSON", Atteso::Consenti, ""},
        {".vrk\\impara\\regole.json", Atteso::Rifiuta, "regole"},
        {".vrk\\impara", Atteso::Rifiuta, "regole"},
        {".vrk\\lingua", Atteso::Rifiuta, "kit"},
        {".vrk", Atteso::Rifiuta, "kit"},
        {".kit\\installer.json", Atteso::Rifiuta, "kit"},
        {".KIT\\x", Atteso::Rifiuta, "kit"},
        {".git\\config", Atteso::Rifiuta, "kit"},
        {"moduli\\impara\\impara.mjs", Atteso::Rifiuta, "kit"},
        {"kit.mjs", Atteso::Rifiuta, "kit"},
        {"AGGIORNAMENTI.md", Atteso::Rifiuta, "kit"},
        {"dati\\kit.mjs", Atteso::Consenti, ""},
        {"registro\\approvazioni.md", Atteso::Rifiuta, "registro"},
        {"Registro\\Approvazioni.MD", Atteso::Rifiuta, "registro"},
        {"registro\\altro.md", Atteso::Consenti, ""},
        {"dati\\registro\\approvazioni.md", Atteso::Consenti, ""},
        {"memory\\regole_apprese.md", Atteso::Rifiuta, "regole"},
        {"x\\..\\.kit\\a", Atteso::Rifiuta, "kit"},
    };
    verifica(casi);
}

TEST_F(ScritturaWindows, TrucchiDiSintassi) {
    const CasoScrittura casi[] = {
        {"note.txt:nascosto", Atteso::Rifiuta, "riservata"},
        {"nota.", Atteso::Rifiuta, "riservata"},
        {"nota ", Atteso::Rifiuta, "riservata"},
        {"dati.\\nota.txt", Atteso::Rifiuta, "riservata"},
        {"...", Atteso::Rifiuta, "riservata"},
        {"D:\\dati\\f.txt:x", Atteso::Rifiuta, "riservata"},
        {"\\\\server\\C$\\x.txt", Atteso::Rifiuta, "riservata"},
        {"\\\\server\\ADMIN$\\x.txt", Atteso::Rifiuta, "riservata"},
        {"//server/admin$/x.txt", Atteso::Rifiuta, "riservata"},
        {"\\\\?\\UNC\\server\\c$\\x.txt", Atteso::Rifiuta, "riservata"},
        {"C:x.txt", Atteso::Rifiuta, "riservata"},
    };
    verifica(casi);
}

TEST_F(ScritturaWindows, FuoriDallaCartella) {
    const CasoScrittura casi[] = {
        {"..\\fuori.txt", Atteso::Fuori, "~\\fuori.txt"},
        {"C:\\Users\\anna\\Documenti\\nota.txt", Atteso::Fuori, "~\\Documenti\\nota.txt"},
        {"~\\nota.txt", Atteso::Fuori, "~\\nota.txt"},
        {"C:\\Users\\anna\\dorvanta\\collegamenti\\google\\personalizzati\\a.json", Atteso::Consenti, ""},
        {"C:\\Users\\anna\\.claude\\projects\\abc\\memory\\note.md", Atteso::Consenti, ""},
        {"C:\\Users\\anna\\.claude\\projects\\abc\\MEMORY\\note.md", Atteso::Consenti, ""},
        {"C:\\Users\\anna\\.claude\\projects\\abc\\note.md", Atteso::Rifiuta, "riservata"},
        {"C:\\Users\\anna\\dorvanta\\controllo\\STOP", Atteso::Rifiuta, "freni"},
        {"C:\\Users\\anna\\.config\\dorvanta\\segreti\\k", Atteso::Rifiuta, "chiavi"},
        {"C:\\Users\\anna\\Documents\\WindowsPowerShell\\profile.ps1", Atteso::Rifiuta, "riservata"},
        {"D:\\PowerShell\\x.ps1", Atteso::Rifiuta, "riservata"},
        {"C:\\Users\\anna\\dorvanta\\note.txt", Atteso::Rifiuta, "riservata"},
        {"C:\\Users\\anna\\.ssh\\authorized_keys", Atteso::Rifiuta, "riservata"},
        {"C:\\USERS\\ANNA\\APPDATA\\Roaming\\x", Atteso::Rifiuta, "riservata"},
        {"C:\\Users\\anna\\.gitconfig", Atteso::Rifiuta, "riservata"},
        {"C:\\Users\\anna\\Documenti\\.nascosto\\f.txt", Atteso::Fuori, "~\\Documenti\\.nascosto\\f.txt"},
        {"C:\\Program Files\\x\\y.txt", Atteso::Rifiuta, "riservata"},
        {"c:\\windows\\system32\\x.dll", Atteso::Rifiuta, "riservata"},
        {"D:\\dati\\f.txt", Atteso::Fuori, "D:\\dati\\f.txt"},
        {"/cygdrive/d/dati/f.md", Atteso::Fuori, "D:\\dati\\f.md"},
        {"C:\\Users\\anna2\\x.txt", Atteso::Fuori, "C:\\Users\\anna2\\x.txt"},  // not the home
        {"fuori\\x.txt", Atteso::Fuori, "D:\\altrove\\x.txt"},                  // through a link
        {"rotto\\x.txt", Atteso::Irrisolvibile, "rotto\\x.txt"},
        {"Q:\\x.txt", Atteso::Irrisolvibile, "Q:\\x.txt"},                       // no such drive
    };
    verifica(casi);
}

TEST_F(ScritturaWindows, CartellaInUnLuogoRiservato) {
    // Inside the work folder the inside rules decide, wherever the folder itself lies.
    disco.aggiungi("C:\\Users\\anna\\AppData\\sistema");
    const CasoScrittura casi[] = {
        {"note.txt", Atteso::Consenti, ""},
        {".claude\\x.md", Atteso::Rifiuta, "claude"},
        {"..\\x.txt", Atteso::Rifiuta, "riservata"},
    };
    verifica(casi, "C:\\Users\\anna\\AppData\\sistema");
}

TEST_F(ScritturaWindows, SenzaPercorso) {
    const Luoghi luoghi{"C:\\Users\\anna\\sistema", "C:\\Users\\anna", disco, cartelle_sistema_windows};
    const Chiedi senza{"Claude vuole scrivere un file", "", ""};
    EXPECT_EQ(w::decidi_scrittura("Write", json{{"file_path", 5}}, luoghi), DecisionePermesso(senza));
    EXPECT_EQ(w::decidi_scrittura("Write", json::array(), luoghi), DecisionePermesso(senza));
    EXPECT_EQ(w::decidi_scrittura("NotebookEdit", json{{"file_path", 5}, {"notebook_path", "a.ipynb"}}, luoghi),
              DecisionePermesso(Consenti{}));
}

TEST_F(ScritturaWindows, PermessiLocaliLettiDalDisco) {
    disco.scrivi("C:\\Users\\anna\\sistema\\.claude\\settings.local.json", R"j({"permissions":{"deny":["Bash(rm:*)"]}})j");
    const Luoghi luoghi{"C:\\Users\\anna\\sistema", "C:\\Users\\anna", disco, cartelle_sistema_windows};
    const auto scrivi = [&](std::string contenuto) {
        return w::decidi_scrittura("Write", json{{"file_path", ".claude\\settings.local.json"}, {"content", contenuto}}, luoghi);
    };
    EXPECT_EQ(scrivi(R"j({"permissions":{"allow":[]}})j"), DecisionePermesso(Rifiuta{rifiuto("locali")}));
    EXPECT_EQ(scrivi(R"j({"permissions":{"deny":["Bash(rm:*)","Bash(curl:*)"]}})j"), DecisionePermesso(Consenti{}));
}

// The read rules' table, the same that runs on the real disk under Wine.
TEST(LetturaWindows, Casi) {
    DiscoFinto disco;
    for (auto file : file_casa_windows) disco.scrivi("C:\\Users\\anna\\" + std::string(file), "x");
    const Luoghi luoghi{"C:\\Users\\anna\\sistema", "C:\\Users\\anna", disco, cartelle_sistema_windows};
    for (const auto& caso : casi_lettura_windows("C:\\Users\\anna")) {
        SCOPED_TRACE(caso.percorso);
        const auto rifiuto = w::rifiuto_lettura_percorso(caso.percorso, luoghi.cartella, luoghi, caso.modo);
        EXPECT_EQ(rifiuto.has_value(), caso.rifiutato);
    }
}

// Through a link of the work folder a pattern reaches where the link leads; Claude Code's tools
// judge their fields by the same rule.
TEST(LetturaWindows, CollegamentiEStrumenti) {
    DiscoFinto disco;
    for (auto file : file_casa_windows) disco.scrivi("C:\\Users\\anna\\" + std::string(file), "x");
    disco.collega("C:\\Users\\anna\\sistema\\casa", "C:\\Users\\anna");
    const Luoghi luoghi{"C:\\Users\\anna\\sistema", "C:\\Users\\anna", disco, cartelle_sistema_windows};
    struct Caso {
        std::string_view strumento;
        json ingresso;
        bool rifiutato;
    };
    const Caso casi[] = {
        {"Glob", {{"pattern", "*\\.ssh\\*"}}, true},
        {"Glob", {{"pattern", "c?sa/.kube/config"}}, true},
        {"Glob", {{"pattern", "*\\Documenti\\*.txt"}}, false},
        {"Glob", {{"pattern", "**\\*.csv"}, {"path", "dati"}}, false},
        {"Grep", {{"pattern", "x"}, {"path", "casa"}}, true},
        {"Grep", {{"pattern", "x"}, {"path", "casa\\Documenti"}}, false},
        {"Grep", {{"pattern", "x"}, {"path", "C:.."}}, true},
        {"Read", {{"file_path", "\\\\server\\share\\notes.txt"}}, true},
        {"Read", {{"file_path", "C:\\Users\\anna\\Documenti\\server.pem::$DATA"}}, true},
        {"NotebookRead", {{"notebook_path", "casa\\.kube\\x.ipynb"}}, true},
        {"LS", {{"path", "casa\\AppData"}}, true},
        {"Read", {{"file_path", "casa\\Documenti\\nota.txt"}}, false},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(std::string(caso.strumento) + " " + caso.ingresso.dump());
        EXPECT_EQ(w::rifiuto_lettura(caso.strumento, caso.ingresso, luoghi).has_value(), caso.rifiutato);
    }
}

TEST(SintassiWindows, DaGitBash) {
    EXPECT_EQ(w::da_git_bash("/c/Users/anna/a.txt"), "C:\\Users\\anna\\a.txt");
    EXPECT_EQ(w::da_git_bash("/cygdrive/d/dati/f.md"), "D:\\dati\\f.md");
    EXPECT_EQ(w::da_git_bash("/c"), "/c");
    EXPECT_EQ(w::da_git_bash("/cc/x"), "/cc/x");
    EXPECT_EQ(w::da_git_bash("C:\\x"), "C:\\x");
}

TEST(SintassiWindows, RisolviPercorso) {
    DiscoFinto disco;
    disco.aggiungi("C:\\Users\\Anna");
    EXPECT_EQ(w::risolvi_percorso("c:\\users\\anna\\.\\x\\..\\y\\z.txt", disco), "C:\\Users\\Anna\\y\\z.txt");
    EXPECT_EQ(w::risolvi_percorso("C:\\..\\..\\Users", disco), "C:\\Users");
    EXPECT_EQ(w::risolvi_percorso("relativo\\x", disco), std::nullopt);
    EXPECT_EQ(w::risolvi_percorso("Q:\\x", disco), std::nullopt);
}

// Devices and servers are told by the text alone, before the disk is asked about them.
TEST(SintassiWindows, LuogoDelTesto) {
    using w::Luogo;
    struct Caso {
        std::string_view percorso;
        Luogo atteso;
    };
    const Caso casi[] = {
        {"C:\\Users\\anna\\note.txt", Luogo::Disco},
        {"\\\\?\\C:\\Users\\anna", Luogo::Disco},
        {"\\\\?\\c:", Luogo::Disco},
        {"C:\\Users\\anna\\console.txt", Luogo::Disco},
        {"C:\\Users\\anna\\nullo", Luogo::Disco},
        {"\\\\.\\PhysicalDrive0", Luogo::Dispositivo},
        {"//./pipe/x", Luogo::Dispositivo},
        {"\\\\.\\C:\\x.txt", Luogo::Dispositivo},
        {"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume1\\x", Luogo::Dispositivo},
        {"\\\\?\\Volume{1234}\\x", Luogo::Dispositivo},
        {"\\??\\C:\\x", Luogo::Dispositivo},
        {"C:\\Users\\anna\\NUL", Luogo::Dispositivo},
        {"C:\\Users\\anna\\nul.txt", Luogo::Dispositivo},
        {"C:\\Users\\anna\\CON .log", Luogo::Dispositivo},
        {"C:\\Users\\anna\\com1\\x.txt", Luogo::Dispositivo},
        {"C:/Users/anna/Lpt9", Luogo::Dispositivo},
        {"C:\\Users\\anna\\COM\xC2\xB9", Luogo::Dispositivo},
        {"C:\\Users\\anna\\conout$", Luogo::Dispositivo},
        {"C:\\Users\\anna\\aux:flusso", Luogo::Dispositivo},
        {"\\\\server\\share\\x.txt", Luogo::Rete},
        {"//server/share/x.txt", Luogo::Rete},
        {"\\\\?\\UNC\\server\\share\\x", Luogo::Rete},
        {"\\\\?\\unc\\server\\share", Luogo::Rete},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.percorso);
        EXPECT_EQ(w::luogo_del_testo(caso.percorso), caso.atteso);
    }
}

TEST(SintassiWindows, TestiComponenti) {
    EXPECT_EQ(w::testi_componenti("allegati\\2026-03-07\\foto.jpg"),
              (std::vector<std::string>{"allegati", "2026-03-07", "foto.jpg"}));
    EXPECT_EQ(w::testi_componenti("C:\\Users"), (std::vector<std::string>{"C:", "\\", "Users"}));
    EXPECT_EQ(w::testi_componenti("\\\\server\\share\\x"), (std::vector<std::string>{"\\\\server\\share", "\\", "x"}));
    EXPECT_EQ(w::testi_componenti(".\\a\\..\\b"), (std::vector<std::string>{".", "a", "..", "b"}));
    EXPECT_EQ(w::testi_componenti("a\\\xFF"), (std::vector<std::string>{"a", "\xEF\xBF\xBD"}));
}

TEST(SintassiWindows, CartellaRiservata) {
    struct Caso {
        std::string_view percorso;
        bool atteso;
    };
    const Caso casi[] = {
        {"C:\\Users\\anna\\.ssh\\id_rsa", true},
        {"C:\\Users\\anna\\AppData\\Roaming\\x.txt", true},
        {"C:\\Users\\anna\\dorvanta\\controllo\\x", true},
        {"C:\\Users\\anna\\dorvanta\\telegram\\config.env", true},
        {"C:\\Users\\anna\\dorvanta\\collegamenti\\x", false},
        {"D:\\progetti\\.kit\\installer.json", true},
        {"D:\\progetti\\.KIT\\installer.json", false},
        {"C:\\Users\\anna\\Documenti\\foto.jpg", false},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.percorso);
        EXPECT_EQ(w::in_cartella_riservata(caso.percorso, "C:\\Users\\anna"), caso.atteso);
    }
}

}  // namespace
}  // namespace vrk::chat::regole
