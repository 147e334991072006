#include "app/applicazione/applicazione.hpp"
#include "app/applicazione/interno.hpp"

#include "app/collegamenti/collegamenti.hpp"
#include "app/comune/cartella.hpp"
#include "app/comune/impostazioni.hpp"
#include "app/comune/log.hpp"
#include "app/comune/rapporto_ambiente.hpp"
#include "app/connessioni/connessioni.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/apri.hpp"
#include "piattaforma/disco.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/testo.hpp"

namespace vrk::applicazione {

Esito<json> scegli_cartella(guscio::Applicazione& app) {
    auto scelta = app.dialoghi.scegli_cartella(std::string(tr("Dove vive il tuo Velandrino", "Where your Velandrino lives")));
    if (!scelta) return json(nullptr);
    const auto percorso = interno::percorso_scelto(std::move(*scelta));
    if (!percorso) return json(nullptr);
    return json(testo::utf8_sostituisci(*percorso));
}

Esito<void> apri_cartella(std::string cartella) {
    PROVA_ASSEGNA(valida, comune::valida_cartella(cartella, percorsi::cartella_home(), e_a_secco()));
    if (const auto info = disco::stato(valida); !info || info->tipo != disco::Tipo::Cartella)
        return errore(TipoErrore::Argomenti, std::string(tr("La cartella non c'è più: rifai l'installazione.",
                                                            "The folder is gone: run the installation again.")));
    if (e_a_secco()) {
        comune::scrivi_log_installer(apri::riga_apertura(valida));
        return {};
    }
    return apri::apri_con_sistema(valida);
}

Esito<void> apri_link(std::string url) {
    // A listed page whose query the opener would refuse (a space, a quote) is refused the same way.
    if (!collegamenti::link_console(url) || !apri::indirizzo_ammesso(url))
        return errore(TipoErrore::Argomenti, std::string(tr("Link non permesso.", "Link not allowed.")));
    if (e_a_secco()) {
        comune::scrivi_log_installer(apri::riga_apertura(url));
        return {};
    }
    return apri::apri_indirizzo(url);
}

Esito<json> ambiente(guscio::Applicazione& app) {
    json rapporto = comune::in_json(comune::cerca_ambiente(comune::percorso_app_json(app.cartella_configurazione)));
    // The home's cards offer to install a Kit module only when the installer can run here.
    rapporto["installatore"] = !connessioni::installazione_impossibile().has_value();
    if (app.registrazione) rapporto["registrazione"] = true;
    return rapporto;
}

Esito<json> cartella_controlla(std::string cartella) {
    auto valida = comune::valida_cartella(cartella, percorsi::cartella_home(), e_a_secco());
    if (!valida) return json{{"ok", false}, {"messaggio", valida.error().messaggio}};
    return json{{"ok", true}, {"cartella", *valida}};
}

}  // namespace vrk::applicazione
