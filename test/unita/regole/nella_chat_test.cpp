// The shell rules through the chat's own handling of Claude Code's lines, with a stand-in child:
// what a permission request gets, whether its card offers a standing rule, and what the
// approvals register says of a call that Claude Code ran by itself.
#include "unita/chat/aiuto.hpp"

#include "app/chat/regole/regole.hpp"
#include "app/chat/sessioni.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace vrk::chat::interno {
namespace {

json richiesta_bash(std::string_view id, std::string_view comando) {
    const json suggerimenti = json::array({{{"type", "addRules"},
                                            {"behavior", "allow"},
                                            {"destination", "localSettings"},
                                            {"rules", {{{"toolName", "Bash"}, {"ruleContent", comando}}}}}});
    return {{"type", "control_request"},
            {"request_id", id},
            {"request",
             {{"subtype", "can_use_tool"},
              {"tool_name", "Bash"},
              {"input", {{"command", comando}}},
              {"tool_use_id", "toolu_1"},
              {"permission_suggestions", suggerimenti}}}};
}

json uso_bash(std::string_view comando) {
    const json uso = {
        {"type", "tool_use"}, {"id", "toolu_x"}, {"name", "Bash"}, {"input", {{"command", comando}}}};
    return {{"type", "assistant"},
            {"message", {{"id", "msg"}, {"model", "claude-sonnet-5-6"}, {"content", json::array({uso})}}}};
}
json esito_riuscito() {
    const json esito = {
        {"type", "tool_result"}, {"tool_use_id", "toolu_x"}, {"content", ""}, {"is_error", false}};
    return {{"type", "user"}, {"message", {{"role", "user"}, {"content", json::array({esito})}}}};
}

class ComandiNellaChat : public ConFiglio {
protected:
    ComandiNellaChat() {
        std::filesystem::create_directories(home / ".ssh");
        prova::scrivi_file(home / ".ssh" / "id_rsa", "CHIAVE");
        prova::scrivi_file(lavoro / "note.txt", "note");
        std::filesystem::create_directory_symlink(home / ".ssh", lavoro / "chiavi");
    }
};

TEST_F(ComandiNellaChat, LaSchedaOffreSempreSoloPerUnaLetturaNellaCartella) {
    const auto chiave = (home / ".ssh" / "id_rsa").string();
    struct Caso {
        std::string comando;
        std::string_view tipo;  // the event: a card, or the blocked action
        bool sempre;
    };
    const Caso casi[] = {
        {"cat note.txt", "permesso", true},
        {"touch x.txt", "permesso", true},
        {"mkdir -p dati/marzo", "permesso", true},
        {"uniq note.txt copia.txt", "permesso", false},
        {"rg --pre=sh x", "permesso", false},
        {"git log --output=x", "permesso", false},
        {"jq -n env", "permesso", false},
        {"grep -R prezzo .", "bloccato", false},  // the work folder holds a link to the keys
        {"cat " + chiave, "bloccato", false},
        {"cat chiavi/id_rsa", "bloccato", false},
        {"sort -o " + (home / ".bashrc").string() + " note.txt", "bloccato", false},
    };
    int numero = 0;
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.comando);
        const auto lotto = gestisci(richiesta_bash("r-" + std::to_string(++numero), caso.comando));
        ASSERT_EQ(lotto.eventi.size(), 1u);
        EXPECT_EQ(lotto.eventi[0]["tipo"], caso.tipo);
        if (caso.tipo == "permesso") {
            EXPECT_EQ(lotto.eventi[0]["sempre"], caso.sempre);
        }
    }
}

TEST_F(ComandiNellaChat, IGuardRailVedonoOltreLeVirgoletteEICd) {
    struct Caso {
        std::string_view comando;
        std::string_view chiave;
    };
    const Caso casi[] = {
        {"cat ~/.config/dorv''anta/chiave", "chiavi"},
        {"cd ~/.config && cat dorvanta/chiave", "chiavi"},
        {"rm ~/dorvanta/contr*/STOP", "freni"},
        {"systemctl --user stop velandrino-ascolto.service", "moduli"},
        {"crontab -r", "moduli"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.comando);
        const auto lotto = gestisci(richiesta_bash("r", caso.comando));
        const auto testo = regole::rifiuto(caso.chiave);
        EXPECT_EQ(lotto.eventi, (std::vector<json>{{{"testo", testo}, {"tipo", "bloccato"}}}));
        ASSERT_EQ(righe_di(lotto).size(), 1u);
        EXPECT_EQ(righe_di(lotto)[0]["response"]["response"],
                  (json{{"behavior", "deny"}, {"message", testo}}));
    }
}

TEST_F(ComandiNellaChat, IlRegistroDiceChiHaLasciatoPassare) {
    aggiungi_sempre(configurazione.file_chat, lavoro.string(), "Bash(cat note.txt)");
    struct Caso {
        const char* comando;
        bool modo_auto;
        const char* chi;
    };
    const Caso casi[] = {
        {"touch x.txt", true, "auto mode di Claude Code (ha deciso da solo)"},
        {"ls", false, "Claude Code da solo (per lui è un comando di sola lettura)"},
        {"cat note.txt", true, "un tuo «sì, sempre per questo»"},
        {"mkdir -p .vrk", true, "regola automatica della chat (comandi del Kit permessi)"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.comando);
        metti_figlio(caso.modo_auto);
        (void)gestisci(uso_bash(caso.comando));
        (void)gestisci(esito_riuscito());
        EXPECT_TRUE(
            registro().ends_with(std::string(caso.comando) + " · consentito · deciso da: " + caso.chi + "\n"))
            << registro();
    }
}

} // namespace
} // namespace vrk::chat::interno
