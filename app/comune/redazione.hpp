// Cleaning texts that leave the process towards a person: the home folder, keys after Bearer,
// e-mail addresses, keys, codes and long numbers are hidden, by what makes them secret rather
// than by their digits, and the length is bounded.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vrk::comune {

inline constexpr std::size_t massimo_testo_pulito = 600;
inline constexpr std::size_t massimo_messaggio_uscita = 240;

// The home (when at least 2 bytes) becomes "~"; shapes that separators would split, or that are
// secret because of the word before them, are hidden first: a bot token (also inside a Telegram
// address), the user and password in an address, a phone number in groups, the value after a
// secret-naming key (password=, "token":, Authorization:) or option (mysql -p<value>,
// --token <value>), a base64 secret with "/". Every word then goes through oscura_parola (the
// word after "Bearer" or "Authorization: Basic" too); control characters other than the line
// feed become spaces, characters that change the text's direction are written as "[U+202E]";
// at most 600 characters.
std::string pulisci_testo(std::string_view testo, std::string_view home);

// One word (a run of A-Z a-z 0-9 . _ % + - @ =) as it goes into the output: e-mail addresses,
// keys (the vendors' prefixes, 24 characters with letters and digits, 20 hexadecimal ones, codes
// in hyphenated groups, runs of letters and digits that look random) and long numbers hidden.
// `dopo_bearer` carries whether the previous word was "bearer" in any case, and is updated for
// the next word.
std::string oscura_parola(std::string_view parola, bool& dopo_bearer);

// A one-line message from a child's output: its last useful line (not empty, not a JSON report)
// without "RIFIUTATO: " prefixes, `segreto` (when 9 bytes or more) shown as "[nascosto]", cleaned;
// at most 240 characters.
std::string maschera_uscita(std::string_view uscita, std::string_view home,
                            std::optional<std::string_view> segreto = std::nullopt);

// As maschera_uscita, but the first useful line, also skipping lines that begin with "Scrivi ".
std::string prima_riga_utile(std::string_view uscita, std::string_view home);

}  // namespace vrk::comune
