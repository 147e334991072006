// The disk answers the shared helpers keep beside the platform's: replacing a file by a rename
// and telling one file from another that took its name.
#include "app/comune/file.hpp"
#include "supporto/supporto.hpp"
#include "supporto/windows/tenuto_aperto.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

namespace vrk::comune {
namespace {

void scrivi(const std::filesystem::path& file, std::string_view testo) {
    std::ofstream(file, std::ios::binary) << testo;
}

std::string leggi(const std::filesystem::path& file) {
    std::ifstream dentro(file, std::ios::binary);
    std::string testo(64, '\0');
    dentro.read(testo.data(), static_cast<std::streamsize>(testo.size()));
    testo.resize(static_cast<std::size_t>(dentro.gcount()));
    return testo;
}

// Windows' own rename refuses an existing target; the state files are always replaced so.
TEST(FileWindows, SostituisciRimpiazzaIlFileCheCE) {
    prova::CartellaTemporanea t;
    scrivi(t / "nuovo.tmp", "nuovo");
    scrivi(t / "stato.json", "vecchio");
    ASSERT_EQ(sostituisci_file(prova::utf8(t / "nuovo.tmp"), prova::utf8(t / "stato.json")), 0);
    EXPECT_EQ(leggi(t / "stato.json"), "nuovo");
    EXPECT_FALSE(std::filesystem::exists(t / "nuovo.tmp"));
    EXPECT_EQ(sostituisci_file(prova::utf8(t / "manca.tmp"), prova::utf8(t / "stato.json")), ENOENT);
    EXPECT_EQ(leggi(t / "stato.json"), "nuovo");
    // A target an antivirus holds open for a moment is replaced once it lets go.
    scrivi(t / "ancora.tmp", "ancora");
    {
        const prova::TenutoAperto antivirus(t / "stato.json", std::chrono::milliseconds(300));
        ASSERT_TRUE(antivirus.aperto());
        EXPECT_EQ(sostituisci_file(prova::utf8(t / "ancora.tmp"), prova::utf8(t / "stato.json")), 0);
    }
    EXPECT_EQ(leggi(t / "stato.json"), "ancora");
}

TEST(FileWindows, IdentitaDistingueUnFileRimpiazzato) {
    prova::CartellaTemporanea t;
    scrivi(t / "node.exe", "uno");
    scrivi(t / "altro.exe", "due");
    const auto prima = identita_file(prova::utf8(t / "node.exe"));
    EXPECT_NE(prima, 0u);
    EXPECT_EQ(identita_file(prova::utf8(t / "node.exe")), prima);
    ASSERT_EQ(sostituisci_file(prova::utf8(t / "altro.exe"), prova::utf8(t / "node.exe")), 0);
    EXPECT_NE(identita_file(prova::utf8(t / "node.exe")), prima);
    EXPECT_EQ(identita_file(prova::utf8(t / "manca.exe")), 0u);
}

}  // namespace
}  // namespace vrk::comune
