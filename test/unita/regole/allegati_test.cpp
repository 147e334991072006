#include "aiuto.hpp"
#include "albero.hpp"

#include "guscio/guscio.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace vrk::chat::regole {
namespace {

namespace fs = std::filesystem;
using prova::VariabileTemporanea;

class DialoghiFinti final : public guscio::Dialoghi {
public:
    std::vector<std::string> scelti;
    int aperture = 0;
    std::string titolo;

    void messaggio(const std::string&, const std::string&) override {}
    bool conferma(const guscio::RichiestaConferma&) override { return false; }
    std::optional<std::string> scegli_cartella(const std::string&) override { return std::nullopt; }
    std::vector<std::string> scegli_file(const guscio::RichiestaFile& richiesta) override {
        ++aperture;
        titolo = richiesta.titolo;
        EXPECT_TRUE(richiesta.piu_file);
        return scelti;
    }
};

class Allegati : public ::testing::Test {
protected:
    std::string file(std::string_view relativo, std::string_view contenuto = "dati") const {
        const auto percorso = albero.in_home(relativo);
        prova::scrivi_file(percorso, contenuto);
        return percorso;
    }
    json importa(std::vector<std::string> scelti) const {
        return importa_allegati(albero.cartella(), albero.home(), scelti, "2026-03-07");
    }

    Albero albero;
};

TEST_F(Allegati, Rifiuti) {
    fs::create_directories(albero.in_home("Documenti/cartella"));
    fs::create_symlink(albero.in_home("Documenti/nota.txt"), albero.in_home("Documenti/collegamento.txt"));
    ::mkfifo(albero.in_home("Documenti/tubo").c_str(), 0600);
    struct Caso {
        std::string percorso;
        std::string frase;
    };
    const Caso casi[] = {
        {albero.in_home("Documenti/manca.txt"), "«manca.txt»: non lo trovo più."},
        {albero.in_home("Documenti/cartella"), "«cartella»: si allegano solo file, non cartelle o collegamenti."},
        {albero.in_home("Documenti/collegamento.txt"), "«collegamento.txt»: si allegano solo file, non cartelle o collegamenti."},
        {albero.in_home("Documenti/tubo"), "«tubo»: si allegano solo file, non cartelle o collegamenti."},
        {file("Documenti/.env"), "«.env»: sembra una chiave o un file riservato, non lo allego."},
        {file("Documenti/my.pem"), "«my.pem»: sembra una chiave o un file riservato, non lo allego."},
        {file("Documenti/Backup.KDBX"), "«Backup.KDBX»: sembra una chiave o un file riservato, non lo allego."},
        {file("Documenti/aws_credentials.txt"), "«aws_credentials.txt»: sembra una chiave o un file riservato, non lo allego."},
        {file("Documenti/I miei SEGRETI.txt"), "«I miei SEGRETI.txt»: sembra una chiave o un file riservato, non lo allego."},
        {file(".ssh/chiave_pubblica"), "«chiave_pubblica»: sta in una cartella riservata del PC o del Kit, non lo allego."},
        {file(".config/app/foto.jpg"), "«foto.jpg»: sta in una cartella riservata del PC o del Kit, non lo allego."},
        {file("dorvanta/controllo/nota.txt"), "«nota.txt»: sta in una cartella riservata del PC o del Kit, non lo allego."},
        {file("progetti/.kit/nota.txt"), "«nota.txt»: sta in una cartella riservata del PC o del Kit, non lo allego."},
        {file("Documenti/vuoto.txt", ""), "«vuoto.txt»: è vuoto."},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.percorso);
        const auto risultato = importa({caso.percorso});
        EXPECT_EQ(risultato, (json{{"allegati", json::array()}, {"ok", false}, {"rifiutati", {caso.frase}}}));
    }
    EXPECT_FALSE(fs::exists(albero.in_cartella("allegati/2026-03-07/foto.jpg")));
}

TEST_F(Allegati, Dimensioni) {
    const auto giusto = file("Documenti/giusto.pdf");
    fs::resize_file(giusto, 26214400);
    const auto grande = file("Documenti/grande.pdf");
    fs::resize_file(grande, 26214401);
    const auto risultato = importa({giusto, grande});
    EXPECT_EQ(risultato["allegati"],
              json::array({{{"byte", 26214400}, {"nome", "giusto.pdf"}, {"percorso", "allegati/2026-03-07/giusto.pdf"}, {"tipo", "pdf"}}}));
    EXPECT_EQ(risultato["rifiutati"], json::array({"«grande.pdf»: è più grande di 25 MB."}));
    EXPECT_EQ(fs::file_size(albero.in_cartella("allegati/2026-03-07/giusto.pdf")), 26214400u);
}

TEST_F(Allegati, NomiDelleCopie) {
    const auto foto = file("Documenti/foto.jpg", "jpg");
    const auto relazione = file("Documenti/relazione", "testo");
    const auto strano = file("Documenti/a:b\x01" "c.txt");
    const auto lungo = file("Documenti/" + std::string(200, 'n') + ".txt");
    const auto kit = file("Documenti/.KIT/foto.JPG");
    const auto risultato = importa({foto, foto, relazione, relazione, strano});
    const auto nomi = [](const json& allegati) {
        std::vector<std::string> uscita;
        for (const auto& allegato : allegati) uscita.push_back(allegato["nome"].get<std::string>() + " " + allegato["tipo"].get<std::string>());
        return uscita;
    };
    EXPECT_EQ(nomi(risultato["allegati"]),
              (std::vector<std::string>{"foto.jpg immagine", "foto-2.jpg immagine", "relazione documento", "relazione-2 documento", "a-b-c.txt documento"}));
    EXPECT_EQ(risultato["ok"], true);
    EXPECT_EQ(risultato["rifiutati"], json::array());
    EXPECT_EQ(prova::leggi_file(albero.in_cartella("allegati/2026-03-07/foto-2.jpg")), "jpg");

    const auto ancora = importa({foto, lungo, kit});
    EXPECT_EQ(nomi(ancora["allegati"]), (std::vector<std::string>{"foto-3.jpg immagine", std::string(120, 'n') + " documento", "foto.JPG immagine"}));
    EXPECT_EQ(ancora["allegati"][2]["percorso"], "allegati/2026-03-07/foto.JPG");
}

