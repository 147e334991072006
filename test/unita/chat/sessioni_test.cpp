#include "app/chat/sessioni.hpp"

#include "supporto/supporto.hpp"

#include <filesystem>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <regex>

namespace vrk::chat::interno {
namespace {

using prova::LinguaTemporanea;

TEST(IdSessione, Forma) {
    struct Caso {
        const char* testo;
        bool valido;
    };
    const Caso casi[] = {
        {"5eff8b16-4d7e-43f1-b212-10a434a97851", true},
        {"5EFF8B16-4D7E-43F1-B212-10A434A97851", true},
        {"5eff8b16_4d7e-43f1-b212-10a434a97851", false},
        {"5eff8b16-4d7e-43f1-b212-10a434a9785", false},
        {"5eff8b16-4d7e-43f1-b212-10a434a978512", false},
        {"5eff8b16-4d7e-43f1-b212-10a434a9785g", false},
        {"5eff8b164-d7e-43f1-b212-10a434a97851", false},
        {"", false},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.testo);
        EXPECT_EQ(e_id_sessione(caso.testo), caso.valido);
    }
}

class FileChat : public ::testing::Test {
protected:
    json leggi() const { return json::parse(prova::leggi_file(file).value_or("null")); }
    json voce() const { return leggi()["cartelle"][cartella]; }

