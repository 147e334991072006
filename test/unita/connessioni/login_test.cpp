#include "app/connessioni/connessioni.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

namespace vrk::connessioni {
namespace {

using prova::CartellaTemporanea;
using prova::scrivi_file;
using prova::VariabileTemporanea;

TEST(LoginClaude, Account) {
    struct Caso {
        std::string_view email;
        std::optional<std::string_view> account;
    };
    const Caso casi[] = {
        {"mario@esempio.it", "m***@esempio.it"},
        {"  Mario.Rossi@Esempio.IT ", "M***@esempio.it"},
        {"édouard@x.fr", "é***@x.fr"},  // a domain of exactly 3 bytes
        {"@esempio.it", std::nullopt},
        {"a@@esempio.it", std::nullopt},
        {"_mario@esempio.it", std::nullopt},
        {"mario@esempio", std::nullopt},
        {"mario@e.x", "m***@e.x"},
        {"mario@e.", std::nullopt},
        {"mario@es", std::nullopt},
        {"mario@esem pio.it", std::nullopt},
        {"mario", std::nullopt},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.email);
        const auto login = login_da_stato({{"loggedIn", true}, {"email", caso.email}});
        EXPECT_EQ(login.account, caso.account);
    }
    const std::string lungo = "m@" + std::string(78, 'a') + ".it";
    EXPECT_FALSE(login_da_stato({{"loggedIn", true}, {"email", lungo}}).account.has_value());
    EXPECT_TRUE(login_da_stato({{"loggedIn", true}, {"email", lungo.substr(0, lungo.size() - 1)}}).account.has_value());
    // Only a signed-in account is shown.
    EXPECT_FALSE(login_da_stato({{"loggedIn", false}, {"email", "mario@esempio.it"}}).account.has_value());
}

TEST(LoginClaude, PianoEAccesso) {
    struct Caso {
        json stato;
        std::optional<bool> accesso;
        std::optional<std::string_view> piano;
    };
    const Caso casi[] = {
        {{{"loggedIn", true}, {"subscriptionType", "Max"}}, true, "max"},
        {{{"loggedIn", false}, {"subscriptionType", "team_premium"}}, false, "team_premium"},
        {{{"loggedIn", "si"}, {"subscriptionType", "pro plus"}}, std::nullopt, std::nullopt},
        {{{"subscriptionType", std::string(21, 'a')}}, std::nullopt, std::nullopt},
        {{{"subscriptionType", std::string(20, 'a')}}, std::nullopt, "aaaaaaaaaaaaaaaaaaaa"},
        {json::array(), std::nullopt, std::nullopt},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.stato.dump());
        const auto login = login_da_stato(caso.stato);
        EXPECT_EQ(login.accesso, caso.accesso);
        EXPECT_EQ(login.piano, caso.piano);
    }
}

TEST(LoginClaude, DalClaudeFinto) {
    CartellaTemporanea casa;
    VariabileTemporanea home("HOME", casa.testo());
    VariabileTemporanea secco("VRK_INSTALLER_DRY_RUN", "1");
    VariabileTemporanea bin("VRK_CLAUDE_BIN", std::string(VRK_CARTELLA_FINTI) + "/claude");
    VariabileTemporanea scenario("VRK_FINTO_SCENARIO", (casa / "scenario.json").string());
    scrivi_file(casa / "scenario.json",
                R"({"stato_accesso":{"loggedIn":true,"email":"anna@esempio.it","subscriptionType":"pro"}})");
    const auto login = leggi_login_claude(casa.testo());
    EXPECT_EQ(login.accesso, true);
    EXPECT_EQ(login.piano, "pro");
    EXPECT_EQ(login.account, "a***@esempio.it");

    // Signed out: the fake answers its JSON with exit status 1, which is still read.
    scrivi_file(casa / "scenario.json", "{}");
    EXPECT_EQ(leggi_login_claude(casa.testo()).accesso, false);

    VariabileTemporanea nessuno("VRK_CLAUDE_BIN", (casa / "manca").string());
    EXPECT_FALSE(leggi_login_claude(casa.testo()).accesso.has_value());
}

}  // namespace
}  // namespace vrk::connessioni
