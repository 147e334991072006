// The guard rails and the remembered-command test against the forms a shell gives a command:
// quotes, wildcards, braces, cd chains, full-width letters, options that write or run, and file
// arguments that leave the work folder on the disk.
#include "aiuto.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace vrk::chat::regole {
namespace {

TEST(GuardRailsNormalizzati, ComandiDaNonRicordare) {
    struct Caso {
        std::string_view comando;
        bool atteso;
    };
    const Caso casi[] = {
        // Options that write a file, run a program or change something.
        {"rg --pre=sh x", false},
        {"rg --pre sh x", false},
        {"rg -z x", false},
        {"rg -iz x", false},
        {"sort -o out.txt dati.txt", false},
        {"sort -nro out.txt dati.txt", false},
        {"sort --out=x dati.txt", false},
        {"sort --compress-program=sh dati.txt", false},
        {"sort -T tmp dati.txt", false},
        {"uniq dati.txt copia.txt", false},
        {"tree -o albero.txt", false},
        {"tree -R", false},
        {"git diff --output=x", false},
        {"git log --output=x", false},
        {"git log --outp=x", false},
        {"git diff --ext-diff", false},
        {"git show --textconv HEAD", false},
        {"date -s 2020-01-01", false},
        {"file -C -m magia", false},
        {"wc --files0-from=elenco", false},
        {"jq -n env", false},
        {"jq env.HOME dati.json", false},
        // File arguments that leave the folder.
        {"cat /home/anna/.ssh/id_rsa", false},
        {"cat /etc/passwd", false},
        {"cat ../fuori.txt", false},
        {"cat docs/../../fuori.txt", false},
        {"grep -f/etc/shadow x", false},
        {"diff --to-file=/etc/passwd x", false},
        {"cat -- /etc/passwd", false},
        {"ls ~", false},
        {"cat C:/Users/anna/x", false},
        // Ordinary reading stays rememberable.
        {"sort -t, -k2 dati.csv", true},
        {"sort -r dati.txt", true},
        {"uniq dati.txt", true},
        {"tree -L 2", true},
        {"rg TODO docs", true},
        {"git log --oneline -5", true},
        {"git diff --stat", true},
        {"jq .nome dati.json", true},
        {"grep -rn prezzo .", true},
        {"ls -la docs", true},
        {"touch x.txt", true},
        {"mkdir nuova", true},
        {"mkdir -p dati/marzo", true},
        {"touch ../fuori.txt", false},
        {"grep -R prezzo .", false},  // follows links: never remembered
        {"rg -L prezzo", false},
        {"ls -L docs", false},
        {"cat docs/../note.md", false}, // ".." is never judged by its text
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.comando);
        EXPECT_EQ(comando_a_basso_rischio(caso.comando), caso.atteso);
    }
}

// A home with a key, and a work folder that holds links to it and to the home.
class SulDisco : public ::testing::Test {
protected:
    SulDisco() {
        std::filesystem::create_directories(home / ".ssh");
        std::filesystem::create_directories(home / "Documenti");
        std::filesystem::create_directories(lavoro / "docs");
        prova::scrivi_file(home / ".ssh" / "id_rsa", "CHIAVE");
        prova::scrivi_file(lavoro / "note.txt", "note");
        std::filesystem::create_directory_symlink(home / ".ssh", lavoro / "chiavi");
        std::filesystem::create_directory_symlink(home.percorso(), lavoro / "casa");
        std::filesystem::create_symlink(home / ".ssh" / "id_rsa", lavoro / "id.txt");
    }
    bool ricordabile(std::string_view comando) const {
        return comando_a_basso_rischio(comando, lavoro.string(), home.testo());
    }

    prova::CartellaTemporanea home;
    std::filesystem::path lavoro = home / "sistema";
};

