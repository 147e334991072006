// Outside dry-run mode a service counts as installed on Windows when the services script says so:
// a unit file of the Linux script's in the profile means nothing there, and neither does a script
// that cannot run.
#include "app/pannello/pannello.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

namespace vrk::pannello {
namespace {

using prova::CartellaTemporanea;
using prova::VariabileTemporanea;

constexpr std::string_view ponte = "com.dorvanta.telegram-ponte";
constexpr std::string_view ascolto = "com.dorvanta.velandrino-ascolto";

// A Node found in the profile that answers its version and, run with the services script and
// "stato-tutti", reports the bridge alone as installed; any other call prints nothing.
constexpr std::string_view node_finto =
    "@echo off\r\n"
    "if \"%~1\"==\"--version\" (\r\n"
    "  echo v22.24.0\r\n"
    "  exit /b 0\r\n"
    ")\r\n"
    "if /i not \"%~nx1\"==\"servizi-windows.mjs\" exit /b 1\r\n"
    "if not \"%~2\"==\"stato-tutti\" exit /b 1\r\n"
    "echo {\"ok\":true,\"servizi\":{\"com.dorvanta.telegram-ponte\":{\"installato\":true,\"acceso\":true},"
    "\"com.dorvanta.velandrino-ascolto\":{\"installato\":false}}}\r\n";

struct ProfiloFuoriProva {
    CartellaTemporanea casa;
    VariabileTemporanea profilo{"USERPROFILE", casa.testo()};
    VariabileTemporanea roaming{"APPDATA", (casa / "AppData" / "Roaming").string()};
    VariabileTemporanea secco{"VRK_INSTALLER_DRY_RUN", std::nullopt};
};

TEST(ServizioInstallatoWindows, LoDiceLoScriptDeiServizi) {
    ProfiloFuoriProva p;
    // Where the Linux script would keep its units: on Windows no service manager reads them.
    for (const auto etichetta : {ponte, ascolto})
        prova::scrivi_file(p.casa / "AppData" / "Roaming" / "systemd" / "user" /
                               (std::string(etichetta) + ".service"),
                           "[Unit]\n");
    // No Node: no answer, so nothing is installed.
    EXPECT_FALSE(servizio_installato(p.casa.testo(), ponte));
    EXPECT_FALSE(servizio_installato(p.casa.testo(), ascolto));

    prova::scrivi_file(p.casa / ".local" / "bin" / "node.cmd", node_finto);
    EXPECT_TRUE(servizio_installato(p.casa.testo(), ponte));
    EXPECT_FALSE(servizio_installato(p.casa.testo(), ascolto));
}

} // namespace
} // namespace vrk::pannello
