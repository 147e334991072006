#include "guscio/gtk/dialoghi.hpp"

#include "guscio/gtk/ui.hpp"
#include "piattaforma/lingua.hpp"

#include <cassert>
#include <cstdio>
#include <future>
#include <memory>

namespace vrk::guscio::gtk {

// One box's answer, given once: by its buttons, or by closing it any other way.
template <class T>
struct Domanda {
    std::move_only_function<void(T)> risposta;
    T nessuna;
    std::uint64_t id = 0;
    void rispondi(T valore) {
        if (!risposta) return;
        auto r = std::move(risposta);
        risposta = nullptr;
        r(std::move(valore));
    }
};

namespace {

GtkFileChooserAction azione(TipoScelta tipo) {
    switch (tipo) {
    case TipoScelta::Cartella: return GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
    case TipoScelta::Salva: return GTK_FILE_CHOOSER_ACTION_SAVE;
    case TipoScelta::File: break;
    }
    return GTK_FILE_CHOOSER_ACTION_OPEN;
}

void aggiungi_filtri(GtkFileChooser* scelta, const std::vector<FiltroFile>& filtri) {
    for (const auto& f : filtri) {
        GtkFileFilter* filtro = gtk_file_filter_new();  // floating: the chooser takes it
        gtk_file_filter_set_name(filtro, f.nome.c_str());
        for (const auto& modello : f.modelli) gtk_file_filter_add_pattern(filtro, modello.c_str());
        gtk_file_chooser_add_filter(scelta, filtro);
    }
}

std::vector<std::string> percorsi_scelti(GtkFileChooser* scelta) {
    std::vector<std::string> percorsi;
    GSList* nomi = gtk_file_chooser_get_filenames(scelta);
    for (GSList* n = nomi; n; n = n->next) {
        percorsi.emplace_back(static_cast<const char*>(n->data));
        g_free(n->data);
    }
    g_slist_free(nomi);
    return percorsi;
}

// Every message box on screen, in the toplevels' order.
std::vector<GtkMessageDialog*> box_visibili() {
    std::vector<GtkMessageDialog*> box;
    GList* finestre = gtk_window_list_toplevels();
    for (GList* f = finestre; f; f = f->next)
        if (GTK_IS_MESSAGE_DIALOG(f->data) && gtk_widget_get_visible(GTK_WIDGET(f->data)))
            box.push_back(GTK_MESSAGE_DIALOG(f->data));
    g_list_free(finestre);
    return box;
}

std::string etichetta(GtkDialog* box, int risposta) {
    GtkWidget* bottone = gtk_dialog_get_widget_for_response(box, risposta);
    const char* testo = bottone && GTK_IS_BUTTON(bottone) ? gtk_button_get_label(GTK_BUTTON(bottone)) : nullptr;
    return testo ? testo : "";
}

}  // namespace

std::vector<BoxAperto> box_aperti() {
    assert(sul_thread_ui());
    std::vector<BoxAperto> aperti;
    for (GtkMessageDialog* box : box_visibili()) {
        gchar* testo = nullptr;
        g_object_get(box, "text", &testo, nullptr);
        const char* titolo = gtk_window_get_title(GTK_WINDOW(box));
        aperti.push_back({titolo ? titolo : "", testo ? testo : "", etichetta(GTK_DIALOG(box), GTK_RESPONSE_OK),
                          etichetta(GTK_DIALOG(box), GTK_RESPONSE_CANCEL)});
        g_free(testo);
    }
    return aperti;
}

int rispondi_ai_box(std::string_view come) {
    assert(sul_thread_ui());
    const auto box = box_visibili();
    for (GtkMessageDialog* b : box) {
        if (come == "chiudi")
            gtk_widget_destroy(GTK_WIDGET(b));
        else
            gtk_dialog_response(GTK_DIALOG(b), come == "ok" ? GTK_RESPONSE_OK : GTK_RESPONSE_CANCEL);
    }
    return static_cast<int>(box.size());
}

void DialoghiGtk::imposta_genitore(GtkWindow* genitore) {
    assert(sul_thread_ui());
    m_genitore = genitore;
}

void DialoghiGtk::chiudi() {
    assert(sul_thread_ui());
    m_chiuso = true;
    auto aperti = std::move(m_aperti);
    m_aperti.clear();
    for (auto& [id, annulla] : aperti) annulla();
}

std::uint64_t DialoghiGtk::ricorda(std::function<void()> annulla) {
    const auto id = m_prossimo++;
    m_aperti.emplace(id, std::move(annulla));
    return id;
}

void DialoghiGtk::dimentica(std::uint64_t id) { m_aperti.erase(id); }

template <class T>
Domanda<T>* DialoghiGtk::segui_box(GtkWidget* box, std::move_only_function<void(T)> risposta, T nessuna) {
    struct Seguita {
        DialoghiGtk* dialoghi;
        Domanda<T> domanda;
    };
    auto* seguita = new Seguita{this, {std::move(risposta), std::move(nessuna)}};
    seguita->domanda.id = ricorda([box] { gtk_widget_destroy(box); });
    // Closed by its buttons, by the window manager, with its parent or by chiudi(): "destroy" comes
    // every time, and answers "no" unless a button answered first.
    g_signal_connect_data(
        box, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer p) {
            auto* s = static_cast<Seguita*>(p);
            s->dialoghi->dimentica(s->domanda.id);
            s->domanda.rispondi(s->domanda.nessuna);
        }),
        seguita, [](gpointer p, GClosure*) { delete static_cast<Seguita*>(p); }, G_CONNECT_DEFAULT);
    return &seguita->domanda;
}

