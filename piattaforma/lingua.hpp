// The process-wide interface language: one atomic flag, false meaning Italian. Every user text is
// picked from it at the moment the text is built, in the words of the computer it runs on.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vrk {

bool inglese() noexcept;
void imposta_inglese(bool si) noexcept;

// The Italian or the English text, by the flag as it is now, in this computer's words
// (`parole::del_computer_fisso`): the answer stays valid for the whole run, like the constant
// texts it is given.
std::string_view tr(std::string_view it, std::string_view en);

// The system's own translations follow the interface language: GTK and WebKitGTK translate their
// dialogs through gettext, which reads LANGUAGE, when the locale is not plain C and their
// translations are installed. `prepara_traduzioni_di_sistema` runs once, before any other thread:
// it keeps the customer's own LANGUAGE and makes sure the variable exists, so that changing it later
// replaces one value and never moves the environment under a reader. `allinea_traduzioni_di_sistema`
// sets it to the interface language ("it" or "en") and tells gettext; on the UI thread only. Both
// do nothing where there is no gettext (Windows).
void prepara_traduzioni_di_sistema();
void allinea_traduzioni_di_sistema();
// Whether the run changed LANGUAGE, and the customer's own value from before (none: it was unset),
// which children get back.
bool traduzioni_di_sistema_cambiate();
std::optional<std::string> language_del_cliente();

// One user text in both languages, for constant tables of messages.
struct Testo {
    std::string_view it;
    std::string_view en;
    std::string_view operator()() const { return tr(it, en); }
};

}  // namespace vrk
