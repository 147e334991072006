// Serving the embedded front end: request path to key, lookup with its fallbacks, decompression,
// content type and headers. Pure functions over a table, so that they are tested without a window;
// the GTK backend only copies the answer into the web view's response.
#pragma once

#include "guscio/incorporati.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vrk::guscio {

// The path of an address of the application's origin: what follows scheme and host, without
// query and fragment ("app://localhost/a/b?x#y" -> "/a/b"; "app://localhost" -> "").
std::string_view percorso_indirizzo(std::string_view indirizzo) noexcept;

// The lookup key of a request path: one trailing "/" dropped, percent-decoded (invalid UTF-8
// becomes U+FFFD), the leading "/" dropped; "index.html" when nothing is left.
std::string chiave_richiesta(std::string_view percorso);

// The whole stream decompressed; nothing when it ends early or is malformed.
std::optional<std::string> decomprimi(std::string_view compresso);

struct Tabella {
    std::span<const FileIncorporato> file;  // sorted by key
    std::span<const std::string_view> impronte;
};
// The table compiled into this executable.
Tabella tabella_incorporata() noexcept;

// The uncompressed bytes of a table key ("/main.js"); nothing when the key is absent or its
// stream does not decompress.
std::optional<std::string> cerca_file(const Tabella& tabella, std::string_view chiave);

// By signature for the formats that carry one (fonts, videos, JPEG), else by the key's extension.
std::string_view tipo_contenuto(std::string_view chiave, std::string_view dati) noexcept;

// The policy of every HTML document: the configured directives and `script-src 'self'` with the
// script digests in the order of the table.
std::string politica_documento(const Tabella& tabella);

struct RispostaHttp {
    int stato = 200;
    std::string tipo;  // content type
    std::vector<std::pair<std::string, std::string>> intestazioni;
    std::string corpo;
};

// The answer to one request of the page, by its path: the key, then the key with ".html", then
// the key with "/index.html", then the page; status 500 only when all four are missing.
RispostaHttp rispondi(const Tabella& tabella, std::string_view percorso);

}  // namespace vrk::guscio
