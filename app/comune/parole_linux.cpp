#include "app/comune/parole_linux.hpp"

#include "app/comune/parole_pc.hpp"

#include <array>

namespace vrk::comune {

namespace {

// clang-format off
constexpr auto tabella = std::to_array<ParolaLinux>({
    // The chat's rules for Claude open by naming the computer the app runs on.
    {"chat dell'app per Mac «Velandrino VRK77»", "chat dell'app «Velandrino VRK77» per Linux"},
    {"chat of the Mac app «Velandrino VRK77»", "chat of the Linux app «Velandrino VRK77»"},
    // The confirmation for Claude in the terminal: the shell's start files hold the PATH here.
    {"il terminale (PowerShell) non lo trova", "il terminale non lo trova"},
    {"the terminal (PowerShell) can’t find it", "the terminal can’t find it"},
    {"il PATH è l'elenco dei posti dove Windows cerca i comandi.", "il PATH è l'elenco dei posti dove il terminale cerca i comandi, e lo scrivo nei file di avvio della shell (.profile e .bashrc)."},
    {"the PATH is the list of places where Windows looks for commands.", "the PATH is the list of places where the terminal looks for commands, and I write it in the shell’s start files (.profile and .bashrc)."},
});
// clang-format on

} // namespace

std::span<const ParolaLinux> parole_linux() noexcept {
    return tabella;
}

namespace windows {

std::string parole_del_computer(std::string_view testo) {
    return mac_in_pc(testo);
}
std::string parole_di_linux(std::string_view testo) {
    return std::string(testo);
}

} // namespace windows

namespace posix {

std::string parole_di_linux(std::string_view testo) {
    std::string uscita(testo);
    for (const auto& voce : tabella) {
        for (auto pos = uscita.find(voce.sorgente); pos != std::string::npos;
             pos = uscita.find(voce.sorgente, pos + voce.linux.size()))
            uscita.replace(pos, voce.sorgente.size(), voce.linux);
    }
    return uscita;
}

std::string parole_del_computer(std::string_view testo) {
    return parole_di_linux(mac_in_pc(testo));
}

} // namespace posix

} // namespace vrk::comune
