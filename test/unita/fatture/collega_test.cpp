#include "app/fatture/fatture.hpp"
#include "app/fatture/interno.hpp"
#include "supporto/kit_finto.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vrk::fatture {
namespace {

using namespace prova;
namespace fs = std::filesystem;

const std::string token40 = "a1B2c3D4e5F6g7H8i9J0k1L2m3N4o5P6q7R8s9T0";

TEST(MotivoToken, Tabella) {
    struct Caso {
        const char* nome;
        std::string token;
        std::optional<std::string_view> motivo;
    };
    const Caso casi[] = {
        {"vuoto", "", "vuoto"},
        {"otto byte", "abcdefgh", "corto"},
        {"nove byte", "abcdefghi", "corto"},
        {"39 byte", token40.substr(1), "corto"},
        {"stripe corto", "sk_live_abcdefghijkl", "stripe"},
        {"stripe di prova", "pk_test_" + token40, "stripe"},
        {"rk live", "rk_live_" + token40, "stripe"},
        {"sk_prod non e stripe", "sk_prod_" + std::string(40, 'a'), std::nullopt},
        {"40 byte", token40, std::nullopt},
        {"segni ammessi", token40 + "+-./=_~", std::nullopt},
        {"spazio dentro", token40.substr(0, 20) + " " + token40.substr(20), "caratteri"},
        {"accento", token40 + "è", "caratteri"},
        {"4096 byte", std::string(4096, 'x'), std::nullopt},
        {"4097 byte", std::string(4097, 'x'), "caratteri"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(motivo_token(caso.token), caso.motivo);
    }
}

class Collega : public ::testing::Test, protected KitFinto {
protected:
    fs::path segreti = casa / ".config" / "dorvanta" / "segreti";
    fs::path token_file = segreti / "fattureincloud.token";

    Collega() {
        metti_script("collega-fatture-in-cloud", "collega_fattureincloud.py");
        metti_freni();
    }
    static json salva(std::string modo = "0600") {
        return {{"collega", {{"leggi_riga", true},
                             {"crea", {{{"percorso", "~/.config/dorvanta/segreti/fattureincloud.token"}, {"contenuto", "{ingresso}"}, {"modo", modo}}}}}},
                {"verifica", {{"uscita", {{"ok", true}, {"passo_successivo", nullptr}, {"azienda", "Rossi srl"}}}}}};
    }
    json collega(const std::string& token) { return fatture_collega(cartella.string(), token).value(); }
};

TEST_F(Collega, IlTokenArrivaSoloSullIngresso) {
    scena(salva());
    const auto risultato = collega("TOKEN_FIC = Bearer \"" + token40 + "\"");
    EXPECT_EQ(risultato["salvato"], true);
    EXPECT_EQ(risultato["stato"], "collegato");
    EXPECT_EQ(risultato["azienda"], "Rossi srl");
    const auto corse = registro();
    ASSERT_EQ(corse.size(), 2u);
    EXPECT_EQ(corse[0]["argv"], json({kit_finto(), (cartella / "moduli/collega-fatture-in-cloud/collega_fattureincloud.py").string(),
                                      "collega", "--sostituisci", "--senza-verifica"}));
    EXPECT_EQ(corse[0]["ingresso"], token40);
    EXPECT_EQ(corse[1]["argv"][2], "verifica");
    EXPECT_EQ(leggi_file(token_file), token40);
    EXPECT_EQ(testo_json(risultato).find(token40), std::string::npos);
    EXPECT_TRUE(leggi_file_fatture(percorso_stato_fatture(cartella.string()), "velandrino-fatture/1").has_value());
}

TEST_F(Collega, RifiutiPrimaDelloScript) {
    struct Caso {
        std::string token;
        std::string_view motivo;
    };
    const Caso casi[] = {{"  ", "vuoto"}, {"Bearer corto", "corto"}, {"sk_live_" + std::string(12, 'a'), "stripe"}, {token40 + "!", "caratteri"}};
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.token);
        EXPECT_EQ(collega(caso.token), json({{"ok", false}, {"stato", "da-riprovare"}, {"motivo", caso.motivo}, {"salvato", false}}));
    }
    fs::remove(casa / "dorvanta" / "controllo" / "freni.py");
    EXPECT_EQ(collega(token40), json({{"ok", false}, {"stato", "servono-freni"}, {"salvato", false}}));
    EXPECT_TRUE(registro().empty());
    EXPECT_FALSE(fs::exists(segreti));
}

