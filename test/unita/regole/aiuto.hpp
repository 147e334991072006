// What the tests of the chat's rules share: the language for one scope, readable verdicts.
#pragma once

#include "app/chat/regole/regole.hpp"
#include "piattaforma/lingua.hpp"
#include "supporto/supporto.hpp"

#include <ostream>

namespace vrk::chat::regole {

using prova::LinguaTemporanea;

inline void PrintTo(const Consenti&, std::ostream* os) { *os << "Consenti"; }
inline void PrintTo(const Rifiuta& r, std::ostream* os) { *os << "Rifiuta{" << r.testo << "}"; }
inline void PrintTo(const Chiedi& c, std::ostream* os) {
    *os << "Chiedi{" << c.titolo << " | " << c.spiegazione << " | " << c.comando.substr(0, 200) << (c.sempre ? " | sempre" : "") << "}";
}
inline void PrintTo(const DecisionePermesso& d, std::ostream* os) {
    if (std::holds_alternative<Consenti>(d)) *os << "Consenti";
    if (const auto* r = std::get_if<Rifiuta>(&d)) *os << "Rifiuta{" << r->testo << "}";
    if (const auto* c = std::get_if<Chiedi>(&d))
        *os << "Chiedi{" << c->titolo << " | " << c->spiegazione << " | " << c->comando << "}";
}

}  // namespace vrk::chat::regole
