// What the hidden sign-in reads in Claude Code's output: the sign-in link and the last sentence.
#include "app/connessioni/connessioni.hpp"

#include <gtest/gtest.h>

namespace vrk::connessioni {
namespace {

TEST(LinkAccesso, PrimoLinkDellePagineDiClaude) {
    struct Caso {
        std::string testo;
        std::optional<std::string> link;
    };
    const std::string lungo = "https://claude.ai/oauth/" + std::string(3990, 'a');
    const Caso casi[] = {
        {"visit:\nhttps://claude.ai/oauth/authorize?x=1\nPaste code", "https://claude.ai/oauth/authorize?x=1"},
        {"(vedi https://console.anthropic.com/login).", "https://console.anthropic.com/login"},
        {"https://platform.claude.com/a;,", "https://platform.claude.com/a"},
        {"https://esempio.it/x https://anthropic.com/accedi", "https://anthropic.com/accedi"},
        {"http://claude.ai/oauth", std::nullopt},
        {"https://claude.ai.esempio.it/oauth", std::nullopt},
        {"https://claude.ai", std::nullopt},  // a host without a page
        {"a\u00a0https://claude.ai/b\u3000c", "https://claude.ai/b"},
        {lungo, std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.testo.substr(0, 60));
        EXPECT_EQ(trova_link_accesso(caso.testo), caso.link);
    }
    EXPECT_EQ(trova_link_accesso(lungo.substr(0, 3999)), lungo.substr(0, 3999));
}

TEST(MessaggioAccesso, UltimaRigaUtile) {
    struct Caso {
        std::string uscita, messaggio;
    };
    const Caso casi[] = {
        {"Opening browser\nvisit:\nhttps://claude.ai/x\nPaste code here if prompted > OAuth error: invalid_grant\n",
         "OAuth error: invalid_grant"},
        {"Errore di rete: riprova\n  https://claude.ai/oauth/authorize?x  \n", "Errore di rete: riprova"},
        {"https://claude.ai/x\n\n", ""},
        {std::string(250, 'e') + "\n", std::string(200, 'e')},
        // A sign-in that echoes the pasted code never hands it back.
        {"Paste code here if prompted > Xk3_Pq9-z.T#st4te-Ab12\nInvalid code 'Xk3_Pq9-z.T#st4te-Ab12'.\n",
         "Invalid code '[nascosto]'."},
        {"Codice Xk3Pq9zT#st4teAb12. Riprova\n", "Codice [nascosto]. Riprova"},
        {"Errore #42 del server\n", "Errore #42 del server"},  // too short to be a code
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.uscita.substr(0, 60));
        EXPECT_EQ(messaggio_accesso(caso.uscita), caso.messaggio);
    }
}

}  // namespace
}  // namespace vrk::connessioni
