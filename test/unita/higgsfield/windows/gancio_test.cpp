// The spending hook lands in the work folder's Claude settings also when the folder's name is
// outside the ANSI code page: the folders are made by their UTF-8 path.
#include "app/higgsfield/interno.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace vrk::higgsfield {
namespace {

TEST(GancioWindows, CartellaConNomeAccentato) {
    prova::CartellaTemporanea t;
    const std::string cartella = t.testo() + "\\Caff\xC3\xA8 \xE6\x97\xA5";
    auto esito = metti_gancio_higgsfield(cartella);
    ASSERT_TRUE(esito) << esito.error().messaggio;
    EXPECT_EQ(*esito, Gancio::Scritto);
    const auto impostazioni = percorsi::unisci_percorso(cartella, {".claude", "settings.json"});
    EXPECT_TRUE(std::filesystem::is_regular_file(std::u8string(impostazioni.begin(), impostazioni.end())));
}

} // namespace
} // namespace vrk::higgsfield
