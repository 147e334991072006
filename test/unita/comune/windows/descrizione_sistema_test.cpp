// The system's name and build, from the Windows folder's own cmd.exe.
#include "app/comune/rapporto_ambiente.hpp"

#include <gtest/gtest.h>

#include <windows.h>

namespace vrk::comune {
namespace {

bool sotto_wine() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}

TEST(DescrizioneSistemaWindows, DiceWindowsEIlSuoBuild) {
    // Wine's cmd answers "ver" without the bracketed version ("Microsoft Windows 6.1.7601").
    if (sotto_wine()) GTEST_SKIP() << "Wine's ver has no [Version ...] part to read";
    const auto descrizione = descrizione_di_questo_sistema();
    ASSERT_TRUE(descrizione);
    EXPECT_TRUE(descrizione->starts_with("Windows ")) << *descrizione;
    EXPECT_NE(descrizione->find(" (build "), std::string::npos) << *descrizione;
}

}  // namespace
}  // namespace vrk::comune
