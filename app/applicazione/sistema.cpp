#include "app/applicazione/applicazione.hpp"

#include "app/collegamenti/collegamenti.hpp"
#include "app/comune/cartella.hpp"
#include "app/comune/impostazioni.hpp"
#include "app/comune/log.hpp"
#include "app/comune/rapporto_ambiente.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/apri.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/testo.hpp"

#include <glib.h>
#include <sys/stat.h>

#include <memory>

namespace vrk::applicazione {

Esito<json> scegli_cartella(guscio::Applicazione& app) {
    auto scelta = app.dialoghi.scegli_cartella(std::string(tr("Dove vive il tuo Velandrino", "Where your Velandrino lives")));
    if (!scelta) return json(nullptr);
    if (scelta->starts_with("file:")) {
        gchar* host = nullptr;
        std::unique_ptr<gchar, decltype(&g_free)> percorso(g_filename_from_uri(scelta->c_str(), &host, nullptr), &g_free);
        std::unique_ptr<gchar, decltype(&g_free)> nome_host(host, &g_free);
        // A file of another machine is no folder the application can live in.
        if (!percorso || (nome_host && std::string_view(nome_host.get()) != "localhost")) return json(nullptr);
        *scelta = percorso.get();
    }
    return json(testo::utf8_sostituisci(*scelta));
}

Esito<void> apri_cartella(std::string cartella) {
    PROVA_ASSEGNA(valida, comune::valida_cartella(cartella, percorsi::cartella_home(), e_a_secco()));
    struct stat info{};
    if (::stat(valida.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return errore(TipoErrore::Argomenti, std::string(tr("La cartella non c'è più: rifai l'installazione.",
                                                            "The folder is gone: run the installation again.")));
    if (e_a_secco()) {
        comune::scrivi_log_installer("/usr/bin/open '" + valida + "' (Finder)");
        return {};
    }
    return apri::apri_con_sistema(valida);
}

Esito<void> apri_link(std::string url) {
    // A listed page whose query the opener would refuse (a space, a quote) is refused the same way.
    if (!collegamenti::link_console(url) || !apri::indirizzo_ammesso(url))
        return errore(TipoErrore::Argomenti, std::string(tr("Link non permesso.", "Link not allowed.")));
    if (e_a_secco()) {
        comune::scrivi_log_installer("/usr/bin/open '" + url + "'");
        return {};
    }
    return apri::apri_indirizzo(url);
}

Esito<json> ambiente(guscio::Applicazione& app) {
    return json(comune::in_json(comune::cerca_ambiente(comune::percorso_app_json(app.cartella_configurazione))));
}

}  // namespace vrk::applicazione
