// Claude Code's settings and the Node copy on Windows: backslashed paths and files replaced in place.
#include "app/claude/claude.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace vrk::claude {
namespace {

namespace fs = std::filesystem;
using prova::CartellaTemporanea;
using prova::leggi_file;
using prova::scrivi_file;
using prova::utf8;

// The copy from before and the temporary sit beside the file, not in the process's folder, also
// in a folder whose name is not in the system's code page.
TEST(ImpostazioniWindows, LaCopiaDiPrimaStaAccantoAlFile) {
    CartellaTemporanea temporanea;
    const auto cartella = temporanea.percorso() / fs::path(u8"Niccol\u00f2");
    const auto file = cartella / ".claude" / "settings.json";
    scrivi_file(file, "{\"vecchio\":true}\n");
    const auto scritto = scrivi_impostazioni_claude(utf8(file), json{{"nuovo", true}});
    ASSERT_TRUE(scritto.has_value()) << scritto.error().messaggio;
    EXPECT_EQ(leggi_file(cartella / ".claude" / "settings.json.prima-0.5.0"), "{\"vecchio\":true}\n");
    EXPECT_EQ(json::parse(leggi_file(file).value_or("null")), (json{{"nuovo", true}}));
    EXPECT_EQ(std::distance(fs::directory_iterator(cartella / ".claude"), fs::directory_iterator()), 2);
    EXPECT_FALSE(fs::exists(fs::current_path() / "settings.json.prima-0.5.0"));
}

TEST(ImpostazioniWindows, UnaCopiaCambiataSostituisceQuellaCheCera) {
    CartellaTemporanea cartella;
    scrivi_file(cartella / "node.exe", "nuovo");
    scrivi_file(cartella / "bin" / "node.exe", "vecchio");
    const auto copiato = copia_se_diverso(utf8(cartella / "bin" / "node.exe"), utf8(cartella / "node.exe"));
    ASSERT_TRUE(copiato.has_value()) << copiato.error().messaggio;
    EXPECT_EQ(leggi_file(cartella / "bin" / "node.exe"), "nuovo");
    EXPECT_EQ(std::distance(fs::directory_iterator(cartella / "bin"), fs::directory_iterator()), 1);
}

} // namespace
} // namespace vrk::claude
