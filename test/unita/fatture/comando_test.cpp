// The invoicing card's commands end to end through the headless runner, in dry-run mode with a
// temporary home and the fake Kit script.
#include "supporto/kit_finto.hpp"

#include <gtest/gtest.h>

namespace vrk {
namespace {

using namespace prova;
namespace fs = std::filesystem;

const std::string token = "a1B2c3D4e5F6g7H8i9J0k1L2m3N4o5P6q7R8s9T0";

class ComandiFatture : public ::testing::Test, protected KitFinto {
protected:
    VariabileTemporanea lingua{"VRK_LINGUA", "it"};
    VariabileTemporanea si{"VRK_AUTO", "conferma-si"};
    json dove = {{"cartella", cartella.string()}};

    json con(json extra) const {
        json argomenti = dove;
        argomenti.update(extra);
        return argomenti;
    }
};

TEST_F(ComandiFatture, DalTokenAllAziendaEVia) {
    EXPECT_EQ(comando("fatture_stato", dove)["stato"], "da-installare");
    metti_script("collega-fatture-in-cloud", "collega_fattureincloud.py", "1.1.0");
    metti_freni();
    const auto account = (casa / "dorvanta" / "collegamenti" / "fattureincloud" / "account.json").string();
    const json aziende = json::array({{{"numero", 12}, {"nome", "Rossi srl"}}, {{"numero", 40}, {"nome", "Bianchi"}}});
    scena({
        {"collega", {{"leggi_riga", true},
                     {"crea", {{{"percorso", "~/.config/dorvanta/segreti/fattureincloud.token"}, {"contenuto", "{ingresso}"}}}}}},
        {"verifica", {{"uscita", {{"ok", false}, {"passo_successivo", "azienda"}, {"aziende", aziende}}}}},
        {"verifica --json --azienda", {{"uscita", {{"ok", true}, {"passo_successivo", nullptr}, {"azienda", "Rossi srl"}}},
                                       {"crea", {{{"percorso", account}, {"contenuto", R"({"formato":"dorvanta-fic-account/1","azienda":{"id":12,"nome":"Rossi srl"}})"}}}}}},
    });
    const auto collegato = comando("fatture_collega", con({{"token", "Bearer " + token}}));
    EXPECT_EQ(collegato["salvato"], true);
    EXPECT_EQ(collegato["stato"], "scegli-azienda");
    EXPECT_EQ(collegato["aziende"], aziende);
    EXPECT_EQ(comando("fatture_stato", dove)["stato"], "scegli-azienda");

    EXPECT_EQ(comando("fatture_verifica", con({{"azienda", 1000}}))["errore"], "Scelta non valida: riprova dall'elenco.");
    EXPECT_EQ(comando("fatture_verifica", con({{"azienda", 12}}))["stato"], "collegato");
    const auto stato = comando("fatture_stato", dove);
    EXPECT_EQ(stato["stato"], "collegato");
    EXPECT_EQ(stato["azienda"], "Rossi srl");
    EXPECT_EQ(stato["token"], true);
    EXPECT_EQ(stato["file_ok"], true);
    EXPECT_EQ(stato["ultimo"]["stato"], "collegato");
    EXPECT_EQ(stato["versione"], "1.1.0");

    const auto azioni = this->azioni();
    ASSERT_EQ(azioni.size(), 3u);
    EXPECT_EQ(azioni[2], (std::vector<std::string>{"verifica", "--json", "--azienda", "12"}));
    EXPECT_EQ(registro()[0]["ingresso"], token);

    EXPECT_EQ(comando("fatture_scollega", dove), json({{"ok", true}, {"stato", "da-collegare"}}));
    EXPECT_EQ(comando("fatture_stato", dove)["stato"], "da-collegare");
    EXPECT_EQ(comando("fatture_stato", dove)["ultimo"], nullptr);
    const auto log = leggi_file(casa / "installer-stub.log").value_or("");
    EXPECT_NE(log.find("conferma nativa «Scollego Fatture in Cloud?»: risposta automatica SI"), std::string::npos);
    EXPECT_EQ(log.find(token), std::string::npos);
}

TEST_F(ComandiFatture, RifiutiEAnnullamenti) {
    metti_script("collega-fatture-in-cloud", "collega_fattureincloud.py");
    metti_freni();
    VariabileTemporanea no("VRK_AUTO", "conferma-no");
    EXPECT_EQ(comando("fatture_scollega", dove), json({{"ok", false}, {"annullato", true}}));
    EXPECT_EQ(comando("fatture_collega", con({{"token", "sk_live_abcdefghijkl"}})),
              json({{"ok", false}, {"stato", "da-riprovare"}, {"motivo", "stripe"}, {"salvato", false}}));
    // A company number is a JSON whole number: a fraction or an exponent is refused before the script runs.
    const std::pair<json, std::string_view> numeri_errati[] = {
        {"12", "invalid type: string, expected u32"},
        {2.5, "invalid type: floating point `2.5`, expected u32"},
        {1.0, "invalid type: floating point `1.0`, expected u32"},
        {1e3, "invalid type: floating point `1000.0`, expected u32"},
        {-1, "invalid value: integer `-1`, expected u32"},
        {4294967296, "invalid value: integer `4294967296`, expected u32"},
    };
    for (const auto& [numero, dettaglio] : numeri_errati) {
        SCOPED_TRACE(testo_json(numero));
        EXPECT_EQ(comando("fatture_verifica", con({{"azienda", numero}}))["errore"],
                  "invalid args `azienda` for command `fatture_verifica`: " + std::string(dettaglio));
    }
    EXPECT_EQ(comando("fatture_stato", json{{"cartella", "/"}})["errore"].is_string(), true);
    EXPECT_TRUE(registro().empty());
}

}  // namespace
}  // namespace vrk