template <class T>
T DialoghiGtk::chiedi_dal_worker(std::move_only_function<void(std::move_only_function<void(T)>)> chiedi, T nessuna) {
    // The UI thread never waits: there the box could never be drawn, let alone answered.
    if (sul_thread_ui()) {
        std::fprintf(stderr, "guscio: blocking dialog asked on the UI thread; answering no\n");
        return nessuna;
    }
    if (m_chiuso) return nessuna;
    auto promessa = std::make_shared<std::promise<T>>();
    auto futuro = promessa->get_future();
    manda_al_thread_ui([this, promessa, chiedi = std::move(chiedi), nessuna]() mutable {
        if (m_chiuso) {
            promessa->set_value(std::move(nessuna));
            return;
        }
        chiedi([promessa](T valore) { promessa->set_value(std::move(valore)); });
    });
    // A job dropped with the loop breaks the promise: that too is "no answer".
    try {
        return futuro.get();
    } catch (const std::future_error&) {
        return nessuna;
    }
}

void DialoghiGtk::messaggio(const std::string& titolo, const std::string& testo) {
    auto mostra = [this, titolo, testo] { messaggio_async(titolo, testo, GTK_MESSAGE_INFO, [] {}); };
    if (sul_thread_ui())
        mostra();
    else
        manda_al_thread_ui(std::move(mostra));
}

bool DialoghiGtk::conferma(const RichiestaConferma& richiesta) {
    return chiedi_dal_worker<bool>(
        [this, richiesta](std::move_only_function<void(bool)> risposta) {
            conferma_async(richiesta, std::move(risposta));
        },
        false);
}

std::optional<std::string> DialoghiGtk::scegli_cartella(const std::string& titolo) {
    auto scelti = chiedi_dal_worker<std::vector<std::string>>(
        [this, titolo](std::move_only_function<void(std::vector<std::string>)> risposta) {
            RichiestaScelta scelta;
            scelta.tipo = TipoScelta::Cartella;
            scelta.titolo = titolo;
            scegli_async(scelta, std::move(risposta));
        },
        {});
    if (scelti.empty()) return std::nullopt;
    return scelti.front();
}

std::vector<std::string> DialoghiGtk::scegli_file(const RichiestaFile& richiesta) {
    return chiedi_dal_worker<std::vector<std::string>>(
        [this, richiesta](std::move_only_function<void(std::vector<std::string>)> risposta) {
            scegli_async({.tipo = TipoScelta::File,
                          .titolo = richiesta.titolo,
                          .piu_file = richiesta.piu_file,
                          .filtri = richiesta.filtri,
                          .percorso_iniziale = richiesta.cartella_iniziale},
                         std::move(risposta));
        },
        {});
}

void DialoghiGtk::messaggio_async(const std::string& titolo, const std::string& testo, GtkMessageType tipo,
                                  std::move_only_function<void()> chiuso) {
    assert(sul_thread_ui());
    allinea_traduzioni_di_sistema();
    if (m_chiuso) return chiuso();
    GtkWidget* box = gtk_message_dialog_new(m_genitore, GTK_DIALOG_DESTROY_WITH_PARENT, tipo, GTK_BUTTONS_OK, "%s",
                                            testo.c_str());
    gtk_window_set_title(GTK_WINDOW(box), titolo.c_str());
    segui_box<int>(box, [c = std::move(chiuso)](int) mutable { c(); }, 0);
    g_signal_connect(box, "response", G_CALLBACK(+[](GtkDialog* d, int, gpointer) { gtk_widget_destroy(GTK_WIDGET(d)); }),
                     nullptr);
    gtk_widget_show(box);
}

