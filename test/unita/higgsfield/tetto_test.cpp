#include "app/higgsfield/higgsfield.hpp"
#include "app/higgsfield/interno.hpp"
#include "aiuto.hpp"
#include "supporto/guscio_finto.hpp"

#include <gtest/gtest.h>

namespace vrk::higgsfield {
namespace {

using prova::scrivi_file;

TEST(LeggiTetto, NumeroScritto) {
    struct Caso {
        std::string_view crediti;
        std::optional<std::uint32_t> atteso;
    };
    const Caso casi[] = {
        {"100.000", 100000}, {"100 000", 100000}, {"  100000\t", 100000}, {"100\u00A0000", 100000},
        {"100001", std::nullopt}, {"0", std::nullopt}, {"", std::nullopt}, {"1,000", std::nullopt},
        {"0000001", std::nullopt}, {"000001", 1}, {"25", 25}, {"-5", std::nullopt}, {"1e3", std::nullopt},
        {"١٢", std::nullopt}, {". .", std::nullopt},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.crediti);
        EXPECT_EQ(leggi_tetto(caso.crediti), caso.atteso);
    }
}

class Tetto : public prova_hf::Casa {
protected:
    prova::GuscioFinto guscio;
    prova::LinguaTemporanea italiano{false};
    void SetUp() override {
        Casa::SetUp();
        script();
        freni();
        registra_utente();
        guscio.dialoghi.risposta = true;
    }
    json tetto(std::string_view crediti) {
        auto risposta = higgsfield_tetto(guscio.app, cartella(), std::string(crediti));
        EXPECT_TRUE(risposta) << risposta.error().messaggio;
        return risposta ? *risposta : json(nullptr);
    }
};

TEST_F(Tetto, SalvatoDalloScript) {
    scenario({{"higgsfield.py tetto imposta", {{"chiedi", "Confermi il tetto? Scrivi SI per salvare: "}}},
              {"higgsfield.py tetto stato", {{"stampa", R"({"tetto":"ok","tetto_mese":10000})"}}}});
    const auto risposta = tetto(" 10.000 ");
    EXPECT_EQ(risposta["ok"], true);
    EXPECT_EQ(risposta["tetto"], 10000);
    EXPECT_EQ(risposta["stato"]["stato"], "login");
    EXPECT_EQ(risposta["stato"]["tetto_mese"], 10000);
    EXPECT_EQ(risposta["stato"]["hook"], true);

    const auto conferme = guscio.dialoghi.conferme();
    ASSERT_EQ(conferme.size(), 1u);
    EXPECT_EQ(conferme[0].titolo, "Tetto di Higgsfield: 10000 crediti al mese?");
    EXPECT_NE(conferme[0].testo.find("al massimo 10000 crediti"), std::string::npos);
    EXPECT_NE(conferme[0].testo.find("Oltre, il PC blocca"), std::string::npos) << conferme[0].testo;
    EXPECT_EQ(conferme[0].etichetta_ok, "Salva il tetto");

    json imposta;
    for (const auto& voce : chiamate())
        if (voce.contains("argv") && voce["argv"].size() > 3 && voce["argv"][3] == "imposta") imposta = voce;
    ASSERT_FALSE(imposta.is_null());
    EXPECT_EQ(imposta["argv"], json::array({std::string(VRK_CARTELLA_FINTI) + "/scenario.py",
                                            (lavoro / "moduli" / "collega-higgsfield" / "higgsfield.py").string(),
                                            "tetto", "imposta", "--mese", "10000", "--cartella", cartella()}));
    EXPECT_EQ(imposta["terminale"], true);
    EXPECT_EQ(imposta["ambiente"]["PYTHONDONTWRITEBYTECODE"], "1");
    bool risposto = false;
    for (const auto& voce : chiamate()) risposto = risposto || voce.value("risposta", "") == "SI";
    EXPECT_TRUE(risposto);
}

TEST_F(Tetto, RifiutatoDalloScript) {
    scenario({{"higgsfield.py tetto imposta", {{"stampa", "Il tetto non va bene: troppo alto\n{\"ok\":false}\n"}, {"codice", 2}}}});
    auto risposta = tetto("500");
    EXPECT_EQ(risposta["ok"], false);
    EXPECT_EQ(risposta["messaggio"], "Il tetto non va bene: troppo alto");
    EXPECT_EQ(risposta["stato"]["hook"], true);

    scenario({{"higgsfield.py tetto imposta", {{"stampa", "{\"ok\":false}\n{\"e\":1}\n"}, {"codice", 1}}}});
    EXPECT_EQ(tetto("500")["messaggio"], "");

    scenario({{"higgsfield.py tetto imposta", {{"stampa", std::string(300, 'x') + "\n"}, {"codice", 1}}}});
    EXPECT_EQ(tetto("500")["messaggio"], std::string(200, 'x'));
}

TEST_F(Tetto, RisposteSenzaScript) {
    EXPECT_EQ(tetto("1,000"), json({{"ok", false}, {"messaggio", "Scrivi un numero intero di crediti, da 1 a 100000."}}));
    guscio.dialoghi.risposta = false;
    EXPECT_EQ(tetto("12"), json({{"ok", false}, {"annullato", true}}));
    {
        prova::VariabileTemporanea senza("VRK_STRUMENTI_APPLE", "0");
        EXPECT_EQ(tetto("12"), json({{"ok", false}, {"motivo", "strumenti-apple"}}));
    }
    std::filesystem::remove(lavoro / "moduli" / "collega-higgsfield" / "higgsfield.py");
    const auto senza = tetto("12");
    EXPECT_EQ(senza["ok"], false);
    EXPECT_EQ(senza["stato"]["stato"], "da-installare");
    // Nothing ran: the declined and refused calls never reached the script.
    for (const auto& voce : chiamate()) {
        if (voce.contains("argv") && voce["argv"].size() > 3) {
            EXPECT_NE(voce["argv"][3], "imposta");
        }
    }
}

class Passi : public prova_hf::Casa {
protected:
    std::filesystem::path nel_kit = lavoro / "moduli" / "collega-higgsfield" / "passi_app.json";
    std::filesystem::path app = casa / "app" / "higgsfield.py";
    prova::VariabileTemporanea copia{"VRK_HF_MODULO_APP", app.string()};
    static json passi(std::string_view una_riga) {
        return {{"formato", "dorvanta-passi-collegamento/1"},
                {"fornitore", "higgsfield"},
                {"una_riga", una_riga},
                {"passi", json::array({{{"id", "account"}, {"titolo", "Il tuo account"}, {"testo", json::array({"Resta"})}}})},
                {"testi_en", {{"Il tuo account", "Your account"}, {"Dal kit", "From the kit"}}},
                {"nota_per_l_app", "interna"}};
    }
};

TEST_F(Passi, LinguaEPulizia) {
    scrivi_file(nel_kit, testo_json(passi("Dal kit")));
    scrivi_file(casa / "app" / "passi_app.json", testo_json(passi("Dall'app")));
    {
        prova::LinguaTemporanea inglese(true);
        const auto risposta = higgsfield_passi(cartella());
        ASSERT_TRUE(risposta);
        EXPECT_EQ((*risposta)["una_riga"], "From the kit");
        EXPECT_EQ((*risposta)["passi"][0]["titolo"], "Your account");
        EXPECT_EQ((*risposta)["passi"][0]["testo"][0], "Resta");
        EXPECT_FALSE(risposta->contains("testi_en"));
        EXPECT_FALSE(risposta->contains("nota_per_l_app"));
    }
    prova::LinguaTemporanea italiano(false);
    EXPECT_EQ((*higgsfield_passi(cartella()))["passi"][0]["titolo"], "Il tuo account");
    std::filesystem::remove(nel_kit);
    EXPECT_EQ((*higgsfield_passi(cartella()))["una_riga"], "Dall'app");
}

TEST_F(Passi, Errori) {
    prova::LinguaTemporanea italiano(false);
    const std::string non_trovati = "I testi del collegamento non si trovano: aggiorna l'app.";
    const std::string non_validi = "I testi del collegamento non sono validi.";
    scrivi_file(casa / "app" / "passi_app.json", testo_json(passi("Dall'app")));
    json altro_fornitore = passi("x");
    altro_fornitore["fornitore"] = "altro";
    json altro_formato = passi("x");
    altro_formato["formato"] = "dorvanta-passi-collegamento/2";
    struct Caso {
        const char* nome;
        std::optional<std::string> kit;
        std::string errore;
    };
    const Caso casi[] = {
        {"JSON rotto nel kit: l'app non si prova", "{rotto", non_trovati},
        {"altro fornitore", testo_json(altro_fornitore), non_validi},
        {"altro formato", testo_json(altro_formato), non_validi},
        {"non un oggetto", "[1]", non_validi},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        scrivi_file(nel_kit, *caso.kit);
        const auto risposta = higgsfield_passi(cartella());
        ASSERT_FALSE(risposta);
        EXPECT_EQ(risposta.error().messaggio, caso.errore);
    }
    std::filesystem::remove(nel_kit);
    std::filesystem::remove(casa / "app" / "passi_app.json");
    EXPECT_EQ(higgsfield_passi(cartella()).error().messaggio, non_trovati);
    // A folder in the Kit's place does not count as a file: the application's copy is read.
    std::filesystem::create_directories(nel_kit);
    scrivi_file(casa / "app" / "passi_app.json", testo_json(passi("Dall'app")));
    EXPECT_EQ((*higgsfield_passi(cartella()))["una_riga"], "Dall'app");
}

}  // namespace
}  // namespace vrk::higgsfield
