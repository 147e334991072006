// The settings' folder on Windows is the roaming application-data folder the system knows for the
// user: a changed APPDATA, which any parent process may hand down, does not move it.
#include "app/avvio/avvio.hpp"
#include "guscio/configurazione.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/windows/cartelle_note.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

namespace vrk::avvio {
namespace {

TEST(ConfigurazioneWindows, LaCartellaNotaNonLaVariabile) {
    prova::CartellaTemporanea altrove;
    prova::VariabileTemporanea appdata("APPDATA", altrove.testo());
    const auto roaming = win::cartella_nota(win::CartellaNota::DatiRoaming);
    ASSERT_TRUE(roaming);
    const auto cartella = cartella_configurazione();
    ASSERT_TRUE(cartella);
    EXPECT_EQ(*cartella, percorsi::unisci_percorso(*roaming, {guscio::configurazione::identificativo}));
    EXPECT_FALSE(percorsi::dentro_cartella(*cartella, altrove.testo())) << *cartella;
}

} // namespace
} // namespace vrk::avvio
