// What the tests of the chat's rules share: the language for one scope, readable verdicts.
#pragma once

#include "app/chat/regole/regole.hpp"
#include "piattaforma/lingua.hpp"

#include <ostream>

namespace vrk::chat::regole {

class LinguaTemporanea {
public:
    explicit LinguaTemporanea(bool in_inglese) : m_prima(inglese()) { imposta_inglese(in_inglese); }
    ~LinguaTemporanea() { imposta_inglese(m_prima); }
    LinguaTemporanea(const LinguaTemporanea&) = delete;
    LinguaTemporanea& operator=(const LinguaTemporanea&) = delete;

private:
    bool m_prima;
};

inline void PrintTo(const DecisionePermesso& d, std::ostream* os) {
    if (std::holds_alternative<Consenti>(d)) *os << "Consenti";
    if (const auto* r = std::get_if<Rifiuta>(&d)) *os << "Rifiuta{" << r->testo << "}";
    if (const auto* c = std::get_if<Chiedi>(&d))
        *os << "Chiedi{" << c->titolo << " | " << c->spiegazione << " | " << c->comando << "}";
}

}  // namespace vrk::chat::regole
