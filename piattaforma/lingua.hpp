// The process-wide interface language: one atomic flag, false meaning Italian. Every user text is
// picked from it at the moment the text is built.
#pragma once

#include <string_view>

namespace vrk {

bool inglese() noexcept;
void imposta_inglese(bool si) noexcept;

// The Italian or the English text, by the flag as it is now.
inline std::string_view tr(std::string_view it, std::string_view en) noexcept { return inglese() ? en : it; }

// One user text in both languages, for constant tables of messages.
struct Testo {
    std::string_view it;
    std::string_view en;
    std::string_view operator()() const noexcept { return tr(it, en); }
};

}  // namespace vrk
