// Linux's own wording, beside the PC one: on Linux "PC" stands for "Mac" as on every other
// computer, and what is true only on Windows (PowerShell, where Windows looks for commands) is said
// the Linux way. The rules come in two flavours, like the path rules; the host's is the inline one.
#pragma once

#include "piattaforma/percorsi.hpp"

#include <span>
#include <string>
#include <string_view>

namespace vrk::comune {

// A phrase as the texts hold it (their PC wording) and what Linux says instead.
struct ParolaLinux {
    std::string_view sorgente, linux;
};

// The table, Italian and English rows side by side.
std::span<const ParolaLinux> parole_linux() noexcept;

VRK_OSPITE_WINDOWS namespace windows {
    // The text for this computer: the PC wording of `mac_in_pc`.
    std::string parole_del_computer(std::string_view testo);
    // Only the phrases of Linux's table: on Windows the text as it stands.
    std::string parole_di_linux(std::string_view testo);
} // namespace windows

VRK_OSPITE_POSIX namespace posix {
    // The PC wording, then every phrase of Linux's table replaced by its Linux wording.
    std::string parole_del_computer(std::string_view testo);
    // Every phrase of Linux's table replaced by its Linux wording, the rest left as it stands.
    std::string parole_di_linux(std::string_view testo);
} // namespace posix

} // namespace vrk::comune
