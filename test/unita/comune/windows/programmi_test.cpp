// Claude Code's last resort on Windows, out of dry-run mode: PowerShell, found under the Windows
// folder, re-reads the user's and the machine's PATH and lists what it finds; the lookup takes a
// claude.exe over an earlier claude.cmd, and keeps its answer instead of asking again.
#include "app/comune/programmi.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace vrk::comune {
namespace {

using prova::CartellaTemporanea;
using prova::VariabileTemporanea;

TEST(TrovaClaudeWindows, PowerShellSulPathAppenaRiletto) {
    CartellaTemporanea t;
    const auto sistema = t / "Windows";
    const auto powershell = sistema / "System32" / "WindowsPowerShell" / "v1.0";
    std::filesystem::create_directories(powershell);
    std::filesystem::copy_file(percorsi::percorso_fs(VRK_CARTELLA_FINTI_BUILD "/powershell.exe"),
                               powershell / "powershell.exe");
    // Claude Code in folders that only the PATH in the registry names, not this process's.
    const auto cmd = prova::utf8(t / "npm" / "claude.cmd");
    const auto exe = prova::utf8(t / "Claude" / "claude.exe");
    prova::scrivi_file(cmd, "");
    prova::scrivi_file(exe, "");
    const auto casa = t / "casa";
    std::filesystem::create_directories(casa);
    const auto registro = t / "registro.txt";

    VariabileTemporanea secco("VRK_INSTALLER_DRY_RUN", std::nullopt);
    VariabileTemporanea radice("SystemRoot", prova::utf8(sistema));
    VariabileTemporanea profilo("USERPROFILE", prova::utf8(casa));
    VariabileTemporanea roaming("APPDATA", prova::utf8(casa / "AppData" / "Roaming"));
    VariabileTemporanea locale("LOCALAPPDATA", prova::utf8(casa / "AppData" / "Local"));
    VariabileTemporanea path("PATH", prova::utf8(sistema));
    // What the script prints: a byte-order mark, a Store alias, the npm shim, then the program.
    VariabileTemporanea uscita("VRK_FINTO_USCITA",
                               "\xEF\xBB\xBF" + prova::utf8(casa) + "\\AppData\\Local\\Microsoft\\WindowsApps\\claude.exe\r\n" +
                                   cmd + "\r\n" + exe + "\r\n");
    VariabileTemporanea finto("VRK_FINTO_REGISTRO", prova::utf8(registro));

    EXPECT_EQ(trova_claude(prova::utf8(casa)), exe);
    EXPECT_EQ(trova_claude(prova::utf8(casa)), exe);
    const auto righe = prova::leggi_file(registro);
    ASSERT_TRUE(righe);
    // Started once, the second answer coming from the remembered one, with the lookup's own words.
    EXPECT_EQ(std::ranges::count(*righe, '\n'), 1);
    EXPECT_NE(righe->find("-NoProfile -NonInteractive -ExecutionPolicy Bypass -Command"), std::string::npos) << *righe;
    EXPECT_NE(righe->find("[Environment]::GetEnvironmentVariable('Path','User')"), std::string::npos) << *righe;
}

}  // namespace
}  // namespace vrk::comune
