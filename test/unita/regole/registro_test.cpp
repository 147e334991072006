#include "aiuto.hpp"

#include "piattaforma/testo.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace vrk::chat::regole {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view intestazione =
    "# Registro delle approvazioni della chat\n\nOgni volta che Claude, nella chat dell'app, vuole usare uno strumento che può cambiare qualcosa, qui c'è una riga: quando, cosa, la decisione e chi l'ha presa (tu, oppure una regola automatica dell'app o del Kit). Lo scrive solo l'app: Claude non lo può cambiare. Password, chiavi, email e numeri lunghi si tolgono prima di scrivere.\n\n";

class Registro : public ::testing::Test {
protected:
    std::string home() const { return radice.testo(); }
    std::string cartella() const { return (radice / "sistema").string(); }
    fs::path file() const { return radice / "sistema/registro/approvazioni.md"; }
    std::vector<std::string> righe() const {
        std::vector<std::string> uscita;
        const auto tutto = prova::leggi_file(file()).value_or("");
        const auto voci = tutto.substr(std::min(tutto.size(), intestazione.size()));
        for (auto riga : testo::righe(voci)) uscita.emplace_back(riga);
        if (!uscita.empty() && uscita.back().empty()) uscita.pop_back();
        return uscita;
    }
    // The line without its time stamp, which the test cannot know.
    static std::string senza_quando(const std::string& riga) {
        static const std::regex quando(R"(^- \d{4}-\d\d-\d\d \d\d:\d\d · )");
        EXPECT_TRUE(std::regex_search(riga, quando)) << riga;
        return std::regex_replace(riga, quando, "- · ");
    }

    prova::CartellaTemporanea radice;
};

TEST_F(Registro, PrimaESecondaVoce) {
    EXPECT_EQ(intestazione.size(), 380u);
    scrivi_registro_approvazioni(cartella(), home(), "Bash", "ls -la", registro::consentito_kit.decisione, registro::consentito_kit.chi);
    const auto dopo_una = prova::leggi_file(file()).value_or("");
    EXPECT_TRUE(dopo_una.starts_with(intestazione));
    scrivi_registro_approvazioni(cartella(), home(), "Write", "a\nb · c\rd", registro::negato, registro::chi_negato_app("Comando vuoto."));
    const auto tutte = righe();
    ASSERT_EQ(tutte.size(), 2u);
    EXPECT_EQ(senza_quando(tutte[0]), "- · Bash · ls -la · consentito · deciso da: regola automatica della chat (comandi del Kit permessi)");
    EXPECT_EQ(senza_quando(tutte[1]), "- · Write · a b - c d · negato · deciso da: regola dell'app (Comando vuoto.)");
    EXPECT_EQ(prova::leggi_file(file())->find(intestazione, 1), std::string::npos);  // the header once
}

TEST_F(Registro, CampiTagliatiEPuliti) {
    EXPECT_EQ(testo::conta_caratteri(registro::non_fatto.decisione), 64u);
    std::string comando;
    while (comando.size() < 200) comando += "ls ";
    comando.resize(200);
    scrivi_registro_approvazioni(cartella(), home(), "Bash", comando, registro::non_fatto.decisione, registro::non_fatto.chi);
    scrivi_registro_approvazioni(cartella(), home(), "Bash", "curl -H 'Authorization: Bearer abcdef123' " + home() + "/x", "negato", "il cliente");
    // A password on the command line and a character that would show the file under another name.
    scrivi_registro_approvazioni(cartella(), home(), "Bash", "mysql -pCorrettoCavalloBatteria db && echo \u202Egnp.exe", "negato", "il cliente");
    const auto tutte = righe();
    ASSERT_EQ(tutte.size(), 3u);
    EXPECT_EQ(senza_quando(tutte[2]), "- · Bash · mysql -p[chiave] db && echo [U+202E]gnp.exe · negato · deciso da: il cliente");
    EXPECT_EQ(senza_quando(tutte[0]), "- · Bash · " + comando.substr(0, 160) + "... · " +
                                           std::string(testo::primi_caratteri(registro::non_fatto.decisione, 60)) + "... · deciso da: nessuno");
    EXPECT_EQ(senza_quando(tutte[1]), "- · Bash · curl -H 'Authorization: Bearer [chiave]' ~/x · negato · deciso da: il cliente");
}

TEST_F(Registro, NonSegueUnCollegamento) {
    fs::create_directories(radice / "sistema/registro");
    prova::scrivi_file(radice / "bersaglio", "");
    fs::create_symlink(radice / "bersaglio", file());
    scrivi_registro_approvazioni(cartella(), home(), "Bash", "x", "negato", "il cliente");
    EXPECT_EQ(prova::leggi_file(radice / "bersaglio"), "");
}

TEST_F(Registro, CartellaImpossibile) {
    prova::scrivi_file(radice / "sistema/registro", "un file");
    scrivi_registro_approvazioni(cartella(), home(), "Bash", "x", "negato", "il cliente");
    EXPECT_EQ(prova::leggi_file(radice / "sistema/registro"), "un file");
}

TEST(DescriviRichiesta, Casi) {
    const std::string cartella = "/home/anna/sistema";
    struct Caso {
        std::string strumento;
        json ingresso;
        std::string_view atteso;
    };
    const Caso casi[] = {
        {"Bash", {{"command", "  ls  "}, {"file_path", "/x"}}, "  ls  "},
        {"Write", {{"file_path", "/home/anna/sistema//dati/a.txt"}}, "dati/a.txt"},
        {"Write", {{"file_path", "/home/anna/altro/a.txt"}}, "/home/anna/altro/a.txt"},
        {"Write", {{"file_path", "/home/anna/sistemazione/a.txt"}}, "/home/anna/sistemazione/a.txt"},
        {"NotebookEdit", {{"file_path", 1}, {"notebook_path", "/home/anna/sistema/n.ipynb"}}, "n.ipynb"},
        {"Skill", {{"skill", "mia-x"}}, "mia-x"},
        {"Skill", {{"skill", 2}}, ""},
        {"mcp__x__y", {{"q", "x"}}, ""},
        {"Bash", json("ls"), ""},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.ingresso.dump());
        EXPECT_EQ(descrivi_richiesta(caso.strumento, caso.ingresso, cartella), caso.atteso);
    }
    EXPECT_EQ(sostituisci_caratteri("a\r\nb", '\n', '\r', "<>"), "a<><>b");
    EXPECT_EQ(campo_registro("/home/anna", "àèìòù", 3), "àèì...");
}

}  // namespace
}  // namespace vrk::chat::regole
