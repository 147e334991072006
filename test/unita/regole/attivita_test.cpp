#include "aiuto.hpp"

#include <gtest/gtest.h>

namespace vrk::chat::regole {
namespace {

TEST(Attivita, Righe) {
    const std::string cartella = "/home/anna/sistema";
    struct Caso {
        std::string strumento;
        json ingresso;
        std::string it, en;
    };
    const std::string novanta(90, 'c');
    const std::string nome_lungo = "mcp__" + std::string(36, 'x');  // 41 characters
    const Caso casi[] = {
        {"Glob", {{"pattern", "*"}}, "Cerca nei file", "Searches the files"},
        {"Read", {{"file_path", "/home/anna/sistema//dati/a.txt"}}, "Legge dati/a.txt", "Reads dati/a.txt"},
        {"Read", {{"file_path", "/home/anna/altro/b.txt"}}, "Legge b.txt", "Reads b.txt"},
        {"Read", {{"path", "/x"}}, "Legge ", "Reads "},
        {"Read", json::array(), "Legge ", "Reads "},
        {"Write", {{"file_path", 3}, {"notebook_path", "/home/anna/sistema/n.ipynb"}}, "Scrive n.ipynb", "Writes n.ipynb"},
        {"NotebookEdit", {{"notebook_path", "/home/anna/sistema/q/n.ipynb"}}, "Modifica q/n.ipynb", "Edits q/n.ipynb"},
        {"MultiEdit", {{"file_path", "/home/anna/sistemazione/x"}}, "Modifica x", "Edits x"},
        {"Bash", {{"command", novanta}}, "Comando: " + novanta, "Command: " + novanta},
        {"Bash", {{"command", novanta + "d"}}, "Comando: " + novanta + "...", "Command: " + novanta + "..."},
        {"Agent", json::object(), "Chiede aiuto a un assistente", "Asks an assistant for help"},
        {"WebSearch", json::object(), "Cerca sul web", "Searches the web"},
        {"TodoWrite", json::object(), "Aggiorna la lista delle cose da fare", "Updates the to-do list"},
        {"Skill", {{"skill", "mia-vendite"}, {"command", "x"}}, "Usa la skill mia-vendite", "Uses the skill mia-vendite"},
        {"Skill", {{"skill", 1}, {"command", "/report"}}, "Usa la skill /report", "Uses the skill /report"},
        {"Skill", json::object(), "Usa la skill ", "Uses the skill "},
        {"read", {{"file_path", "/x"}}, "Usa read", "Uses read"},
        {nome_lungo, json::object(), "Usa " + nome_lungo.substr(0, 40) + "...", "Uses " + nome_lungo.substr(0, 40) + "..."},
        {"", json::object(), "Usa ", "Uses "},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.strumento + " " + caso.ingresso.dump());
        EXPECT_EQ(descrivi_strumento(caso.strumento, caso.ingresso, cartella), caso.it);
        LinguaTemporanea inglese(true);
        EXPECT_EQ(descrivi_strumento(caso.strumento, caso.ingresso, cartella), caso.en);
    }
}

TEST(Attivita, AccorciaTesto) {
    EXPECT_EQ(accorcia_testo("àèì", 3), "àèì");
    EXPECT_EQ(accorcia_testo("àèìò", 3), "àèì...");
    EXPECT_EQ(accorcia_testo("", 0), "");
}

}  // namespace
}  // namespace vrk::chat::regole
