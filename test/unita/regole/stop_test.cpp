#include "aiuto.hpp"

#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace vrk::chat::regole {
namespace {

namespace fs = std::filesystem;

TEST(Stop, Marcatori) {
    struct Caso {
        std::string_view nome;
        bool ferma_tutto_file, ferma_tutto_cartella, stop_file, stop_collegato;
        std::string_view atteso;
    };
    const Caso casi[] = {
        {"nessuno", false, false, false, false, ""},
        {"entrambi", true, false, true, false, "tutto"},
        {"solo STOP vuoto", false, false, true, false, "azioni"},
        {"FERMA-TUTTO cartella", false, true, false, false, ""},
        {"STOP collegato a un file", false, false, false, true, "azioni"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        prova::CartellaTemporanea home;
        const auto controllo = home / "dorvanta/controllo";
        fs::create_directories(controllo);
        if (caso.ferma_tutto_file) prova::scrivi_file(controllo / "FERMA-TUTTO", "");
        if (caso.ferma_tutto_cartella) fs::create_directories(controllo / "FERMA-TUTTO");
        if (caso.stop_file) prova::scrivi_file(controllo / "STOP", "");
        if (caso.stop_collegato) {
            prova::scrivi_file(home / "altrove", "");
            fs::create_symlink(home / "altrove", controllo / "STOP");
        }
        EXPECT_EQ(interruttori_stop(home.testo()), caso.atteso);
    }
}

TEST(Stop, NienteCartelleCreate) {
    prova::CartellaTemporanea home;
    EXPECT_EQ(interruttori_stop(home.testo()), "");
    EXPECT_FALSE(fs::exists(home / "dorvanta"));
    // A link to a folder is no marker.
    fs::create_directories(home / "dorvanta/controllo");
    fs::create_directories(home / "cartella");
    fs::create_symlink(home / "cartella", home / "dorvanta/controllo/FERMA-TUTTO");
    EXPECT_EQ(interruttori_stop(home.testo()), "");
}

TEST(Stop, Frase) {
    EXPECT_EQ(frase_stop("tutto"), "«Ferma tutto» è acceso: dalla chat non scrivo, non mando e non spendo niente. Puoi leggere e fare domande. Lo riprendi dalla casa dell'app.");
    EXPECT_EQ(frase_stop("azioni"), "«Pausa azioni» è acceso: dalla chat non scrivo, non mando e non spendo niente. Puoi leggere e fare domande. Lo riprendi dalla casa dell'app.");
    LinguaTemporanea inglese(true);
    EXPECT_EQ(frase_stop("azioni"), "“Pause actions” is on: from the chat I don’t write, send or spend anything. You can read and ask questions. You turn it off from the app’s Home.");
}

}  // namespace
}  // namespace vrk::chat::regole
