#include "app/fatture/fatture.hpp"
#include "app/fatture/interno.hpp"
#include "supporto/kit_finto.hpp"

#include <gtest/gtest.h>

namespace vrk::fatture {
namespace {

using namespace prova;
namespace fs = std::filesystem;

class Stato : public ::testing::Test, protected KitConDialoghi {
protected:
    fs::path segreti = casa / ".config" / "dorvanta" / "segreti";
    fs::path token_file = segreti / "fattureincloud.token";
    fs::path account = casa / "dorvanta" / "collegamenti" / "fattureincloud" / "account.json";
    fs::path file_stato = cartella / ".vrk" / "pannello" / "fatture.json";

    void metti_token() const {
        scrivi_file(token_file, "t");
        fs::permissions(segreti, fs::perms(0700));
        fs::permissions(token_file, fs::perms(0600));
    }
    void metti_account(const json& azienda) const {
        scrivi_file(account, testo_json(json{{"formato", "dorvanta-fic-account/1"}, {"azienda", azienda}}));
    }
    void metti_stato(json campi) const {
        campi.emplace("formato", "velandrino-fatture/1");
        scrivi_file(file_stato, testo_json(campi));
    }
    json stato() const { return fatture_stato(cartella.string()).value(); }
};

TEST_F(Stato, TabellaDegliStati) {
    const json azienda = {{"id", 7}, {"nome", "Rossi"}};
    struct Caso {
        const char* nome;
        bool script, freni, token;
        std::optional<json> account, ultimo;
        std::string_view stato;
        json motivo;
    };
    const Caso casi[] = {
        {"niente", false, true, true, azienda, std::nullopt, "da-installare", nullptr},
        {"senza freni", true, false, true, azienda, std::nullopt, "servono-freni", nullptr},
        {"senza token", true, true, false, azienda, std::nullopt, "da-collegare", nullptr},
        {"account senza verifica", true, true, true, azienda, std::nullopt, "collegato", nullptr},
        {"account e verifica riuscita", true, true, true, azienda, json{{"stato", "collegato"}}, "collegato", nullptr},
        {"l'ultima verifica vince", true, true, true, azienda, json{{"stato", "da-riprovare"}, {"motivo", "permessi"}}, "da-riprovare", "permessi"},
        {"scegli-azienda", true, true, true, std::nullopt, json{{"stato", "scegli-azienda"}}, "scegli-azienda", nullptr},
        {"niente di niente", true, true, true, std::nullopt, std::nullopt, "da-riprovare", "verifica"},
        {"motivo vuoto", true, true, true, std::nullopt, json{{"stato", "da-riprovare"}, {"motivo", ""}}, "da-riprovare", nullptr},
        {"motivo non testo", true, true, true, std::nullopt, json{{"stato", "da-riprovare"}, {"motivo", 4}}, "da-riprovare", "verifica"},
        {"id zero", true, true, true, json{{"id", 0}}, std::nullopt, "da-riprovare", "verifica"},
        {"id negativo", true, true, true, json{{"id", -4}}, std::nullopt, "da-riprovare", "verifica"},
        {"id testo", true, true, true, json{{"id", "7"}}, std::nullopt, "da-riprovare", "verifica"},
        {"id con virgola", true, true, true, json{{"id", 7.0}}, std::nullopt, "da-riprovare", "verifica"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        fs::remove_all(cartella);
        fs::remove_all(casa / "dorvanta");
        fs::remove_all(casa / ".config");
        fs::create_directories(cartella);
        if (caso.script) metti_script("collega-fatture-in-cloud", "collega_fattureincloud.py");
        if (caso.freni) metti_freni();
        if (caso.token) metti_token();
        if (caso.account) metti_account(*caso.account);
        if (caso.ultimo) metti_stato(*caso.ultimo);
        const auto risultato = stato();
        EXPECT_EQ(risultato["stato"], caso.stato);
        EXPECT_EQ(risultato["motivo"], caso.motivo);
        EXPECT_EQ(risultato.size(), 11u);
    }
}

TEST_F(Stato, IFattiDietroLoStato) {
    metti_script("collega-fatture-in-cloud", "collega_fattureincloud.py", "1.2.10");
    scrivi_file(casa / "copia.py", "VERSIONE = \"1.3.0\"\n");
    VariabileTemporanea copia("VRK_FIC_MODULO_APP", (casa / "copia.py").string());
    metti_freni();
    metti_token();
    metti_account({{"id", 3}});
    metti_stato({{"quando", "2026-03-07T09:05"}, {"stato", "collegato"}, {"mancano", json::array()}});
    metti_stop("FERMA-TUTTO");
    EXPECT_EQ(stato(), json({{"stato", "collegato"},
                             {"motivo", nullptr},
                             {"modulo", true},
                             {"versione", "1.2.10"},
                             {"da_aggiornare", true},
                             {"freni", true},
                             {"token", true},
                             {"file_ok", true},
                             {"azienda", "(senza nome)"},
                             {"fermo", true},
                             {"ultimo", {{"quando", "2026-03-07T09:05"}, {"stato", "collegato"}, {"motivo", nullptr},
                                         {"mancano", json::array()}, {"facoltativi", nullptr}}}}));
    LinguaTemporanea lingua(true);
    EXPECT_EQ(stato()["azienda"], "(no name)");
}

TEST_F(Stato, Versioni) {
    struct Caso {
        std::string_view kit, app;
        bool da_aggiornare;
    };
    const Caso casi[] = {{"1.2.10", "1.3.0", true}, {"1.10.0", "1.9.9", false}, {"1.0.0", "9.9.9", true}, {"2.0.0", "2.0.0", false}};
    for (const auto& caso : casi) {
        SCOPED_TRACE(std::string(caso.kit) + " " + std::string(caso.app));
        metti_script("collega-fatture-in-cloud", "collega_fattureincloud.py", caso.kit);
        scrivi_file(casa / "copia.py", "VERSIONE = \"" + std::string(caso.app) + "\"\n");
        VariabileTemporanea copia("VRK_FIC_MODULO_APP", (casa / "copia.py").string());
        EXPECT_EQ(stato()["da_aggiornare"], caso.da_aggiornare);
    }
    VariabileTemporanea manca("VRK_FIC_MODULO_APP", (casa / "manca.py").string());
    EXPECT_EQ(stato()["da_aggiornare"], false);
    EXPECT_EQ(stato()["versione"], "2.0.0");
}

TEST_F(Stato, FileCheNonContano) {
    metti_script("collega-fatture-in-cloud", "collega_fattureincloud.py");
    metti_freni();
    metti_token();
    metti_account({{"id", 3}, {"nome", "Rossi"}});
    const std::string buono = R"({"formato":"velandrino-fatture/1","stato":"da-riprovare","motivo":"rete"})";
    scrivi_file(file_stato, buono + std::string(65537 - buono.size(), ' '));
    EXPECT_EQ(stato()["ultimo"], nullptr);
    EXPECT_EQ(stato()["stato"], "collegato");
    scrivi_file(file_stato, R"({"formato":"velandrino-fatture/10","stato":"da-riprovare"})");
    EXPECT_EQ(stato()["ultimo"], nullptr);
    scrivi_file(file_stato, buono);
    EXPECT_EQ(stato()["stato"], "da-riprovare");
    EXPECT_EQ(stato()["azienda"], "Rossi");
}

TEST_F(Stato, IlTokenAlSicuro) {
    metti_script("collega-fatture-in-cloud", "collega_fattureincloud.py");
    EXPECT_EQ(stato()["file_ok"], true);
    metti_token();
    EXPECT_EQ(stato()["file_ok"], true);
    fs::permissions(token_file, fs::perms(0644));
    EXPECT_EQ(stato()["file_ok"], false);
    fs::remove(token_file);
    scrivi_file(casa / "vero.token", "t");
    fs::permissions(casa / "vero.token", fs::perms(0600));
    fs::create_symlink(casa / "vero.token", token_file);
    EXPECT_EQ(stato()["token"], true);
    EXPECT_EQ(stato()["file_ok"], false);
}

TEST_F(Stato, LoScriptDietroUnCollegamentoConta) {
    scrivi_file(casa / "vero.py", "VERSIONE = \"1.0.1\"\n");
    fs::create_directories(cartella / "moduli" / "collega-fatture-in-cloud");
    fs::create_symlink(casa / "vero.py", cartella / "moduli" / "collega-fatture-in-cloud" / "collega_fattureincloud.py");
    EXPECT_EQ(stato()["modulo"], true);
    EXPECT_EQ(stato()["versione"], "1.0.1");
}

class Scollega : public Stato {};

TEST_F(Scollega, LasciaCollegato) {
    metti_script("collega-fatture-in-cloud", "collega_fattureincloud.py");
    metti_token();
    metti_account({{"id", 3}});
    metti_stato({{"stato", "collegato"}});
    dialoghi.rispondi({false});
    EXPECT_EQ(fatture_scollega(app, cartella.string()).value(), json({{"ok", false}, {"annullato", true}}));
    EXPECT_TRUE(fs::exists(token_file));
    EXPECT_TRUE(fs::exists(account));
    EXPECT_TRUE(fs::exists(file_stato));
    EXPECT_TRUE(registro().empty());
    const auto conferme = dialoghi.conferme();
    ASSERT_EQ(conferme.size(), 1u);
    EXPECT_EQ(conferme[0].titolo, "Scollego Fatture in Cloud?");
    EXPECT_EQ(conferme[0].etichetta_ok, "Scollega");
    EXPECT_EQ(conferme[0].etichetta_annulla, "Lascia collegato");
}

TEST_F(Scollega, TogliTutto) {
    metti_script("collega-fatture-in-cloud", "collega_fattureincloud.py");
    metti_token();
    metti_account({{"id", 3}});
    metti_stato({{"stato", "collegato"}});
    scena({{"scollega", {{"codice", 3}}}});
    dialoghi.rispondi({true});
    EXPECT_EQ(fatture_scollega(app, cartella.string()).value(), json({{"ok", true}, {"stato", "da-collegare"}}));
    EXPECT_EQ(azioni(), (std::vector<std::vector<std::string>>{{"scollega"}}));
    EXPECT_FALSE(fs::exists(token_file));
    EXPECT_FALSE(fs::exists(account));
    EXPECT_FALSE(fs::exists(file_stato));
    metti_freni();
    EXPECT_EQ(stato()["stato"], "da-collegare");
    EXPECT_EQ(stato()["ultimo"], nullptr);
}

TEST_F(Scollega, SenzaNienteESenzaScript) {
    dialoghi.rispondi({true, true});
    metti_script("collega-fatture-in-cloud", "collega_fattureincloud.py");
    EXPECT_EQ(fatture_scollega(app, cartella.string()).value(), json({{"ok", true}, {"stato", "da-collegare"}}));
    fs::remove_all(cartella / "moduli");
    metti_token();
    EXPECT_EQ(fatture_scollega(app, cartella.string()).value(), json({{"ok", true}, {"stato", "da-installare"}}));
    EXPECT_FALSE(fs::exists(token_file));
    EXPECT_EQ(registro().size(), 1u);
}

TEST_F(Scollega, UnTokenCheNonSiToglie) {
    fs::create_directories(token_file);
    dialoghi.rispondi({true});
    EXPECT_EQ(fatture_scollega(app, cartella.string()).value(), json({{"ok", false}, {"stato", "da-installare"}}));
}

}  // namespace
}  // namespace vrk::fatture
