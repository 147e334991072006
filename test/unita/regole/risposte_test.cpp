#include "aiuto.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace vrk::chat::regole {
namespace {

TEST(Risposte, Righe) {
    const json ingresso = {{"command", "ls"}};
    EXPECT_EQ(riga_json(risposta_consenti("r1", ingresso)),
              R"j({"response":{"request_id":"r1","response":{"behavior":"allow","updatedInput":{"command":"ls"}},"subtype":"success"},"type":"control_response"})j"
              "\n");
    EXPECT_EQ(riga_json(risposta_consenti("r2", json())),
              R"j({"response":{"request_id":"r2","response":{"behavior":"allow","updatedInput":null},"subtype":"success"},"type":"control_response"})j"
              "\n");
    EXPECT_EQ(riga_json(risposta_consenti("r3", ingresso, aggiornamento_permessi("Bash(git status)"))),
              R"j({"response":{"request_id":"r3","response":{"behavior":"allow","updatedInput":{"command":"ls"},"updatedPermissions":[{"behavior":"allow","destination":"session","rules":[{"ruleContent":"git status","toolName":"Bash"}],"type":"addRules"}]},"subtype":"success"},"type":"control_response"})j"
              "\n");
    EXPECT_EQ(riga_json(risposta_nega("r4", "No.\n")),
              R"j({"response":{"request_id":"r4","response":{"behavior":"deny","message":"No.\n"},"subtype":"success"},"type":"control_response"})j"
              "\n");
    EXPECT_EQ(riga_json(risposta_errore("r5")),
              R"j({"response":{"error":"richiesta non gestita dall'app","request_id":"r5","subtype":"error"},"type":"control_response"})j"
              "\n");
}

TEST(Risposte, RegolaSuggerita) {
    const prova::CartellaTemporanea home;
    const auto lavoro = home / "sistema";
    std::filesystem::create_directories(lavoro);
    struct Caso {
        std::string_view nome;
        json suggerimenti;
        std::optional<std::string> regola;
    };
    const json buona = {{"type", "addRules"}, {"behavior", "allow"}, {"destination", "localSettings"},
                        {"rules", {{{"toolName", "Bash"}, {"ruleContent", "  git status  "}}}}};
    const Caso casi[] = {
        {"prima un altro tipo", {{{"type", "setMode"}, {"mode", "acceptEdits"}}, buona}, "Bash(git status)"},
        {"non un array", buona, std::nullopt},
        {"comportamento deny", {{{"type", "addRules"}, {"behavior", "deny"}, {"rules", buona["rules"]}}}, std::nullopt},
        {"altro strumento", {{{"type", "addRules"}, {"behavior", "allow"}, {"rules", {{{"toolName", "Read"}, {"ruleContent", "ls"}}}}}}, std::nullopt},
        {"asterisco", {{{"type", "addRules"}, {"behavior", "allow"}, {"rules", {{{"toolName", "Bash"}, {"ruleContent", "git log:*"}}}}}}, std::nullopt},
        {"rules non array", {{{"type", "addRules"}, {"behavior", "allow"}, {"rules", "x"}}}, std::nullopt},
        {"la prima regola buona vince",
         {{{"type", "addRules"}, {"behavior", "allow"},
           {"rules", {{{"toolName", "Bash"}, {"ruleContent", 3}}, "x", {{"toolName", "Bash"}, {"ruleContent", "ls -la"}}, {{"toolName", "Bash"}, {"ruleContent", "pwd"}}}}}},
         "Bash(ls -la)"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(regola_suggerita(caso.suggerimenti, lavoro.string(), home.testo()), caso.regola);
    }
}

TEST(Risposte, ContenutoETogliFineRiga) {
    EXPECT_EQ(contenuto_regola("Bash(Bash(ls -la))"), "ls -la");
    EXPECT_EQ(contenuto_regola("Bash(git status)"), "git status");
    EXPECT_EQ(contenuto_regola("ls))"), "ls");
    EXPECT_EQ(contenuto_regola("Bash()"), "");
    EXPECT_EQ(togli_fine_riga("a\r\n"), "a");
    EXPECT_EQ(togli_fine_riga("a\n"), "a");
    EXPECT_EQ(togli_fine_riga("a\n\n"), "a\n");
    EXPECT_EQ(togli_fine_riga("a\r"), "a\r");
    EXPECT_EQ(togli_fine_riga(""), "");
}

}  // namespace
}  // namespace vrk::chat::regole
