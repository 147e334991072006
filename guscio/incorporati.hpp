// The front end compiled into the executable: every file of interfaccia/ as one Brotli stream,
// and the digests of its scripts. The table is generated at build time
// (strumenti/interfaccia/incorpora.cpp); nothing writes to it at run time.
#pragma once

#include <span>
#include <string_view>

namespace vrk::guscio {

struct FileIncorporato {
    std::string_view chiave;     // "/index.html", "/fonts/Lato-400.woff2": case matters
    std::string_view compresso;  // one independent Brotli stream
};

// Sorted by key, byte for byte.
std::span<const FileIncorporato> file_incorporati() noexcept;
// "'sha256-<base64>'" of every script's uncompressed bytes, in the order of the table.
std::span<const std::string_view> impronte_script() noexcept;

}  // namespace vrk::guscio
