// Inside starting again: what kind of entry a path names, with or without following a link.
#pragma once

#include "piattaforma/disco.hpp"

#include <string>

namespace vrk::ricomincia::interno {

// Anything at all under that name, a link included.
inline bool esiste(const std::string& percorso) {
    return disco::esiste_voce(percorso);
}
// A folder, also through a link.
inline bool e_cartella(const std::string& percorso) {
    const auto s = disco::stato(percorso);
    return s && s->tipo == disco::Tipo::Cartella;
}
// A folder itself, not a link to one.
inline bool cartella_vera(const std::string& percorso) {
    return disco::e_cartella_vera(percorso);
}
// Something under that name that is not a folder (a link counts as itself).
inline bool non_cartella(const std::string& percorso) {
    const auto s = disco::stato_voce(percorso);
    return s && s->tipo != disco::Tipo::Cartella;
}

} // namespace vrk::ricomincia::interno
