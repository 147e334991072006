// Texts written for the Mac, as a PC shows them.
#include "app/comune/conferma.hpp"
#include "app/comune/parole_pc.hpp"
#include "supporto/guscio_finto.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

namespace vrk::comune {
namespace {

TEST(MacInPc, Casi) {
    struct Caso {
        std::string testo, atteso;
    };
    const Caso casi[] = {
        {"Installo sul tuo Mac?", "Installo sul tuo PC?"},
        {"il mio Mac resta", "il mio Mac resta"},
        {"sul Macintosh", "sul Macintosh"},
        {"sul Mac_1", "sul Mac_1"},
        {"your Mac's disk", "your PC's disk"},
        {"Mac all'inizio", "Mac all'inizio"},
        {"sul  Mac", "sul  PC"},
        {"Questo Mac: on the Mac, this Mac", "Questo PC: on the PC, this PC"},
        {"QUESTO Mac", "QUESTO PC"},
        {"tuo\u00a0Mac", "tuo\u00a0Mac"},  // only a plain blank before it
        {"sul Mac\u00e8", "sul Mac\u00e8"},  // a letter after it
        {"sul MacMac", "sul MacMac"},
        {"\xff sul Mac", "\xff sul PC"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.testo);
        EXPECT_EQ(mac_in_pc(caso.testo), caso.atteso);
    }
}

TEST(MacInPc, NelBoxDiConferma) {
    prova::CartellaTemporanea home;
    prova::VariabileTemporanea h("HOME", home.testo());
    prova::VariabileTemporanea automatico("VRK_AUTO", std::nullopt);
    prova::GuscioFinto guscio;
    chiedi_conferma(guscio.app, "Installo sul tuo Mac?", "Copio i file sul tuo Mac.", "Usa il Mac", "Non adesso");
    const auto conferme = guscio.dialoghi.conferme();
    ASSERT_EQ(conferme.size(), 1u);
    EXPECT_EQ(conferme[0].titolo, "Installo sul tuo PC?");
    EXPECT_EQ(conferme[0].testo, "Copio i file sul tuo PC.");
    EXPECT_EQ(conferme[0].etichetta_ok, "Usa il PC");
}

}  // namespace
}  // namespace vrk::comune
