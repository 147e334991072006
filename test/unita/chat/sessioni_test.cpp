#include "app/chat/sessioni.hpp"

#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <regex>

namespace vrk::chat::interno {
namespace {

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

    // Only valid rules are read and written back: other tools, wildcards and other values go.
    json tutto = leggi();
    tutto["cartelle"][cartella]["sempre"] = json::array({"Bash(ls -la)", "Read(./**)", "Bash(rm *)", 7, "Bash()"});
    prova::scrivi_file(file, tutto.dump());
    EXPECT_EQ(regole_sempre(voce()), std::vector<std::string>{"Bash(ls -la)"});
    aggiungi_sempre(file, cartella, "Bash(git status)");
    EXPECT_EQ(voce()["sempre"], json::array({"Bash(ls -la)", "Bash(git status)"}));
    EXPECT_TRUE(voce()["aggiornato"].is_string());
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
