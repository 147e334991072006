// The invisible terminal on Windows, with the system's own cmd.exe on the pseudo-console. Wine's
// console host starts the program but hands back none of what it draws, so the output is checked
// only where the system gives one.
#include "piattaforma/pseudo.hpp"
#include "supporto/supporto.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

namespace vrk {
namespace {

using namespace std::chrono_literals;

std::string cmd_exe() {
    const char* radice = std::getenv("SystemRoot");
    return std::string(radice ? radice : "C:\\windows") + "\\system32\\cmd.exe";
}

bool sotto_wine() { return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

// The program's exit code once it has ended, waiting at most 20 seconds.
std::optional<int> codice_finale(pseudo::SessionePseudo& sessione) {
    for (auto limite = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < limite;) {
        auto letto = sessione.controlla();
        if (!letto) return std::nullopt;
        if (*letto) return *letto;
        std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
}

TEST(PseudoWindows, IlProgrammaGiraSullaConsoleEFinisceColSuoCodice) {
    auto sessione = pseudo::avvia_pseudo({.programma = cmd_exe(), .argomenti = {"/d", "/c", "echo pronto& exit 7"}},
                                         pseudo::PermettiBatch::No);
    ASSERT_TRUE(sessione) << sessione.error().messaggio;
    EXPECT_EQ(codice_finale(**sessione), 7);
    const auto uscita = (*sessione)->concludi();
    if (!sotto_wine()) {
        EXPECT_NE(uscita.find("pronto"), std::string::npos) << uscita;
    }
    EXPECT_FALSE((*sessione)->ingresso_aperto());
}

// Standard handles put back when the test ends, however it ends.
class FlussiTenuti {
public:
    FlussiTenuti() : m_uscita(::GetStdHandle(STD_OUTPUT_HANDLE)), m_errori(::GetStdHandle(STD_ERROR_HANDLE)) {}
    ~FlussiTenuti() {
        ::SetStdHandle(STD_OUTPUT_HANDLE, m_uscita);
        ::SetStdHandle(STD_ERROR_HANDLE, m_errori);
    }
    FlussiTenuti(const FlussiTenuti&) = delete;
    FlussiTenuti& operator=(const FlussiTenuti&) = delete;

private:
    HANDLE m_uscita, m_errori;
};

TEST(PseudoWindows, LUscitaDellApplicazioneNonRiceveNienteDalProgramma) {
    // The application's own output redirected, as under a test runner or a launcher that logs it:
    // an inheritable pipe, as such an output is.
    SECURITY_ATTRIBUTES ereditabile{sizeof ereditabile, nullptr, TRUE};
    HANDLE lettura = nullptr, scrittura = nullptr;
    ASSERT_TRUE(::CreatePipe(&lettura, &scrittura, &ereditabile, 1 << 16));
    std::optional<int> codice;
    {
        FlussiTenuti tenuti;
        ::SetStdHandle(STD_OUTPUT_HANDLE, scrittura);
        ::SetStdHandle(STD_ERROR_HANDLE, scrittura);
        auto sessione = pseudo::avvia_pseudo(
            {.programma = cmd_exe(), .argomenti = {"/d", "/c", "echo pronto& echo guasto 1>&2& exit 7"}},
            pseudo::PermettiBatch::No);
        ASSERT_TRUE(sessione) << sessione.error().messaggio;
        codice = codice_finale(**sessione);
        (*sessione)->concludi();
    }
    ::CloseHandle(scrittura);
    EXPECT_EQ(codice, 7);
    std::string arrivato;
    char blocco[4096];
    DWORD letti = 0;
    while (::ReadFile(lettura, blocco, sizeof blocco, &letti, nullptr) && letti > 0) arrivato.append(blocco, letti);
    ::CloseHandle(lettura);
    EXPECT_EQ(arrivato.find("pronto"), std::string::npos) << arrivato;
    EXPECT_EQ(arrivato.find("guasto"), std::string::npos) << arrivato;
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
