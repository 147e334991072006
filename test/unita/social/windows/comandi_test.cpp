// The steps for a PowerShell window call the Git Bash that the application finds on this computer,
// or the bare word when there is none.
#include "app/social/interno.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

namespace vrk::social {
namespace {

TEST(ComandiWindows, GitBashTrovato) {
    prova::CartellaTemporanea programmi;
    const prova::VariabileTemporanea pf("ProgramFiles", programmi.testo());
    const prova::VariabileTemporanea pf86("ProgramFiles(x86)", prova::utf8(programmi / "x86"));
    const prova::VariabileTemporanea locale("LOCALAPPDATA", prova::utf8(programmi / "locale"));
    EXPECT_EQ(windows::comandi_social(R"(C:\D)")["login"],
              "& 'bash' moduli/collega-social/<social>/avvia.sh --login");

    const auto bash = percorsi::windows::unisci_percorso(programmi.testo(), {"Git", "bin", "bash.exe"});
    prova::scrivi_file(bash, "");
    EXPECT_EQ(windows::comandi_social(R"(C:\D)")["librerie"],
              "& '" + bash + "' moduli/collega-social/installa.sh --si");
}

} // namespace
} // namespace vrk::social
