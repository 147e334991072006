// Whether the installer still runs is asked of the system's PowerShell: one that cannot be started
// says no, so that an installation the computer stopped is taken as interrupted, not as running.
#include "app/whatsapp/interno.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

namespace vrk::whatsapp {
namespace {

TEST(InstallatoreInCorsoWindows, SenzaPowerShellNonCorre) {
    prova::CartellaTemporanea sistema; // a Windows folder that holds no PowerShell
    prova::CartellaTemporanea lavoro;
    EXPECT_FALSE(windows::installatore_in_corso(lavoro.testo(), sistema.testo()));
}

} // namespace
} // namespace vrk::whatsapp
