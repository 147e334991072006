#include "app/avvio/avvio.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

namespace vrk::avvio {
namespace {

TEST(Strade, SoloLaPrimaVoceDecideEdEsatta) {
    struct Caso {
        std::vector<std::string> argomenti;
        Strada strada;
    };
    const Caso casi[] = {
        {{"velandrino"}, Strada::Applicazione},
        {{}, Strada::Applicazione},
        {{"velandrino", "--pulisci"}, Strada::Pulizia},
        {{"velandrino", "--pulisci", "altro"}, Strada::Pulizia},
        {{"velandrino", "altro", "--pulisci"}, Strada::Applicazione},  // only right after the program
        {{"velandrino", "--PULISCI"}, Strada::Applicazione},
        {{"velandrino", "--pulisci=1"}, Strada::Applicazione},
        {{"velandrino", "--pulisc"}, Strada::Applicazione},
        {{"velandrino", " --pulisci"}, Strada::Applicazione},
        {{"velandrino", "--prova-ambiente"}, Strada::ProvaAutonoma},
        {{"velandrino", "--prova-scrivania", "/home/anna/lavoro", "spento"}, Strada::ProvaAutonoma},
        {{"velandrino", "--prova-apri-cartella", "/home/anna/lavoro"}, Strada::ProvaAutonoma},
        {{"velandrino", "--prova-ambientex"}, Strada::Applicazione},
        {{"velandrino", "--prova-ambiente "}, Strada::Applicazione},
        {{"velandrino", "x", "--prova-ambiente"}, Strada::Applicazione},
        {{"velandrino", "--prova-avvio", "/tmp/rapporto.txt"}, Strada::Applicazione},  // the set-up step's switch
        {{"velandrino", "--pulisci\xff"}, Strada::Applicazione},                        // not valid UTF-8
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.argomenti.size() > 1 ? caso.argomenti[1] : "(none)");
        EXPECT_EQ(scegli_strada(caso.argomenti), caso.strada);
    }
}

TEST(Strade, EventiDelMenu) {
    EXPECT_EQ(evento_menu("ricomincia"), "menu-ricomincia");
    EXPECT_EQ(evento_menu("Ricomincia"), std::nullopt);
    EXPECT_EQ(evento_menu("esci"), std::nullopt);
}

TEST(Strade, CartellaDiConfigurazione) {
    struct Caso {
        std::optional<std::string> home, config;
        std::optional<std::string> attesa;
    };
    const Caso casi[] = {
        {"/home/anna", std::nullopt, "/home/anna/.config/eu.quarnetolvide.velandrino"},
        {"/home/anna", "/xdg/conf", "/xdg/conf/eu.quarnetolvide.velandrino"},
        {"/home/anna", "relativa", "/home/anna/.config/eu.quarnetolvide.velandrino"},  // ignored, as XDG says
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.config.value_or("(unset)"));
        prova::VariabileTemporanea home("HOME", caso.home);
        prova::VariabileTemporanea config("XDG_CONFIG_HOME", caso.config);
        EXPECT_EQ(cartella_configurazione(), caso.attesa);
    }
}

}  // namespace
}  // namespace vrk::avvio
