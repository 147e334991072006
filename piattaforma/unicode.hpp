// Unicode character rules from tables generated at build time (strumenti/genera_unicode.py).
#pragma once

#include <string>
#include <string_view>

namespace vrk::unicode {

// Simple lower-case mapping of one scalar value (a character whose lower case is several
// characters is left as it is).
char32_t minuscola(char32_t c) noexcept;
// The whole text lower-cased character by character; bytes that are not valid UTF-8 stay as they are.
std::string minuscolo(std::string_view testo);
// Full lower-case mapping: as `minuscolo`, but a character whose lower case is several characters
// (U+0130 becomes "i" and a combining dot) is replaced by all of them. The context rule for a
// final Greek sigma is not applied.
std::string minuscolo_completo(std::string_view testo);

// A letter or a number: general category L* or N*.
bool e_lettera_o_numero(char32_t c) noexcept;

}  // namespace vrk::unicode
