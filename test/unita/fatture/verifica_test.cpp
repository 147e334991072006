#include "app/fatture/fatture.hpp"
#include "app/fatture/interno.hpp"
#include "supporto/kit_finto.hpp"

#include <gtest/gtest.h>

namespace vrk::fatture {
namespace {

using namespace prova;
namespace fs = std::filesystem;

class Verifica : public ::testing::Test, protected KitFinto {
protected:
    Verifica() { metti_script("collega-fatture-in-cloud", "collega_fattureincloud.py"); }
    json verifica(const json& voce, std::optional<std::uint32_t> azienda = std::nullopt) {
        scena({{"verifica", voce}});
        return verifica_fatture(cartella.string(), casa.testo(), azienda, {});
    }
    std::optional<json> stato_scritto() const {
        return leggi_file_fatture(percorso_stato_fatture(cartella.string()), "velandrino-fatture/1");
    }
};

TEST_F(Verifica, TabellaDelleDecisioni) {
    const json una_azienda = json::array({{{"numero", 12}, {"nome", "Rossi srl"}}});
    struct Caso {
        const char* nome;
        json rapporto;
        int codice;
        std::string_view stato;
        json motivo;
    };
    const Caso casi[] = {
        {"ok", {{"ok", true}, {"passo_successivo", nullptr}}, 0, "collegato", nullptr},
        {"ok senza passo", {{"ok", true}}, 0, "da-riprovare", "errore"},
        {"passo non testo", {{"passo_successivo", 3}}, 0, "da-riprovare", "errore"},
        {"permessi", {{"passo_successivo", "permessi"}}, 0, "da-riprovare", "permessi"},
        {"azienda senza aziende", {{"passo_successivo", "azienda"}, {"aziende", {{{"numero", -1}}, "x"}}}, 0, "da-riprovare", "nessuna-azienda"},
        {"azienda da scegliere", {{"passo_successivo", "azienda"}, {"aziende", una_azienda}}, 0, "scegli-azienda", nullptr},
        {"freni", {{"passo_successivo", "freni"}}, 0, "servono-freni", nullptr},
        {"token assente", {{"passo_successivo", "token"}}, 0, "da-riprovare", "token"},
        {"token false", {{"passo_successivo", "token"}, {"token", false}}, 0, "da-collegare", nullptr},
        {"altro passo", {{"passo_successivo", "boh"}}, 0, "da-riprovare", "errore"},
        {"rete col rapporto", {{"passo_successivo", "permessi"}}, 4, "da-riprovare", "permessi"},
        {"rete con oggetto vuoto", json::object(), 4, "da-riprovare", "rete"},
        {"niente rapporto", "Traceback", 1, "da-riprovare", "errore"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        const auto risultato = verifica({{"uscita", caso.rapporto}, {"codice", caso.codice}});
        EXPECT_EQ(risultato["stato"], caso.stato);
        EXPECT_EQ(risultato["motivo"], caso.motivo);
        const auto scritto = stato_scritto();
        ASSERT_TRUE(scritto.has_value());
        EXPECT_EQ((*scritto)["stato"], caso.stato);
        EXPECT_EQ((*scritto)["motivo"], caso.motivo);
        EXPECT_EQ(scritto->size(), 7u);
    }
}

TEST_F(Verifica, PermessiEAziende) {
    const json permessi = {
        {"Clienti (entity.clients:r)", "ok"},
        {"Fatture ricevute (received_documents:r)", "no"},
        {"Fatture emesse (issued_documents.invoices:r))", "ok"},
        {"Prodotti", 0},
    };
    const json aziende = json::array({{{"numero", 12}, {"nome", "  Rossi    srl "}}, {{"numero", -3}, {"nome", "x"}},
                                      "testo", {{"numero", 1.5}}, {{"numero", 7}}, {{"numero", 0}, {"nome", "Zero"}}});
    const auto risultato = verifica({{"uscita", {{"ok", false}, {"passo_successivo", "azienda"}, {"permessi", permessi},
                                                 {"aziende", aziende}, {"azienda", " Studio   Bianchi "}, {"freni", "pausa azioni"}}},
                                     {"errori", "{\"a\":1}\nRIFIUTATO: RIFIUTATO: scegli l'azienda\n{\"b\":2}\n"}});
    EXPECT_EQ(risultato, json({
                             {"ok", false},
                             {"stato", "scegli-azienda"},
                             {"motivo", nullptr},
                             {"azienda", "Studio Bianchi"},
                             {"aziende", {{{"numero", 12}, {"nome", "Rossi srl"}}, {{"numero", 7}, {"nome", "(senza nome)"}},
                                          {{"numero", 0}, {"nome", "Zero"}}}},
                             {"permessi", {{{"nome", "Clienti"}, {"codice", "entity.clients:r"}, {"stato", "ok"}, {"serve", false}},
                                           {{"nome", "Fatture emesse"}, {"codice", "issued_documents.invoices:r"}, {"stato", "ok"}, {"serve", true}},
                                           {{"nome", "Fatture ricevute"}, {"codice", "received_documents:r"}, {"stato", "manca"}, {"serve", true}},
                                           {{"nome", "Prodotti"}, {"codice", ""}, {"stato", "manca"}, {"serve", false}}}},
                             {"mancano", {"Fatture ricevute"}},
                             {"facoltativi", {"Prodotti"}},
                             {"pausa", true},
                             {"dettaglio", "scegli l'azienda"},
                         }));
    const auto scritto = *stato_scritto();
    EXPECT_EQ(scritto["azienda"], "Studio Bianchi");
    EXPECT_EQ(scritto["mancano"], json({"Fatture ricevute"}));
    EXPECT_EQ(scritto["facoltativi"], json({"Prodotti"}));
    EXPECT_EQ(scritto["quando"].get<std::string>().size(), 16u);

    const auto riuscita = verifica({{"uscita", {{"ok", true}, {"passo_successivo", nullptr}}}, {"errori", "avviso"}});
    EXPECT_EQ(riuscita["dettaglio"], "");
    EXPECT_EQ(riuscita["azienda"], nullptr);
    EXPECT_EQ(riuscita["permessi"], json::array());
}

TEST_F(Verifica, SenzaRapportoIlRisultatoECorto) {
    const auto risultato = verifica({{"codice", 4}, {"errori", "rete irraggiungibile"}});
    EXPECT_EQ(risultato, json({{"ok", false}, {"stato", "da-riprovare"}, {"motivo", "rete"}, {"dettaglio", "rete irraggiungibile"},
                               {"permessi", json::array()}, {"mancano", json::array()}, {"facoltativi", json::array()}}));
    EXPECT_EQ((*stato_scritto())["azienda"], nullptr);
    metti_stop("FERMA-TUTTO");
    EXPECT_EQ(verifica({{"codice", 4}})["motivo"], "fermo");
    EXPECT_EQ(verifica({{"uscita", {{"passo_successivo", "freni"}}}})["motivo"], "fermo");
}

TEST_F(Verifica, IlComandoEIlNumeroDellAzienda) {
    scena({{"verifica", {{"uscita", {{"ok", true}, {"passo_successivo", nullptr}}}}}});
    struct Caso {
        std::optional<std::uint32_t> azienda;
        std::optional<std::string> errore;
    };
    const Caso casi[] = {
        {std::nullopt, std::nullopt},
        {1, std::nullopt},
        {999, std::nullopt},
        {0, "Scelta non valida: riprova dall'elenco."},
        {1000, "Scelta non valida: riprova dall'elenco."},
        {4294967295u, "Scelta non valida: riprova dall'elenco."},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.azienda ? std::to_string(*caso.azienda) : "nessuna");
        const auto esito = fatture_verifica(cartella.string(), caso.azienda);
        if (!caso.errore) {
            ASSERT_TRUE(esito.has_value()) << esito.error().messaggio;
            EXPECT_EQ((*esito)["stato"], "collegato");
            continue;
        }
        ASSERT_FALSE(esito.has_value());
        EXPECT_EQ(esito.error().tipo, TipoErrore::Argomenti);
        EXPECT_EQ(esito.error().messaggio, *caso.errore);
    }
    const auto azioni = this->azioni();
    ASSERT_EQ(azioni.size(), 3u);
    EXPECT_EQ(azioni[0], (std::vector<std::string>{"verifica", "--json"}));
    EXPECT_EQ(azioni[1], (std::vector<std::string>{"verifica", "--json", "--azienda", "1"}));
    EXPECT_EQ(azioni[2], (std::vector<std::string>{"verifica", "--json", "--azienda", "999"}));
}

TEST_F(Verifica, PrimaDelloScript) {
    {
        VariabileTemporanea strumenti("VRK_STRUMENTI_APPLE", "0");
        EXPECT_EQ(fatture_verifica(cartella.string(), std::nullopt).value(), json({{"ok", false}, {"motivo", "strumenti-apple"}}));
    }
    fs::remove(cartella / "moduli" / "collega-fatture-in-cloud" / "collega_fattureincloud.py");
    fs::create_directories(cartella / "moduli" / "collega-fatture-in-cloud" / "collega_fattureincloud.py");
    EXPECT_EQ(fatture_verifica(cartella.string(), 3).value(), json({{"ok", false}, {"stato", "da-installare"}}));
    EXPECT_FALSE(stato_scritto().has_value());
    EXPECT_TRUE(registro().empty());
}

TEST_F(Verifica, VariabiliEInterprete) {
    VariabileTemporanea api("DORVANTA_FIC_API", "http://127.0.0.1:9/");
    VariabileTemporanea tempo("DORVANTA_FIC_TIMEOUT", "5");
    EXPECT_EQ(variabili_prova_fatture(), (comune::Variabili{{"DORVANTA_FIC_API", "http://127.0.0.1:9/"}, {"DORVANTA_FIC_TIMEOUT", "5"}}));
    scena({{"verifica", {{"uscita", {{"ok", true}, {"passo_successivo", nullptr}}}}}});
    ASSERT_TRUE(fatture_verifica(cartella.string(), std::nullopt).has_value());
    const auto corsa = registro().at(0);
    EXPECT_EQ(corsa["ambiente"]["DORVANTA_FIC_API"], "http://127.0.0.1:9/");
    EXPECT_EQ(corsa["ambiente"]["DORVANTA_FIC_TIMEOUT"], "5");
    EXPECT_EQ(corsa["cartella"], cartella.string());
    VariabileTemporanea vero("VRK_INSTALLER_DRY_RUN", "0");
    EXPECT_TRUE(variabili_prova_fatture().empty());
}

TEST_F(Verifica, IlTempoScadutoHaIlSuoTesto) {
    scena({{"verifica", {{"dormi", 5}}}});
    const auto script = script_fatture(cartella.string()).value();
    const auto corsa = esegui_fatture(cartella.string(), casa.testo(), script, std::vector<std::string>{"verifica"}, std::nullopt, 1, {});
    ASSERT_FALSE(corsa.has_value());
    EXPECT_EQ(corsa.error().messaggio, "Fatture in Cloud ci sta mettendo troppo: riprova tra poco.");
}

}  // namespace
}  // namespace vrk::fatture
