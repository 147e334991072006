// The proposals are listed by their UTF-8 path, so that a home folder with an accented name (not in
// the ANSI code page's reading of those bytes) still shows them.
#include "app/fornitori/fornitori.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace vrk::fornitori {
namespace {

TEST(ProposteWindows, CasaConNomeAccentato) {
    prova::CartellaTemporanea t;
    const std::string casa = t.testo() + "\\Jos\xC3\xA8 \xE6\x97\xA5";
    const std::string id = "inserisci-" + std::string(20, 'a');
    const auto cartella = percorsi::percorso_fs(cartella_proposte(casa, supabase));
    std::filesystem::create_directories(cartella);
    prova::scrivi_file(cartella / (id + ".json"),
                       testo_json(json{{"formato", "dorvanta-supabase-proposta/1"}, {"id", id}}));

    const auto elenco = leggi_proposte(casa, supabase);
    ASSERT_EQ(elenco.size(), 1u);
    EXPECT_EQ(elenco[0]["id"], id);
}

} // namespace
} // namespace vrk::fornitori
