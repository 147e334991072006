// One member two levels down in a large JSON text, found without building the tree: ~/.claude.json
// grows to megabytes, and a child start wants one flag of one folder's entry. The scan is as
// strict as the parser (strings with every escape and valid UTF-8, numbers, literals, nesting,
// nothing after the value), so that what it answers is what the whole parse would have held.
#pragma once

#include <optional>
#include <string_view>

namespace vrk::comune {

// The texts of the values found, as views into the scanned text. Of keys given twice the last
// counts, as in the parsed tree; `membro` is looked for only in the last `chiave` that is an object.
struct Scorsa {
    std::optional<std::string_view> valore; // the top-level member `chiave`
    std::optional<std::string_view> membro; // its member `sottochiave`, when `valore` is an object
};

// Nothing when the text is not one JSON object, or when the scan cannot be sure the parser would
// take it (a nesting deeper than the parser's limit, a number that might overflow, a NUL byte
// outside a string): the caller then parses the whole text.
std::optional<Scorsa> scorri_json(std::string_view testo, std::string_view chiave,
                                  std::string_view sottochiave);

} // namespace vrk::comune
