#include "piattaforma/pseudo.hpp"
#include "unita/processi/aiuti.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace vrk {
namespace {

using namespace prova;
using namespace std::chrono_literals;

std::shared_ptr<pseudo::SessionePseudo> avvia(std::initializer_list<std::string> passi) {
    auto sessione = pseudo::avvia_pseudo(comando_figlio(passi), pseudo::PermettiBatch::No);
    EXPECT_TRUE(sessione) << (sessione ? "" : sessione.error().messaggio);
    return sessione ? *sessione : nullptr;
}

// Polls the screen until it holds `atteso`, at most a few seconds.
bool attendi_testo(pseudo::SessionePseudo& sessione, std::string_view atteso) {
    for (int i = 0; i < 300; ++i) {
        if (sessione.leggi_uscita().find(atteso) != std::string::npos) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

TEST(Anello, TieneGliUltimiByte) {
    pseudo::Anello anello(5);
    struct Passo {
        std::string_view aggiunto, testo;
    };
    const Passo passi[] = {{"abc", "abc"}, {"defg", "cdefg"}, {"hijklmn", "jklmn"}, {"o", "klmno"}, {"", "klmno"}};
    for (const auto& passo : passi) {
        SCOPED_TRACE(passo.aggiunto);
        anello.aggiungi(passo.aggiunto);
        EXPECT_EQ(anello.testo(), passo.testo);
    }
    EXPECT_EQ(anello.totale(), 15u);
}

TEST(Pseudo, IlProgrammaVedeUnTerminaleDi80Per40) {
    auto sessione = avvia({"terminale", "misura"});
    ASSERT_TRUE(sessione);
    const auto testo = sessione->concludi();
    EXPECT_NE(testo.find("terminale: si"), std::string::npos) << testo;
    EXPECT_NE(testo.find("misura: 40x80"), std::string::npos) << testo;
    EXPECT_EQ(sessione->controlla().value(), 0);
}

TEST(Pseudo, RispostaDigitata) {
    auto sessione = avvia({"chiedi", "Nome: ", "esci", "7"});
    ASSERT_TRUE(sessione);
    ASSERT_TRUE(attendi_testo(*sessione, "Nome: "));
    ASSERT_TRUE(sessione->scrivi("anna\r"));
    ASSERT_TRUE(attendi_testo(*sessione, "risposta: anna"));
    const auto testo = sessione->concludi();
    EXPECT_EQ(sessione->controlla().value(), 7);
    EXPECT_FALSE(sessione->ingresso_aperto());
    EXPECT_FALSE(sessione->scrivi("tardi\r"));
}

TEST(Pseudo, OltreQuattroMibRestanoGliUltimi) {
    auto sessione = avvia({"stampa", "inizio", "grande", std::to_string(5u << 20), "stampa", "fine"});
    ASSERT_TRUE(sessione);
    const auto testo = sessione->concludi();
    EXPECT_EQ(testo.size(), pseudo::massimo_uscita);
    EXPECT_TRUE(testo.ends_with("yfine")) << testo.substr(testo.size() - 10);
    EXPECT_EQ(testo.find("inizio"), std::string::npos);
}

TEST(Pseudo, ConcludiSuUnProgrammaCheNonSmetteLoFerma) {
    CartellaTemporanea cartella;
    const auto file = cartella / "gruppo";
    auto sessione = avvia({"gruppo", file.string(), "nipote", "30", "grande", "1000000000000"});
    ASSERT_TRUE(sessione);
    const pid_t gruppo = gruppo_da_file(file);
    Cronometro cronometro;
    sessione->concludi();
    EXPECT_GT(cronometro.secondi(), 1.4);
    EXPECT_LT(cronometro.secondi(), 3.0);
    EXPECT_TRUE(gruppo_finito_entro(gruppo, 1000ms));
    uccidi_gruppo(gruppo);
}

TEST(Pseudo, ConcludiSuUnProgrammaFinitoEPronto) {
    auto sessione = avvia({"stampa", "ciao\\n"});
    ASSERT_TRUE(sessione);
    ASSERT_TRUE(attendi_testo(*sessione, "ciao"));
    Cronometro cronometro;
    EXPECT_EQ(sessione->concludi(), "ciao\r\n");
    EXPECT_LT(cronometro.secondi(), 0.6);
    sessione->chiudi();
    sessione->chiudi();
}

TEST(Pseudo, LUltimoDetentoreChiudeEUccide) {
    CartellaTemporanea cartella;
    const auto file = cartella / "gruppo";
    auto sessione = avvia({"gruppo", file.string(), "dormi", "30"});
    ASSERT_TRUE(sessione);
    const pid_t gruppo = gruppo_da_file(file);
    ASSERT_GT(gruppo, 0);
    sessione.reset();
    EXPECT_TRUE(gruppo_finito_entro(gruppo, 1000ms));
}

TEST(Pseudo, ProgrammaCheNonEsiste) {
    auto sessione = pseudo::avvia_pseudo({.programma = "non-esiste-vrk"}, pseudo::PermettiBatch::No);
    ASSERT_FALSE(sessione);
    EXPECT_EQ(sessione.error().tipo, TipoErrore::Avvio);
    EXPECT_EQ(sessione.error().codice, ENOENT);
}

}  // namespace
}  // namespace vrk
