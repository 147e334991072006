// What every fuzz target shares: the input as text, and folders of its own to work in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include <unistd.h>

namespace vrk::fuzz {

inline std::string_view come_testo(const std::uint8_t* dati, std::size_t n) {
    return {reinterpret_cast<const char*>(dati), n};
}

// A folder under the system's temporary one, made once per process and kept for its whole run:
// the rules resolve paths against real folders, so the work folder and the home must exist.
inline const std::string& cartella_di_prova(std::string_view nome) {
    static const std::string radice = [] {
        auto percorso = std::filesystem::temp_directory_path() / ("vrk-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(percorso / "casa" / "lavoro");
        return percorso.string();
    }();
    static const std::string casa = radice + "/casa";
    static const std::string lavoro = radice + "/casa/lavoro";
    return nome == "casa" ? casa : lavoro;
}

}  // namespace vrk::fuzz
