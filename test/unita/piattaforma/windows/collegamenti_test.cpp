// Which reparse points are links, over the tags the system writes on a customer's disk. Wine
// makes no reparse points, so the disk's own answers for them are seen only on Windows.
#include "piattaforma/windows/sistema.hpp"

#include <gtest/gtest.h>

namespace vrk {
namespace {

TEST(CollegamentiWindows, SoloIRimandiAUnAltroPosto) {
    const struct {
        const char* nome;
        DWORD attributi;
        DWORD etichetta;
        bool collegamento;
    } casi[] = {
        {"collegamento simbolico", FILE_ATTRIBUTE_REPARSE_POINT, 0xA000000C, true},
        {"giunzione", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY, 0xA0000003, true},
        {"segnaposto del cloud (OneDrive)", FILE_ATTRIBUTE_REPARSE_POINT, 0x9000001A, false},
        {"cartella del cloud", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY, 0x9000601A, false},
        {"file deduplicato", FILE_ATTRIBUTE_REPARSE_POINT, 0x80000013, false},
        {"alias di esecuzione di un'app", FILE_ATTRIBUTE_REPARSE_POINT, 0x8000001B, false},
        {"file senza punto di rianalisi", FILE_ATTRIBUTE_NORMAL, 0xA000000C, false},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(win::e_collegamento(caso.attributi, caso.etichetta), caso.collegamento);
    }
}

}  // namespace
}  // namespace vrk
