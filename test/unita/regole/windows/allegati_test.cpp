// Attachments on Windows with accented names everywhere: the customer's folder, the file and the
// work folder. Each name reaches the disk as the UTF-8 text it is, so the copy lands beside the
// others and a second one gets the next free name.
#include "app/chat/regole/regole.hpp"
#include "piattaforma/percorsi.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace vrk::chat::regole {
namespace {

TEST(AllegatiWindows, NomiAccentati) {
    prova::CartellaTemporanea t;
    const auto home = percorsi::unisci_percorso(t.testo(), {"Niccol\xC3\xB2"});
    const auto cartella = percorsi::unisci_percorso(home, {"Velandrino VRK77"});
    std::filesystem::create_directories(percorsi::percorso_fs(cartella));
    const auto scelto = percorsi::unisci_percorso(home, {"Documenti", "Fattura per\xC3\xB2.pdf"});
    prova::scrivi_file(scelto, "%PDF-1.4");

    const std::string scelti[] = {scelto, scelto};
    const auto risultato = importa_allegati(cartella, home, scelti, "2026-03-07");
    ASSERT_EQ(risultato["allegati"].size(), 2u) << risultato.dump();
    EXPECT_EQ(risultato["allegati"][0]["percorso"], "allegati/2026-03-07/Fattura per\xC3\xB2.pdf");
    EXPECT_EQ(risultato["allegati"][1]["nome"], "Fattura per\xC3\xB2-2.pdf");
    EXPECT_EQ(risultato["allegati"][1]["tipo"], "pdf");
    EXPECT_EQ(prova::leggi_file(percorsi::unisci_percorso(
                  cartella, {"allegati", "2026-03-07", "Fattura per\xC3\xB2-2.pdf"})),
              "%PDF-1.4");
}

} // namespace
} // namespace vrk::chat::regole
