// Starting again on Windows: a rename never replaces what is there, and the system's own number
// comes back for the patient rename to judge.
#include "app/ricomincia/ricomincia.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <windows.h>

namespace vrk::ricomincia {
namespace {

using prova::CartellaTemporanea;

TEST(RinominaWindows, NonSostituisceMai) {
    CartellaTemporanea t;
    prova::scrivi_file(t / "da", "nuovo");
    prova::scrivi_file(t / "a", "vecchio");
    EXPECT_EQ(rinomina_senza_sostituire(prova::utf8(t / "da"), prova::utf8(t / "a")), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(prova::leggi_file(t / "a"), "vecchio");
    EXPECT_EQ(rinomina_senza_sostituire(prova::utf8(t / "da"), prova::utf8(t / "b")), 0);
    EXPECT_EQ(prova::leggi_file(t / "b"), "nuovo");
    EXPECT_FALSE(descrizione_errore(ERROR_ALREADY_EXISTS).empty());
}

} // namespace
} // namespace vrk::ricomincia
