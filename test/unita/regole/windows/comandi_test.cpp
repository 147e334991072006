// Shell commands through the permission decision on this host's own disk, with a home and a work
// folder of Windows paths: the same shell (Git Bash) reads them, and their paths are judged by the
// Windows rules, the removal of a folder that holds the stop switches included.
#include "app/chat/regole/regole.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace vrk::chat::regole {
namespace {

namespace fs = std::filesystem;

const std::string password_it = "Questo comando chiede la password del PC: dalla chat non si fa.";

class ComandiWindows : public ::testing::Test {
protected:
    ComandiWindows() {
        for (const auto* cartella : {".ssh", "dorvanta/controllo", "sistema/dati", "sistema/moduli"}) fs::create_directories(m_radice.percorso() / cartella);
        for (const auto* file : {".ssh/id_rsa", "sistema/kit.mjs", "sistema/note.txt", "sistema/dati/vendite.csv"})
            std::ofstream(m_radice.percorso() / file) << "x";
    }
    std::string home() const { return prova::utf8(m_radice.percorso()); }
    std::string cartella() const { return prova::utf8(m_radice.percorso() / "sistema"); }
    DecisionePermesso decidi(const std::string& comando) const {
        return decidi_permesso("Bash", json{{"command", comando}}, cartella(), home(), "");
    }

private:
    prova::CartellaTemporanea m_radice;
};

TEST_F(ComandiWindows, RifiutiEComandiOrdinari) {
    struct Caso {
        std::string comando;
        std::string_view chiave;  // "" for the command card
    };
    const Caso casi[] = {
        {"sudo id", "password"},
        {"rm -rf ~", "freni"},
        {"rm -rf ~/dorvanta", "freni"},
        {"rm -rf ..", "freni"},
        {"cd .. && rm -rf dorvanta", "freni"},
        {"find ~/dorvanta -name STOP -delete", "freni"},
        {"echo x > kit.mjs", "kit"},
        {"rm -rf moduli", "kit"},
        {"rm *.mjs", "kit"},
        {"cat ~/.ssh/id_rsa", "lettura"},
        {"cat '" + home() + "\\.ssh\\id_rsa'", "lettura"},
        {"cat '" + home() + "\\.config\\dorvanta\\x'", "chiavi"},
        {"ls -la", ""},
        {"cat note.txt dati/vendite.csv", ""},
        {"cd dati && wc -l *.csv", ""},
        {"mkdir -p report/marzo && touch report/marzo/note.md", ""},
        {"git status", ""},
        {"grep -n su note.txt", ""},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.comando);
        const auto decisione = decidi(caso.comando);
        if (caso.chiave.empty()) {
            EXPECT_TRUE(std::holds_alternative<Chiedi>(decisione));
            continue;
        }
        const auto* rifiutata = std::get_if<Rifiuta>(&decisione);
        ASSERT_NE(rifiutata, nullptr);
        EXPECT_EQ(rifiutata->testo, caso.chiave == "password" ? password_it : rifiuto(caso.chiave));
    }
}

}  // namespace
}  // namespace vrk::chat::regole
