// Helpers shared by the rule files of this folder; the chat includes regole.hpp only.
#pragma once

#include "app/chat/regole/regole.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vrk::chat::regole {

// The command of a rule text "Bash(" + command + ")" with at least one character inside.
std::optional<std::string_view> comando_di_regola(std::string_view regola) noexcept;

// A text member of an object; nothing when the value is not an object or the member is not text.
std::optional<std::string_view> campo_testo(const json& oggetto, std::string_view nome);
// As campo_testo, the empty text in place of nothing.
std::string_view campo_o_vuoto(const json& oggetto, std::string_view nome);

// The compact JSON text of a value.
std::string json_compatto(const json& valore);

// The text with every {} replaced by the value.
std::string riempi(std::string_view modello, std::string_view valore);

// Full-width ASCII forms and the ideographic space folded to ASCII.
std::string piega_larghezza(std::string_view testo);

}  // namespace vrk::chat::regole
