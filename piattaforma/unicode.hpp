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

}  // namespace vrk::unicode
