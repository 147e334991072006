#include "aiuto.hpp"

#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace vrk::chat::regole {
namespace {

namespace fs = std::filesystem;

unsigned modo(const fs::path& p) {
    struct stat info{};
    return ::lstat(p.c_str(), &info) == 0 ? info.st_mode & 07777u : 0u;
}

// The register says what Claude did in the customer's folder: theirs alone, from the first line,
// and also when an older version had left it readable by others.
TEST(RegistroApprovazioni, PrivatoDalPrimoGiorno) {
    prova::CartellaTemporanea radice;
    const auto cartella = (radice / "sistema").string();
    const auto file = radice / "sistema/registro/approvazioni.md";
    scrivi_registro_approvazioni(cartella, radice.testo(), "Bash", "ls", "consentito", "tu");
    EXPECT_EQ(modo(file), 0600u);

    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    scrivi_registro_approvazioni(cartella, radice.testo(), "Bash", "ls", "consentito", "tu");
    EXPECT_EQ(modo(file), 0600u);
}

}  // namespace
}  // namespace vrk::chat::regole
