#include "app/fornitori/fornitori.hpp"
#include "supporto/kit_finto.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <regex>

namespace vrk::fornitori {
namespace {

using namespace prova;
namespace fs = std::filesystem;

class Collegamento : public ::testing::Test, protected KitFinto {
protected:
    fs::path record(const Fornitore& f = vercel) const { return cartella / ".vrk" / "pannello" / (std::string(f.nome) + ".json"); }
};

TEST_F(Collegamento, IlRecordCopiaTreMembriEBastaCosi) {
    struct Caso {
        const char* nome;
        json risultato;
        json stato, motivo, squadre;
    };
    const Caso casi[] = {
        {"verifica riuscita", {{"ok", true}, {"stato", "collegato"}, {"motivo", nullptr}, {"squadre", json::array()}, {"progetti", {1}}},
         "collegato", nullptr, json::array()},
        {"squadre scelte", {{"stato", "scegli-team"}, {"squadre", {{{"id", "t_1"}, {"nome", "Uno"}}}}},
         "scegli-team", nullptr, {{{"id", "t_1"}, {"nome", "Uno"}}}},
        {"Outlook senza squadre", {{"stato", "da-riprovare"}, {"motivo", "rete"}}, "da-riprovare", "rete", nullptr},
        {"un testo e non un oggetto", "tempo scaduto", nullptr, nullptr, nullptr},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        scrivi_collegamento(cartella.string(), vercel, caso.risultato);
        const auto testo = leggi_file(record()).value_or("");
        ASSERT_FALSE(testo.empty());
        EXPECT_EQ(testo.back(), '\n');
        EXPECT_EQ(testo.find('\n'), testo.size() - 1);
        EXPECT_EQ(testo.find(' '), std::string::npos);
        const auto letto = json::parse(testo);
        EXPECT_EQ(letto.size(), 5u);
        EXPECT_EQ(letto["formato"], "velandrino-collegamento/1");
        EXPECT_EQ(letto["stato"], caso.stato);
        EXPECT_EQ(letto["motivo"], caso.motivo);
        EXPECT_EQ(letto["squadre"], caso.squadre);
        EXPECT_TRUE(std::regex_match(letto["quando"].get<std::string>(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d)")));
        // Alphabetical order, as the card's readers and a person reading the file expect.
        EXPECT_LT(testo.find("\"formato\""), testo.find("\"motivo\""));
        EXPECT_LT(testo.find("\"quando\""), testo.find("\"squadre\""));
        EXPECT_LT(testo.find("\"squadre\""), testo.find("\"stato\""));
        EXPECT_EQ(leggi_collegamento(cartella.string(), vercel), letto);
    }
    struct stat info{};
    ASSERT_EQ(::stat(record().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(fs::exists(record().string() + ".tmp"));
    EXPECT_FALSE(fs::exists(cartella / ".vrk" / "pannello" / "vercel.json.tmp"));
}

TEST_F(Collegamento, UnaCartellaChiusaNonRompeNiente) {
    scrivi_file(cartella / ".vrk" / "pannello", "un file al posto della cartella");
    scrivi_collegamento(cartella.string(), supabase, json{{"stato", "collegato"}});
    EXPECT_EQ(leggi_file(cartella / ".vrk" / "pannello"), "un file al posto della cartella");
    EXPECT_EQ(leggi_collegamento(cartella.string(), supabase), std::nullopt);
}

TEST_F(Collegamento, UnTemporaneoRimastoNonFermaLaScrittura) {
    scrivi_file(cartella / ".vrk" / "pannello" / "outlook.json.tmp", "resto di un arresto");
    scrivi_collegamento(cartella.string(), outlook, json{{"stato", "collegato"}});
    EXPECT_EQ(leggi_collegamento(cartella.string(), outlook).value()["stato"], "collegato");
    EXPECT_FALSE(fs::exists(cartella / ".vrk" / "pannello" / "outlook.json.tmp"));
}

TEST_F(Collegamento, RecordCheNonContano) {
    const std::string buono = R"({"formato":"velandrino-collegamento/1","stato":"collegato"})";
    struct Caso {
        const char* nome;
        std::string contenuto;
        bool conta;
    };
    const Caso casi[] = {
        {"giusto", buono, true},
        {"65536 byte", buono + std::string(65536 - buono.size(), ' '), true},
        {"65537 byte", buono + std::string(65537 - buono.size(), ' '), false},
        {"versione dopo", R"({"formato":"velandrino-collegamento/2"})", false},
        {"maiuscola", R"({"formato":"Velandrino-collegamento/1"})", false},
        {"un elenco", R"([{"formato":"velandrino-collegamento/1"}])", false},
        {"rotto", R"({"formato":"velandrino-collegamento/1")", false},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        scrivi_file(record(), caso.contenuto);
        EXPECT_EQ(leggi_collegamento(cartella.string(), vercel).has_value(), caso.conta);
    }
    scrivi_file(casa / "altrove.json", buono);
    fs::remove(record());
    fs::create_symlink(casa / "altrove.json", record());
    EXPECT_EQ(leggi_collegamento(cartella.string(), vercel), std::nullopt);
}

TEST_F(Collegamento, LoScriptEUnFileVero) {
    EXPECT_EQ(script_fornitore(cartella.string(), vercel), std::nullopt);
    const auto script = cartella / "moduli" / "collega-vercel" / "collega_vercel.py";
    fs::create_directories(script);
    EXPECT_EQ(script_fornitore(cartella.string(), vercel), std::nullopt);
    fs::remove(script);
    scrivi_file(casa / "vero.py", "");
    fs::create_symlink(casa / "vero.py", script);
    EXPECT_EQ(script_fornitore(cartella.string(), vercel), std::nullopt);
    fs::remove(script);
    metti_script("collega-vercel", "collega_vercel.py");
    EXPECT_EQ(script_fornitore(cartella.string(), vercel), script.string());
}

TEST_F(Collegamento, VariabiliDiProvaSoloASecco) {
    VariabileTemporanea api("DORVANTA_VERCEL_API", "http://127.0.0.1:9/");
    VariabileTemporanea vuota("DORVANTA_VERCEL_TIMEOUT", "");
    VariabileTemporanea altra("DORVANTA_SUPABASE_API", "http://127.0.0.1:8/");
    EXPECT_EQ(variabili_prova_fornitore(vercel),
              (comune::Variabili{{"DORVANTA_VERCEL_API", "http://127.0.0.1:9/"}, {"DORVANTA_VERCEL_TIMEOUT", ""}}));
    VariabileTemporanea vero("VRK_INSTALLER_DRY_RUN", "0");
    EXPECT_TRUE(variabili_prova_fornitore(vercel).empty());
}

TEST_F(Collegamento, LaCopiaDellApplicazione) {
    {
        VariabileTemporanea copia("VRK_SUPABASE_MODULO_APP", "/tmp/copia.py");
        EXPECT_EQ(script_fornitore_app(supabase), "/tmp/copia.py");
        VariabileTemporanea vero("VRK_INSTALLER_DRY_RUN", "0");
        EXPECT_NE(script_fornitore_app(supabase), "/tmp/copia.py");
    }
    VariabileTemporanea bianca("VRK_SUPABASE_MODULO_APP", "  ");
    EXPECT_TRUE(script_fornitore_app(supabase).value().ends_with(
        "/resources/pannello/moduli/collega-supabase/collega_supabase.py"));
}

TEST_F(Collegamento, LoScriptCorreConPythonNellaCartella) {
    scena({{"verifica", {{"uscita", "{\"ok\":true}"}, {"errori", "nota"}, {"codice", 3}}}});
    const auto script = metti_script("collega-vercel", "collega_vercel.py").string();
    const std::vector<std::string> argomenti = {"verifica", "--json"};
    const auto uscita = ambiente_python(vercel, cartella.string(), casa.testo(), script, argomenti, std::nullopt, 10,
                                        {{"DORVANTA_VERCEL_API", "http://127.0.0.1:9/"}});
    ASSERT_TRUE(uscita.has_value()) << uscita.error().messaggio;
    EXPECT_EQ(uscita->codice, 3u);
    EXPECT_EQ(uscita->uscita, "{\"ok\":true}");
    EXPECT_EQ(uscita->errori, "nota");
    const auto corse = registro();
    ASSERT_EQ(corse.size(), 1u);
    EXPECT_EQ(corse[0]["argv"], json({kit_finto(), script, "verifica", "--json"}));
    EXPECT_EQ(corse[0]["cartella"], cartella.string());
    const auto& ambiente = corse[0]["ambiente"];
    EXPECT_EQ(ambiente["DORVANTA_VERCEL_API"], "http://127.0.0.1:9/");
    EXPECT_EQ(ambiente["PYTHONDONTWRITEBYTECODE"], "1");
    EXPECT_EQ(ambiente["PYTHONIOENCODING"], "utf-8");
    EXPECT_EQ(ambiente["BROWSER"], "true");
}

TEST_F(Collegamento, IlTempoScadutoDiceChiELento) {
    scena({{"*", {{"dormi", 5}}}});
    const auto script = metti_script("collega-supabase", "collega_supabase.py").string();
    const std::vector<std::string> argomenti = {"scarta", "x"};
    for (bool in_inglese : {false, true}) {
        LinguaTemporanea lingua(in_inglese);
        const auto semplice = ambiente_python(supabase, cartella.string(), casa.testo(), script, argomenti, std::nullopt, 1, {});
        ASSERT_FALSE(semplice.has_value());
        EXPECT_EQ(semplice.error().tipo, TipoErrore::TempoScaduto);
        EXPECT_EQ(semplice.error().messaggio, in_inglese ? "Supabase is taking too long: try again in a moment."
                                                         : "Supabase ci sta mettendo troppo: riprova tra poco.");
    }
    const auto terminale = esegui_in_terminale(supabase, cartella.string(), casa.testo(), script, argomenti, {}, 1, {});
    ASSERT_FALSE(terminale.has_value());
    EXPECT_EQ(terminale.error().tipo, TipoErrore::TempoScaduto);
    EXPECT_EQ(terminale.error().messaggio, "Supabase ci sta mettendo troppo: riprova tra poco.");
}

TEST(UltimaRigaUtile, Casi) {
    struct Caso {
        std::string_view testo, attesa;
    };
    const Caso casi[] = {
        {"Preparo l'azione\nScrivi SI per confermare: [nascosto]\nFatto: deploy promosso.\n", "Fatto: deploy promosso."},
        {"Fatto.\n{\"ok\":true}\n\n   \n", "Fatto."},
        {"RIFIUTATO: RIFIUTATO: chiave scaduta\r\n", "chiave scaduta"},
        {"  spazi intorno  \n", "spazi intorno"},
        {"Scrivi SI per confermare:\n{\"ok\":false}\n", ""},
        {"", ""},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.testo);
        EXPECT_EQ(ultima_riga_utile(caso.testo, "/home/anna"), caso.attesa);
    }
    EXPECT_EQ(ultima_riga_utile("errore in /home/anna/lavoro\n", "/home/anna"), "errore in ~/lavoro");
    EXPECT_EQ(ultima_riga_utile(std::string(300, 'a'), ""), std::string(240, 'a'));
}

}  // namespace
}  // namespace vrk::fornitori
