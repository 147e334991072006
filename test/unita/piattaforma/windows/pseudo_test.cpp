// The invisible terminal on Windows, with the system's own cmd.exe on the pseudo-console. Wine's
// console host starts the program but hands back none of what it draws, so the output is checked
// only where the system gives one.
#include "piattaforma/pseudo.hpp"
#include "supporto/supporto.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace vrk {
namespace {

using namespace std::chrono_literals;

std::string cmd_exe() {
    const char* radice = std::getenv("SystemRoot");
    return std::string(radice ? radice : "C:\\windows") + "\\system32\\cmd.exe";
}

bool sotto_wine() { return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

TEST(PseudoWindows, IlProgrammaGiraSullaConsoleEFinisceColSuoCodice) {
    auto sessione = pseudo::avvia_pseudo({.programma = cmd_exe(), .argomenti = {"/d", "/c", "echo pronto& exit 7"}},
                                         pseudo::PermettiBatch::No);
    ASSERT_TRUE(sessione) << sessione.error().messaggio;
    std::optional<int> codice;
    for (auto limite = std::chrono::steady_clock::now() + 20s; !codice && std::chrono::steady_clock::now() < limite;) {
        auto letto = (*sessione)->controlla();
        ASSERT_TRUE(letto);
        codice = *letto;
        if (!codice) std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(codice, 7);
    const auto uscita = (*sessione)->concludi();
    if (!sotto_wine()) {
        EXPECT_NE(uscita.find("pronto"), std::string::npos) << uscita;
    }
    EXPECT_FALSE((*sessione)->ingresso_aperto());
}

TEST(PseudoWindows, UnoCheNonFinisceVieneFermatoAllaChiusura) {
    auto sessione = pseudo::avvia_pseudo({.programma = cmd_exe(), .argomenti = {"/d", "/k"}}, pseudo::PermettiBatch::No);
    ASSERT_TRUE(sessione) << sessione.error().messaggio;
    ASSERT_TRUE((*sessione)->scrivi("echo ciao\r"));
    auto letto = (*sessione)->controlla();
    ASSERT_TRUE(letto);
    EXPECT_FALSE(*letto) << "cmd /k waits for more input";
    (*sessione)->concludi();
    EXPECT_FALSE((*sessione)->scrivi("x"));
    auto dopo = (*sessione)->controlla();
    EXPECT_TRUE(!dopo || *dopo) << "the program is gone once the terminal is closed";
}

TEST(PseudoWindows, UnFileBatchNonParteSenzaPermesso) {
    prova::CartellaTemporanea cartella;
    const auto batch = cartella.percorso() / "prova.cmd";
    prova::scrivi_file(batch, "@echo off\r\necho ciao\r\n");
    auto sessione = pseudo::avvia_pseudo({.programma = prova::utf8(batch)}, pseudo::PermettiBatch::No);
    ASSERT_FALSE(sessione);
    EXPECT_EQ(sessione.error().messaggio, pseudo::testo_batch_rifiutato);
}

}  // namespace
}  // namespace vrk
