#include "app/comune/log.hpp"
#include "app/scrivania/scrivania.hpp"
#include "piattaforma/lingua.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <glib.h>
#include <unistd.h>

#include <filesystem>

namespace vrk::scrivania {
namespace {

namespace fs = std::filesystem;
using prova::CartellaTemporanea;
using prova::leggi_file;
using prova::scrivi_file;
using prova::VariabileTemporanea;

TEST(CartellaScrivania, DaUserDirs) {
    struct Caso {
        std::optional<std::string_view> file;
        std::string_view attesa;
    };
    const Caso casi[] = {
        {std::nullopt, "/home/anna/Desktop"},
        {"XDG_DOWNLOAD_DIR=\"$HOME/Scaricati\"\nXDG_DESKTOP_DIR=\"$HOME/Scrivania\"\n", "/home/anna/Scrivania"},
        {"# commento\n  XDG_DESKTOP_DIR=\"/dati/scrivania/\"", "/dati/scrivania"},
        {"XDG_DESKTOP_DIR=\"$HOME\"\n", "/home/anna/Desktop"},
        {"XDG_DESKTOP_DIR=\"$ALTRO/x\"\n", "/home/anna/Desktop"},
        {"XDG_DESKTOP_DIR=\"relativa\"\n", "/home/anna/Desktop"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.file.value_or("(nessun file)"));
        EXPECT_EQ(posix::cartella_scrivania(caso.file, "/home/anna"), caso.attesa);
    }
}

TEST(TestoCollegamento, CartellaEMarchio) {
    const std::string cartella = "/home/anna/L'ufficio di Anna/100%";
    const auto t = posix::testo_collegamento(cartella);
    EXPECT_NE(t.find("\nType=Link\n"), std::string::npos);
    EXPECT_EQ(posix::commento_collegamento(t), "Collegamento creato da Velandrino VRK77");
    const auto url = t.substr(t.find("URL=") + 4, t.find('\n', t.find("URL=")) - t.find("URL=") - 4);
    EXPECT_EQ(url.find(' '), std::string::npos);
    gchar* ritorno = g_filename_from_uri(url.c_str(), nullptr, nullptr);
    ASSERT_NE(ritorno, nullptr);
    EXPECT_EQ(std::string(ritorno), cartella);
    g_free(ritorno);
    EXPECT_FALSE(posix::commento_collegamento("[Altro]\nComment=Collegamento creato da Velandrino VRK77\n"));
}

class Scrivania : public ::testing::Test {
protected:
    CartellaTemporanea casa;
    VariabileTemporanea home{"HOME", casa.testo()};
    VariabileTemporanea configurazione{"XDG_CONFIG_HOME", (casa / ".config").string()};
    VariabileTemporanea secco{"VRK_INSTALLER_DRY_RUN", "1"};
    fs::path cartella = casa / "Lavoro" / "Mia ditta";
    fs::path altra = casa / "Lavoro" / "Altra";
    fs::path file = casa / "Desktop" / "Velandrino VRK77 (cartella).desktop";

