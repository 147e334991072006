#include "app/applicazione/applicazione.hpp"
#include "app/comandi/comandi.hpp"
#include "app/comune/impostazioni.hpp"
#include "app/comune/log.hpp"
#include "piattaforma/blocco.hpp"
#include "piattaforma/lingua.hpp"
#include "supporto/guscio_finto.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

namespace vrk::applicazione {
namespace {

namespace fs = std::filesystem;
using prova::CartellaTemporanea;
using prova::leggi_file;
using prova::scrivi_file;
using prova::VariabileTemporanea;

// A temporary home in dry-run mode: the settings file is home/.velandrino-app.json.
class Impostazioni : public ::testing::Test, protected prova::CasaProva {
protected:
    prova::GuscioFinto guscio;
    fs::path file = casa / ".velandrino-app.json";
    fs::path lavoro = casa / "Lavoro" / "Ditta";

    void SetUp() override {
        imposta_inglese(false);
        fs::create_directories(lavoro);
    }
    void TearDown() override { imposta_inglese(false); }
    json letto() const { return json::parse(leggi_file(file).value_or("{}")); }
    void salva(const json& valore) { scrivi_file(file, valore.dump()); }
};

TEST_F(Impostazioni, LeggiStatoDellaCartella) {
    EXPECT_EQ(app_leggi(guscio.app), (json{{"lingua", "it"}}));

    struct Caso {
        std::string_view nome;
        json cartella;
        std::optional<std::string_view> stato;
    };
    scrivi_file(casa / "Lavoro" / "Solo" / ".DS_Store", "");
    const Caso casi[] = {
        {"numero", 7, std::nullopt},
        {"cancellata", (casa / "Lavoro" / "Sparita").string(), "mancante"},
        {"rifiutata", "relativa", "mancante"},
        {"solo .DS_Store", (casa / "Lavoro" / "Solo").string(), "vuota"},
        {"vuota", lavoro.string(), "vuota"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        salva({{"cartella", caso.cartella}, {"lingua", "en"}, {"mio", 1}});
        const auto r = *app_leggi(guscio.app);
        EXPECT_EQ(r["lingua"], "it");  // the language in force, not the stored one
        EXPECT_EQ(r["mio"], 1);
        if (caso.stato)
            EXPECT_EQ(r["cartella_stato"], *caso.stato);
        else
            EXPECT_FALSE(r.contains("cartella_stato"));
    }
    // An empty folder is left empty; one that holds the system gets the application's Claude
    // permissions.
    EXPECT_FALSE(fs::exists(lavoro / ".claude"));
    EXPECT_FALSE(fs::exists(casa / "Lavoro" / "Sparita"));
    scrivi_file(lavoro / "CLAUDE.md", "#");
    salva({{"cartella", lavoro.string()}});
    EXPECT_EQ((*app_leggi(guscio.app))["cartella_stato"], "ok");
    EXPECT_TRUE(fs::exists(lavoro / ".claude" / "settings.json"));
}

TEST_F(Impostazioni, CopiaDiNodeRinfrescata) {
    const auto incorporato = casa / "app" / "node";
    scrivi_file(incorporato, "#!/bin/sh\necho v22.1.0\n");
    fs::permissions(incorporato, fs::perms::owner_all);
    VariabileTemporanea nodo("VRK_NODE_INCORPORATO", incorporato.string());
    const fs::path copia = fs::path(comune::cartella_supporto(casa.testo())) / "bin" / "node";

    (void)app_leggi(guscio.app);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(fs::exists(copia));  // never created here

    scrivi_file(copia, "vecchio");
    (void)app_leggi(guscio.app);
    for (int i = 0; i < 100 && leggi_file(copia) == "vecchio"; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(leggi_file(copia), leggi_file(incorporato));
}

TEST_F(Impostazioni, Salva) {
    salva({{"lingua", "en"}, {"auto", false}, {"mio", {1, 2}}});
    ASSERT_TRUE(app_salva(guscio.app, lavoro.string() + "//", "racconto"));
    const auto r = letto();
    EXPECT_EQ(r["cartella"], lavoro.string());
    EXPECT_EQ(r["fase"], "racconto");
    EXPECT_EQ(r["aggiornato"].get<std::string>().size(), 24u);
    EXPECT_EQ(r["lingua"], "en");
    EXPECT_EQ(r["auto"], false);
    EXPECT_EQ(r["mio"], json({1, 2}));

    struct Caso {
        std::string cartella, fase, messaggio;
    };
    const Caso casi[] = {
        {lavoro.string(), "Racconto", "fase sconosciuta"},
        {lavoro.string(), " casa", "fase sconosciuta"},
        {"/mnt/altrove/ditta", "casa", "A secco accetto solo cartelle sotto HOME."},
        {"relativa", "Nessuna", "La cartella deve essere un percorso completo."},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.cartella + " " + caso.fase);
        const auto esito = app_salva(guscio.app, caso.cartella, caso.fase);
        ASSERT_FALSE(esito.has_value());
        EXPECT_EQ(esito.error().messaggio, caso.messaggio);
        EXPECT_EQ(letto(), r);
    }
    imposta_inglese(true);
    EXPECT_EQ(app_salva(guscio.app, lavoro.string(), "Casa").error().messaggio, "unknown step");
}

// Another process holding the settings' lock does not hold the window: the command returns to
// the window's thread at once, saves once the lock is free, and a lock never freed is said plainly.
TEST_F(Impostazioni, UnBloccoAltruiNonFermaLaFinestra) {
    std::optional<BloccoFile> altrui;
    altrui.emplace(BloccoFile::prendi(file.string() + ".lock", std::chrono::milliseconds(100)).value());
    comandi::Smistatore smistatore(guscio.app);
    prova::ChiamataProva chiamata("app_salva", json{{"cartella", lavoro.string()}, {"fase", "racconto"}});
    ASSERT_TRUE(smistatore.smista(chiamata.prendi()));
    EXPECT_FALSE(chiamata.arrivata());
    altrui.reset();
    const auto risposta = chiamata.attendi();
    ASSERT_TRUE(risposta.has_value());
    EXPECT_TRUE(risposta->riuscita) << risposta->valore;
    EXPECT_EQ(letto()["fase"], "racconto");

    altrui.emplace(BloccoFile::prendi(file.string() + ".lock", std::chrono::milliseconds(100)).value());
    const auto esito = comune::modifica_impostazioni(file.string(), [](json& j) { j["fase"] = "casa"; }, std::chrono::milliseconds(50));
    ASSERT_FALSE(esito.has_value());
    EXPECT_EQ(esito.error().tipo, TipoErrore::TempoScaduto);
    EXPECT_EQ(esito.error().messaggio,
              "Le impostazioni non sono state salvate: un altro programma le sta scrivendo da troppo tempo. Riprova tra poco.");
    EXPECT_EQ(letto()["fase"], "racconto");
}

TEST_F(Impostazioni, SenzaCartellaDellApp) {
    VariabileTemporanea vero("VRK_INSTALLER_DRY_RUN", std::nullopt);
    EXPECT_EQ(app_salva(guscio.app, lavoro.string(), "casa").error().messaggio, "cartella dell'app non disponibile");
    EXPECT_EQ(impostazioni_app(guscio.app, true, std::nullopt).error().messaggio, "cartella dell'app non disponibile");
    EXPECT_EQ(app_leggi(guscio.app), (json{{"lingua", "it"}}));
}

TEST_F(Impostazioni, Lingua) {
    fs::create_directories(casa / "dorvanta");
    fs::create_directories(lavoro / ".vrk");
    salva({{"cartella", lavoro.string()}, {"fase", "casa"}});
    EXPECT_EQ(lingua_salva(guscio.app, " en\t"), json("en"));
    EXPECT_TRUE(inglese());
    EXPECT_EQ(letto()["lingua"], "en");
    EXPECT_EQ(letto()["fase"], "casa");
    EXPECT_EQ(leggi_file(casa / "dorvanta" / "lingua"), "en\n");
    EXPECT_EQ(leggi_file(lavoro / ".vrk" / "lingua"), "en\n");

    for (std::string_view sbagliata : {"EN", "fr", ""}) {
        SCOPED_TRACE(sbagliata);
        const auto esito = lingua_salva(guscio.app, std::string(sbagliata));
        ASSERT_FALSE(esito.has_value());
        EXPECT_EQ(esito.error().messaggio, "lingua sconosciuta: «it» oppure «en»");
        EXPECT_TRUE(inglese());
        EXPECT_EQ(letto()["lingua"], "en");
    }
    // A settings file that cannot be written: the language has switched, the error says why.
    fs::remove(file);
    fs::create_directories(file);
    const auto fallito = lingua_salva(guscio.app, "it");
    EXPECT_FALSE(fallito.has_value());
    EXPECT_FALSE(inglese());
    EXPECT_EQ(leggi_file(casa / "dorvanta" / "lingua"), "en\n");
}

TEST_F(Impostazioni, ModoDiLavoro) {
    EXPECT_EQ(impostazioni_app(guscio.app, std::nullopt, std::nullopt), (json{{"auto", true}, {"modello", "sonnet"}}));
    EXPECT_FALSE(fs::exists(file));

    EXPECT_EQ(impostazioni_app(guscio.app, false, "haiku"), (json{{"auto", false}, {"modello", "haiku"}}));
    EXPECT_EQ(impostazioni_app(guscio.app, true, "Haiku").error().messaggio, "Scelta sconosciuta.");
    EXPECT_EQ(letto(), (json{{"auto", true}, {"modello", "haiku"}}));  // auto stays written
    imposta_inglese(true);
    EXPECT_EQ(impostazioni_app(guscio.app, std::nullopt, " opus").error().messaggio, "Unknown choice.");

    salva({{"auto", "false"}, {"modello", "gpt"}, {"cartella", "x"}});
    EXPECT_EQ(impostazioni_app(guscio.app, std::nullopt, std::nullopt), (json{{"auto", true}, {"modello", "sonnet"}}));
    EXPECT_EQ(letto()["cartella"], "x");
}

TEST_F(Impostazioni, ScrittoriInsiemeNonSiPerdonoNulla) {
    // Each writer rewrites the whole object: without the lock one change would undo another.
    std::vector<std::thread> fili;
    for (int i = 0; i < 20; ++i)
        fili.emplace_back([&, i] {
            if (i % 2 == 0)
                (void)impostazioni_app(guscio.app, i % 4 == 0, std::nullopt);
            else
                (void)app_salva(guscio.app, lavoro.string(), "domande");
        });
    std::thread modello([&] { (void)impostazioni_app(guscio.app, std::nullopt, "opus"); });
    for (auto& f : fili) f.join();
    modello.join();
    const auto r = letto();
    EXPECT_EQ(r["modello"], "opus");
    EXPECT_EQ(r["fase"], "domande");
    EXPECT_TRUE(r["auto"].is_boolean());
    EXPECT_FALSE(fs::exists(casa / ".velandrino-app.json.tmp"));
}

}  // namespace
}  // namespace vrk::applicazione
