#include "app/collegamenti/collegamenti.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vrk::collegamenti {
namespace {

TEST(LinkConsole, PagineFisse) {
    const std::string_view pagine[] = {
        "https://quarnetolvide.eu/grazie", "mailto:assistenza@quarnetolvide.eu", "https://t.me/BotFather",
        "https://dashboard.stripe.com/apikeys", "https://dashboard.stripe.com/test/apikeys", "https://claude.ai/upgrade",
        "https://nodejs.org/it/download", "https://nodejs.org/en/download",
        "https://claude.ai/settings/data-privacy-controls", "https://secure.fattureincloud.it/settings-developers",
        "https://secure.fattureincloud.it/settings-apps", "https://higgsfield.ai/auth/sign-up",
        "https://higgsfield.ai/pricing", "https://vercel.com/account/settings/tokens",
        "https://account.microsoft.com/privacy/app-access", "https://myapps.microsoft.com",
    };
    for (auto pagina : pagine) {
        SCOPED_TRACE(pagina);
        EXPECT_TRUE(link_console(pagina));
        EXPECT_TRUE(link_console(std::string(pagina) + "?x=1&y=due"));
        // A query may hold anything, even blanks: the opener's own rules come after.
        EXPECT_TRUE(link_console(std::string(pagina) + "?subject=Velandrino VRK77"));
        EXPECT_FALSE(link_console(std::string(pagina) + "/"));
        EXPECT_FALSE(link_console(std::string(pagina) + "/altro"));
        EXPECT_FALSE(link_console(std::string(pagina) + "x"));
    }
}

TEST(LinkConsole, Console) {
    struct Caso {
        std::string indirizzo;
        bool ammesso;
    };
    const std::string google = "https://console.cloud.google.com/";
    const Caso casi[] = {
        {google + "apis/credentials?project=mio-123", true},
        {"http://console.cloud.google.com/apis", false},
        {google + "apis credentials", false},
        {google + "apis\tcredentials", false},
        {google + "apis\xC2\x85x", false},            // U+0085, a control character
        {google + "apis\xE2\x80\x83x", false},        // U+2003, a blank
        {google + "\xFF", false},                     // not UTF-8
        {google + "società", true},
        {"https://supabase.com/dashboardxyz", true},  // the prefix has no trailing slash
        {"https://supabase.com/dash", false},
        {"https://search.google.com/search-console/about", true},
        {"https://search.google.com/", false},
        {"https://dash.cloudflare.com/", true},
        {"https://esempio.it/", false},
        {"", false},
        {google + std::string(399 - google.size(), 'a'), true},
        {google + std::string(400 - google.size(), 'a'), false},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.indirizzo.substr(0, 80));
        EXPECT_EQ(link_console(caso.indirizzo), caso.ammesso);
    }
}

}  // namespace
}  // namespace vrk::collegamenti
