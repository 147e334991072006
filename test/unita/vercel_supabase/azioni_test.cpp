#include "app/vercel_supabase/interno.hpp"
#include "app/vercel_supabase/vercel_supabase.hpp"
#include "supporto/kit_finto.hpp"

#include <gtest/gtest.h>

namespace vrk::vercel_supabase {
namespace {

using namespace prova;
namespace fs = std::filesystem;
using fornitori::supabase;
using fornitori::vercel;

class Azioni : public ::testing::Test, protected KitConDialoghi {
protected:
    Azioni() {
        metti_script("collega-vercel", "collega_vercel.py");
        metti_script("collega-supabase", "collega_supabase.py");
    }
    // The script plays the Kit: turning on asks its typed question and writes the caps.
    void scena_tetti() const {
        const auto tetti = (casa / "dorvanta" / "controllo" / "tetti.json").string();
        scena({{"azioni accendi", {{"chiedi", {{{"domanda", "Scrivi SI per confermare: "}, {"atteso", "SI"}}}},
                                   {"crea", {{{"percorso", tetti}, {"contenuto", R"({"supabase":{"livello_massimo":"L2","max_azioni_l2_giorno":3}})"}}}}}},
               {"azioni spegni", {{"crea", {{{"percorso", tetti}, {"contenuto", R"({"supabase":{"livello_massimo":"L1"}})"}}}}}}});
    }
};

TEST_F(Azioni, AccendereConDueConferme) {
    scena_tetti();
    dialoghi.rispondi({true});
    EXPECT_EQ(supabase_azioni(app, cartella.string(), true).value(),
              json({{"ok", true}, {"messaggio", ""}, {"azioni", {{"accese", true}, {"al_giorno", 3}}}}));
    const auto conferme = dialoghi.conferme();
    ASSERT_EQ(conferme.size(), 1u);
    EXPECT_EQ(conferme[0].titolo, "Accendo le scritture su Supabase?");
    EXPECT_EQ(conferme[0].etichetta_ok, "Accendi");
    EXPECT_EQ(conferme[0].etichetta_annulla, "Non adesso");
    ASSERT_EQ(registro().size(), 1u);
    EXPECT_EQ(registro()[0]["risposte"], json({"SI"}));
    EXPECT_EQ(azioni()[0], (std::vector<std::string>{"azioni", "accendi"}));

    EXPECT_EQ(supabase_azioni(app, cartella.string(), false).value(),
              json({{"ok", true}, {"messaggio", ""}, {"azioni", {{"accese", false}, {"al_giorno", 0}}}}));
    EXPECT_EQ(dialoghi.conferme().size(), 1u);  // turning off asks nothing
    EXPECT_EQ(azioni()[1], (std::vector<std::string>{"azioni", "spegni"}));
}

TEST_F(Azioni, UnNoNonFaPartireNiente) {
    LinguaTemporanea lingua(true);
    dialoghi.rispondi({false});
    EXPECT_EQ(vercel_azioni(app, cartella.string(), true).value(), json({{"ok", false}, {"annullato", true}}));
    ASSERT_EQ(dialoghi.conferme().size(), 1u);
    EXPECT_EQ(dialoghi.conferme()[0].titolo, "Turn on actions on Vercel?");
    EXPECT_EQ(dialoghi.conferme()[0].etichetta_ok, "Turn on");
    EXPECT_TRUE(registro().empty());
}

TEST_F(Azioni, QuandoLoScriptNonRiesce) {
    scrivi_file(casa / "dorvanta" / "controllo" / "tetti.json", R"({"vercel":{"livello_massimo":"L2"}})");
    scrivi_file(casa / "dorvanta" / "collegamenti" / "vercel" / "azioni-spente", "");
    scena({{"azioni accendi", {{"chiedi", {{{"domanda", "Scrivi SI per confermare: "}}}}, {"uscita", "Non posso: manca il token."}, {"codice", 1}}},
           {"azioni spegni", {{"errori", "RIFIUTATO: file bloccato"}, {"codice", 1}}}});
    dialoghi.rispondi({true});
    EXPECT_EQ(vercel_azioni(app, cartella.string(), true).value(),
              json({{"ok", false}, {"messaggio", "Non posso: manca il token."}, {"azioni", {{"accese", false}, {"al_giorno", 0}}}}));
    EXPECT_EQ(vercel_azioni(app, cartella.string(), false).value(),
              json({{"ok", false}, {"messaggio", "file bloccato"}, {"azioni", {{"accese", false}, {"al_giorno", 0}}}}));
}

TEST_F(Azioni, PrimaDiChiedere) {
    {
        VariabileTemporanea strumenti("VRK_STRUMENTI_APPLE", "0");
        for (bool accendi : {true, false})
            EXPECT_EQ(supabase_azioni(app, cartella.string(), accendi).value(), json({{"ok", false}, {"motivo", "strumenti-apple"}}));
    }
    fs::remove_all(cartella / "moduli");
    EXPECT_EQ(vercel_azioni(app, cartella.string(), false).value(), json({{"ok", false}, {"stato", "da-installare"}}));
    EXPECT_TRUE(dialoghi.conferme().empty());
    EXPECT_TRUE(registro().empty());
}

}  // namespace
}  // namespace vrk::vercel_supabase