    void SetUp() override {
        imposta_inglese(false);
        fs::create_directories(cartella);
        fs::create_directories(altra);
        fs::create_directories(casa / "Desktop");
    }
    json record(const fs::path& c) const { return json::parse(*leggi_file(c / ".kit" / "scrivania.json")); }
};

TEST_F(Scrivania, CreatoAggiornatoSpento) {
    const auto creato = collegamento_scrivania(cartella.string(), true);
    ASSERT_TRUE(creato.has_value()) << creato.error().messaggio;
    EXPECT_EQ(testo_json(in_json(*creato)),
              R"({"esito":"creato","riga":"Collegamento sulla Scrivania: «Velandrino VRK77 (cartella)» creato.","avviso":null,"tipo":"desktop"})");
    EXPECT_NE(leggi_file(file)->find("URL=file://" + casa.testo() + "/Lavoro/Mia%20ditta\n"), std::string::npos);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
    const auto r = record(cartella);
    EXPECT_EQ(r["collegamento"], true);
    EXPECT_EQ(r["nome"], "Velandrino VRK77 (cartella)");
    EXPECT_EQ(r["esito"], "creato");
    EXPECT_EQ(r["tipo"], "desktop");
    EXPECT_EQ(r["avviso_permesso_dato"], false);
    EXPECT_EQ(r["aggiornato_il"].get<std::string>().size(), 24u);
    // Keys in the record's own order.
    const auto testo_record = *leggi_file(cartella / ".kit" / "scrivania.json");
    EXPECT_LT(testo_record.find("collegamento"), testo_record.find("aggiornato_il"));

    imposta_inglese(true);
    const auto aggiornato = collegamento_scrivania(altra.string(), true);
    imposta_inglese(false);
    EXPECT_EQ(aggiornato->esito, "aggiornato");
    EXPECT_EQ(aggiornato->riga, "Desktop shortcut updated: “Velandrino VRK77 (cartella)” now points to this folder.");
    EXPECT_NE(leggi_file(file)->find("/Lavoro/Altra\n"), std::string::npos);

    const auto spento = collegamento_scrivania(altra.string(), false);
    EXPECT_EQ(spento->esito, "spento");
    EXPECT_FALSE(spento->tipo.has_value());
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(record(altra)["collegamento"], false);
}

TEST_F(Scrivania, OccupatoENonTocca) {
    for (bool cartella_al_posto : {false, true}) {
        SCOPED_TRACE(cartella_al_posto);
        fs::remove_all(file);
        if (cartella_al_posto)
            fs::create_directories(file);
        else
            scrivi_file(file, "[Desktop Entry]\nType=Link\nComment=Mio\nURL=file:///altrove\n");
        const auto esito = collegamento_scrivania(cartella.string(), true);
        EXPECT_EQ(esito->esito, "occupato");
        EXPECT_EQ(esito->riga, "Sulla Scrivania c'è già «Velandrino VRK77 (cartella)»: lasciato com'era.");
        if (!cartella_al_posto) {
            EXPECT_EQ(leggi_file(file), "[Desktop Entry]\nType=Link\nComment=Mio\nURL=file:///altrove\n");
        }
        EXPECT_EQ(record(cartella)["esito"], "occupato");
        EXPECT_EQ(record(cartella)["tipo"], nullptr);
    }
}

TEST_F(Scrivania, PermessoGiaDatoEScrivaniaMancante) {
    scrivi_file(cartella / ".kit" / "scrivania.json", R"({"avviso_permesso_dato":true})");
    fs::remove_all(casa / "Desktop");
    const auto esito = collegamento_scrivania(cartella.string(), true);
    EXPECT_EQ(esito->esito, "errore");
    EXPECT_EQ(esito->riga, "Collegamento sulla Scrivania non creato: errore: la Scrivania " + casa.testo() +
                               "/Desktop non c'è.");
    EXPECT_EQ(record(cartella)["avviso_permesso_dato"], true);

    // The desktop folder that user-dirs.dirs names.
    scrivi_file(casa / ".config" / "user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Scrivania\"\n");
    fs::create_directories(casa / "Scrivania");
    EXPECT_EQ(collegamento_scrivania(cartella.string(), true)->esito, "creato");
    EXPECT_TRUE(fs::exists(casa / "Scrivania" / "Velandrino VRK77 (cartella).desktop"));
}

TEST_F(Scrivania, CartelleRifiutate) {
    EXPECT_EQ(collegamento_scrivania("relativa", true).error().messaggio, "La cartella deve essere un percorso completo.");
    EXPECT_EQ(collegamento_scrivania((casa / "Lavoro" / "Nuova").string(), true).error().messaggio,
              "La cartella non esiste ancora.");
    fs::create_directory_symlink(cartella, casa / "Lavoro" / "Collegata");
    EXPECT_EQ(collegamento_scrivania((casa / "Lavoro" / "Collegata").string(), true).error().messaggio,
              "La cartella non esiste ancora.");
    EXPECT_FALSE(fs::exists(file));
}

TEST(ScrivaniaASecco, CasaVeraSimulata) {
    const fs::path casa = fs::path(VRK_CARTELLA_BUILD) / ("casa-scrivania-" + std::to_string(::getpid()));
    fs::create_directories(casa / "Lavoro" / "Ditta");
    fs::create_directories(casa / "Desktop");
    VariabileTemporanea home("HOME", casa.string());
    VariabileTemporanea secco("VRK_INSTALLER_DRY_RUN", "1");
    const auto esito = collegamento_scrivania((casa / "Lavoro" / "Ditta").string(), true);
    EXPECT_EQ(testo_json(in_json(*esito)),
              R"({"esito":"simulato","riga":"A secco: collegamento sulla Scrivania simulato, niente toccato.","avviso":null,"tipo":null})");
    EXPECT_TRUE(fs::is_empty(casa / "Desktop"));
    EXPECT_FALSE(fs::exists(casa / "Lavoro" / "Ditta" / ".kit"));
    EXPECT_NE(leggi_file(casa / comune::nome_log_installer)
                  ->find("collegamento sulla Scrivania verso '" + (casa / "Lavoro" / "Ditta").string() +
                         "' (HOME non temporanea: niente toccato)"),
              std::string::npos);
    fs::remove_all(casa);
}

}  // namespace
}  // namespace vrk::scrivania
