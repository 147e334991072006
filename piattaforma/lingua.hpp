// The process-wide interface language: one atomic flag, false meaning Italian. Every user text is
// picked from it at the moment the text is built, in the words of the computer it runs on.
#pragma once

#include <string_view>

namespace vrk {

bool inglese() noexcept;
void imposta_inglese(bool si) noexcept;

// The Italian or the English text, by the flag as it is now, in this computer's words
// (`parole::del_computer_fisso`): the answer stays valid for the whole run, like the constant
// texts it is given.
std::string_view tr(std::string_view it, std::string_view en);

// One user text in both languages, for constant tables of messages.
struct Testo {
    std::string_view it;
    std::string_view en;
    std::string_view operator()() const { return tr(it, en); }
};

}  // namespace vrk
