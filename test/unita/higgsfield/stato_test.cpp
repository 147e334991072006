#include "app/higgsfield/higgsfield.hpp"
#include "app/higgsfield/interno.hpp"
#include "aiuto.hpp"

#include <gtest/gtest.h>

namespace vrk::higgsfield {
namespace {

using prova::scrivi_file;

TEST(LoginMcp, DallUscitaDiClaude) {
    struct Caso {
        std::string_view uscita;
        std::string_view atteso;
    };
    const Caso casi[] = {
        {"No MCP server found with name: higgsfield", "assente"},
        {"higgsfield:\n  Type: http\n    Status: ✓ Connected\n", "collegato"},
        {"  Status: ✗ Failed to connect\n", "errore"},
        {"  Status: ⚠ Needs authentication\r\n", "login"},
        {"  status: connected\n", "assente"},
        {"server not found\n  Status: Connected\n", "collegato"},
        {"config not found\n", "assente"},
        {"Status: something else\n", "errore"},
        {"Status: error talking\n", "errore"},
        {"Scope: user\nURL: https://x\n", "assente"},
        {"Status: connected but auth failed\n", "login"},
        {"Status: one\nStatus: ✓ Connected\n", "errore"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.uscita);
        EXPECT_EQ(login_da_mcp_get(caso.uscita), caso.atteso);
    }
}

TEST(UltimaRigaTesto, Casi) {
    struct Caso {
        std::string_view testo;
        std::optional<std::string> attesa;
    };
    const Caso casi[] = {
        {"uno\n{\"ok\":true}\ndue\n\n", "due"},
        {"{\"a\":1}\n   \n  {\"b\":2}\n", std::nullopt},
        {"prima\n  rientrata\r\n", "  rientrata"},
        {"", std::nullopt},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.testo);
        EXPECT_EQ(ultima_riga_testo(caso.testo), caso.attesa);
    }
}

class Stato : public prova_hf::Casa {
protected:
    json valuta(bool dal_vivo, const std::optional<comune::VersioneModulo>& app = std::nullopt) const {
        return valuta_higgsfield(cartella(), home(), app, dal_vivo);
    }
};

TEST_F(Stato, ParoleDelloStato) {
    struct Caso {
        const char* nome;
        bool script, freni, registrato;
        json pannello;  // null for no panel file
        json rapporto;
        std::string_view stato, login;
    };
    const json ok = {{"tetto", "ok"}, {"tetto_mese", 500}, {"usati_mese", 20}, {"resta", 480}};
    const Caso casi[] = {
        {"niente", false, false, false, nullptr, ok, "da-installare", "assente"},
        {"registrato senza script", false, true, true, {{"login", "collegato"}}, ok, "da-installare", "collegato"},
        {"senza freni", true, false, false, nullptr, ok, "servono-freni", "assente"},
        {"non registrato", true, true, false, nullptr, ok, "account", "assente"},
        {"mai controllato", true, true, true, nullptr, ok, "login", "da-controllare"},
        {"login scaduto", true, true, true, {{"login", "login"}, {"motivo", "login-scaduto"}}, ok, "login", "login"},
        {"errore", true, true, true, {{"login", "errore"}}, ok, "errore", "errore"},
        {"assente segue il tetto", true, true, true, {{"login", "assente"}}, ok, "collegato", "assente"},
        {"collegato col tetto", true, true, true, {{"login", "collegato"}}, ok, "collegato", "collegato"},
        {"collegato senza tetto", true, true, true, {{"login", "collegato"}}, json::object(), "tetto", "collegato"},
        {"login non testo", true, true, true, {{"login", 3}}, ok, "login", "da-controllare"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        std::filesystem::remove_all(lavoro);
        std::filesystem::remove(casa / ".claude.json");
        std::filesystem::create_directories(lavoro);
        if (caso.script) script();
        if (caso.freni) freni();
        if (caso.registrato) registra_utente();
        if (!caso.pannello.is_null()) pannello(caso.pannello);
        rapporto_tetto(caso.rapporto);
        const auto stato = valuta(false);
        EXPECT_EQ(stato["stato"], caso.stato);
        EXPECT_EQ(stato["login"], caso.login);
        EXPECT_EQ(stato["configurato"], caso.registrato);
        EXPECT_EQ(stato["modulo"], caso.script);
    }
}

TEST_F(Stato, OggettoCompleto) {
    script("1.2.3");
    freni();
    registra_utente();
    const json conto = {{"crediti", 50.0}, {"piano", "Pro"}, {"spesi_mese", 1.0}, {"completo", true}};
    pannello({{"login", "collegato"}, {"quando", "2025-03-14T09:30:05+0100"}, {"conto", conto}, {"altro", 1}});
    rapporto_tetto({{"tetto", "ok"}, {"tetto_mese", 500}, {"usati_mese", "20"}, {"resta", nullptr}});
    interruttore("STOP");
    scrivi_file(lavoro / "moduli" / "contenuti-social" / "social.py", "#");
    ASSERT_EQ(metti_gancio_higgsfield(cartella()), higgsfield::Gancio::Scritto);
    const auto stato = valuta(false, comune::VersioneModulo{1, 10, 0});
    EXPECT_EQ(stato, json({{"stato", "collegato"}, {"motivo", nullptr}, {"modulo", true}, {"versione", "1.2.3"},
                           {"da_aggiornare", true}, {"configurato", true}, {"ambito", "utente"}, {"login", "collegato"},
                           {"conto", conto}, {"quando", "2025-03-14T09:30:05+0100"}, {"tetto_mese", 500},
                           {"usati_mese", "20"}, {"resta", nullptr}, {"hook", true}, {"fermo", false}, {"pausa", true},
                           {"social", true}}));
    // The report of the cap comes from `tetto stato --json`, run in the work folder.
    const auto voci = chiamate();
    ASSERT_FALSE(voci.empty());
    EXPECT_EQ(voci.back()["argv"],
              json::array({std::string(VRK_CARTELLA_FINTI) + "/scenario.py",
                           (lavoro / "moduli" / "collega-higgsfield" / "higgsfield.py").string(), "tetto", "stato", "--json"}));
    EXPECT_EQ(voci.back()["cartella"], cartella());
    EXPECT_EQ(voci.back()["ambiente"]["PYTHONDONTWRITEBYTECODE"], "1");
}

TEST_F(Stato, MotiviEVersioni) {
    script("1.10.0");
    freni();
    registra_utente();
    pannello({{"login", "collegato"}});
    rapporto_tetto({{"tetto", "rotto"}});
    auto stato = valuta(false, comune::VersioneModulo{1, 2, 3});
    EXPECT_EQ(stato["stato"], "tetto");
    EXPECT_EQ(stato["motivo"], "tetto-rotto");
    EXPECT_EQ(stato["da_aggiornare"], false);

    pannello({{"login", "errore"}, {"motivo", {{"strano", true}}}});
    rapporto_tetto({{"tetto", "ok"}});
    stato = valuta(false);
    EXPECT_EQ(stato["motivo"], json({{"strano", true}}));
    EXPECT_EQ(stato["conto"], nullptr);

    script("niente versione");
    stato = valuta(false, comune::VersioneModulo{9, 9, 9});
    EXPECT_EQ(stato["versione"], nullptr);
    EXPECT_EQ(stato["da_aggiornare"], false);
}

TEST_F(Stato, RapportoCheNonArriva) {
    script();
    freni();
    registra_utente();
    pannello({{"login", "collegato"}});
    scenario({{"higgsfield.py tetto stato", {{"stampa", "{\"tetto\":\"ok\"}\n"}, {"codice", 1}}}});
    const auto stato = valuta(false);
    EXPECT_EQ(stato["stato"], "tetto");
    EXPECT_EQ(stato["tetto_mese"], nullptr);
}

TEST_F(Stato, ControlloDalVivoASecco) {
    script();
    freni();
    registra_utente();
    rapporto_tetto({{"tetto", "ok"}});
    struct Caso {
        std::optional<std::string> finto, crediti;
        std::string_view login, stato;
        json motivo;  // the panel's, null when removed
    };
    const Caso casi[] = {
        {std::nullopt, std::nullopt, "login", "login", "login-scaduto"},
        {"collegato ", std::nullopt, "login", "login", "login-scaduto"},
        {"errore", std::nullopt, "errore", "errore", "non-risponde"},
        {"collegato", "120,Pro,30", "collegato", "collegato", nullptr},
        {"collegato", "illeggibile", "collegato", "collegato", "non-risponde"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.finto.value_or("(nessuno)") + " / " + caso.crediti.value_or("(nessuno)"));
        prova::VariabileTemporanea finto("VRK_HIGGSFIELD", caso.finto);
        prova::VariabileTemporanea crediti("VRK_HIGGSFIELD_CREDITI", caso.crediti);
        const auto stato = valuta(true);
        EXPECT_EQ(stato["login"], caso.login);
        EXPECT_EQ(stato["stato"], caso.stato);
        const auto letto = leggi_pannello();
        EXPECT_EQ(letto["login"], caso.login);
        EXPECT_EQ(letto.value("motivo", json(nullptr)), caso.motivo);
        EXPECT_EQ(letto["quando"].get<std::string>().size(), 24u);
    }
    // The failed reading kept the credits of the good one.
    EXPECT_EQ(leggi_pannello()["conto"]["crediti"], 120.0);
    EXPECT_EQ(valuta(false)["conto"]["piano"], "Pro");
}

TEST_F(Stato, FermaTuttoSaltaIlControllo) {
    script();
    freni();
    registra_utente();
    rapporto_tetto({{"tetto", "ok"}});
    interruttore("FERMA-TUTTO");
    prova::VariabileTemporanea finto("VRK_HIGGSFIELD", "collegato");
    const auto stato = valuta(true);
    EXPECT_EQ(stato["fermo"], true);
    EXPECT_EQ(stato["login"], "da-controllare");
    EXPECT_FALSE(std::filesystem::exists(lavoro / ".vrk" / "pannello" / "higgsfield.json"));
}

TEST_F(Stato, PannelloScrittoIntero) {
    pannello({{"login", "login"}, {"mio", [] { return json::array({1, 2}); }()}});
    script();
    freni();
    registra_utente();
    prova::VariabileTemporanea finto("VRK_HIGGSFIELD", "errore");
    (void)valuta(true);
    const auto testo = prova::leggi_file(lavoro / ".vrk" / "pannello" / "higgsfield.json").value_or("");
    EXPECT_EQ(analizza_json(testo).value()["mio"], json::array({1, 2}));
    EXPECT_FALSE(testo.ends_with("\n"));
    EXPECT_FALSE(std::filesystem::exists(lavoro / ".vrk" / "pannello" / "higgsfield.json.tmp"));
}

TEST_F(Stato, ComandoRimetteIlGancio) {
    script();
    freni();
    registra_utente();
    rapporto_tetto({{"tetto", "ok"}});
    const auto stato = higgsfield_stato(cartella(), true);
    ASSERT_TRUE(stato);
    EXPECT_EQ((*stato)["hook"], true);
    EXPECT_EQ((*stato)["login"], "da-controllare");

    prova::VariabileTemporanea app("VRK_HF_MODULO_APP", (casa / "copia.py").string());
    scrivi_file(casa / "copia.py", "VERSIONE = \"2.0.0\"\n");
    EXPECT_EQ((*higgsfield_stato(cartella(), true))["da_aggiornare"], true);
    EXPECT_FALSE(higgsfield_stato("relativa", true));
}

}  // namespace
}  // namespace vrk::higgsfield
