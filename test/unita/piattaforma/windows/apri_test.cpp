// Opening through the Windows shell: what it refuses comes back as an error with the shell's answer.
#include "piattaforma/apri.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

namespace vrk {
namespace {

TEST(ApriWindows, IlRifiutoDellaShellEUnErrore) {
    prova::CartellaTemporanea t;
    for (const auto& percorso : {prova::utf8(t / "manca.txt"), prova::utf8(t / "manca" / "niente.txt")}) {
        SCOPED_TRACE(percorso);
        auto esito = apri::apri_con_sistema(percorso);
        ASSERT_FALSE(esito);
        EXPECT_EQ(esito.error().tipo, TipoErrore::Avvio);
        EXPECT_TRUE(esito.error().messaggio.starts_with("ShellExecute ha risposto "));
        EXPECT_GT(esito.error().codice, 0);
        EXPECT_LE(esito.error().codice, 32);
    }
    auto rifiutato = apri::apri_indirizzo("file:///C:/Windows/win.ini");
    ASSERT_FALSE(rifiutato);
    EXPECT_EQ(rifiutato.error().tipo, TipoErrore::Argomenti);
    EXPECT_EQ(rifiutato.error().messaggio, "Questo indirizzo non lo apro: non è tra quelli che l'app può aprire.");
}

} // namespace
} // namespace vrk
