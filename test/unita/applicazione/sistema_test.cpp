#include "app/applicazione/applicazione.hpp"
#include "app/comune/log.hpp"
#include "piattaforma/lingua.hpp"
#include "supporto/guscio_finto.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace vrk::applicazione {
namespace {

namespace fs = std::filesystem;
using prova::CartellaTemporanea;
using prova::leggi_file;
using prova::VariabileTemporanea;

class DialoghiScelta : public prova::DialoghiFinti {
public:
    std::optional<std::string> scelta;
    std::string titolo;
    std::optional<std::string> scegli_cartella(const std::string& t) override {
        titolo = t;
        return scelta;
    }
};

TEST(ScegliCartella, Risposte) {
    DialoghiScelta dialoghi;
    prova::EventiFinti eventi;
    guscio::Applicazione app{dialoghi, eventi, std::nullopt};
    struct Caso {
        std::optional<std::string> scelta;
        json attesa;
    };
    const Caso casi[] = {
        {std::nullopt, nullptr},
        {"/home/anna/Studio Rossi", "/home/anna/Studio Rossi"},
        {"file:///home/anna/Studio%20Rossi", "/home/anna/Studio Rossi"},
        {"file://altro-host/x", nullptr},
        {"/home/anna/\xFFx", "/home/anna/\xEF\xBF\xBDx"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.scelta.value_or("(annullata)"));
        dialoghi.scelta = caso.scelta;
        EXPECT_EQ(scegli_cartella(app), caso.attesa);
    }
    imposta_inglese(true);
    (void)scegli_cartella(app);
    imposta_inglese(false);
    EXPECT_EQ(dialoghi.titolo, "Where your Velandrino lives");
    (void)scegli_cartella(app);
    EXPECT_EQ(dialoghi.titolo, "Dove vive il tuo Velandrino");
}

class Sistema : public ::testing::Test, protected prova::CasaProva {
protected:
    fs::path lavoro = casa / "Lavoro" / "Ditta";
    void SetUp() override {
        imposta_inglese(false);
        fs::create_directories(lavoro);
    }
    std::string registro() const { return leggi_file(casa / comune::nome_log_installer).value_or(""); }
};

TEST_F(Sistema, ApriCartella) {
    ASSERT_TRUE(apri_cartella(lavoro.string() + "/"));
    EXPECT_NE(registro().find("AVREBBE ESEGUITO: xdg-open '" + lavoro.string() + "'\n"), std::string::npos);

    EXPECT_EQ(apri_cartella("Lavoro/Ditta").error().messaggio, "La cartella deve essere un percorso completo.");
    fs::remove_all(lavoro);
    EXPECT_EQ(apri_cartella(lavoro.string()).error().messaggio, "La cartella non c'è più: rifai l'installazione.");
    imposta_inglese(true);
    EXPECT_EQ(apri_cartella(lavoro.string()).error().messaggio, "The folder is gone: run the installation again.");
    imposta_inglese(false);
}

TEST_F(Sistema, ApriLink) {
    ASSERT_TRUE(apri_link("https://claude.ai/upgrade?da=app"));
    EXPECT_NE(registro().find("AVREBBE ESEGUITO: xdg-open 'https://claude.ai/upgrade?da=app'\n"), std::string::npos);
    const auto prima = registro();
    for (std::string_view rifiutato : {"https://claude.ai/upgrade/piani", "https://console.cloud.google.com/a b",
                                       "https://esempio.it/", "", "https://claude.ai/upgrade?da=la app",
                                       "https://claude.ai/upgrade?x=\"y\""}) {
        SCOPED_TRACE(rifiutato);
        EXPECT_EQ(apri_link(std::string(rifiutato)).error().messaggio, "Link non permesso.");
    }
    EXPECT_EQ(registro(), prima);
    imposta_inglese(true);
    EXPECT_EQ(apri_link("https://esempio.it/").error().messaggio, "Link not allowed.");
    imposta_inglese(false);
}

// The folder field is checked before anything is made, with the reason the installation would give.
TEST_F(Sistema, CartellaControllata) {
    const std::string h = casa.testo();
    struct Caso {
        std::string cartella;
        json atteso;
    };
    const Caso casi[] = {
        {h + "/Velandrino VRK77", {{"ok", true}, {"cartella", h + "/Velandrino VRK77"}}},
        {"  " + h + "//Studio Rossi/ ", {{"ok", true}, {"cartella", h + "/Studio Rossi"}}},
        {"/etc", {{"ok", false}, {"messaggio", "Non posso installare in /etc."}}},
        {h, {{"ok", false}, {"messaggio", "Scegli una cartella dentro la tua home, non la home stessa."}}},
        {"Documenti/Lavoro", {{"ok", false}, {"messaggio", "La cartella deve essere un percorso completo."}}},
        {"", {{"ok", false}, {"messaggio", "La cartella deve essere un percorso completo."}}},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.cartella);
        EXPECT_EQ(*cartella_controlla(caso.cartella), caso.atteso);
    }
    EXPECT_FALSE(fs::exists(casa / "Velandrino VRK77")) << "a check makes nothing";
}

// The environment says whether the Kit's module installer can run, so that no card offers an
// installation that cannot happen.
TEST_F(Sistema, AmbienteDiceSeCEInstallatore) {
    prova::DialoghiFinti dialoghi;
    prova::EventiFinti eventi;
    guscio::Applicazione app{dialoghi, eventi, std::nullopt};
    VariabileTemporanea pannello("VRK_PANNELLO_AIUTO", std::string(VRK_CARTELLA_FINTI) + "/pannello.mjs");
    {
        VariabileTemporanea installatore("VRK_INSTALLA", std::string(VRK_CARTELLA_FINTI) + "/installa.mjs");
        EXPECT_EQ((*ambiente(app))["installatore"], true);
    }
    VariabileTemporanea assente("VRK_INSTALLA", (casa / "nessun-installatore.mjs").string());
    EXPECT_EQ((*ambiente(app))["installatore"], false);

    // The recording of the step videos hides the dry-run mark; an ordinary start says nothing of it.
    EXPECT_FALSE(ambiente(app)->contains("registrazione"));
    app.registrazione = true;
    EXPECT_EQ((*ambiente(app))["registrazione"], true);
}

}  // namespace
}  // namespace vrk::applicazione
