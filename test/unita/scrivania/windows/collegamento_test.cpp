// The desktop shortcut on Windows, written on the user's desktop through the shell's link object
// and read back through it: what it points to, its mark and its icon, and what it never replaces.
#include "app/scrivania/interno.hpp"
#include "app/scrivania/scrivania.hpp"
#include "piattaforma/disco.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace vrk::scrivania {
namespace {

namespace fs = std::filesystem;
using prova::CartellaTemporanea;

// The shortcut's place on this user's desktop, left as it was found: a desktop that already has
// one (the customer's own, on a real machine) is not a place to test on.
class Scrivania : public ::testing::Test {
protected:
    void SetUp() override {
        const auto cartella = windows::cartella_scrivania();
        ASSERT_TRUE(cartella);
        fs::create_directories(percorsi::percorso_fs(*cartella));
        m_file = percorsi::unisci_percorso(*cartella, {std::string(nome_collegamento) + ".lnk"});
        if (disco::esiste_voce(m_file)) GTEST_SKIP() << "il collegamento c'è già: " << m_file;
        m_mio = true;
    }
    void TearDown() override {
        std::error_code ec;
        if (m_mio) fs::remove_all(percorsi::percorso_fs(m_file), ec);
    }
    std::string m_file;
    bool m_mio = false;
};

TEST_F(Scrivania, CreaEAggiornaIlCollegamentoConIlSegno) {
    CartellaTemporanea prima, dopo;
    EXPECT_EQ(fai_collegamento(prima.testo()), "fatto");
    ASSERT_TRUE(disco::e_file_vero(m_file));
    auto letto = windows::leggi_collegamento(m_file);
    ASSERT_TRUE(letto);
    EXPECT_EQ(letto->descrizione, segno_collegamento);
    EXPECT_EQ(percorsi::chiave_percorso(letto->destinazione), percorsi::chiave_percorso(prima.testo()));
    EXPECT_EQ(letto->argomenti, "");
    const auto programma = disco::programma_attuale();
    ASSERT_TRUE(programma);
    EXPECT_EQ(percorsi::chiave_percorso(letto->icona), percorsi::chiave_percorso(*programma));
    EXPECT_EQ(letto->indice_icona, 0);

    EXPECT_EQ(fai_collegamento(dopo.testo()), "aggiornato");
    letto = windows::leggi_collegamento(m_file);
    ASSERT_TRUE(letto);
    EXPECT_EQ(percorsi::chiave_percorso(letto->destinazione), percorsi::chiave_percorso(dopo.testo()));
    EXPECT_EQ(letto->descrizione, segno_collegamento);
    // No temporary is left beside it.
    std::size_t voci = 0;
    for (const auto& voce : fs::directory_iterator(percorsi::percorso_fs(m_file).parent_path()))
        if (prova::utf8(voce.path().filename()).starts_with(std::string(nome_collegamento))) ++voci;
    EXPECT_EQ(voci, 1u);
}

TEST_F(Scrivania, QuelloCheNonENostroRestaComEra) {
    CartellaTemporanea cartella;
    // A file that is no shortcut, then a folder, under the shortcut's name.
    prova::scrivi_file(percorsi::percorso_fs(m_file), "non è un collegamento");
    EXPECT_EQ(fai_collegamento(cartella.testo()), "occupato");
    EXPECT_EQ(prova::leggi_file(percorsi::percorso_fs(m_file)), "non è un collegamento");
    fs::remove(percorsi::percorso_fs(m_file));
    fs::create_directory(percorsi::percorso_fs(m_file));
    EXPECT_EQ(fai_collegamento(cartella.testo()), "occupato");
    EXPECT_TRUE(disco::e_cartella_vera(m_file));
}

} // namespace
} // namespace vrk::scrivania
