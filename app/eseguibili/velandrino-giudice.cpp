// The application's PreToolUse hook for Claude Code: one request as JSON on standard input, the
// application's own verdict on standard output (see rispondi_gancio in app/chat/regole). It runs
// once per tool call, so it starts with nothing but its arguments and reads only what the rules
// ask of the disk.
//
// It fails closed: whatever stops it from judging (bad arguments, an input too large or not
// understood, an error, its own time-out) refuses the call by exit status 2 with the reason on
// standard error, which Claude Code obeys. A hook that merely failed would let the call go on.
#include "app/chat/regole/regole.hpp"
#include "piattaforma/lingua.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using namespace vrk;
using namespace vrk::chat::regole;

// Claude Code waits longer than this (see secondi_gancio): the refusal must come first.
constexpr auto limite = std::chrono::seconds(10);

// Whoever takes it writes the one answer: the judge, or the watchdog at the time-out.
std::atomic_flag g_risposto = ATOMIC_FLAG_INIT;

void scrivi(std::FILE* dove, std::string_view testo) {
    if (!testo.empty()) std::fwrite(testo.data(), 1, testo.size(), dove);
    std::fflush(dove);
}

[[noreturn]] void rispondi(const RispostaGancio& risposta) {
    if (!g_risposto.test_and_set()) {
        scrivi(stdout, risposta.uscita);
        scrivi(stderr, risposta.errori);
        std::_Exit(risposta.codice);
    }
    // The watchdog answered first and is ending the process.
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

struct Guardia {
    std::mutex mutex;
    std::condition_variable fine;
};

void veglia(Guardia& guardia) {
    std::unique_lock blocco(guardia.mutex);
    // Woken only by the time-out: the process ends with the judge's answer otherwise.
    guardia.fine.wait_for(blocco, limite, [] { return false; });
    rispondi(rifiuto_gancio(GuastoGancio::Tempo));
}

// The whole standard input, or nothing once it passes the bound.
std::optional<std::string> leggi_ingresso() {
    std::string testo;
    char pezzo[65536];
    for (;;) {
        const auto letti = std::fread(pezzo, 1, sizeof pezzo, stdin);
        testo.append(pezzo, letti);
        if (testo.size() > massimo_richiesta_gancio) return std::nullopt;
        if (letti < sizeof pezzo) break;
    }
    return testo;
}

[[noreturn]] void giudica(int argc, char** argv) {
    const std::vector<std::string_view> parole(argv + 1, argv + argc);
    const auto argomenti = leggi_argomenti_gancio(parole);
    if (!argomenti) rispondi(rifiuto_gancio(GuastoGancio::Argomenti));
    imposta_inglese(argomenti->inglese);

    static Guardia guardia;
    std::thread(veglia, std::ref(guardia)).detach();

    const auto richiesta = leggi_ingresso();
    if (!richiesta) rispondi(rifiuto_gancio(GuastoGancio::TroppoGrande));
    rispondi(rispondi_gancio(*richiesta, argomenti->cartella, argomenti->home));
}

}  // namespace

// A crash must not read as an ordinary failure, which would let the call go on.
extern "C" void caduta(int) { std::_Exit(2); }

int main(int argc, char** argv) {
    std::signal(SIGABRT, caduta);
    std::signal(SIGSEGV, caduta);
    std::set_terminate([] { std::_Exit(2); });
    try {
        giudica(argc, argv);
    } catch (...) {
        rispondi(rifiuto_gancio(GuastoGancio::Interno));
    }
}