TEST_F(Collega, UnFileApertoVieneRichiuso) {
    scena(salva("0644"));
    EXPECT_EQ(collega(token40)["salvato"], true);
    struct stat info{};
    ASSERT_EQ(::stat(token_file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(Collega, QuandoIlTokenNonESalvato) {
    struct Caso {
        const char* nome;
        json scena;
        bool fermo;
        std::string_view motivo;
    };
    const Caso casi[] = {
        {"uscito 0 senza file", {{"collega", {{"leggi_riga", true}}}}, false, "salvataggio"},
        {"codice 2", {{"collega", {{"leggi_riga", true}, {"codice", 2}, {"errori", "RIFIUTATO: token {ingresso} scaduto"}}}}, false, "salvataggio"},
        {"fermo", {{"collega", {{"leggi_riga", true}, {"codice", 1}}}}, true, "fermo"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        fs::remove_all(casa / "dorvanta" / "controllo");
        metti_freni();
        if (caso.fermo) metti_stop("FERMA-TUTTO");
        scena(caso.scena);
        const auto risultato = collega(token40);
        EXPECT_EQ(risultato["stato"], "da-riprovare");
        EXPECT_EQ(risultato["motivo"], caso.motivo);
        EXPECT_EQ(risultato["salvato"], false);
        EXPECT_EQ(testo_json(risultato).find(token40), std::string::npos);
    }
    scena({{"collega", {{"leggi_riga", true}, {"codice", 2}, {"errori", "RIFIUTATO: token {ingresso} scaduto"}}}});
    EXPECT_EQ(collega(token40)["dettaglio"], "token [nascosto] scaduto");
}

TEST_F(Collega, UnoScriptCheNonParte) {
    VariabileTemporanea manca("VRK_PYTHON", (casa / "nessun-python").string());
    const auto risultato = collega(token40);
    EXPECT_EQ(risultato["motivo"], "salvataggio");
    EXPECT_TRUE(risultato["dettaglio"].get<std::string>().starts_with("Il programma non parte: ")) << risultato;
}

TEST_F(Collega, CartellaDeiSegretiCollegata) {
    fs::create_directories(casa / "altrove");
    fs::create_directories(segreti.parent_path());
    fs::create_directory_symlink(casa / "altrove", segreti);
    scena(salva());
    LinguaTemporanea lingua(true);
    EXPECT_EQ(collega(token40), json({{"ok", false}, {"stato", "da-riprovare"}, {"motivo", "salvataggio"},
                                      {"dettaglio", "The secrets folder is a link: to be safe I don’t save anything."}, {"salvato", false}}));
    EXPECT_TRUE(registro().empty());
}

TEST_F(Collega, IlTokenDiProva) {
    scrivi_file(casa / "token.txt", token40 + "\n");
    VariabileTemporanea prova_v("VRK_FIC_TOKEN_PROVA", (casa / "token.txt").string());
    scena(salva());
    EXPECT_EQ(collega("")["salvato"], true);
    EXPECT_EQ(registro().at(0)["ingresso"], token40);
    EXPECT_EQ(collega("Bearer corto")["motivo"], "corto");
}

TEST_F(Collega, PrimaDiTutto) {
    {
        VariabileTemporanea strumenti("VRK_STRUMENTI_APPLE", "0");
        EXPECT_EQ(collega(token40), json({{"ok", false}, {"motivo", "strumenti-apple"}}));
    }
    fs::remove_all(cartella / "moduli");
    EXPECT_EQ(collega(""), json({{"ok", false}, {"stato", "da-installare"}}));
    EXPECT_EQ(fatture_collega("relativa", token40).error().tipo, TipoErrore::Argomenti);
}

}  // namespace
}  // namespace vrk::fatture
