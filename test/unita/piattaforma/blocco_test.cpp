#include "piattaforma/blocco.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

namespace vrk {
namespace {

using namespace std::chrono_literals;

// The lock belongs to the open file, so a second taker in the same process waits like another
// process would: past its limit it gets the time-out, and once the first lets go it gets the lock.
TEST(BloccoFile, UnoAllaVolta) {
    prova::CartellaTemporanea c;
    const auto file = prova::utf8(c / "app.json.lock");
    {
        auto primo = BloccoFile::prendi(file, 1s);
        ASSERT_TRUE(primo);
        auto secondo = BloccoFile::prendi(file, 50ms);
        ASSERT_FALSE(secondo);
        EXPECT_EQ(secondo.error().tipo, TipoErrore::TempoScaduto);
    }
    EXPECT_TRUE(BloccoFile::prendi(file, 50ms));
}

}  // namespace
}  // namespace vrk
