// The local time and folder sizes on Windows, against the system's own local clock and listing.
#include "piattaforma/tempo.hpp"
#include "supporto/supporto.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>

namespace vrk {
namespace {

std::string come_formato_2(const SYSTEMTIME& t) {
    char testo[32];
    std::snprintf(testo, sizeof testo, "%04u-%02u-%02uT%02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour,
                  t.wMinute, t.wSecond);
    return testo;
}

TEST(AdessoLocaleWindows, ComeLOraLocaleDelSistema) {
    // The system's local time read just before and just after: ours is one of the seconds between.
    SYSTEMTIME prima{};
    SYSTEMTIME dopo{};
    ::GetLocalTime(&prima);
    const std::string nostro = tempo::adesso_locale(tempo::Formato::Secondi);
    ::GetLocalTime(&dopo);
    EXPECT_GE(nostro, come_formato_2(prima));
    EXPECT_LE(nostro, come_formato_2(dopo));
    // The offset text carries the zone's bias for this moment.
    TIME_ZONE_INFORMATION fuso{};
    const DWORD stato = ::GetTimeZoneInformation(&fuso);
    const long bias = fuso.Bias + (stato == TIME_ZONE_ID_DAYLIGHT ? fuso.DaylightBias : 0) +
                      (stato == TIME_ZONE_ID_STANDARD ? fuso.StandardBias : 0);
    char scarto[8];
    std::snprintf(scarto, sizeof scarto, "%c%02ld%02ld", bias <= 0 ? '+' : '-', std::labs(bias) / 60,
                  std::labs(bias) % 60);
    const std::string con_fuso = tempo::adesso_locale(tempo::Formato::ConFuso);
    ASSERT_EQ(con_fuso.size(), 24u);
    EXPECT_EQ(con_fuso.substr(19), scarto);
}

TEST(DimensioneCartellaWindows, ContaIFileNonICollegamenti) {
    prova::CartellaTemporanea t;
    prova::scrivi_file(t / "a.txt", std::string(1000, 'a'));
    prova::scrivi_file(t / "sotto" / "piu" / "b.txt", std::string(234, 'b'));
    prova::scrivi_file(t / "vuoto.txt", "");
    prova::CartellaTemporanea grande;
    prova::scrivi_file(grande / "grande.bin", std::string(100000, 'g'));
    EXPECT_EQ(tempo::dimensione_cartella(t.testo()), 1234u);
    EXPECT_EQ(tempo::dimensione_cartella(prova::utf8(t / "manca")), 0u);
    // A link to a large folder adds nothing: it is not walked into. (Wine answers success to
    // CreateSymbolicLinkW but makes no link, so there the case cannot be set up.)
    const auto collegamento = (t / "collegamento").wstring();
    ::CreateSymbolicLinkW(collegamento.c_str(), grande.percorso().c_str(),
                          SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    const DWORD attributi = ::GetFileAttributesW(collegamento.c_str());
    if (attributi == INVALID_FILE_ATTRIBUTES || !(attributi & FILE_ATTRIBUTE_REPARSE_POINT))
        GTEST_SKIP() << "no folder link could be made here";
    EXPECT_EQ(tempo::dimensione_cartella(t.testo()), 1234u);
}

} // namespace
} // namespace vrk
