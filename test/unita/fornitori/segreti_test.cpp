#include "app/fornitori/fornitori.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vrk::fornitori {
namespace {

using namespace prova;
namespace fs = std::filesystem;

TEST(PulisciSegreto, Casi) {
    struct Caso {
        std::string_view incollato, pulito;
    };
    const Caso casi[] = {
        {"  \"abc123\"  ", "abc123"},
        {"   Bearer    abc123   ", "abc123"},
        {"bEaReR abc123", "abc123"},
        {"Bearerabc123", "Bearerabc123"},
        {"VERCEL_TOKEN = 'abc123'", "abc123"},
        {"_x1=abc", "abc"},
        {"NOME==", "="},
        {"NOME=", "NOME="},
        {"1NOME=abc", "1NOME=abc"},
        {"NO ME=abc", "NO ME=abc"},
        {"TOKEN=Bearer abc", "abc"},
        {"\"'abc'\"", "abc"},
        {"'\"abc\"'", "\"abc\""},
        {"\"\"abc\"\"", "abc"},
        {"  \u00a0\t ", ""},
        {"abc=def=ghi", "def=ghi"},
        {"\u00a0abc\u2003", "abc"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.incollato);
        EXPECT_EQ(pulisci_segreto(caso.incollato), caso.pulito);
    }
}

TEST(Segreto, UnBufferTuttoSuo) {
    Segreto segreto("abc123");
    EXPECT_EQ(segreto.vista(), "abc123");
    const auto riga = segreto.con_a_capo();
    EXPECT_EQ(riga.vista(), "abc123\n");
    Segreto spostato(std::move(segreto));
    EXPECT_TRUE(segreto.empty());
    EXPECT_EQ(spostato.vista(), "abc123");
    spostato.cancella();
    EXPECT_TRUE(spostato.empty());
    EXPECT_EQ(Segreto().con_a_capo().vista(), "\n");

    std::string incollato = "una chiave incollata abbastanza lunga da non stare nel buffer corto";
    cancella_testo(incollato);
    EXPECT_TRUE(incollato.empty());
}

TEST(SegretoIncollato, IlFileDiProvaSoloASeccoEPerUnaPastaBianca) {
    CasaProva casa;
    scrivi_file(casa.casa / "token.txt", "dal file\n");
    VariabileTemporanea prova_v("VRK_FIC_TOKEN_PROVA", (casa.casa / "token.txt").string());
    struct Caso {
        const char* nome;
        std::string incollato;
        const char* secco;
        std::string_view atteso;
    };
    const Caso casi[] = {
        {"bianco a secco", " \t ", "1", "dal file\n"},
        {"pieno a secco", "incollato", "1", "incollato"},
        {"bianco fuori", "  ", "0", "  "},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        VariabileTemporanea secco("VRK_INSTALLER_DRY_RUN", caso.secco);
        auto incollato = caso.incollato;
        EXPECT_EQ(segreto_incollato(incollato, "VRK_FIC_TOKEN_PROVA").vista(), caso.atteso);
        EXPECT_TRUE(incollato.empty());
    }
    VariabileTemporanea manca("VRK_FIC_TOKEN_PROVA", (casa.casa / "manca.txt").string());
    std::string bianco;
    EXPECT_EQ(segreto_incollato(bianco, "VRK_FIC_TOKEN_PROVA").vista(), "");
}

class CartellaSegreti : public ::testing::Test, protected CasaProva {
protected:
    fs::path cartella = casa / ".config" / "dorvanta" / "segreti";
    fs::path chiave = cartella / "vercel.key";

    static unsigned modo(const fs::path& p) {
        struct stat info{};
        return ::lstat(p.c_str(), &info) == 0 ? info.st_mode & 07777 : 0xFFFF;
    }
};

TEST_F(CartellaSegreti, NasceERestaPrivata) {
    ASSERT_TRUE(prepara_cartella_segreti(casa.testo()).has_value());
    EXPECT_EQ(modo(cartella), 0700u);
    EXPECT_EQ(modo(casa / ".config" / "dorvanta"), 0700u);
    fs::permissions(cartella, fs::perms(0755));
    ASSERT_TRUE(prepara_cartella_segreti(casa.testo()).has_value());
    EXPECT_EQ(modo(cartella), 0700u);
    EXPECT_EQ(percorso_segreto(casa.testo(), "supabase-gestione"), (cartella / "supabase-gestione.key").string());
}

TEST_F(CartellaSegreti, UnCollegamentoVieneRifiutato) {
    const auto altrove = casa / "altrove";
    fs::create_directories(altrove);
    fs::permissions(altrove, fs::perms(0755));
    fs::create_directories(cartella.parent_path());
    fs::create_directory_symlink(altrove, cartella);
    for (bool in_inglese : {false, true}) {
        LinguaTemporanea lingua(in_inglese);
        const auto esito = prepara_cartella_segreti(casa.testo());
        ASSERT_FALSE(esito.has_value());
        EXPECT_EQ(esito.error().messaggio, in_inglese ? "The secrets folder is a link: to be safe I don’t save anything."
                                                      : "La cartella dei segreti è un collegamento: per prudenza non salvo niente.");
    }
    EXPECT_EQ(modo(altrove), 0755u);
}

TEST_F(CartellaSegreti, UnFileAlPostoDellaCartella) {
    scrivi_file(cartella, "");
    const auto esito = prepara_cartella_segreti(casa.testo());
    ASSERT_FALSE(esito.has_value());
    EXPECT_FALSE(esito.error().messaggio.empty());
}

TEST_F(CartellaSegreti, QuandoUnaChiaveEAlSicuro) {
    struct Caso {
        const char* nome;
        unsigned modo_cartella, modo_chiave;
        bool protetto;
    };
    const Caso casi[] = {
        {"privata", 0700, 0600, true},
        {"chiave leggibile dal gruppo", 0700, 0640, false},
        {"chiave leggibile da tutti", 0700, 0604, false},
        {"cartella leggibile da tutti", 0755, 0600, false},
        {"cartella attraversabile dal gruppo", 0710, 0600, false},
    };
    ASSERT_TRUE(prepara_cartella_segreti(casa.testo()).has_value());
    EXPECT_FALSE(segreto_protetto(casa.testo(), "vercel"));
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        scrivi_file(chiave, "k");
        fs::permissions(chiave, fs::perms(caso.modo_chiave));
        fs::permissions(cartella, fs::perms(caso.modo_cartella));
        EXPECT_EQ(segreto_protetto(casa.testo(), "vercel"), caso.protetto);
    }
    fs::permissions(cartella, fs::perms(0700));
    fs::remove(chiave);
    scrivi_file(casa / "vera.key", "k");
    fs::permissions(casa / "vera.key", fs::perms(0600));
    fs::create_symlink(casa / "vera.key", chiave);
    EXPECT_FALSE(segreto_protetto(casa.testo(), "vercel"));
    fs::remove(chiave);
    fs::create_directory(chiave);
    EXPECT_FALSE(segreto_protetto(casa.testo(), "vercel"));
}

}  // namespace
}  // namespace vrk::fornitori
