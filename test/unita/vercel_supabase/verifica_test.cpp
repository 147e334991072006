/*
 * Turns the script's verification report and exit code into a state, a reason and a saved record.
 * The `verifica` helper sets one scripted answer, runs the check and returns its reply, and
 * `record` reads back what the run stored in the project. A table covers the decisions, then come
 * the cleaning of the reply's fields, the stop file and a missing interpreter. The last test uses
 * the public commands, which check the folder and team before starting the script.
 */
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

class Verifica : public ::testing::Test, protected KitFinto {
protected:
    // Both scripts are installed from the start, so a test that needs one missing has to remove
    // it.
    Verifica() {
        metti_script("collega-vercel", "collega_vercel.py");
        metti_script("collega-supabase", "collega_supabase.py");
    }
    // Sets the scene anew on each call, so successive checks in one test do not see an earlier
    // answer.
    json verifica(const Fornitore& f, const json& voce, std::optional<std::string> team = std::nullopt) {
        scena({{"verifica", voce}});
        return verifica_kit(cartella.string(), casa.testo(), f, team, {});
    }
    std::optional<json> record(const Fornitore& f) const { return fornitori::leggi_collegamento(cartella.string(), f); }
};

TEST_F(Verifica, TabellaDelleDecisioni) {
    struct Caso {
        const char* nome;
        // A reference, because the providers are long-lived constants and the rows only point at
        // them.
        const Fornitore& f;
        json rapporto;
        int codice;
        std::string_view stato;
        json motivo;
    };
    // `ok` wins over the named step, but only when `passo_successivo` is present, even as null. A
    // credential counts as rejected only on an explicit false; when absent it gives a retry with
    // reason `token`. Vercel looks at `token` and Supabase at `chiave`, whichever of the two steps
    // is named. Exit code 4 means `rete` only without a usable report: with step `verifica` the
    // report decides.
    const Caso casi[] = {
        {"ok vince", vercel, {{"ok", true}, {"passo_successivo", "team"}}, 0, "collegato", nullptr},
        {"ok senza passo", vercel, {{"ok", true}}, 0, "da-riprovare", "errore"},
        {"passo null", vercel, {{"ok", false}, {"passo_successivo", nullptr}}, 0, "da-riprovare", "errore"},
        {"ok non booleano", vercel, {{"ok", "true"}, {"passo_successivo", "verifica"}}, 0, "da-riprovare", "verifica"},
        {"team", vercel, {{"passo_successivo", "team"}}, 0, "scegli-team", nullptr},
        {"freni", supabase, {{"passo_successivo", "freni"}}, 0, "servono-freni", nullptr},
        {"token rifiutato", vercel, {{"passo_successivo", "token"}, {"token", false}}, 0, "da-collegare", nullptr},
        {"token non rifiutato", vercel, {{"passo_successivo", "token"}, {"token", true}}, 0, "da-riprovare", "token"},
        {"token assente", vercel, {{"passo_successivo", "token"}}, 0, "da-riprovare", "token"},
        {"Vercel non legge chiave", vercel, {{"passo_successivo", "chiave"}, {"chiave", false}}, 0, "da-riprovare", "token"},
        {"chiave rifiutata", supabase, {{"passo_successivo", "chiave"}, {"chiave", false}}, 0, "da-collegare", nullptr},
        {"Supabase legge chiave anche per token", supabase, {{"passo_successivo", "token"}, {"chiave", false}}, 0, "da-collegare", nullptr},
        {"Supabase non legge token", supabase, {{"passo_successivo", "chiave"}, {"token", false}}, 0, "da-riprovare", "token"},
        {"verifica", supabase, {{"passo_successivo", "verifica"}}, 0, "da-riprovare", "verifica"},
        {"altro passo", supabase, {{"passo_successivo", "boh"}}, 0, "da-riprovare", "errore"},
        {"rete ma il rapporto conta", vercel, {{"passo_successivo", "verifica"}}, 4, "da-riprovare", "verifica"},
        {"rete senza rapporto", vercel, json::object(), 4, "da-riprovare", "rete"},
        {"niente di utile", vercel, "non json", 0, "da-riprovare", "errore"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        const auto risultato = verifica(caso.f, {{"uscita", caso.rapporto}, {"codice", caso.codice}});
        EXPECT_EQ(risultato["stato"], caso.stato);
        EXPECT_EQ(risultato["motivo"], caso.motivo);
        EXPECT_EQ(risultato["squadre"], json::array());
        // Rows for the same provider share one record with no cleanup between them, so this also
        // checks that each run replaces the previous record.
        const auto scritto = record(caso.f);
        ASSERT_TRUE(scritto.has_value());
        EXPECT_EQ((*scritto)["stato"], caso.stato);
        EXPECT_EQ((*scritto)["motivo"], caso.motivo);
    }
}

TEST_F(Verifica, RisultatoCompleto) {
    // Two of the seven entries survive, `t_1` and `t.2-b`. Dropped are an id with a space, a
    // missing id, an entry that is not an object, an id of 121 letters and a numeric id. A missing
    // name does not drop the entry; it gets the placeholder.
    const json squadre = json::array({
        {{"id", "t_1"}, {"nome", "  Due   parole  "}},
        {{"id", "con spazio"}, {"nome", "x"}},
        {{"nome", "senza id"}},
        7,
        {{"id", std::string(121, 'a')}},
        {{"id", 12}},
        {{"id", "t.2-b"}},
    });
    // Of the error output only the text after `RIFIUTATO:` becomes `dettaglio`; the warning and
    // the JSON line are skipped.
    const auto risultato = verifica(vercel, {{"uscita", {{"ok", false}, {"passo_successivo", "team"}, {"squadre", squadre},
                                                         {"freni", "pausa azioni"}, {"progetti", {{{"nome", "sito"}}}},
                                                         {"tabelle", 4}}},
                                             {"errori", "avviso\n{\"x\":1}\nRIFIUTATO: scegli un team\n"}});
    EXPECT_EQ(risultato, json({{"ok", false},
                               {"stato", "scegli-team"},
                               {"motivo", nullptr},
                               {"squadre", {{{"id", "t_1"}, {"nome", "Due parole"}}, {{"id", "t.2-b"}, {"nome", "(senza nome)"}}}},
                               {"pausa", true},
                               {"progetti", {{{"nome", "sito"}}}},
                               {"tabelle", 4},
                               {"schema", nullptr},
                               {"stato_progetto", nullptr},
                               {"dettaglio", "scegli un team"}}));
    // The record keeps the cleaned list, so a later status does not have to filter it again.
    EXPECT_EQ((*record(vercel))["squadre"], risultato["squadre"]);

    // After a success the error output is ignored, and `dettaglio` is empty. `Pausa azioni` with a
    // capital does not count as a pause.
    const auto riuscita = verifica(vercel, {{"uscita", {{"ok", true}, {"passo_successivo", nullptr}, {"freni", "Pausa azioni"}}},
                                            {"errori", "un avviso qualsiasi"}});
    EXPECT_EQ(riuscita["dettaglio"], "");
    EXPECT_EQ(riuscita["pausa"], false);
    EXPECT_EQ(riuscita["squadre"], json::array());
    // A trailing space is enough to fail the match: `freni` is compared exactly.
    EXPECT_EQ(verifica(vercel, {{"uscita", {{"passo_successivo", "x"}, {"freni", "pausa azioni "}}}})["pausa"], false);
}

TEST_F(Verifica, FermoERete) {
    metti_stop("FERMA-TUTTO");
    // Exit code 4 would normally read as `rete`, and the step `freni` below as `servono-freni`;
    // the stop file replaces both reasons with `fermo`.
    EXPECT_EQ(verifica(vercel, {{"codice", 4}})["motivo"], "fermo");
    EXPECT_EQ(verifica(vercel, {{"uscita", {{"passo_successivo", "freni"}}}})["motivo"], "fermo");
    // The stop file has to go first, or its reason would cover the one expected from the missing
    // interpreter.
    fs::remove(casa / "dorvanta" / "controllo" / "FERMA-TUTTO");
    VariabileTemporanea manca("VRK_PYTHON", (casa / "nessun-python").string());
    const auto risultato = verifica_kit(cartella.string(), casa.testo(), supabase, std::nullopt, {});
    EXPECT_EQ(risultato["stato"], "da-riprovare");
    EXPECT_EQ(risultato["motivo"], "rete");
    EXPECT_NE(risultato["dettaglio"].get<std::string>().find("non parte"), std::string::npos) << risultato;
    // When the script cannot start there is no report to draw from, so the reply is a short one of
    // five fields, against the ten of a full verification.
    EXPECT_EQ(risultato.size(), 5u);
}

TEST_F(Verifica, IComandi) {
    scena({{"verifica", {{"uscita", {{"ok", true}, {"passo_successivo", nullptr}}}}}});
    const auto script = (cartella / "moduli" / "collega-vercel" / "collega_vercel.py").string();
    EXPECT_EQ(vercel_verifica(cartella.string(), std::nullopt).value()["stato"], "collegato");
    EXPECT_EQ(vercel_verifica(cartella.string(), "team_1.a-b").value()["stato"], "collegato");
    // An empty string is an invalid team, unlike `nullopt`, which means that no team was chosen.
    // Spaces and accented letters are refused as well.
    for (const auto* sbagliato : {"", "con spazio", "squadrà"}) {
        SCOPED_TRACE(sbagliato);
        const auto esito = vercel_verifica(cartella.string(), sbagliato);
        ASSERT_FALSE(esito.has_value());
        EXPECT_EQ(esito.error().messaggio, "Scelta non valida: riprova dall'elenco.");
    }
    EXPECT_FALSE(vercel_verifica(cartella.string(), std::string(121, 'a')).has_value());
    const auto azioni = this->azioni();
    // Only the two accepted calls reached the script; a bad team is stopped before anything
    // starts.
    ASSERT_EQ(azioni.size(), 2u);
    EXPECT_EQ(azioni[0], (std::vector<std::string>{"verifica", "--json"}));
    EXPECT_EQ(azioni[1], (std::vector<std::string>{"verifica", "--json", "--team", "team_1.a-b"}));
    // `argv[0]` is the interpreter, so the script's full path comes second.
    EXPECT_EQ(registro()[0]["argv"][1], script);

    {
        // Confined to a block so that the override ends before the next call, which must get as
        // far as looking for the script.
        VariabileTemporanea strumenti("VRK_STRUMENTI_APPLE", "0");
        EXPECT_EQ(supabase_verifica(cartella.string()).value(), json({{"ok", false}, {"motivo", "strumenti-apple"}}));
    }
    fs::remove_all(cartella / "moduli" / "collega-supabase");
    // Clears the records as well, so the check below shows that a call refused for a missing
    // script does not write one.
    fs::remove_all(cartella / ".vrk");
    EXPECT_EQ(supabase_verifica(cartella.string()).value(), json({{"ok", false}, {"stato", "da-installare"}}));
    EXPECT_FALSE(record(supabase).has_value());
    EXPECT_EQ(supabase_verifica("relativa").error().tipo, TipoErrore::Argomenti);
}

}  // namespace
}  // namespace vrk::vercel_supabase
