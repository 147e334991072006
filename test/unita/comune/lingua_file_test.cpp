#include "app/comune/lingua_file.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <sys/stat.h>

#include <filesystem>

namespace vrk::comune {
namespace {

namespace fs = std::filesystem;
using prova::CartellaTemporanea;
using prova::VariabileTemporanea;

TEST(LeggiLingua, Casi) {
    CartellaTemporanea cartella;
    const auto file = (cartella / "app.json").string();
    struct Caso {
        std::string contenuto;
        std::optional<std::string> atteso;
    };
    const Caso casi[] = {
        {R"({"lingua":"en"})", "en"},
        {R"({"lingua":" it\n","fase":3})", "it"},
        {R"({"lingua":"EN"})", std::nullopt},
        {R"({"lingua":5})", std::nullopt},
        {R"({"lingua":"fr"})", std::nullopt},
        {R"({"cartella":"/x"})", std::nullopt},
        {R"(["lingua","en"])", std::nullopt},
        {"lingua=en", std::nullopt},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.contenuto);
        prova::scrivi_file(file, caso.contenuto);
        EXPECT_EQ(leggi_lingua(file), caso.atteso);
    }
    EXPECT_EQ(leggi_lingua((cartella / "manca.json").string()), std::nullopt);
    EXPECT_EQ(leggi_lingua(std::nullopt), std::nullopt);
}

ino_t inode(const fs::path& p) {
    struct stat info{};
    return ::stat(p.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST(SalvaLingua, SoloInUnaCartellaVrkEsistente) {
    CartellaTemporanea cartella;
    salva_lingua(cartella.testo(), "en");
    EXPECT_FALSE(fs::exists(cartella / ".vrk"));

    prova::scrivi_file(cartella / ".vrk", "non una cartella");
    salva_lingua(cartella.testo(), "en");
    EXPECT_EQ(prova::leggi_file(cartella / ".vrk"), "non una cartella");
}

TEST(SalvaLingua, ScriveSoloQuandoCambia) {
    CartellaTemporanea cartella;
    const auto file = cartella / ".vrk" / "lingua";
    fs::create_directory(cartella / ".vrk");

    salva_lingua(cartella.testo(), " en ");
    EXPECT_EQ(prova::leggi_file(file), "en\n");
    EXPECT_FALSE(fs::exists(cartella / ".vrk" / ".lingua.tmp"));

    salva_lingua(cartella.testo(), "fr");
    salva_lingua(cartella.testo(), "EN");
    EXPECT_EQ(prova::leggi_file(file), "en\n");

    // A file that already holds the code, however spaced, is not rewritten (the rename would
    // give it a new inode).
    for (const char* presente : {"en", "en\n", "  en \r\n"}) {
        SCOPED_TRACE(presente);
        prova::scrivi_file(file, presente);
        const auto prima = inode(file);
        salva_lingua(cartella.testo(), "en");
        EXPECT_EQ(inode(file), prima);
        EXPECT_EQ(prova::leggi_file(file), presente);
    }

    salva_lingua(cartella.testo(), "it");
    EXPECT_EQ(prova::leggi_file(file), "it\n");
}

TEST(SalvaLingua, CartellaDeiDatiEVecchioTemporaneo) {
    CartellaTemporanea home;
    fs::create_directory(home / "dorvanta");
    // A temporary file left by a crash, even a link to somewhere else, does not stop the write.
    prova::scrivi_file(home / "altrove", "intatto");
    fs::create_symlink(home / "altrove", home / "dorvanta" / ".lingua.tmp");
    salva_lingua_file(home.testo(), "it");
    EXPECT_EQ(prova::leggi_file(home / "dorvanta" / "lingua"), "it\n");
    EXPECT_EQ(prova::leggi_file(home / "altrove"), "intatto");

    // The data folder may itself be a link to a folder.
    CartellaTemporanea altra;
    fs::create_directory(altra / "dati");
    fs::create_directory_symlink(altra / "dati", altra / "dorvanta");
    salva_lingua_file(altra.testo(), "en");
    EXPECT_EQ(prova::leggi_file(altra / "dati" / "lingua"), "en\n");
}

TEST(ScegliTestiLingua, TraduceTestiInteri) {
    const auto documento = json::parse(R"({
        "titolo": "Apri",
        "Apri": "Apri il file",
        "voci": ["Apri", 3, null, true, {"etichetta": "Apri", "altro": "Chiudi"}],
        "annidato": {"testi_en": {"Apri": "NO"}, "x": "Chiudi"},
        "testi_en": {"Apri": "Open", "Chiudi": 7}
    })");
    const auto atteso = json::parse(R"({
        "titolo": "Open",
        "Apri": "Apri il file",
        "voci": ["Open", 3, null, true, {"etichetta": "Open", "altro": "Chiudi"}],
        "annidato": {"testi_en": {"Apri": "NO"}, "x": "Chiudi"},
        "testi_en": {"Apri": "Open", "Chiudi": 7}
    })");
    EXPECT_EQ(scegli_testi_lingua(documento, true), atteso);
    EXPECT_EQ(scegli_testi_lingua(documento, false), documento);
}

TEST(ScegliTestiLingua, DocumentiSenzaDizionario) {
    for (const char* testo : {R"({"a":"Apri"})", R"({"a":"Apri","testi_en":["Apri"]})", R"(["Apri"])", R"("Apri")"}) {
        SCOPED_TRACE(testo);
        const auto documento = json::parse(testo);
        EXPECT_EQ(scegli_testi_lingua(documento, true), documento);
    }
}

TEST(ECartellaTemporanea, Casi) {
    // A temporary folder of our own outside /tmp (where the build folder may lie too), so that
    // the fixed locations and the system's temporary folder are told apart.
    const fs::path sistema = prova::cartella_non_temporanea("prova-lingua");
    fs::create_directories(sistema / "sotto");
    fs::create_directory_symlink("/usr", sistema / "verso-usr");
    VariabileTemporanea tmpdir("TMPDIR", sistema.string());

    struct Caso {
        std::string percorso;
        bool atteso;
    };
    const Caso casi[] = {
        {(sistema / "sotto").string(), true},
        {(sistema / "non-esiste" / "x").string(), true},
        {sistema.string(), false},
        {sistema.string() + "/", false},
        {(sistema / "verso-usr").string(), false},  // a link is judged by where it leads
        {"/tmp/vrk-non-esiste/home", true},
        {"/private/var/folders/xy/home", true},
        {"/tmp", false},
        {"/tmpx/home", false},
        {"/home/mario", false},
        {"C:\\Users\\Mario", false},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.percorso);
        EXPECT_EQ(e_cartella_temporanea(caso.percorso), caso.atteso);
    }
    fs::remove_all(sistema);
}

}  // namespace
}  // namespace vrk::comune
