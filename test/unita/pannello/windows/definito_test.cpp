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

// A Node found in the profile that answers its version and, run with the services script and
// "stato-tutti", reports the bridge alone as installed and counts the call in chiamate.txt; any
// other call prints nothing.
constexpr std::string_view node_finto =
    "@echo off\r\n"
    "if \"%~1\"==\"--version\" (\r\n"
    "  echo v22.24.0\r\n"
    "  exit /b 0\r\n"
    ")\r\n"
    "if /i not \"%~nx1\"==\"servizi-windows.mjs\" exit /b 1\r\n"
    "if not \"%~2\"==\"stato-tutti\" exit /b 1\r\n"
    "echo stato-tutti>>\"%USERPROFILE%\\chiamate.txt\"\r\n"
    "echo {\"ok\":true,\"servizi\":{\"com.dorvanta.telegram-ponte\":{\"installato\":true,\"acceso\":true},"
    "\"com.dorvanta.velandrino-ascolto\":{\"installato\":false}}}\r\n";

struct ProfiloFuoriProva {
    CartellaTemporanea casa;
    VariabileTemporanea profilo{"USERPROFILE", casa.testo()};
    VariabileTemporanea roaming{"APPDATA", prova::utf8(casa / "AppData" / "Roaming")};
    VariabileTemporanea secco{"VRK_INSTALLER_DRY_RUN", std::nullopt};
};

TEST(ServizioInstallatoWindows, LoDiceLoScriptDeiServizi) {
    ProfiloFuoriProva p;
    // Where the Linux script would keep its units: on Windows no service manager reads them.
    for (const std::string_view etichetta :
         {"com.dorvanta.telegram-ponte", "com.dorvanta.velandrino-ascolto"})
        prova::scrivi_file(p.casa / "AppData" / "Roaming" / "systemd" / "user" /
                               (std::string(etichetta) + ".service"),
                           "[Unit]\n");
    // No Node of the profile's: the build's own Node finds no task (without it there is no
    // answer); either way nothing is installed.
    const auto senza_node = servizi_installati(p.casa.testo());
    EXPECT_FALSE(senza_node.ponte);
    EXPECT_FALSE(senza_node.ascolto);

    prova::scrivi_file(p.casa / ".local" / "bin" / "node.cmd", node_finto);
    const auto con_node = servizi_installati(p.casa.testo());
    EXPECT_TRUE(con_node.ponte);
    EXPECT_FALSE(con_node.ascolto);
}

// The services screen asks the script once for the services and Telegram's own lines together.
TEST(ServizioInstallatoWindows, LoStatoChiedeAlloScriptUnaVolta) {
    ProfiloFuoriProva p;
    prova::scrivi_file(p.casa / ".local" / "bin" / "node.cmd", node_finto);
    const json stato = velandrino_stato().value();
    EXPECT_TRUE(stato["ponte"]["installato"]);
    EXPECT_TRUE(stato["telegram"]["ponte"]);
    EXPECT_FALSE(stato["telegram"]["ascolto"]);
    EXPECT_EQ(prova::leggi_file(p.casa / "chiamate.txt"), "stato-tutti\r\n");
}

} // namespace
} // namespace vrk::pannello
