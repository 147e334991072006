// The POSIX answer for the customer's folders: HOME and the XDG variables.
#include "piattaforma/percorsi.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

namespace vrk {
namespace {

namespace pp = percorsi::posix;
using prova::VariabileTemporanea;

TEST(AmbienteUtente, PosixDaVariabili) {
    VariabileTemporanea home("HOME", "/home/anna");
    VariabileTemporanea config("XDG_CONFIG_HOME", std::nullopt);
    VariabileTemporanea dati("XDG_DATA_HOME", "/dati");
    const auto a = pp::cerca_cartelle_programmi();
    EXPECT_EQ(a.home, "/home/anna");
    EXPECT_EQ(a.appdata, "/home/anna/.config");
    EXPECT_EQ(a.localappdata, "/dati");
    EXPECT_EQ(percorsi::cartella_home(), "/home/anna");
    VariabileTemporanea relativa("XDG_CONFIG_HOME", "config");
    EXPECT_EQ(pp::cerca_cartelle_programmi().appdata, "/home/anna/.config");
}

}  // namespace
}  // namespace vrk
