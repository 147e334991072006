#include "guscio/gtk/apertura.hpp"

#include "guscio/gtk/ui.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/apri.hpp"
#include "piattaforma/lingua.hpp"

#include <gio/gio.h>

#include <cassert>
#include <cstdio>
#include <memory>

namespace vrk::guscio::gtk {

namespace {

std::unexpected<Errore> non_aperto() {
    return errore(TipoErrore::Avvio, apri::testo_non_aperto());
}

// One opening through xdg-open, shared by its end and its waiting limit: whichever comes first
// answers, the other only lets go of its share.
struct ConXdgOpen {
    AperturaFatta fatta;
    GOggetto<GSubprocess> figlio;
    guint limite = 0;
    bool risposto = false;

    void rispondi(Esito<> esito) {
        if (std::exchange(risposto, true)) return;
        fatta(std::move(esito));
    }
};

void con_xdg_open(const std::string& indirizzo, AperturaFatta fatta) {
    GTesto programma(g_find_program_in_path("xdg-open"));
    if (!programma) return fatta(non_aperto());
    GError* grezzo = nullptr;
    const char* argv[] = {programma.get(), indirizzo.c_str(), nullptr};
    const auto silenzio = GSubprocessFlags(G_SUBPROCESS_FLAGS_STDOUT_SILENCE | G_SUBPROCESS_FLAGS_STDERR_SILENCE);
    GOggetto<GSubprocess> figlio(g_subprocess_newv(argv, silenzio, &grezzo));
    GErrore errore_avvio(grezzo);
    if (!figlio) return fatta(non_aperto());

    auto stato = std::make_shared<ConXdgOpen>(ConXdgOpen{.fatta = std::move(fatta), .figlio = std::move(figlio)});
    stato->limite = g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(apri::attesa_esito_apertura.count()),
        +[](gpointer p) -> gboolean {
            auto& s = **static_cast<std::shared_ptr<ConXdgOpen>*>(p);
            s.limite = 0;
            s.rispondi({});
            return G_SOURCE_REMOVE;
        },
        new std::shared_ptr<ConXdgOpen>(stato),
        +[](gpointer p) { delete static_cast<std::shared_ptr<ConXdgOpen>*>(p); });
    g_subprocess_wait_async(
        stato->figlio.get(), nullptr,
        +[](GObject* sorgente, GAsyncResult* risultato, gpointer p) {
            std::unique_ptr<std::shared_ptr<ConXdgOpen>> proprio(static_cast<std::shared_ptr<ConXdgOpen>*>(p));
            auto& s = **proprio;
            const bool atteso = g_subprocess_wait_finish(G_SUBPROCESS(sorgente), risultato, nullptr);
            const bool riuscito = atteso && g_subprocess_get_if_exited(G_SUBPROCESS(sorgente)) &&
                                  g_subprocess_get_exit_status(G_SUBPROCESS(sorgente)) == 0;
            if (s.limite) g_source_remove(std::exchange(s.limite, 0));
            s.rispondi(riuscito ? Esito<>{} : Esito<>(non_aperto()));
        },
        new std::shared_ptr<ConXdgOpen>(stato));
}

}  // namespace

void apri_fuori(const std::string& indirizzo, AperturaFatta fatta) {
    assert(sul_thread_ui());
    if (e_a_secco() && !variabile_di_prova("VRK_APRI_VERO")) {
        std::fprintf(stderr, "guscio: a secco, non apro %s\n", indirizzo.c_str());
        return fatta({});
    }
    struct Lancio {
        std::string indirizzo;
        AperturaFatta fatta;
    };
    g_app_info_launch_default_for_uri_async(
        indirizzo.c_str(), nullptr, nullptr,
        +[](GObject*, GAsyncResult* risultato, gpointer p) {
            std::unique_ptr<Lancio> lancio(static_cast<Lancio*>(p));
            GError* grezzo = nullptr;
            const bool aperto = g_app_info_launch_default_for_uri_finish(risultato, &grezzo);
            GErrore senza_gestore(grezzo);
            if (aperto) return lancio->fatta({});
            con_xdg_open(lancio->indirizzo, std::move(lancio->fatta));
        },
        new Lancio{indirizzo, std::move(fatta)});
}

void mostra_nella_cartella(const std::string& percorso, AperturaFatta fatta) {
    assert(sul_thread_ui());
    if (!g_path_is_absolute(percorso.c_str()))
        return fatta(errore(TipoErrore::Argomenti,
                            std::string(tr("percorso non assoluto: ", "not an absolute path: ")) + percorso));
    GTesto cartella(g_path_get_dirname(percorso.c_str()));
    GError* errore_uri = nullptr;
    GTesto uri(g_filename_to_uri(cartella.get(), nullptr, &errore_uri));
    GErrore e(errore_uri);
    if (!uri) return fatta(errore(TipoErrore::Argomenti, e->message));
    apri_fuori(uri.get(), std::move(fatta));
}

}  // namespace vrk::guscio::gtk