void DialoghiGtk::conferma_async(const RichiestaConferma& richiesta, std::move_only_function<void(bool)> risposta) {
    assert(sul_thread_ui());
    allinea_traduzioni_di_sistema();
    if (m_chiuso) return risposta(false);
    GtkWidget* box = gtk_message_dialog_new(m_genitore, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                            GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", richiesta.testo.c_str());
    gtk_window_set_title(GTK_WINDOW(box), richiesta.titolo.c_str());
    // Labels are the caller's own text: no mnemonic underscores are read into them.
    const auto bottone = [box](const std::string& etichetta, int risposta_gtk) {
        GtkWidget* b = gtk_button_new_with_label(etichetta.c_str());
        gtk_widget_show(b);
        gtk_dialog_add_action_widget(GTK_DIALOG(box), b, risposta_gtk);
    };
    bottone(richiesta.etichetta_annulla, GTK_RESPONSE_CANCEL);
    bottone(richiesta.etichetta_ok, GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);

    auto* domanda = segui_box<bool>(box, std::move(risposta), false);
    g_signal_connect(box, "response", G_CALLBACK(+[](GtkDialog* d, int r, gpointer p) {
                         static_cast<Domanda<bool>*>(p)->rispondi(r == GTK_RESPONSE_OK);
                         gtk_widget_destroy(GTK_WIDGET(d));
                     }),
                     domanda);
    gtk_widget_show(box);
}

void DialoghiGtk::scegli_async(const RichiestaScelta& richiesta,
                               std::move_only_function<void(std::vector<std::string>)> risposta) {
    assert(sul_thread_ui());
    allinea_traduzioni_di_sistema();
    if (m_chiuso) return risposta({});
    const bool salva = richiesta.tipo == TipoScelta::Salva;
    GtkFileChooserNative* scelta = gtk_file_chooser_native_new(
        richiesta.titolo.c_str(), m_genitore, azione(richiesta.tipo),
        std::string(salva ? tr("_Salva", "_Save") : tr("_Apri", "_Open")).c_str(),
        std::string(tr("_Annulla", "_Cancel")).c_str());
    auto* chooser = GTK_FILE_CHOOSER(scelta);
    gtk_file_chooser_set_select_multiple(chooser, richiesta.piu_file && richiesta.tipo == TipoScelta::File);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    aggiungi_filtri(chooser, richiesta.filtri);
    if (richiesta.percorso_iniziale && !richiesta.percorso_iniziale->empty()) {
        const auto& p = *richiesta.percorso_iniziale;
        if (salva && !g_file_test(p.c_str(), G_FILE_TEST_IS_DIR)) {
            GTesto cartella(g_path_get_dirname(p.c_str()));
            GTesto nome(g_path_get_basename(p.c_str()));
            gtk_file_chooser_set_current_folder(chooser, cartella.get());
            gtk_file_chooser_set_current_name(chooser, nome.get());
        } else {
            gtk_file_chooser_set_current_folder(chooser, p.c_str());
        }
    }

    struct Stato {
        DialoghiGtk* dialoghi;
        GtkFileChooserNative* scelta;
        Domanda<std::vector<std::string>> domanda;
        // The answer, then the chooser's end; runs once.
        void finisci(std::vector<std::string> percorsi) {
            dialoghi->dimentica(domanda.id);
            domanda.rispondi(std::move(percorsi));
            g_signal_handlers_disconnect_by_data(scelta, this);
            gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(scelta));
            g_object_unref(scelta);
            delete this;
        }
    };
    auto* stato = new Stato{this, scelta, {std::move(risposta), {}}};
    stato->domanda.id = ricorda([stato] { stato->finisci({}); });
    g_signal_connect(scelta, "response", G_CALLBACK(+[](GtkNativeDialog* d, int r, gpointer p) {
                         auto* s = static_cast<Stato*>(p);
                         s->finisci(r == GTK_RESPONSE_ACCEPT ? percorsi_scelti(GTK_FILE_CHOOSER(d))
                                                             : std::vector<std::string>{});
                     }),
                     stato);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(scelta), TRUE);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(scelta));
}

}  // namespace vrk::guscio::gtk
