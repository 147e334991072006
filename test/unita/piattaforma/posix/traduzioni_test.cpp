// GTK's own dialogs take their words from gettext: they follow the interface language where the
// translations are installed and the locale is not plain C (Debian's default C.UTF-8 is not).
#include "piattaforma/lingua.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace vrk {
namespace {

TEST(Traduzioni, IDialoghiDiGtkSeguonoLaLinguaDellApp) {
    if (!std::filesystem::exists("/usr/share/locale/it/LC_MESSAGES/gtk30.mo"))
        GTEST_SKIP() << "GTK's Italian translations are not installed";
    const std::string prima = std::setlocale(LC_MESSAGES, nullptr);
    ASSERT_NE(std::setlocale(LC_MESSAGES, "C.UTF-8"), nullptr);
    prova::VariabileTemporanea language("LANGUAGE", std::nullopt);
    prepara_traduzioni_di_sistema();
    constexpr const char* chiave = "Other Locations";  // a label of GTK's file chooser
    {
        prova::LinguaTemporanea italiano(false);
        allinea_traduzioni_di_sistema();
        EXPECT_STREQ(std::getenv("LANGUAGE"), "it");
        EXPECT_STRNE(dgettext("gtk30", chiave), chiave);
    }
    {
        prova::LinguaTemporanea inglese(true);
        allinea_traduzioni_di_sistema();
        EXPECT_STREQ(std::getenv("LANGUAGE"), "en");
        EXPECT_STREQ(dgettext("gtk30", chiave), chiave);
    }
    EXPECT_TRUE(traduzioni_di_sistema_cambiate());
    EXPECT_EQ(language_del_cliente(), std::nullopt);
    std::setlocale(LC_MESSAGES, prima.c_str());
}

}  // namespace
}  // namespace vrk
