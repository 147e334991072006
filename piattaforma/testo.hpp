// Small text helpers over UTF-8 that the whole system shares. Characters are Unicode scalar
// values; "white space" is Unicode's White_Space property.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vrk::testo {

bool e_spazio(char32_t c) noexcept;

// Trims Unicode white space from both ends (or only one).
std::string_view taglia(std::string_view t) noexcept;
std::string_view taglia_inizio(std::string_view t) noexcept;
std::string_view taglia_fine(std::string_view t) noexcept;

// Decodes one scalar value at pos and moves pos past it; nothing (pos moved by one byte) when the
// bytes there are not valid UTF-8.
std::optional<char32_t> leggi_carattere(std::string_view t, std::size_t& pos) noexcept;
void aggiungi_carattere(std::string& destinazione, char32_t c);

bool utf8_valido(std::string_view t) noexcept;
// Invalid sequences become U+FFFD, one per maximal invalid subpart, as lossy UTF-8 decoders do.
std::string utf8_sostituisci(std::string_view t);

std::size_t conta_caratteri(std::string_view t) noexcept;
// The first n characters; never splits a character.
std::string_view primi_caratteri(std::string_view t, std::size_t n) noexcept;

char minuscola_ascii(char c) noexcept;
std::string minuscolo_ascii(std::string_view t);
bool uguale_ignora_maiuscole_ascii(std::string_view a, std::string_view b) noexcept;
bool e_cifra(char c) noexcept;
bool e_lettera_ascii(char c) noexcept;

std::vector<std::string_view> dividi(std::string_view t, char separatore);
// Lines at line feeds, a carriage return before the line feed dropped.
std::vector<std::string_view> righe(std::string_view t);
std::string sostituisci_tutto(std::string_view t, std::string_view da, std::string_view con);
std::string unisci(const std::vector<std::string>& parti, std::string_view separatore);

}  // namespace vrk::testo
