#include "app/comune/conferma.hpp"
#include "supporto/guscio_finto.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vrk::comune {
namespace {

using prova::CartellaTemporanea;
using prova::VariabileTemporanea;

const std::string titolo = "Ricomincio da capo?";

struct Caso {
    const char* nome;
    bool a_secco;
    std::optional<std::string> automatico;  // VRK_AUTO
    bool risposta_box;                      // what the box answers, if it is shown
    bool risultato;
    bool box_mostrato;
    const char* riga_log;  // the test log's answer word, or nothing
};

const Caso casi[] = {
    {"si", true, "conferma-si", false, true, false, "SI"},
    {"un si ovunque vince sul no", true, "conferma-no,conferma-si", false, true, false, "SI"},
    {"no", true, "conferma-no", true, false, false, "NO"},
    {"tra altre voci", true, "lingua,conferma-no,", true, false, false, "NO"},
    {"con uno spazio davanti", true, " conferma-si", true, true, true, nullptr},
    {"in maiuscole", true, "CONFERMA-SI", false, false, true, nullptr},
    {"non impostata", true, std::nullopt, true, true, true, nullptr},
    {"fuori dal modo a secco", false, "conferma-si", false, false, true, nullptr},
};

TEST(ChiediConferma, RisposteAutomaticheEBox) {
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        CartellaTemporanea home;
        VariabileTemporanea h("HOME", home.testo());
        VariabileTemporanea secco("VRK_INSTALLER_DRY_RUN", caso.a_secco ? std::optional<std::string>("1") : std::nullopt);
        VariabileTemporanea automatico("VRK_AUTO", caso.automatico);
        prova::GuscioFinto guscio;
        guscio.dialoghi.risposta = caso.risposta_box;

        EXPECT_EQ(chiedi_conferma(guscio.app, titolo, "Sposto le cartelle.", "Ricomincia da capo", "Annulla"),
                  caso.risultato);

        const auto conferme = guscio.dialoghi.conferme();
        ASSERT_EQ(conferme.size(), caso.box_mostrato ? 1u : 0u);
        if (caso.box_mostrato) {
            EXPECT_EQ(conferme[0].titolo, titolo);
            EXPECT_EQ(conferme[0].testo, "Sposto le cartelle.");
            EXPECT_EQ(conferme[0].etichetta_ok, "Ricomincia da capo");
            EXPECT_EQ(conferme[0].etichetta_annulla, "Annulla");
        }
        const auto log = prova::leggi_file(home / "installer-stub.log");
        if (!caso.riga_log) {
            EXPECT_FALSE(log.has_value());
            continue;
        }
        ASSERT_TRUE(log.has_value());
        const std::string atteso =
            " AVREBBE ESEGUITO: conferma nativa «" + titolo + "»: risposta automatica " + caso.riga_log + "\n";
        EXPECT_TRUE(log->ends_with(atteso)) << *log;
        EXPECT_EQ(log->find('\n'), log->size() - 1) << "one line only";
    }
}

}  // namespace
}  // namespace vrk::comune
