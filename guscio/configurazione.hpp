// The application's fixed configuration: identity, the one window and the page's security
// policy. Compiled in; nothing here is read from a file or changed at run time.
#pragma once

#include <array>
#include <string_view>

namespace vrk::guscio::configurazione {

inline constexpr std::string_view identificativo = "eu.quarnetolvide.velandrino";
inline constexpr std::string_view nome_prodotto = "Velandrino VRK77";
inline constexpr std::string_view versione = VRK_VERSIONE;
inline constexpr std::string_view descrizione = "Velandrino VRK77: installer e pannello per Mac";

// The application's own origin: the page and everything it loads come from here.
inline constexpr std::string_view schema = "app";
inline constexpr std::string_view origine = "app://localhost";
inline constexpr std::string_view indirizzo_pagina = "app://localhost/index.html";

struct Finestra {
    std::string_view etichetta;
    std::string_view titolo;
    int larghezza, altezza;                // inner size at start, logical pixels
    int larghezza_minima, altezza_minima;  // no maximum
};
inline constexpr Finestra finestra_principale{"main", nome_prodotto, 1120, 760, 980, 680};
// The application's mark as the window's icon, relative to the executable's folder (the build
// ships it among the resources, where the desktop shortcut takes it from too).
inline constexpr std::string_view icona_finestra = "resources/icone/velandrino.png";

struct Direttiva {
    std::string_view nome;
    std::string_view fonti;
};
// The page's policy; the server adds `script-src` with the script digests to every HTML document.
// The web view knows no `ipc-src` and ignores it: the bridge is a message handler, not a request.
// Its media engine reads no address of the application's own scheme, so the step videos play as
// blobs made from the embedded files: `media-src` lets only those in besides the origin.
inline constexpr auto politica = std::to_array<Direttiva>({
    {"default-src", "'self'"},
    {"style-src", "'self' 'unsafe-inline'"},
    {"font-src", "'self'"},
    {"img-src", "'self' data:"},
    {"media-src", "'self' blob:"},
    {"ipc-src", "ipc: http://ipc.localhost"},
});

}  // namespace vrk::guscio::configurazione
