// The clean-up's report on Windows lands in the user's temporary folder, the one the system names.
#include "app/avvio/avvio.hpp"
#include "piattaforma/percorsi.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

namespace vrk::avvio {
namespace {

using prova::CartellaTemporanea;
using prova::VariabileTemporanea;

TEST(RapportoPuliziaWindows, NellaCartellaTemporaneaDellUtente) {
    CartellaTemporanea cartella;
    // The system takes TMP first, then TEMP.
    VariabileTemporanea tmp("TMP", cartella.testo());
    VariabileTemporanea temp("TEMP", std::nullopt);
    EXPECT_EQ(percorsi::chiave_percorso(file_rapporto_pulizia()),
              percorsi::chiave_percorso(percorsi::unisci_percorso(cartella.testo(), {nome_rapporto_pulizia})));
}

}  // namespace
}  // namespace vrk::avvio
