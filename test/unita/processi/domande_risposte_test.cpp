#include "app/comune/domande_risposte.hpp"
#include "piattaforma/json.hpp"
#include "piattaforma/lingua.hpp"
#include "unita/processi/aiuti.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace vrk {
namespace {

using namespace prova;
using namespace std::chrono_literals;
using comune::AttesaRisposta;

TEST(SequenzeTerminale, Pulizia) {
    struct Caso {
        const char* nome;
        std::string_view ingresso, uscita;
    };
    const Caso casi[] = {
        {"colore e ripristino", "\x1b[32mverde\x1b[0m", "verde"},
        {"titolo chiuso da BEL", "a\x1b]0;titolo\x07" "b", "ab"},
        {"titolo chiuso da ESC \\", "a\x1b]0;titolo\x1b\\b", "ab"},
        {"titolo interrotto da un altro ESC", "a\x1b]0;t\x1bXb", "aXb"},
        {"titolo interrotto da una sequenza", "a\x1b]0;t\x1b\x1b[1mb", "ab"},
        {"ESC e una lettera", "a\x1bXb", "aXb"},
        {"finisce con ESC [", "testo\x1b[", "testo"},
        {"finisce con ESC", "testo\x1b", "testo"},
        {"sequenza con tilde", "a\x1b[3~b", "ab"},
        {"titolo senza fine", "a\x1b]0;titolo", "a"},
        {"due ESC di fila", "a\x1b\x1b[2Jb", "ab"},
        {"testo con accenti", "perché \x1b[1mcosì\x1b[0m", "perché così"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(comune::togli_sequenze_terminale(caso.ingresso), caso.uscita);
    }
}

TEST(Risposte, NomeEPoiConferma) {
    const AttesaRisposta risposte[] = {{"Nome: ", "anna"}, {"Confermi? ", "s"}};
    auto r = comune::esegui_con_risposte(
        comando_figlio({"stampa", "\\e[1mBenvenuto\\e[0m\\n", "chiedi", "Nome: ", "chiedi", "Confermi? ", "esci", "5"}),
        risposte, 20);
    ASSERT_TRUE(r) << r.error().messaggio;
    EXPECT_EQ(r->codice, 5);
    EXPECT_EQ(r->testo, "Benvenuto\nNome: [nascosto]\n\nrisposta: anna\nConfermi? [nascosto]\n\nrisposta: s\n");
}

TEST(Risposte, LaStessaDomandaDueVolte) {
    // The second answer waits for the prompt to appear again after the first answer; typed early
    // it would be echoed right after the first one.
    const AttesaRisposta risposte[] = {{"Nome: ", "uno"}, {"Nome: ", "due"}};
    auto r = comune::esegui_con_risposte(
        comando_figlio({"chiedi", "Nome: ", "dormi", "0.3", "chiedi", "Nome: "}), risposte, 20);
    ASSERT_TRUE(r) << r.error().messaggio;
    EXPECT_EQ(r->codice, 0);
    EXPECT_EQ(r->testo, "Nome: [nascosto]\n\nrisposta: uno\nNome: [nascosto]\n\nrisposta: due\n");
}

TEST(Risposte, UnSegretoNonCompareDaNessunaParte) {
    const AttesaRisposta risposte[] = {{"Chiave: ", "sk-segreta-12345"}};
    auto r = comune::esegui_con_risposte(comando_figlio({"chiedi", "Chiave: "}), risposte, 20);
    ASSERT_TRUE(r) << r.error().messaggio;
    EXPECT_EQ(r->testo.find("sk-segreta"), std::string::npos) << r->testo;
    EXPECT_NE(r->testo.find("risposta: [nascosto]"), std::string::npos) << r->testo;
}

TEST(Risposte, ProgrammaCheFinisceSenzaUsarleTutte) {
    const AttesaRisposta risposte[] = {{"mai", "x"}};
    auto r = comune::esegui_con_risposte(comando_figlio({"stampa", "fatto\\r\\n", "esci", "2"}), risposte, 20);
    ASSERT_TRUE(r) << r.error().messaggio;
    EXPECT_EQ(r->codice, 2);
    EXPECT_EQ(r->testo, "fatto\n");
}

TEST(Risposte, TempoScadutoEProgrammaSparito) {
    CartellaTemporanea cartella;
    const auto file = cartella / "gruppo";
    Cronometro cronometro;
    auto r = comune::esegui_con_risposte(comando_figlio({"gruppo", file.string(), "chiedi", "Nome: "}), {}, 1);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().tipo, TipoErrore::TempoScaduto);
    EXPECT_EQ(r.error().messaggio, "Il programma non ha finito in tempo: riprova tra poco.");
    EXPECT_GT(cronometro.secondi(), 1.0);
    EXPECT_LT(cronometro.secondi(), 2.5);
    const pid_t gruppo = gruppo_da_file(file, 0ms);
    ASSERT_GT(gruppo, 0);
    EXPECT_TRUE(gruppo_finito_entro(gruppo, 500ms));
}

TEST(Risposte, ErroriDiPartenza) {
    auto vuoto = comune::esegui_programma_kit({}, {}, "/home/anna", "/tmp", 5, {});
    ASSERT_FALSE(vuoto);
    EXPECT_EQ(vuoto.error().messaggio, "programma vuoto");
    const std::vector<std::string> assente = {"/non/esiste/modulo"};
    auto it = comune::esegui_argv(assente, "", "", "/home/anna", std::nullopt, 5, {});
    ASSERT_FALSE(it);
    EXPECT_EQ(it.error().tipo, TipoErrore::Avvio);
    EXPECT_TRUE(it.error().messaggio.starts_with("Il modulo non parte: ")) << it.error().messaggio;
    imposta_inglese(true);
    auto en = comune::esegui_argv(assente, "", "", "/home/anna", std::nullopt, 5, {});
    imposta_inglese(false);
    ASSERT_FALSE(en);
    EXPECT_TRUE(en.error().messaggio.starts_with("The module doesn’t start: ")) << en.error().messaggio;
}

TEST(Risposte, ProgrammaDelKitConAmbienteECartella) {
    CartellaTemporanea cartella;
    const auto file = (cartella / "registro.json").string();
    const std::vector<std::string> argomenti = {finto_figlio(), "registra", file};
    VariabileTemporanea kit("KIT_SEGRETO", "x");
    auto r = comune::esegui_programma_kit(argomenti, {}, "/home/anna", cartella.testo(), 10,
                                          {{"DORVANTA_X", "1"}, {"DORVANTA_X", "2"}});
    ASSERT_TRUE(r) << r.error().messaggio;
    EXPECT_EQ(r->codice, 0);
    const auto dati = analizza_json(leggi_file(file).value_or("")).value_or(json::object());
    EXPECT_EQ(dati.value("cartella", ""), cartella.testo());
    const auto ambiente = dati.value("ambiente", json::object());
    EXPECT_EQ(ambiente.value("HOME", ""), "/home/anna");
    EXPECT_EQ(ambiente.value("DORVANTA_X", ""), "2");
    EXPECT_EQ(ambiente.value("NO_COLOR", ""), "1");
    EXPECT_FALSE(ambiente.contains("KIT_SEGRETO"));
}

TEST(Risposte, PompaFinoAllUltimoDetentore) {
    CartellaTemporanea cartella;
    const auto file = cartella / "gruppo";
    auto sessione = pseudo::avvia_pseudo(comando_figlio({"gruppo", file.string(), "stampa", "\\e[1mcodice: 1234\\e[0m",
                                                         "dormi", "30"}),
                                         pseudo::PermettiBatch::No);
    ASSERT_TRUE(sessione) << sessione.error().messaggio;
    const pid_t gruppo = gruppo_da_file(file);
    auto condiviso = std::make_shared<comune::TestoCondiviso>();
    std::thread pompa(comune::pompa_pseudoconsole, *sessione, condiviso);
    bool visto = false;
    for (int i = 0; i < 300 && !visto; ++i) {
        std::this_thread::sleep_for(10ms);
        std::lock_guard blocco(condiviso->mutex);
        visto = condiviso->testo == "codice: 1234";
    }
    EXPECT_TRUE(visto);
    // The command lets go: the pump is left alone with the session, stops, and its end kills the program.
    sessione->reset();
    pompa.join();
    EXPECT_TRUE(gruppo_finito_entro(gruppo, 1000ms));
}

TEST(Risposte, PompaCopiaLeUltimeParoleDiChiFinisce) {
    // A program that prints and ends at once: the pump, started at the same moment, ends with it
    // and still keeps what it printed.
    auto sessione = pseudo::avvia_pseudo(comando_figlio({"stampa", "fine: 42"}), pseudo::PermettiBatch::No);
    ASSERT_TRUE(sessione) << sessione.error().messaggio;
    auto condiviso = std::make_shared<comune::TestoCondiviso>();
    std::thread pompa(comune::pompa_pseudoconsole, *sessione, condiviso);
    pompa.join();
    std::lock_guard blocco(condiviso->mutex);
    EXPECT_EQ(condiviso->testo, "fine: 42");
}

}  // namespace
}  // namespace vrk
