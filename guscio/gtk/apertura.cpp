#include "guscio/gtk/apertura.hpp"

#include "guscio/gtk/ui.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/lingua.hpp"

#include <gio/gio.h>

#include <cstdio>

namespace vrk::guscio::gtk {

Esito<> apri_fuori(const std::string& indirizzo) {
    if (e_a_secco()) {
        std::fprintf(stderr, "guscio: a secco, non apro %s\n", indirizzo.c_str());
        return {};
    }
    GError* errore_gio = nullptr;
    if (g_app_info_launch_default_for_uri(indirizzo.c_str(), nullptr, &errore_gio)) return {};
    GErrore primo(errore_gio);

    GTesto programma(g_find_program_in_path("xdg-open"));
    if (!programma)
        return errore(TipoErrore::Avvio, std::string(tr("non riesco ad aprire ", "I cannot open ")) + indirizzo +
                                             ": " + primo->message);
    const char* argv[] = {programma.get(), indirizzo.c_str(), nullptr};
    GError* errore_spawn = nullptr;
    if (!g_spawn_async(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr,
                       &errore_spawn)) {
        GErrore secondo(errore_spawn);
        return errore(TipoErrore::Avvio, std::string(tr("non riesco ad aprire ", "I cannot open ")) + indirizzo +
                                             ": " + secondo->message);
    }
    return {};
}

Esito<> mostra_nella_cartella(const std::string& percorso) {
    if (!g_path_is_absolute(percorso.c_str()))
        return errore(TipoErrore::Argomenti, std::string(tr("percorso non assoluto: ", "not an absolute path: ")) +
                                                 percorso);
    GTesto cartella(g_path_get_dirname(percorso.c_str()));
    GError* errore_uri = nullptr;
    GTesto uri(g_filename_to_uri(cartella.get(), nullptr, &errore_uri));
    if (!uri) {
        GErrore e(errore_uri);
        return errore(TipoErrore::Argomenti, e->message);
    }
    return apri_fuori(uri.get());
}

}  // namespace vrk::guscio::gtk