TEST_F(Allegati, AlMassimoCinque) {
    std::vector<std::string> scelti;
    for (int i = 1; i <= 7; ++i) scelti.push_back(file("Documenti/f" + std::to_string(i) + ".txt"));
    scelti[1] = albero.in_home("Documenti/manca.txt");
    const auto risultato = importa(scelti);
    EXPECT_EQ(risultato["allegati"].size(), 4u);
    EXPECT_EQ(risultato["rifiutati"], json::array({"«manca.txt»: non lo trovo più.",
                                                   "Al massimo 5 file per volta: gli altri li allego al prossimo messaggio."}));
    EXPECT_FALSE(fs::exists(albero.in_cartella("allegati/2026-03-07/f6.txt")));
    EXPECT_FALSE(fs::exists(albero.in_cartella("allegati/2026-03-07/f7.txt")));
}

TEST_F(Allegati, InInglese) {
    LinguaTemporanea inglese(true);
    const auto risultato = importa({file("Documenti/.env"), file("Documenti/x.txt", "")});
    EXPECT_EQ(risultato["rifiutati"], json::array({"“.env”: it looks like a key or a private file, I won’t attach it.", "“x.txt”: it’s empty."}));
}

TEST_F(Allegati, ChatAllega) {
    VariabileTemporanea home("HOME", albero.home());
    VariabileTemporanea secco("VRK_INSTALLER_DRY_RUN", "1");
    const auto nota = albero.in_home("Documenti/nota.txt");
    DialoghiFinti dialoghi;
    dialoghi.scelti = {nota};

    {
        VariabileTemporanea allegati("VRK_ALLEGATI", "  \n");
        EXPECT_EQ(chat_allega(dialoghi, albero.cartella()), (json{{"annullato", true}, {"ok", false}}));
    }
    {
        VariabileTemporanea allegati("VRK_ALLEGATI", std::nullopt);
        EXPECT_EQ(chat_allega(dialoghi, albero.cartella()), (json{{"annullato", true}, {"ok", false}}));
    }
    {
        VariabileTemporanea allegati("VRK_ALLEGATI", nota + "\r\n\n   \n" + nota + "\n");
        const auto risultato = chat_allega(dialoghi, albero.cartella());
        ASSERT_TRUE(risultato);
        ASSERT_EQ((*risultato)["allegati"].size(), 2u);
        const auto percorso = (*risultato)["allegati"][1]["percorso"].get<std::string>();
        EXPECT_TRUE(percorso.starts_with("allegati/")) << percorso;
        EXPECT_EQ(percorso.size(), std::string("allegati/2026-03-07/nota-2.txt").size()) << percorso;
    }
    EXPECT_EQ(dialoghi.aperture, 0);

    const auto mancante = chat_allega(dialoghi, albero.in_home("nuovo"));
    ASSERT_FALSE(mancante);
    EXPECT_EQ(mancante.error().messaggio, "La cartella non esiste ancora.");
    EXPECT_FALSE(chat_allega(dialoghi, "relativa"));
}

TEST_F(Allegati, ChatAllegaColSelettore) {
    VariabileTemporanea home("HOME", albero.home());
    VariabileTemporanea secco("VRK_INSTALLER_DRY_RUN", std::nullopt);
    VariabileTemporanea allegati("VRK_ALLEGATI", albero.in_home("Documenti/nota.txt"));
    DialoghiFinti dialoghi;
    dialoghi.scelti = {"file:///x", albero.in_home("Documenti/nota.txt")};
    const auto risultato = chat_allega(dialoghi, albero.cartella());
    ASSERT_TRUE(risultato);
    EXPECT_EQ(dialoghi.aperture, 1);
    EXPECT_EQ(dialoghi.titolo, "Scegli i file da allegare");
    EXPECT_EQ((*risultato)["allegati"].size(), 1u);
    EXPECT_EQ((*risultato)["rifiutati"], json::array());

    dialoghi.scelti = {"file:///x"};
    EXPECT_EQ(chat_allega(dialoghi, albero.cartella()), (json{{"annullato", true}, {"ok", false}}));
}

TEST(TipoAllegato, Estensioni) {
    struct Caso {
        std::string_view nome, tipo;
    };
    const Caso casi[] = {
        {"foto.JPG", "immagine"}, {"a.tiff", "immagine"}, {"voce.m4a", "audio"}, {"b.AIFF", "audio"},
        {"c.webm", "video"},      {"d.pdf", "pdf"},       {"e.docx", "documento"}, {"relazione", "documento"},
        {"f.", "documento"},      {"g.tar.mp3", "audio"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(tipo_allegato(caso.nome), caso.tipo);
    }
}

}  // namespace
}  // namespace vrk::chat::regole
