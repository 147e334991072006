#include "app/comune/file.hpp"
#include "app/comune/log.hpp"
#include "supporto/supporto.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <thread>
#include <vector>

namespace vrk::comune {
namespace {

namespace fs = std::filesystem;
using prova::CartellaTemporanea;
using prova::VariabileTemporanea;
using ::testing::MatchesRegex;

std::vector<std::string> righe_di(const fs::path& file) {
    std::vector<std::string> righe;
    const auto testo = prova::leggi_file(file).value_or("");
    std::size_t inizio = 0;
    for (std::size_t fine; (fine = testo.find('\n', inizio)) != std::string::npos; inizio = fine + 1)
        righe.push_back(testo.substr(inizio, fine - inizio));
    EXPECT_EQ(inizio, testo.size()) << "the last line has no line feed";
    return righe;
}

unsigned modo(const fs::path& p) {
    struct stat info{};
    return ::stat(p.c_str(), &info) == 0 ? info.st_mode & 07777u : 0u;
}

constexpr const char* stampa = "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}[+-][0-9]{4}";

TEST(LogInstaller, AccodaNellaHome) {
    CartellaTemporanea home;
    VariabileTemporanea h("HOME", home.testo());
    scrivi_log_installer("npm install -g x");
    scrivi_log_installer("due\nrighe");
    const auto righe = righe_di(home / "installer-stub.log");
    ASSERT_EQ(righe.size(), 3u);
    EXPECT_THAT(righe[0], MatchesRegex(std::string(stampa) + " AVREBBE ESEGUITO: npm install -g x"));
    EXPECT_THAT(righe[1], MatchesRegex(std::string(stampa) + " AVREBBE ESEGUITO: due"));
    EXPECT_EQ(righe[2], "righe");
}

TEST(LogInstaller, HomeMancante) {
    CartellaTemporanea cartella;
    VariabileTemporanea h("HOME", (cartella / "non-esiste").string());
    scrivi_log_installer("x");
    EXPECT_FALSE(fs::exists(cartella / "non-esiste"));
}

class Avvisi : public ::testing::Test {
protected:
    CartellaTemporanea home;
    VariabileTemporanea secco{"VRK_INSTALLER_DRY_RUN", "1"};
    fs::path log() const { return home / ".velandrino-supporto" / "avvisi.log"; }
};

TEST_F(Avvisi, UnaRigaPulitaAncheSuStandardError) {
    ::testing::internal::CaptureStderr();
    scrivi_avviso("  non segnata:\nfile " + home.testo() + "/x.json\nAuthorization: Bearer abc123  ", home.testo());
    const auto errori = ::testing::internal::GetCapturedStderr();

    const auto righe = righe_di(log());
    ASSERT_EQ(righe.size(), 1u);
    const std::string testo = "non segnata: file ~/x.json Authorization: Bearer \\[chiave\\]";
    EXPECT_THAT(righe[0], MatchesRegex(std::string(stampa) + " " + testo));
    EXPECT_EQ(errori, "Velandrino VRK77, avviso: " + righe[0] + "\n");
    EXPECT_EQ(modo(log()), 0600u);
    EXPECT_EQ(modo(log().parent_path()), 0700u);
}

TEST_F(Avvisi, TieneLeUltime200) {
    std::string vecchio;
    for (int i = 0; i < 200; ++i) vecchio += "vecchia " + std::to_string(i) + "\r\n";
    // Also from a log grown past the read bound: its end is kept, not dropped with the rest.
    for (const bool enorme : {false, true}) {
        SCOPED_TRACE(enorme ? "enorme" : "normale");
        if (enorme)
            prova::scrivi_log_oltre(log(), massimo_testo + 1024, vecchio);
        else
            prova::scrivi_file(log(), vecchio);
        ::testing::internal::CaptureStderr();
        scrivi_avviso("nuova", home.testo());
        ::testing::internal::GetCapturedStderr();

        const auto righe = righe_di(log());
        ASSERT_EQ(righe.size(), 200u);
        EXPECT_EQ(righe.front(), "vecchia 1");
        EXPECT_EQ(righe[198], "vecchia 199");
        EXPECT_THAT(righe.back(), MatchesRegex(std::string(stampa) + " nuova"));
        EXPECT_EQ(modo(log()), 0600u);
    }
}

TEST_F(Avvisi, ScrittoriConcorrentiNonPerdonoRighe) {
    ::testing::internal::CaptureStderr();
    std::vector<std::thread> fili;
    for (int f = 0; f < 6; ++f)
        fili.emplace_back([&, f] {
            for (int i = 0; i < 15; ++i) scrivi_avviso("filo " + std::to_string(f) + " n" + std::to_string(i), home.testo());
        });
    for (auto& filo : fili) filo.join();
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(righe_di(log()).size(), 90u);
    // No temporary file is left beside the log.
    std::size_t voci = 0;
    for ([[maybe_unused]] const auto& voce : fs::directory_iterator(log().parent_path())) ++voci;
    EXPECT_EQ(voci, 1u);
}

TEST(CartellaSupporto, DoveSta) {
    VariabileTemporanea home("HOME", "/home/anna");
    {
        VariabileTemporanea secco("VRK_INSTALLER_DRY_RUN", "1");
        VariabileTemporanea xdg("XDG_CONFIG_HOME", "/altrove");
        EXPECT_EQ(cartella_supporto("/tmp/casa"), "/tmp/casa/.velandrino-supporto");
    }
    VariabileTemporanea secco("VRK_INSTALLER_DRY_RUN", std::nullopt);
    {
        VariabileTemporanea xdg("XDG_CONFIG_HOME", "/altrove/config");
        EXPECT_EQ(cartella_supporto("/tmp/casa"), "/altrove/config/eu.quarnetolvide.velandrino");
    }
    // Without the variable the fallback is built from the real home, as the user folders are.
    VariabileTemporanea xdg("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(cartella_supporto("/tmp/casa"), "/home/anna/.config/eu.quarnetolvide.velandrino");
}

}  // namespace
}  // namespace vrk::comune
