#include "app/social/interno.hpp"
#include "app/social/social.hpp"
#include "supporto/comando_senza_finestra.hpp"
#include "supporto/casa_scenario.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vrk::social {
namespace {

namespace fs = std::filesystem;

TEST(PassoSocial, Parole) {
    struct Caso {
        json passo;
        std::string_view atteso;
    };
    const Caso casi[] = {
        {nullptr, "fatto"}, {"login", "login"}, {"installazione", "installazione"}, {"Login", "altro"},
        {"boh", "altro"},   {3, "altro"},      {true, "altro"},                   {json::object(), "altro"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.passo.dump());
        EXPECT_EQ(passo_social(&caso.passo), caso.atteso);
    }
    EXPECT_EQ(passo_social(nullptr), "fatto");
}

TEST(Riassunto, Piattaforme) {
    const json rapporto = {
        {"formato", "dorvanta-social-verifica/1"},
        {"comuni", {{"avvertenza", {{"accettata", true}}}, {"freni", "true"}, {"node", json::object()}, {"librerie", true},
                    {"passo_comune", "freni"}}},
        {"piattaforme",
         {{"instagram", {{"account", "  \x01mario.rossi\x7f  "}, {"login_salvato", false}, {"collegato", true},
                         {"ponte", {{"acceso", true}}}, {"passo_successivo", nullptr},
                         {"chi_parla", {{"pubblicazioni", "autonomia"}, {"risposte", "boh"}, {"crescita", 2}}},
                         {"confermate_dal_titolare", true}}},
          {"linkedin", {{"account", " \t\x02 "}, {"login_salvato", true}, {"collegato", false}, {"passo_successivo", "Login"}}},
          {"tiktok", "non un oggetto"},
          {"youtube", {{"account", std::string(75, 'y')}, {"ponte", "acceso"}, {"passo_successivo", 7}}},
          {"facebook", {{"account", "x"}}}}},
    };
    const auto riassunto = riassumi_verifica_social(rapporto);
    EXPECT_EQ(riassunto,
              json({{"avvertenza", true},
                    {"freni", false},
                    {"node", true},
                    {"librerie", false},
                    {"passo_comune", "fatto"},
                    {"piattaforme",
                     {{"instagram", {{"account", "mario.rossi"}, {"login", true}, {"acceso", true},
                                     {"chi_parla", {{"pubblicazioni", "autonomia"}}}, {"confermate", true}, {"passo", "fatto"}}},
                      {"linkedin", {{"account", nullptr}, {"login", true}, {"acceso", false}, {"chi_parla", json::object()},
                                    {"confermate", false}, {"passo", "altro"}}},
                      {"youtube", {{"account", std::string(60, 'y')}, {"login", false}, {"acceso", false},
                                   {"chi_parla", json::object()}, {"confermate", false}, {"passo", "altro"}}}}}}));
}

TEST(Riassunto, Comuni) {
    struct Caso {
        const char* nome;
        json rapporto;
        json node, librerie;
        std::string_view passo;
    };
    const Caso casi[] = {
        {"node vero non è un oggetto", {{"comuni", {{"node", true}}}}, false, false, "fatto"},
        {"librerie senza chromium", {{"comuni", {{"librerie", true}}}}, false, false, "fatto"},
        {"librerie e chromium", {{"comuni", {{"librerie", true}, {"chromium", true}}}}, false, true, "fatto"},
        {"passo comune in cima", {{"passo_comune", "accettazione"}}, false, false, "accettazione"},
        {"comuni non oggetto", {{"comuni", "x"}, {"piattaforme", json::array()}}, false, false, "fatto"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        const auto r = riassumi_verifica_social(caso.rapporto);
        EXPECT_EQ(r["node"], caso.node);
        EXPECT_EQ(r["librerie"], caso.librerie);
        EXPECT_EQ(r["passo_comune"], caso.passo);
        EXPECT_EQ(r["piattaforme"], json::object());
    }
}

TEST(Comandi, PowerShell) {
    const auto comandi = windows::comandi_social(R"(C:\Users\l'utente\Ditta)", R"(C:\Program Files\Git\bin\bash.exe)");
    EXPECT_EQ(comandi["vai"], R"(cd 'C:\Users\l''utente\Ditta')");
    EXPECT_EQ(comandi["librerie"], R"(& 'C:\Program Files\Git\bin\bash.exe' moduli/collega-social/installa.sh --si)");
    EXPECT_EQ(comandi["avvertenza"], "python3 moduli/collega-social/collega_social.py accetta");
    EXPECT_EQ(comandi["chi_parla"], "python3 moduli/collega-social/collega_social.py imposta <social> chi-parla "
                                    "<pubblicazioni|risposte|crescita> <spenta|ok-titolare|autonomia>");
    EXPECT_EQ(comandi.size(), 9u);
    EXPECT_EQ(windows::comandi_social(R"(C:\D)", std::nullopt)["login"],
              "& 'bash' moduli/collega-social/<social>/avvia.sh --login");
}

TEST(Comandi, ShellPosix) {
    const auto comandi = posix::comandi_social("/home/anna/l'ufficio");
    EXPECT_EQ(comandi["vai"], R"(cd '/home/anna/l'\''ufficio')");
    EXPECT_EQ(comandi["youtube"], "bash moduli/collega-social/youtube/collega.sh <file scaricato da Google>");
    EXPECT_EQ(comandi["librerie_controlla"], "bash moduli/collega-social/installa.sh --controlla");
    EXPECT_EQ(comandi["account"], "python3 moduli/collega-social/collega_social.py account <social> <nome>");
    EXPECT_EQ(comandi["avvia"], "bash moduli/collega-social/<social>/avvia.sh --sfondo");
}

class Collegati : public ::testing::Test, protected prova::CasaScenario {
protected:
    fs::path lavoro = casa / "Lavoro" / "Ditta";

    void SetUp() override {
        prova::scrivi_file(lavoro / "moduli" / "collega-social" / "collega_social.py", "#");
    }
    void stampa(std::string_view uscita, int codice = 0) const {
        scenario({{"collega_social.py verifica", {{"stampa", uscita}, {"codice", codice}}}});
    }
    json stato() const {
        auto risposta = social_collegati_stato(lavoro.string());
        EXPECT_TRUE(risposta) << risposta.error().messaggio;
        return risposta ? *risposta : json(nullptr);
    }
};

TEST_F(Collegati, RapportoAccettato) {
    stampa("Controllo...\n{\"formato\":\"dorvanta-social-verifica/1\",\"piattaforme\":{\"tiktok\":{\"collegato\":true}}}\n", 3);
    const auto risposta = stato();
    EXPECT_EQ(risposta["ok"], true);
    EXPECT_EQ(risposta["modulo"], "presente");
    EXPECT_EQ(risposta["piattaforme"]["tiktok"]["login"], true);
    EXPECT_EQ(risposta["comandi"]["vai"], "cd '" + lavoro.string() + "'");

    const auto registro = prova::leggi_file(file_registro).value_or("");
    const auto voce = analizza_json(registro.substr(0, registro.find('\n'))).value_or(nullptr);
    EXPECT_EQ(voce["argv"][2], "verifica");
    EXPECT_EQ(voce["argv"][3], "--json");
    EXPECT_EQ(voce["cartella"], lavoro.string());
    EXPECT_EQ(voce["ambiente"]["PYTHONIOENCODING"], "utf-8");
    EXPECT_EQ(voce["ambiente"]["PYTHONDONTWRITEBYTECODE"], "1");
}

TEST_F(Collegati, RapportoRifiutato) {
    struct Caso {
        std::string uscita;
        int codice;
    };
    const Caso casi[] = {
        {"{\"formato\":\"dorvanta-social-verifica/2\"}\n", 0},
        {"Traceback: errore con /home/segreto\n", 1},
        {"", 2},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.uscita);
        stampa(caso.uscita, caso.codice);
        EXPECT_EQ(stato(), json({{"modulo", "presente"}, {"ok", false}, {"uscita", caso.codice}}));
    }
}

TEST_F(Collegati, SenzaModuloEComando) {
    fs::remove_all(lavoro / "moduli");
    EXPECT_EQ(stato(), json({{"modulo", "assente"}}));
    fs::create_directories(lavoro / "moduli" / "collega-social" / "collega_social.py");
    EXPECT_EQ(stato(), json({{"modulo", "assente"}}));
    fs::remove_all(lavoro / "moduli");
    // A FIFO in the script's place is no module: Python would wait on it for the whole time-out.
    fs::create_directories(lavoro / "moduli" / "collega-social");
    ASSERT_EQ(::mkfifo((lavoro / "moduli" / "collega-social" / "collega_social.py").c_str(), 0600), 0);
    EXPECT_EQ(stato(), json({{"modulo", "assente"}}));
    fs::remove_all(lavoro / "moduli");

    SetUp();
    stampa("{\"formato\":\"dorvanta-social-verifica/1\"}");
    const auto esecuzione = prova::esegui_comando("social_collegati_stato", {{"cartella", lavoro.string()}});
    EXPECT_EQ(esecuzione.stato, 0);
    EXPECT_EQ(esecuzione.risposta()["ok"], true);
    EXPECT_EQ(prova::esegui_comando("social_collegati_stato", {{"cartella", 3}}).stato, 1);
}

}  // namespace
}  // namespace vrk::social
