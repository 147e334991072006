// Child processes on Windows, run with the system's own programs (cmd.exe, findstr.exe, ping.exe).
#include "piattaforma/processo.hpp"
#include "supporto/supporto.hpp"

#include <windows.h>
// After windows.h, whose types it uses.
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

namespace vrk {
namespace {

using namespace std::chrono_literals;
namespace pr = processo;

std::string sistema32(std::string_view programma) {
    const char* radice = std::getenv("SystemRoot");
    return std::string(radice ? radice : "C:\\windows") + "\\system32\\" + std::string(programma);
}

pr::DescrizioneComando cmd(std::string riga) {
    return {.programma = sistema32("cmd.exe"),
            .argomenti = {"/d", "/c", std::move(riga)},
            .console = pr::Console::Nascosta};
}

// The processes whose parent is `padre`, from the system's process list.
std::vector<DWORD> figli_di(DWORD padre) {
    std::vector<DWORD> figli;
    const HANDLE istantanea = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W voce{};
    voce.dwSize = sizeof voce;
    for (BOOL c = ::Process32FirstW(istantanea, &voce); c; c = ::Process32NextW(istantanea, &voce))
        if (voce.th32ParentProcessID == padre) figli.push_back(voce.th32ProcessID);
    ::CloseHandle(istantanea);
    return figli;
}

bool vivo(DWORD pid) {
    const HANDLE h = ::OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!h) return false;
    const bool in_corso = ::WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
    ::CloseHandle(h);
    return in_corso;
}

TEST(EseguiWindows, UsciteCodiceEIngresso) {
    // The standard input (one line without its end), read by cmd.exe itself.
    const pr::DescrizioneComando lettore{
        .programma = sistema32("cmd.exe"),
        .argomenti = {"/d", "/v:on", "/c", "set x=& set /p x=& if defined x (echo [!x!]) else (echo vuoto)"}};
    const struct {
        const char* nome;
        pr::DescrizioneComando descrizione;
        std::optional<std::string_view> ingresso;
        int codice;
        std::string uscita;
        std::string errori;
    } casi[] = {
        {"uscita e codice", cmd("echo ciao& exit 3"), std::nullopt, 3, "ciao\r\n", ""},
        {"errori a parte", cmd("echo guasto 1>&2"), std::nullopt, 0, "", "guasto \r\n"},
        {"variabile impostata", pr::con_variabile(cmd("echo %VRK_PROVA_X%"), "VRK_PROVA_X", "valore"),
         std::nullopt, 0, "valore\r\n", ""},
        {"ingresso letto", lettore, "riga\n", 0, "[riga]\r\n", ""},
        {"ingresso vuoto chiuso subito", lettore, "", 0, "vuoto\r\n", ""},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        auto esito = pr::esegui_con_limite(caso.descrizione, caso.ingresso);
        ASSERT_TRUE(esito) << esito.error().messaggio;
        EXPECT_EQ(esito->codice, caso.codice);
        EXPECT_EQ(esito->uscita, caso.uscita);
        EXPECT_EQ(esito->errori, caso.errori);
    }
}

TEST(EseguiWindows, AmbienteSenzaMaiuscole) {
    prova::VariabileTemporanea nostra("VRK_PROVA_TOLTA", "c'era");
    auto descrizione = cmd("echo [%VRK_PROVA_TOLTA%]");
    descrizione.togli = {"vrk_prova_tolta"};
    auto esito = pr::esegui_con_limite(descrizione, std::nullopt);
    ASSERT_TRUE(esito) << esito.error().messaggio;
    EXPECT_EQ(esito->uscita, "[%VRK_PROVA_TOLTA%]\r\n");
}

TEST(EseguiWindows, NonParte) {
    const struct {
        const char* nome;
        pr::DescrizioneComando descrizione;
        TipoErrore tipo;
    } casi[] = {
        {"programma mancante", {.programma = "C:\\manca\\niente.exe"}, TipoErrore::Avvio},
        {"nome fuori dal PATH", {.programma = "vrk-niente-di-simile"}, TipoErrore::Avvio},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        auto esito = pr::esegui_con_limite(caso.descrizione, std::nullopt);
        ASSERT_FALSE(esito);
        EXPECT_EQ(esito.error().tipo, caso.tipo);
        EXPECT_FALSE(esito.error().messaggio.empty());
    }
}

TEST(EseguiWindows, FileBatchSoloConArgomentiSicuri) {
    prova::CartellaTemporanea t;
    const auto batch = prova::utf8(t / "mostra argomenti.cmd");
    const auto segno = t / "eseguito.txt";
    prova::scrivi_file(batch, "@echo [%~1] [%~2]\r\n@echo x> \"%~dp0eseguito.txt\"\r\n");
    const struct {
        const char* nome;
        std::vector<std::string> argomenti;
        std::optional<std::string> uscita; // nothing: refused before anything runs
    } casi[] = {
        {"parole con spazi", {"a b", "C:\\Users\\anna\\"}, "[a b] [C:\\Users\\anna\\]\r\n"},
        {"vuoto", {"", "x"}, "[] [x]\r\n"},
        {"e commerciale", {"a & echo preso"}, std::nullopt},
        {"percento", {"%PATH%"}, std::nullopt},
        {"virgolette", {"a\" & echo \"preso"}, std::nullopt},
        {"a capo", {"a\r\necho preso"}, std::nullopt},
        {"punto esclamativo", {"!x!"}, std::nullopt},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        std::filesystem::remove(segno);
        auto esito = pr::esegui_con_limite({.programma = batch, .argomenti = caso.argomenti}, std::nullopt);
        if (!caso.uscita) {
            ASSERT_FALSE(esito);
            EXPECT_EQ(esito.error().tipo, TipoErrore::Argomenti);
            EXPECT_FALSE(std::filesystem::exists(segno));
            continue;
        }
        ASSERT_TRUE(esito) << esito.error().messaggio;
        EXPECT_EQ(esito->uscita, *caso.uscita);
        EXPECT_TRUE(std::filesystem::exists(segno));
    }
}

TEST(FiglioWindows, TerminaFinisceTuttoLAlbero) {
    auto figlio = pr::Figlio::avvia(cmd(sistema32("ping.exe") + " -n 120 127.0.0.1"),
                                    {pr::Flusso::Nullo, pr::Flusso::Tubo, pr::Flusso::Nullo});
    ASSERT_TRUE(figlio) << figlio.error().messaggio;
    // Wait for the grandchild to exist: the tree is what the end must reach.
    std::vector<DWORD> nipoti;
    for (int i = 0; i < 500 && nipoti.empty(); ++i) {
        nipoti = figli_di(static_cast<DWORD>(figlio->pid()));
        if (nipoti.empty()) std::this_thread::sleep_for(10ms);
    }
    ASSERT_FALSE(nipoti.empty());
    ASSERT_TRUE(vivo(nipoti.front()));
    figlio->termina();
    EXPECT_FALSE(figlio->in_corso());
    EXPECT_FALSE(vivo(nipoti.front()));
}

TEST(FiglioWindows, UnoLasciatoAndareSopravviveAlleNostreManiglie) {
    // What is let go (the installer, a terminal window, the build in the background) must outlive
    // the handles of its job, which otherwise end the tree when they close.
    auto figlio = pr::Figlio::avvia({.programma = sistema32("ping.exe"), .argomenti = {"-n", "120", "127.0.0.1"}},
                                    {pr::Flusso::Nullo, pr::Flusso::Nullo, pr::Flusso::Nullo});
    ASSERT_TRUE(figlio) << figlio.error().messaggio;
    const auto pid = static_cast<DWORD>(figlio->pid());
    figlio->lascia_andare();
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(vivo(pid));
    if (const HANDLE h = ::OpenProcess(PROCESS_TERMINATE, FALSE, pid)) {
        ::TerminateProcess(h, 1);
        ::CloseHandle(h);
    }
}

TEST(FiglioWindows, EreditaSoloITreFlussi) {
    // An inheritable pipe of ours that the child must not receive: once we close our writing end,
    // the pipe has no writer left unless the child holds a copy.
    SECURITY_ATTRIBUTES ereditabile{sizeof ereditabile, nullptr, TRUE};
    HANDLE lettura = nullptr;
    HANDLE scrittura = nullptr;
    ASSERT_TRUE(::CreatePipe(&lettura, &scrittura, &ereditabile, 0));
    auto figlio = pr::Figlio::avvia(cmd(sistema32("ping.exe") + " -n 120 127.0.0.1"),
                                    {pr::Flusso::Nullo, pr::Flusso::Nullo, pr::Flusso::Nullo});
    ASSERT_TRUE(figlio) << figlio.error().messaggio;
    ::CloseHandle(scrittura);
    ASSERT_TRUE(figlio->in_corso());
    EXPECT_FALSE(::PeekNamedPipe(lettura, nullptr, 0, nullptr, nullptr, nullptr));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_BROKEN_PIPE));
    figlio->termina();
    ::CloseHandle(lettura);
}

TEST(EseguiWindows, TempoScadutoEAnnullamento) {
    const auto lungo = cmd(sistema32("ping.exe") + " -n 120 127.0.0.1");
    auto scaduto = pr::esegui(lungo, {.limite = 300ms});
    ASSERT_FALSE(scaduto);
    EXPECT_EQ(scaduto.error().tipo, TipoErrore::TempoScaduto);
    EXPECT_EQ(scaduto.error().messaggio, pr::testo_tempo_scaduto());

    pr::Annullamento annullamento;
    std::thread annulla([&] {
        std::this_thread::sleep_for(200ms);
        annullamento.annulla();
    });
    auto annullato = pr::esegui(lungo, {.limite = 60s, .annullamento = &annullamento});
    annulla.join();
    ASSERT_FALSE(annullato);
    EXPECT_EQ(annullato.error().tipo, TipoErrore::Annullato);
}

} // namespace
} // namespace vrk
