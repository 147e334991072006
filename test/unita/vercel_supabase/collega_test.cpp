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

const std::string token20 = "abcdefghij0123456789";
const std::string jwt = "eyJhbGciOiJIUzI1NiJ9.eyJyb2xlIjoiYW5vbiJ9.c2lnbmF0dXJhLWZpbnRh";
const std::string gestione24 = "sbp_" + std::string(20, 'a');

TEST(MotivoChiave, Tabella) {
    struct Caso {
        const char* nome;
        std::string chiave;
        const Fornitore& f;
        bool gestione;
        std::optional<std::string_view> motivo;
    };
    const Caso casi[] = {
        {"vuota", "", vercel, false, "vuoto"},
        {"token di 20", token20, vercel, false, std::nullopt},
        {"token di 19", token20.substr(1), vercel, false, "formato"},
        {"token di 200", std::string(200, 'a'), vercel, false, std::nullopt},
        {"token di 201", std::string(201, 'a'), vercel, false, "formato"},
        {"token con trattino", token20 + "-x", vercel, false, "formato"},
        {"jwt nel token", jwt, vercel, false, "altro-servizio"},
        {"sb_ nel token", "sb_" + token20, vercel, false, "altro-servizio"},
        {"gestione nel token", gestione24, vercel, false, "altro-servizio"},
        {"sk_ nel token", "sk_" + token20, vercel, false, "stripe"},
        {"sk da solo", "sk", vercel, false, "formato"},
        {"tre byte", "eyX", vercel, false, "formato"},
        {"jwt come chiave", jwt, supabase, false, std::nullopt},
        {"gestione come chiave", gestione24, supabase, false, "gestione"},
        {"rk_ come chiave", "rk_" + token20, supabase, false, "stripe"},
        {"chiave corta", "abc", supabase, false, "formato"},
        {"chiave di 19", token20.substr(1), supabase, false, "formato"},
        {"chiave di 2000", std::string(2000, 'k'), supabase, false, std::nullopt},
        {"chiave di 2001", std::string(2001, 'k'), supabase, false, "formato"},
        {"chiave con spazio", token20 + " x", supabase, false, "formato"},
        {"gestione di 24", gestione24, supabase, true, std::nullopt},
        {"gestione di 23", gestione24.substr(1), supabase, true, "formato"},
        {"gestione con _", gestione24 + "_b", supabase, true, "formato"},
        {"gestione senza sbp_", std::string(24, 'a'), supabase, true, "formato"},
        {"pk_ come gestione", "pk_" + gestione24, supabase, true, "stripe"},
        {"gestione di 204", "sbp_" + std::string(200, 'z'), supabase, true, std::nullopt},
        {"gestione di 205", "sbp_" + std::string(201, 'z'), supabase, true, "formato"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(motivo_chiave(caso.chiave, caso.f, caso.gestione), caso.motivo);
    }
}

TEST(IndirizzoProgetto, Tabella) {
    const std::string ref = "abcdefghij0123456789";
    struct Caso {
        std::string url;
        std::optional<std::string> normale;
    };
    const Caso casi[] = {
        {"https://" + ref + ".supabase.co", "https://" + ref + ".supabase.co"},
        {"  https://" + ref + ".supabase.co///  ", "https://" + ref + ".supabase.co"},
        {"https://ABCDEFGHIJ0123456789.supabase.co", std::nullopt},
        {"http://" + ref + ".supabase.co", std::nullopt},
        {"https://" + ref.substr(1) + ".supabase.co", std::nullopt},
        {"https://" + ref + "a.supabase.co", std::nullopt},
        {"https://" + ref + ".supabase.co/rest/v1", std::nullopt},
        {"https://" + ref + ".supabase.com", std::nullopt},
        {"https://" + ref + "xsupabase.co", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.url);
        EXPECT_EQ(indirizzo_progetto(caso.url), caso.normale);
    }
}

class Collega : public ::testing::Test, protected KitConDialoghi {
protected:
    Collega() {
        metti_script("collega-vercel", "collega_vercel.py");
        metti_script("collega-supabase", "collega_supabase.py");
        metti_freni();
    }
    // The script stores what it reads, as a private key file, and the verification succeeds.
    static json salva(std::string_view file, std::string modo = "0600") {
        return {{"collega", {{"leggi_riga", true},
                             {"crea", {{{"percorso", "~/.config/dorvanta/segreti/" + std::string(file)}, {"contenuto", "{ingresso}"}, {"modo", modo}}}}}},
                {"verifica", {{"uscita", {{"ok", true}, {"passo_successivo", nullptr}, {"squadre", json::array()}}}}}};
    }
    fs::path chiave(std::string_view nome) const { return casa / ".config" / "dorvanta" / "segreti" / nome; }
};

TEST_F(Collega, LaChiaveArrivaSoloSullIngresso) {
    scena(salva("vercel.key"));
    const auto risultato = vercel_collega(cartella.string(), "  \"" + token20 + "\"  ").value();
    EXPECT_EQ(risultato["salvato"], true);
    EXPECT_EQ(risultato["stato"], "collegato");
    const auto corse = registro();
    ASSERT_EQ(corse.size(), 2u);
    EXPECT_EQ(corse[0]["argv"], json({kit_finto(), (cartella / "moduli/collega-vercel/collega_vercel.py").string(), "collega",
                                      "--sostituisci", "--senza-verifica"}));
    EXPECT_EQ(corse[0]["ingresso"], token20);
    EXPECT_EQ(corse[1]["argv"][2], "verifica");
    EXPECT_EQ(leggi_file(chiave("vercel.key")), token20);
    EXPECT_EQ(fornitori::leggi_collegamento(cartella.string(), vercel).value()["stato"], "collegato");
    for (const auto& corsa : corse) EXPECT_EQ(testo_json(corsa["argv"]).find(token20), std::string::npos);
    EXPECT_EQ(testo_json(risultato).find(token20), std::string::npos);
}

TEST_F(Collega, SupabaseConIndirizzoEChiaveDiServizio) {
    scena(salva("supabase.key"));
    const std::string url = "https://abcdefghij0123456789.supabase.co/";
    dialoghi.rispondi({true});
    EXPECT_EQ(supabase_collega(app, cartella.string(), url, jwt, true).value()["salvato"], true);
    const auto conferme = dialoghi.conferme();
    ASSERT_EQ(conferme.size(), 1u);
    EXPECT_EQ(conferme[0].titolo, "Usi la chiave di servizio?");
    EXPECT_EQ(conferme[0].etichetta_ok, "Usa la chiave di servizio");
    EXPECT_EQ(conferme[0].etichetta_annulla, "No");
    EXPECT_EQ(azioni().at(0), (std::vector<std::string>{"collega", "--sostituisci", "--senza-verifica", "--url",
                                                        "https://abcdefghij0123456789.supabase.co", "--chiave-di-servizio"}));
    EXPECT_EQ(registro()[0]["ingresso"], jwt);

    scena(salva("supabase-gestione.key"));
    EXPECT_EQ(supabase_gestione(cartella.string(), gestione24).value()["salvato"], true);
    EXPECT_EQ(azioni().at(2), (std::vector<std::string>{"collega", "--sostituisci", "--senza-verifica", "--gestione"}));
}

TEST_F(Collega, LaDomandaDelServizio) {
    // The address is checked before the question, the question before the key.
    EXPECT_EQ(supabase_collega(app, cartella.string(), "http://x", jwt, true).value(),
              json({{"ok", false}, {"stato", "da-riprovare"}, {"motivo", "url"}, {"salvato", false}}));
    EXPECT_TRUE(dialoghi.conferme().empty());
    const std::string url = "https://abcdefghij0123456789.supabase.co";
    dialoghi.rispondi({false});
    EXPECT_EQ(supabase_collega(app, cartella.string(), url, "", true).value(), json({{"ok", false}, {"annullato", true}}));
    dialoghi.rispondi({true});
    EXPECT_EQ(supabase_collega(app, cartella.string(), url, "", true).value()["motivo"], "vuoto");
    EXPECT_EQ(supabase_collega(app, cartella.string(), url, jwt, false).value()["ok"], false);
    EXPECT_EQ(dialoghi.conferme().size(), 2u);
}

TEST_F(Collega, RifiutiPrimaDelloScript) {
    struct Caso {
        const char* nome;
        std::string token;
        std::string_view motivo;
    };
    const Caso casi[] = {
        {"bianco", "   ", "vuoto"},
        {"stripe", "sk_" + token20, "stripe"},
        {"supabase", jwt, "altro-servizio"},
        {"corto", "Bearer abc", "formato"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(vercel_collega(cartella.string(), caso.token).value(),
                  json({{"ok", false}, {"stato", "da-riprovare"}, {"motivo", caso.motivo}, {"salvato", false}}));
    }
    // The brakes are looked at only once the key passed its checks.
    fs::remove(casa / "dorvanta" / "controllo" / "freni.py");
    EXPECT_EQ(vercel_collega(cartella.string(), "x").value()["motivo"], "formato");
    EXPECT_EQ(vercel_collega(cartella.string(), token20).value(), json({{"ok", false}, {"stato", "servono-freni"}, {"salvato", false}}));
    EXPECT_TRUE(registro().empty());
    EXPECT_FALSE(fs::exists(casa / ".config" / "dorvanta" / "segreti"));
}

TEST_F(Collega, QuandoLaChiaveNonESalvata) {
    struct Caso {
        const char* nome;
        json scena;
        bool fermo;
        std::string_view motivo;
    };
    const Caso casi[] = {
        {"uscito 0 senza file", {{"collega", {{"leggi_riga", true}}}}, false, "salvataggio"},
        {"rifiutata", {{"collega", {{"leggi_riga", true}, {"codice", 2}, {"errori", "RIFIUTATO: chiave {ingresso} non valida"}}}}, false, "rifiutata"},
        {"altro codice", {{"collega", {{"leggi_riga", true}, {"codice", 1}}}}, false, "salvataggio"},
        {"fermo vince", {{"collega", {{"leggi_riga", true}, {"codice", 2}}}}, true, "fermo"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        fs::remove_all(casa / ".config");
        fs::remove_all(casa / "dorvanta" / "controllo");
        metti_freni();
        if (caso.fermo) metti_stop("FERMA-TUTTO");
        scena(caso.scena);
        const auto risultato = vercel_collega(cartella.string(), token20).value();
        EXPECT_EQ(risultato["ok"], false);
        EXPECT_EQ(risultato["stato"], "da-riprovare");
        EXPECT_EQ(risultato["motivo"], caso.motivo);
        EXPECT_EQ(risultato["salvato"], false);
        EXPECT_EQ(testo_json(risultato).find(token20), std::string::npos);
    }
    EXPECT_EQ(registro().size(), std::size(casi));  // never a verification
}

// A key file that the script left readable by others is made private, then the key counts as saved.
TEST_F(Collega, FileApertoAgliAltriRiparato) {
    for (const auto* modo : {"0644", "0660", "0604"}) {
        SCOPED_TRACE(modo);
        fs::remove_all(casa / ".config");
        scena(salva("vercel.key", modo));
        const auto risultato = vercel_collega(cartella.string(), token20).value();
        EXPECT_EQ(risultato["salvato"], true);
        EXPECT_EQ(fs::status(chiave("vercel.key")).permissions() & fs::perms::all, fs::perms(0600));
    }
}

TEST_F(Collega, LaChiaveEchoataDiventaNascosta) {
    scena({{"collega", {{"leggi_riga", true}, {"codice", 2}, {"errori", "RIFIUTATO: chiave {ingresso} non valida"}}}});
    EXPECT_EQ(vercel_collega(cartella.string(), token20).value()["dettaglio"], "chiave [nascosto] non valida");
}

TEST_F(Collega, CartellaDeiSegretiCollegata) {
    fs::create_directories(casa / "altrove");
    fs::create_directories(casa / ".config" / "dorvanta");
    fs::create_directory_symlink(casa / "altrove", casa / ".config" / "dorvanta" / "segreti");
    scena(salva("vercel.key"));
    EXPECT_EQ(vercel_collega(cartella.string(), token20).value(),
              json({{"ok", false}, {"stato", "da-riprovare"}, {"motivo", "salvataggio"},
                    {"dettaglio", "La cartella dei segreti è un collegamento: per prudenza non salvo niente."}, {"salvato", false}}));
    EXPECT_TRUE(registro().empty());
}

TEST_F(Collega, LaChiaveDiProva) {
    scrivi_file(casa / "token.txt", "Bearer " + token20 + "\n");
    VariabileTemporanea prova_v("VRK_VERCEL_TOKEN_PROVA", (casa / "token.txt").string());
    scena(salva("vercel.key"));
    EXPECT_EQ(vercel_collega(cartella.string(), "  ").value()["salvato"], true);
    EXPECT_EQ(registro().at(0)["ingresso"], token20);
    {
        VariabileTemporanea illeggibile("VRK_VERCEL_TOKEN_PROVA", (casa / "manca.txt").string());
        EXPECT_EQ(vercel_collega(cartella.string(), "").value()["motivo"], "vuoto");
    }
}

TEST_F(Collega, SenzaStrumentiOSenzaScript) {
    {
        VariabileTemporanea strumenti("VRK_STRUMENTI_APPLE", "0");
        EXPECT_EQ(vercel_collega(cartella.string(), token20).value(), json({{"ok", false}, {"motivo", "strumenti-apple"}}));
    }
    fs::remove_all(cartella / "moduli");
    EXPECT_EQ(supabase_gestione(cartella.string(), gestione24).value(), json({{"ok", false}, {"stato", "da-installare"}}));
    EXPECT_EQ(vercel_collega("relativa", token20).error().tipo, TipoErrore::Argomenti);
}

}  // namespace
}  // namespace vrk::vercel_supabase
