// A visible terminal window that runs one program in a given folder, for the steps in which the
// customer must see a real console (accepting Claude Code's terms, signing in). The description
// is built here and started with processo::avvia_staccato; nothing waits for the window.
#pragma once

#include "piattaforma/esito.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/processo.hpp"

#include <span>
#include <string>
#include <string_view>

namespace vrk::terminale {

inline constexpr std::string_view titolo = "Velandrino VRK77";

VRK_OSPITE_WINDOWS namespace windows {

// The text as a PowerShell single-quoted literal: every apostrophe and typographic single quote
// (U+2018 to U+201B) written twice.
std::string virgolette_powershell(std::string_view testo);
// A new PowerShell console that sets its title, moves to `cartella` and runs the program.
processo::DescrizioneComando apri_terminale(std::string_view systemroot, std::string_view cartella,
                                            std::string_view programma, std::span<const std::string> argomenti);

}  // namespace windows

VRK_OSPITE_POSIX namespace posix {

// How an emulator takes the command it must run.
enum class Convenzione {
    MenoE,           // -e PROGRAM ARGS... (xterm and the Debian alternative's contract)
    MenoX,           // -x PROGRAM ARGS...
    DoppioTrattino,  // -- PROGRAM ARGS...
    Diretta,         // PROGRAM ARGS...
};
// By the file name of the emulator that x-terminal-emulator resolves to.
Convenzione convenzione_emulatore(std::string_view nome_reale);
// The emulator runs `/bin/sh -c '<set the title>; cd -- "$1" && shift && "$@"; exec "$SHELL"'
// TITLE DIR PROG ARGS...`: the folder and every argument travel as separate words, never as shell
// text. The window then keeps an interactive shell, as a console left open after the program.
processo::DescrizioneComando apri_terminale(std::string_view emulatore, std::string_view cartella,
                                            std::string_view programma, std::span<const std::string> argomenti);

}  // namespace posix

// The terminal description for this system: x-terminal-emulator looked up on PATH and resolved to
// learn its convention. An Avvio error with a clear message when there is none.
Esito<processo::DescrizioneComando> prepara_terminale(std::string_view cartella, std::string_view programma,
                                                      std::span<const std::string> argomenti);
// The terminal window as this system's dry-run log names it ("x-terminal-emulator", "PowerShell").
std::string_view nome_terminale() noexcept;
// prepara_terminale, then the detached start.
Esito<> apri_terminale_visibile(std::string_view cartella, std::string_view programma,
                                std::span<const std::string> argomenti);

}  // namespace vrk::terminale
