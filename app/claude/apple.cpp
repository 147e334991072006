#include "app/claude/claude.hpp"

#include "app/comune/log.hpp"
#include "app/comune/programmi.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/lingua.hpp"

namespace vrk::claude {

Esito<json> strumenti_apple() { return comune::strumenti_presenti(); }

Esito<json> installa_strumenti_apple() {
    if (e_a_secco()) {
        comune::scrivi_log_installer("/usr/bin/xcode-select --install (proposta di macOS per gli strumenti di Apple)");
        return "A secco: proposta simulata.";
    }
    // Only macOS has a proposal of its own; on every other system the step has nothing to install.
    return errore(TipoErrore::Argomenti,
                  std::string(tr("Su Windows questa parte non c'è ancora.", "This part isn’t available on Windows yet.")));
}

}  // namespace vrk::claude