TEST_F(SulDisco, GliArgomentiRestanoNellaCartella) {
    struct Caso {
        std::string_view comando;
        bool atteso;
    };
    const Caso casi[] = {
        {"cat note.txt", true},
        {"ls docs", true},
        {"cat nuovo.txt", true}, // not there yet, and would be inside
        {"cat chiavi/id_rsa", false},
        {"ls chiavi", false},
        {"cat id.txt", false},
        {"cat casa/.bashrc", false},
        {"cat casa/Documenti/x.txt", false},
        {"wc -l --files0-from=chiavi/x", false},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.comando);
        EXPECT_EQ(ricordabile(caso.comando), caso.atteso);
    }
    // A work folder inside a reserved folder of the home gives no standing rule at all.
    std::filesystem::create_directories(home / ".ssh" / "lavoro");
    EXPECT_FALSE(comando_a_basso_rischio("cat note.txt", (home / ".ssh" / "lavoro").string(), home.testo()));
}

TEST_F(SulDisco, UnaRegolaSalvataRipassaAllAvvio) {
    const std::vector<std::string> salvate = {"Bash(cat note.txt)", "Bash(touch x.txt)", "Bash(cat chiavi/id_rsa)",
                                              "Bash(cat /home/anna/.ssh/id_rsa)", "Bash(touch kit.mjs)", "Bash(mkdir chiavi/x)"};
    const auto regole = regole_permesse_chat(false, salvate, lavoro.string(), home.testo());
    EXPECT_EQ(std::count(regole.begin(), regole.end(), "Bash(cat note.txt)"), 1);
    EXPECT_EQ(std::count(regole.begin(), regole.end(), "Bash(touch x.txt)"), 1);
    for (const auto& vietata : std::span(salvate).subspan(2))
        EXPECT_EQ(std::find(regole.begin(), regole.end(), vietata), regole.end()) << vietata;
}

TEST(ChiHaDeciso, SecondoLeRegoleDate) {
    const std::vector<std::string> sempre = {"Bash(ls -la)"};
    struct Caso {
        std::string_view strumento;
        std::string_view comando;
        bool ridotta;
        bool modo_auto;
        VoceRegistro atteso;
    };
    const Caso casi[] = {
        {"Bash", "touch x.txt", false, true, registro::consentito_auto},
        {"Bash", "touch x.txt", false, false, registro::consentito_claude},
        {"Bash", " ls -la ", false, false, registro::consentito_sempre},
        {"Bash", "node kit.mjs stato --json", false, true, registro::consentito_kit},
        {"Bash", "node moduli/benvenuto/benvenuto.mjs piano x", false, false, registro::consentito_kit},
        {"Bash", "mkdir -p .vrk && ls -la", false, false, registro::consentito_kit},
        {"Bash", "ls -la && touch x.txt", false, true, registro::consentito_auto},
        // Under a stop switch the child had only the status rules.
        {"Bash", "mkdir -p .vrk", true, false, registro::consentito_claude},
        {"Edit", "a.md", false, true, registro::consentito_auto},
        {"Edit", "a.md", false, false, registro::consentito_interno},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(std::string(caso.comando) + (caso.modo_auto ? " (auto)" : ""));
        EXPECT_EQ(
            registro::chi_consentito(caso.strumento, caso.comando, sempre, caso.ridotta, caso.modo_auto),
            caso.atteso.chi);
    }
}

TEST(SkillNormalizzata, ChiaviComeLeLeggeYaml) {
    struct Caso {
        std::string_view testo;
        bool rifiutata;
    };
    const Caso casi[] = {
        {"---\n\"allowed-tools\": Bash\n---", true},
        {"---\n'hooks' : x\n---", true},
        {"---\n{allowed-tools: Bash, name: x}\n---", true},
        {"---\n{name: x, \"permissionMode\": auto}\n---", true},
        {"---\n{name: x,\n permission-mode: auto}\n---", true},
        {"---\n\"allowed\\x2dtools\": Bash\n---", true},
        {"---\n!!str hooks: x\n---", true},
        {"---\n? allowed_tools\n: Bash\n---", true},
        {"---\n\xEF\xBD\x81llowed-tools: Bash\n---", true},
        {"---\nname: \"allowed-tools\"\ndescription: a, b\n---", false},
        {"---\n\"hooksmith\": x\n---", false},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.testo);
        const auto decisione =
            chiedi_salva_skill(".claude/skills/mia-x/SKILL.md", json{{"content", caso.testo}});
        EXPECT_EQ(decisione == DecisionePermesso{Rifiuta{rifiuto("skill")}}, caso.rifiutata);
    }
}

} // namespace
} // namespace vrk::chat::regole
