// What the headless runner asks of its process beyond the commands: reading standard input
// without blocking the waits, and stopping cleanly when the system or the user asks it to end.
// POSIX answers in posix/ingresso.cpp, Windows ones in windows/ingresso.cpp.
#pragma once

#include <chrono>
#include <cstddef>
#include <span>

namespace vrk::comandi {

namespace senza_finestra {
class Sessione;
}

enum class Lettura { Niente, Letti, Fine };
struct Letto {
    Lettura stato = Lettura::Niente;
    std::size_t quanti = 0;
};

// Waits at most `attesa` for input on the descriptor and reads what is there into `buffer`:
// Niente when nothing came (or the wait was interrupted), Fine when the input is over or cannot
// be read any more.
Letto leggi_con_attesa(int fd, std::span<char> buffer, std::chrono::milliseconds attesa);

// A runner asked to end (POSIX: TERM, INT, HUP; Windows: Ctrl+C, Ctrl+Break, the console closing)
// ends the children its commands started first, as a runner that finishes does; its exit status is
// 128 plus the signal's number.
void chiudi_ai_segnali(senza_finestra::Sessione& sessione);

} // namespace vrk::comandi
