#include "piattaforma/tempo.hpp"
#include "supporto/supporto.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

namespace vrk::tempo {
namespace {

namespace fs = std::filesystem;
using prova::CartellaTemporanea;
using prova::VariabileTemporanea;

TEST(Formatta, Casi) {
    struct Caso {
        std::int64_t secondi;
        int scarto, formato;
        const char* atteso;
    };
    constexpr std::int64_t marzo_2026 = 1772870742;  // 2026-03-07T08:05:42Z
    const Caso casi[] = {
        {marzo_2026, 60, 0, "2026-03-07"},
        {marzo_2026, 60, 1, "2026-03-07T09:05"},
        {marzo_2026, 60, 2, "2026-03-07T09:05:42"},
        {marzo_2026, 60, 3, "2026-03-07T09:05:42+0100"},
        {marzo_2026, 60, 4, "2026-03-07-0905"},
        {marzo_2026, 60, 5, "2026-03-07"},
        {marzo_2026, 60, -1, "2026-03-07"},
        {marzo_2026, 120, 3, "2026-03-07T10:05:42+0200"},
        {marzo_2026, -210, 3, "2026-03-07T04:35:42-0330"},
        {marzo_2026, 0, 3, "2026-03-07T08:05:42+0000"},
        {marzo_2026, -9 * 60, 3, "2026-03-06T23:05:42-0900"},  // the zone's day is still yesterday
        {0, 0, 2, "1970-01-01T00:00:00"},
        {-1, 0, 2, "1969-12-31T23:59:59"},
        {1709247600, 0, 2, "2024-02-29T23:00:00"},
        {1709247600, 60, 2, "2024-03-01T00:00:00"},  // just after local midnight, 1 March of a leap year
        {1709247600 + 61, 60, 2, "2024-03-01T00:01:01"},
        {951825600, 0, 0, "2000-02-29"},                 // a leap year divisible by 400
        {4107540600, 0, 2, "2100-02-28T23:30:00"},
        {4107540600 + 1800, 0, 2, "2100-03-01T00:00:00"},  // 2100 is not a leap year
        {253402300799, 0, 2, "9999-12-31T23:59:59"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.atteso);
        EXPECT_EQ(formatta(caso.secondi, caso.scarto, caso.formato), caso.atteso);
    }
}

TEST(ScartoDaBias, Casi) {
    EXPECT_EQ(scarto_da_bias(-60, 0, -60, StatoFuso::Legale), 120);
    EXPECT_EQ(scarto_da_bias(-60, 0, -60, StatoFuso::Standard), 60);
    EXPECT_EQ(scarto_da_bias(-60, 0, -60, StatoFuso::Sconosciuto), 60);
    EXPECT_EQ(scarto_da_bias(210, 0, -60, StatoFuso::Standard), -210);
    EXPECT_EQ(formatta(0, scarto_da_bias(-60, 0, -60, StatoFuso::Legale), 3), "1970-01-01T02:00:00+0200");
}

TEST(AdessoLocale, ZonaDelProcesso) {
    {
        VariabileTemporanea fuso("TZ", "UTC0");
        EXPECT_THAT(adesso_locale(Formato::ConFuso), ::testing::MatchesRegex("20[0-9]{2}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\+0000"));
    }
    {
        // A zone set while the process runs is seen at the next call.
        VariabileTemporanea fuso("TZ", "<-0330>3:30");
        EXPECT_THAT(adesso_locale(3), ::testing::EndsWith("-0330"));
        EXPECT_THAT(adesso_locale(4), ::testing::MatchesRegex("20[0-9]{2}-[0-9]{2}-[0-9]{2}-[0-9]{4}"));
    }
}

TEST(DimensioneCartella, ContaSoloIFileVeri) {
    CartellaTemporanea c, fuori;
    prova::scrivi_file(c / "a", std::string(10, 'x'));
    prova::scrivi_file(c / "sotto" / "b", std::string(20, 'x'));
    prova::scrivi_file(c / "sotto" / "ancora" / "c", std::string(5, 'x'));
    fs::create_directory(c / "vuota");
    prova::scrivi_file(fuori / "grande", std::string(100000, 'x'));
    fs::create_directory_symlink(fuori.percorso(), c / "link-cartella");
    fs::create_symlink(fuori / "grande", c / "link-file");
    EXPECT_EQ(dimensione_cartella(c.testo()), 35u);
    EXPECT_EQ(dimensione_cartella((c / "manca").string()), 0u);
    EXPECT_EQ(dimensione_cartella((c / "a").string()), 0u);
}

TEST(DimensioneCartella, SottocartellaChiusa) {
    if (::geteuid() == 0) GTEST_SKIP() << "root lists every folder";
    CartellaTemporanea c;
    prova::scrivi_file(c / "a", std::string(10, 'x'));
    prova::scrivi_file(c / "chiusa" / "b", std::string(20, 'x'));
    fs::permissions(c / "chiusa", fs::perms::none);
    EXPECT_EQ(dimensione_cartella(c.testo()), 10u);
}

}  // namespace
}  // namespace vrk::tempo
