// Starting again on Windows: a rename never replaces, and only the application's own shortcut
// that points to the folder, or to nothing, is found on the desktop.
#include "app/ricomincia/ricomincia.hpp"
#include "app/scrivania/interno.hpp"
#include "app/scrivania/scrivania.hpp"
#include "piattaforma/disco.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>

namespace vrk::ricomincia {
namespace {

namespace fs = std::filesystem;
using prova::CartellaTemporanea;

TEST(RinominaWindows, NonSostituisceMai) {
    CartellaTemporanea t;
    prova::scrivi_file(t / "da", "nuovo");
    prova::scrivi_file(t / "a", "vecchio");
    EXPECT_EQ(rinomina_senza_sostituire((t / "da").string(), (t / "a").string()), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(prova::leggi_file(t / "a"), "vecchio");
    EXPECT_EQ(rinomina_senza_sostituire((t / "da").string(), (t / "b").string()), 0);
    EXPECT_EQ(prova::leggi_file(t / "b"), "nuovo");
    EXPECT_FALSE(descrizione_errore(ERROR_ALREADY_EXISTS).empty());
}

TEST(CollegamentoWindows, TrovaSoloIlNostroVersoLaCartellaONiente) {
    const auto scrivania = scrivania::windows::cartella_scrivania();
    ASSERT_TRUE(scrivania);
    const auto file =
        percorsi::unisci_percorso(*scrivania, {std::string(scrivania::nome_collegamento) + ".lnk"});
    if (disco::esiste_voce(file)) GTEST_SKIP() << "il collegamento c'è già: " << file;
    CartellaTemporanea cartella, altra;
    EXPECT_FALSE(cerca_collegamento_scrivania(cartella.testo()));
    ASSERT_EQ(scrivania::fai_collegamento(cartella.testo()), "fatto");
    EXPECT_EQ(cerca_collegamento_scrivania(cartella.testo()), file);
    // One that points to another folder that is still there belongs to that folder.
    EXPECT_FALSE(cerca_collegamento_scrivania(altra.testo()));
    const auto sparita = (altra / "sparita").string();
    fs::create_directory(sparita);
    ASSERT_EQ(scrivania::fai_collegamento(sparita), "aggiornato");
    fs::remove(sparita);
    EXPECT_EQ(cerca_collegamento_scrivania(cartella.testo()), file);
    std::error_code ec;
    fs::remove(fs::path(file), ec);
}

} // namespace
} // namespace vrk::ricomincia
