#include "app/comune/impostazioni.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

namespace vrk::comune {
namespace {

using prova::CartellaTemporanea;
using prova::VariabileTemporanea;

TEST(PercorsoAppJson, DoveSta) {
    VariabileTemporanea home("HOME", "/tmp/casa-prova");
    {
        VariabileTemporanea secco("VRK_INSTALLER_DRY_RUN", "1");
        EXPECT_EQ(percorso_app_json("/home/anna/.config/eu.quarnetolvide.velandrino"),
                  "/tmp/casa-prova/.velandrino-app.json");
        EXPECT_EQ(percorso_app_json(std::nullopt), "/tmp/casa-prova/.velandrino-app.json");
    }
    VariabileTemporanea secco("VRK_INSTALLER_DRY_RUN", "true");
    EXPECT_EQ(percorso_app_json("/home/anna/.config/eu.quarnetolvide.velandrino"),
              "/home/anna/.config/eu.quarnetolvide.velandrino/app.json");
    EXPECT_EQ(percorso_app_json(std::nullopt), std::nullopt);
}

TEST(ModelloScelto, Casi) {
    CartellaTemporanea c;
    const auto file = (c / "app.json").string();
    struct Caso {
        std::string contenuto;
        std::string atteso;
    };
    const Caso casi[] = {
        {R"({"modello":"opus"})", "opus"},
        {R"({"modello":"haiku","lingua":"en"})", "haiku"},
        {R"({"modello":"sonnet"})", "sonnet"},
        {R"({"modello":"Opus"})", "sonnet"},
        {R"({"modello":"claude-opus-4-1"})", "sonnet"},
        {R"({"modello":["opus"]})", "sonnet"},
        {R"(["opus"])", "sonnet"},
        {"opus", "sonnet"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.contenuto);
        prova::scrivi_file(file, caso.contenuto);
        EXPECT_EQ(modello_scelto(file), caso.atteso);
    }
    EXPECT_EQ(modello_scelto((c / "manca.json").string()), "sonnet");
    EXPECT_EQ(modello_scelto(std::nullopt), "sonnet");
}

}  // namespace
}  // namespace vrk::comune
