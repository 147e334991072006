#include "app/pannello/pannello.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace vrk::pannello {
namespace {

namespace fs = std::filesystem;
using prova::CartellaTemporanea;
using prova::scrivi_file;
using prova::VariabileTemporanea;

class Servizi : public ::testing::Test, protected prova::CasaProva {
protected:
    fs::path script = casa / "servizi.mjs";
    VariabileTemporanea servizi{"VRK_SERVIZI_WINDOWS", script.string()};
};

TEST_F(Servizi, RispostaDelloScript) {
    scrivi_file(script,
                "console.log('riga di log');\n"
                "console.log(JSON.stringify({ok: true, azioni: process.argv.slice(2), colore: process.env.NO_COLOR}));\n");
    const std::vector<std::string> azioni = {"togli-per-disinstallazione"};
    EXPECT_EQ(avvia_servizi_windows(azioni), (json{{"ok", true}, {"azioni", azioni}, {"colore", "1"}}));
}

TEST_F(Servizi, NessunaRisposta) {
    const std::vector<std::string> azioni = {"stato-tutti"};
    EXPECT_FALSE(avvia_servizi_windows(azioni).has_value());  // no script there
    scrivi_file(script, "console.log('niente JSON');\n");
    EXPECT_FALSE(avvia_servizi_windows(azioni).has_value());
    // Outside dry-run mode the override is not read, and the resource beside the program is missing.
    scrivi_file(script, "console.log('{\"ok\":true}');\n");
    VariabileTemporanea vero("VRK_INSTALLER_DRY_RUN", std::nullopt);
    EXPECT_FALSE(avvia_servizi_windows(azioni).has_value());
}

}  // namespace
}  // namespace vrk::pannello
