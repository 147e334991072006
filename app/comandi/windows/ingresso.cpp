#include "app/comandi/ingresso.hpp"

#include "app/comandi/senza_finestra.hpp"

#include <windows.h>

#include <io.h>

#include <csignal>
#include <cstdlib>
#include <iostream>

namespace vrk::comandi {

namespace {

// A pipe says how much it holds without blocking; a closed one is its end.
Letto leggi_tubo(HANDLE tubo, int fd, std::span<char> buffer, std::chrono::milliseconds attesa) {
    const auto fine_attesa = std::chrono::steady_clock::now() + attesa;
    DWORD disponibili = 0;
    while (::PeekNamedPipe(tubo, nullptr, 0, nullptr, &disponibili, nullptr) && disponibili == 0) {
        if (std::chrono::steady_clock::now() >= fine_attesa) return {Lettura::Niente};
        ::Sleep(5);
    }
    if (disponibili == 0) return {Lettura::Fine};
    const auto voglio = static_cast<unsigned>(std::min<std::size_t>({buffer.size(), disponibili, 65536}));
    const int letti = ::_read(fd, buffer.data(), voglio);
    if (letti <= 0) return {Lettura::Fine};
    return {Lettura::Letti, static_cast<std::size_t>(letti)};
}

} // namespace

Letto leggi_con_attesa(int fd, std::span<char> buffer, std::chrono::milliseconds attesa) {
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE) return {Lettura::Fine};
    if (::GetFileType(handle) == FILE_TYPE_PIPE) return leggi_tubo(handle, fd, buffer, attesa);
    // A console is waitable: it is signalled once keys were typed, and its read then returns a
    // line. A file on the disk never waits.
    if (::GetFileType(handle) == FILE_TYPE_CHAR &&
        ::WaitForSingleObject(handle, static_cast<DWORD>(attesa.count())) != WAIT_OBJECT_0)
        return {Lettura::Niente};
    const auto voglio = static_cast<unsigned>(std::min<std::size_t>(buffer.size(), 65536));
    const int letti = ::_read(fd, buffer.data(), voglio);
    if (letti <= 0) return {Lettura::Fine};
    return {Lettura::Letti, static_cast<std::size_t>(letti)};
}

namespace {

senza_finestra::Sessione* g_sessione = nullptr;

// The system calls this on a thread of its own, so it may close the session itself; the process
// ends before the handler returns, or a closing console would end it without the clean-up.
BOOL WINAPI al_comando_console(DWORD evento) {
    int numero = SIGTERM;
    if (evento == CTRL_C_EVENT)
        numero = SIGINT;
    else if (evento == CTRL_BREAK_EVENT)
        numero = SIGBREAK;
    if (g_sessione) g_sessione->chiudi();
    std::cout.flush();
    std::_Exit(128 + numero);
}

} // namespace

void chiudi_ai_segnali(senza_finestra::Sessione& sessione) {
    g_sessione = &sessione;
    ::SetConsoleCtrlHandler(al_comando_console, TRUE);
}

} // namespace vrk::comandi
