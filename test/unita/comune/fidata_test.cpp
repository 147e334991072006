#include "app/comune/fidata.hpp"
#include "app/comune/log.hpp"
#include "piattaforma/json.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <thread>
#include <vector>

namespace vrk::comune {
namespace {

namespace fs = std::filesystem;
using prova::CartellaTemporanea;
using prova::leggi_file;
using prova::scrivi_file;
using prova::VariabileTemporanea;

TEST(ChiaveCartellaClaude, DueFlavour) {
    EXPECT_EQ(windows::chiave_cartella_claude("C:\\Users\\Mario\\Progetto"), "C:/Users/Mario/Progetto");
    EXPECT_EQ(windows::chiave_cartella_claude("\\\\?\\C:\\Users\\Mario\\"), "C:/Users/Mario");
    EXPECT_EQ(windows::chiave_cartella_claude("C:\\"), "C:/");
    EXPECT_EQ(posix::chiave_cartella_claude("/home/mario/a\\b"), "/home/mario/a\\b");
}

// A temporary home in dry-run mode: the marking runs for real inside it.
class Fidata : public ::testing::Test, protected prova::CasaProva {
protected:
    fs::path file = casa / ".claude.json";
    fs::path cartella = casa / "Progetto";

    void SetUp() override { fs::create_directories(cartella); }
    std::string chiave() const { return fs::canonical(cartella).string(); }
    void segna() { segna_cartella_fidata(casa.testo(), cartella.string()); }
    std::string avvisi() const {
        return leggi_file(fs::path(cartella_supporto(casa.testo())) / nome_log_avvisi).value_or("");
    }
};

TEST_F(Fidata, FileNuovo) {
    segna();
    EXPECT_EQ(leggi_file(file), "{\n  \"projects\": {\n    \"" + chiave() +
                                    "\": {\n      \"hasTrustDialogAccepted\": true\n    }\n  }\n}\n");
    struct stat info{};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(avvisi(), "");
}

TEST_F(Fidata, UnisceETieneIlResto) {
    struct Caso {
        std::string_view nome;
        std::string prima;
    };
    const Caso casi[] = {
        {"altri membri", R"({"zeta":1,"mcpServers":{"x":{"command":"y"}},"projects":{"/altro":{"b":2,"a":[1]}}})"},
        {"projects null", R"({"projects":null})"},
        {"voce null", R"({"projects":{"KEY":null}})"},
        {"voce false", R"({"projects":{"KEY":{"hasTrustDialogAccepted":false,"allowedTools":[]}}})"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        std::string prima = caso.prima;
        if (auto i = prima.find("KEY"); i != std::string::npos) prima.replace(i, 3, chiave());
        scrivi_file(file, prima);
        segna();
        auto atteso = json::parse(prima);
        if (atteso["projects"].is_null()) atteso["projects"] = json::object();
        if (atteso["projects"][chiave()].is_null()) atteso["projects"][chiave()] = json::object();
        atteso["projects"][chiave()]["hasTrustDialogAccepted"] = true;
        EXPECT_EQ(leggi_file(file), atteso.dump(2) + "\n");
    }
    EXPECT_EQ(avvisi(), "");
}

TEST_F(Fidata, GiaFidataNonRiscrive) {
    const std::string prima = "{\"projects\":{\"" + chiave() + "\":{\"hasTrustDialogAccepted\":true}}}";
    scrivi_file(file, prima);
    struct stat info_prima{};
    ASSERT_EQ(::stat(file.c_str(), &info_prima), 0);
    segna();
    struct stat info_dopo{};
    ASSERT_EQ(::stat(file.c_str(), &info_dopo), 0);
    EXPECT_EQ(info_dopo.st_ino, info_prima.st_ino);
    EXPECT_EQ(leggi_file(file), prima);
}

TEST_F(Fidata, LasciaStareCioCheNonCapisce) {
    struct Caso {
        std::string prima;
        std::string_view motivo;
    };
    const Caso casi[] = {
        {R"({"projects":[1]})", "«projects» non è un oggetto: lasciato com'era"},
        {R"({"projects":{"KEY":"sì"}})", "la voce della cartella non è un oggetto: lasciata com'era"},
        {R"([1,2])", "non è JSON valido: lasciato com'era"},
        {"non json", "non è JSON valido: lasciato com'era"},
        {"", "non è JSON valido: lasciato com'era"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.prima);
        std::string prima = caso.prima;
        if (auto i = prima.find("KEY"); i != std::string::npos) prima.replace(i, 3, chiave());
        scrivi_file(file, prima);
        fs::remove(fs::path(cartella_supporto(casa.testo())) / nome_log_avvisi);
        segna();
        EXPECT_EQ(leggi_file(file), prima);
        EXPECT_NE(avvisi().find("cartella fidata per Claude Code non segnata: "), std::string::npos);
        EXPECT_NE(avvisi().find(caso.motivo), std::string::npos) << avvisi();
    }
}

TEST_F(Fidata, CartellaMancanteECollegamenti) {
    segna_cartella_fidata(casa.testo(), (casa / "non-c-e").string());
    EXPECT_NE(avvisi().find("non segnata: cartella non trovata ("), std::string::npos) << avvisi();
    EXPECT_FALSE(fs::exists(file));

    // A link to the real file: the file it leads to is written, the link stays.
    scrivi_file(casa / "vero.json", "{}");
    fs::create_symlink(casa / "vero.json", file);
    segna();
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_NE(leggi_file(casa / "vero.json")->find("hasTrustDialogAccepted"), std::string::npos);

    fs::remove(file);
    fs::create_symlink(casa / "sparito.json", file);
    segna();
    EXPECT_NE(avvisi().find("è un collegamento che non porta a niente"), std::string::npos);
}

TEST_F(Fidata, MarcatureInsiemeNonSiPerdono) {
    std::vector<fs::path> cartelle;
    for (int i = 0; i < 8; ++i) cartelle.push_back(casa / ("P" + std::to_string(i)));
    std::vector<std::thread> fili;
    for (const auto& c : cartelle) {
        fs::create_directories(c);
        fili.emplace_back([&, c] { segna_cartella_fidata(casa.testo(), c.string()); });
    }
    for (auto& f : fili) f.join();
    const auto valore = json::parse(*leggi_file(file));
    for (const auto& c : cartelle) EXPECT_EQ(valore["projects"][fs::canonical(c).string()]["hasTrustDialogAccepted"], true);
    EXPECT_EQ(avvisi(), "");
}

TEST(FidataASecco, CasaVeraSoloNelLog) {
    // A home outside every temporary folder: the build folder.
    const fs::path casa = fs::path(VRK_CARTELLA_BUILD) / ("casa-vera-" + std::to_string(::getpid()));
    fs::create_directories(casa / "Progetto");
    VariabileTemporanea home("HOME", casa.string());
    VariabileTemporanea secco("VRK_INSTALLER_DRY_RUN", "1");
    segna_cartella_fidata(casa.string(), (casa / "Progetto").string());
    EXPECT_FALSE(fs::exists(casa / ".claude.json"));
    EXPECT_NE(leggi_file(casa / nome_log_installer)->find("AVREBBE ESEGUITO: cartella fidata per Claude Code: " +
                                                          (casa / "Progetto").string()),
              std::string::npos);
    fs::remove_all(casa);
}

TEST_F(Fidata, CartellaSalvata) {
    const auto impostazioni = casa / ".velandrino-app.json";
    scrivi_file(impostazioni, "{\"cartella\":\"" + (casa / "Nuova").string() + "\"}");
    prepara_cartella_salvata(impostazioni.string());
    EXPECT_FALSE(fs::exists(file));  // not there yet: nothing to mark

    fs::create_directories(cartella / ".vrk");
    scrivi_file(impostazioni, "{\"cartella\":\"" + cartella.string() + "\"}");
    prepara_cartella_salvata(impostazioni.string());
    EXPECT_NE(leggi_file(file)->find("hasTrustDialogAccepted"), std::string::npos);
    EXPECT_EQ(leggi_file(cartella / ".vrk" / "lingua"), "it\n");
}

}  // namespace
}  // namespace vrk::comune
