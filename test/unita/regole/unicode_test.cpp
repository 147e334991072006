#include "piattaforma/unicode.hpp"

#include <gtest/gtest.h>

namespace vrk {
namespace {

TEST(Unicode, MinuscoloCompleto) {
    struct Caso {
        std::string_view ingresso, uscita;
    };
    const Caso casi[] = {
        {"SUDO Ls", "sudo ls"},
        {"\xC4\xB0NVIA", "i\xCC\x87nvia"},        // U+0130 becomes "i" and a combining dot above
        {"\xC3\x80\xCE\xA3", "\xC3\xA0\xCF\x83"},  // simple mappings as minuscolo gives them
        {"\xE2\x84\xAA", "k"},                     // KELVIN SIGN
        {"a\xFF" "B", "a\xFF" "b"},                // invalid bytes stay
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.ingresso);
        EXPECT_EQ(unicode::minuscolo_completo(caso.ingresso), caso.uscita);
    }
}

TEST(Unicode, LetteraONumero) {
    struct Caso {
        char32_t c;
        bool atteso;
    };
    const Caso casi[] = {
        {U'a', true},  {U'Z', true},  {U'7', true},  {U'_', false},  {U'-', false},   {U' ', false},
        {U'é', true},  {U'ß', true},  {U'Ж', true},  {U'中', true},  {U'٣', true},    // Arabic-Indic three
        {U'½', true},  {U'Ⅻ', true}, {U'·', false}, {U'\u0307', false},               // a combining mark
        {U'€', false}, {0x10FFFF, false},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(static_cast<std::uint32_t>(caso.c));
        EXPECT_EQ(unicode::e_lettera_o_numero(caso.c), caso.atteso);
    }
}

}  // namespace
}  // namespace vrk