    prova::CartellaTemporanea cartella_prova;
    std::string file = (cartella_prova / "supporto" / "chat.json").string();
    std::string cartella = "/home/anna/sistema";
};

TEST_F(FileChat, DimenticareSenzaFileCreaLaVoce) {
    dimentica_sessione_cartella(file, cartella);
    const auto tutto = leggi();
    ASSERT_EQ(tutto["cartelle"].size(), 1u);
    EXPECT_EQ(voce().size(), 1u);
    EXPECT_TRUE(std::regex_match(voce()["aggiornato"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d{4})")));
    // Pretty-printed with two spaces, and the customer's alone.
    EXPECT_NE(prova::leggi_file(file)->find("\n  \"cartelle\": {"), std::string::npos);
    struct stat info{};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(FileChat, VociRovinateSiRifanno) {
    prova::scrivi_file(file, R"({"altro": [1, 2], "cartelle": {"/home/anna/sistema": "testo", "/home/anna/altro": {"sessione": "x"}}})");
    salva_sessione_cartella(file, cartella, "5eff8b16-4d7e-43f1-b212-10a434a97851");
    const auto tutto = leggi();
    EXPECT_EQ(tutto["altro"], json::array({1, 2}));
    EXPECT_EQ(tutto["cartelle"]["/home/anna/altro"], (json{{"sessione", "x"}}));
    EXPECT_EQ(voce().size(), 2u);
    EXPECT_EQ(voce()["sessione"], "5eff8b16-4d7e-43f1-b212-10a434a97851");

    // A file that is not JSON is read as empty and replaced by a well-formed one.
    prova::scrivi_file(file, "{non json");
    EXPECT_EQ(carica_chat_json(file), (json{{"cartelle", json::object()}}));
    dimentica_sessione_cartella(file, cartella);
    EXPECT_EQ(leggi()["cartelle"].size(), 1u);
}

TEST_F(FileChat, RegoleSempre) {
    aggiungi_sempre(file, cartella, "Bash(ls -la)");
    aggiungi_sempre(file, cartella, "Bash(ls -la)");
    EXPECT_EQ(voce()["sempre"], json::array({"Bash(ls -la)"}));

    // Only valid rules are read; a change keeps every stored text, so that one that no longer
    // passes leaves at a child's start, where the customer is told.
    json tutto = leggi();
    tutto["cartelle"][cartella]["sempre"] = json::array({"Bash(ls -la)", "Read(./**)", "Bash(rm *)", 7, "Bash()"});
    prova::scrivi_file(file, tutto.dump());
    EXPECT_EQ(regole_sempre(voce()), std::vector<std::string>{"Bash(ls -la)"});
    aggiungi_sempre(file, cartella, "Bash(git status)");
    EXPECT_EQ(voce()["sempre"], json::array({"Bash(ls -la)", "Read(./**)", "Bash(rm *)", "Bash()", "Bash(git status)"}));
    EXPECT_TRUE(voce()["aggiornato"].is_string());
}

// Rules saved before the low-risk test grew narrower, or whose files now lead out of the folder.
TEST_F(FileChat, RegoleCheNonPassanoPiuSiTolgonoDicendolo) {
    const LinguaTemporanea italiano(false);
    prova::CartellaTemporanea casa;
    const auto lavoro = casa / "sistema";
    std::filesystem::create_directories(lavoro);
    prova::scrivi_file(casa / ".ssh" / "id_rsa", "chiave");
    std::filesystem::create_symlink(casa / ".ssh", lavoro / "chiavi");
    const auto sistema = prova::utf8(lavoro);
    const json voce_salvata = {{"sempre", {"Bash(ls -la)", "Bash(cat chiavi/id_rsa)", "Bash(rm -rf dati)", "Read(./**)", "Bash(git status)"}}};
    prova::scrivi_file(file, json{{"cartelle", {{sistema, voce_salvata}}}}.dump());

    std::vector<json> eventi;
    const auto valide = sempre_per_avvio(file, sistema, casa.testo(), voce_cartella_chat(file, sistema), eventi);
    EXPECT_EQ(valide, (std::vector<std::string>{"Bash(ls -la)", "Bash(git status)"}));
    EXPECT_EQ(leggi()["cartelle"][sistema]["sempre"], json::array({"Bash(ls -la)", "Bash(git status)"}));
    EXPECT_EQ(eventi, (std::vector<json>{{{"testo", "Ho tolto dai tuoi «sì, sempre» questi comandi, che non passano più il controllo dei comandi sicuri: "
                                                    "«cat chiavi/id_rsa», «rm -rf dati», «Read(./**)». Da ora te li chiedo ogni volta."},
                                          {"tipo", "avviso"}}}));
    const auto registro = prova::leggi_file(lavoro / "registro" / "approvazioni.md").value_or("");
    EXPECT_NE(registro.find(" · Bash · cat chiavi/id_rsa · «sì, sempre» tolto · deciso da: regola dell'app (non è più un comando preciso a basso rischio: si chiede ogni volta)\n"),
              std::string::npos) << registro;
    EXPECT_NE(registro.find(" · Bash · rm -rf dati · «sì, sempre» tolto"), std::string::npos) << registro;

    // Once taken out, they are not told again.
    eventi.clear();
    EXPECT_EQ(sempre_per_avvio(file, sistema, casa.testo(), voce_cartella_chat(file, sistema), eventi), valide);
    EXPECT_TRUE(eventi.empty());
}

TEST_F(FileChat, AlMassimoCinquantaRegole) {
    json regole = json::array();
    for (int i = 0; i < 50; ++i) regole.push_back("Bash(ls cartella" + std::to_string(i) + ")");
    prova::scrivi_file(file, json{{"cartelle", {{cartella, {{"sempre", regole}}}}}}.dump());
    aggiungi_sempre(file, cartella, "Bash(ls altra)");
    EXPECT_EQ(voce()["sempre"], regole);
}

TEST_F(FileChat, LetturaDellaVoce) {
    EXPECT_TRUE(voce_cartella_chat(file, cartella).is_null());
    prova::scrivi_file(file, json{{"cartelle", {{cartella, {{"sessione", "5EFF8B16-4D7E-43F1-B212-10A434A97851"}}}}}}.dump());
    EXPECT_EQ(sessione_cartella(voce_cartella_chat(file, cartella)), "5EFF8B16-4D7E-43F1-B212-10A434A97851");
    prova::scrivi_file(file, json{{"cartelle", {{cartella, {{"sessione", "5eff8b16-4d7e-43f1-b212-10a434a9785"}}}}}}.dump());
    EXPECT_FALSE(sessione_cartella(voce_cartella_chat(file, cartella)).has_value());
}

}  // namespace
}  // namespace vrk::chat::interno
