#include "app/claude/claude.hpp"

#include "app/comune/log.hpp"
#include "app/comune/programmi.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/lingua.hpp"

namespace vrk::claude {

namespace {
VRK_OSPITE_WINDOWS namespace windows {
constexpr Testo senza_proposta{"Su Windows questa parte non c'è ancora.", "This part isn’t available on Windows yet."};
}
VRK_OSPITE_POSIX namespace posix {
constexpr Testo senza_proposta{"Su Linux questa parte non c'è ancora.", "This part isn’t available on Linux yet."};
}
}  // namespace

Esito<json> strumenti_apple() { return comune::strumenti_presenti(); }

Esito<json> installa_strumenti_apple() {
    if (e_a_secco()) {
        comune::scrivi_log_installer("/usr/bin/xcode-select --install (proposta di macOS per gli strumenti di Apple)");
        return "A secco: proposta simulata.";
    }
    // Only macOS has a proposal of its own; on every other system the step has nothing to install.
    return errore(TipoErrore::Argomenti, std::string(senza_proposta()));
}

}  // namespace vrk::claude
