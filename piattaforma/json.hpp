// JSON for the whole system: nlohmann::json, read without exceptions and always written with
// invalid UTF-8 replaced (Linux file names are bytes, and a dump must never throw).
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace vrk {

using json = nlohmann::json;
using json_ordinato = nlohmann::ordered_json;

// Compact text (no spaces, no line end), or indented with `rientro` spaces when it is >= 0.
std::string testo_json(const json& valore, int rientro = -1);
std::string testo_json(const json_ordinato& valore, int rientro = -1);

// The member `chiave` of an object; null when the value is no object or has no such member.
// A pointer rather than an iterator, so the absent case is a plain test at the call.
const json* membro(const json& oggetto, std::string_view chiave);

// Copying, writing and comparing a value recurse once per level of nesting, so a text from
// outside nested deeper than this is refused before it is parsed: no real message comes close,
// and a hundred thousand levels would end the thread's stack.
inline constexpr int annidamento_massimo = 256;
bool troppo_annidato(std::string_view testo);

// Parses a whole text; nothing when it is not JSON or is nested deeper than `annidamento_massimo`.
std::optional<json> analizza_json(std::string_view testo);

}  // namespace vrk
