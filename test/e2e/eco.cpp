// A shell with a dispatcher of the test's own, for the bridge's end-to-end test: replies now and
// from other threads, late replies, events with awkward payloads, byte payloads. Always lets
// WebKitWebDriver drive it.
#include "guscio/desktop.hpp"
#include "guscio/gtk/dialoghi.hpp"

#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

using namespace vrk;
using namespace std::chrono_literals;

// Answers the open file chooser with `percorso` (nothing: Cancel). Answers how many there were.
int rispondi_alla_scelta(const std::string& percorso) {
    int trovati = 0;
    GList* finestre = gtk_window_list_toplevels();
    for (GList* f = finestre; f; f = f->next) {
        if (!GTK_IS_FILE_CHOOSER_DIALOG(f->data) || !gtk_widget_get_visible(GTK_WIDGET(f->data))) continue;
        ++trovati;
        if (percorso.empty()) {
            gtk_dialog_response(GTK_DIALOG(f->data), GTK_RESPONSE_CANCEL);
            continue;
        }
        // The chooser selects a name only once it has loaded the folder: answer a moment later.
        gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(f->data), percorso.c_str());
        g_timeout_add_full(
            G_PRIORITY_DEFAULT, 300,
            +[](gpointer d) -> gboolean {
                if (gtk_widget_get_visible(GTK_WIDGET(d))) gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_ACCEPT);
                return G_SOURCE_REMOVE;
            },
            g_object_ref(f->data), g_object_unref);
    }
    g_list_free(finestre);
    return trovati;
}

guscio::RichiestaConferma domanda() { return {"Procedo?", "Vuoi davvero procedere?", "Procedi", "Annulla"}; }

bool smista(guscio::Applicazione& app, guscio::Chiamata&& chiamata) {
    const json argomenti = std::holds_alternative<json>(chiamata.corpo) ? std::get<json>(chiamata.corpo) : json();
    if (chiamata.nome == "eco_subito") {
        chiamata.risposta.risolvi(argomenti);
        return true;
    }
    if (chiamata.nome == "rifiuta_subito") {
        chiamata.risposta.rifiuta(argomenti.value("messaggio", ""));
        return true;
    }
    if (chiamata.nome == "utf8_rotto") {
        chiamata.risposta.risolvi(std::string("a\xff" "b"));
        return true;
    }
    if (chiamata.nome == "byte") {
        const auto* byte = std::get_if<guscio::Byte>(&chiamata.corpo);
        chiamata.risposta.risolvi(byte ? json(byte->dati.size()) : json(nullptr));
        return true;
    }
    if (chiamata.nome == "dimenticata") return true;
    if (chiamata.nome == "rispondi_box") {
        chiamata.risposta.risolvi(guscio::gtk::rispondi_ai_box(argomenti.value("come", "")));
        return true;
    }
    if (chiamata.nome == "rispondi_scelta") {
        chiamata.risposta.risolvi(rispondi_alla_scelta(argomenti.value("percorso", "")));
        return true;
    }
    if (chiamata.nome == "cartella_worker") {
        std::thread([&app, r = std::move(chiamata.risposta)]() mutable {
            const auto scelta = app.dialoghi.scegli_cartella("Scegli la cartella");
            r.risolvi(scelta ? json(*scelta) : json(nullptr));
        }).detach();
        return true;
    }
    if (chiamata.nome == "conferma_ui") {  // asked where no box can be answered: "no" at once
        chiamata.risposta.risolvi(app.dialoghi.conferma(domanda()));
        return true;
    }
    if (chiamata.nome == "conferma_worker") {
        std::thread([&app, r = std::move(chiamata.risposta)]() mutable {
            r.risolvi(app.dialoghi.conferma(domanda()));
        }).detach();
        return true;
    }  // dropped without a reply
    if (chiamata.nome == "eco_thread" || chiamata.nome == "tardi" || chiamata.nome == "evento") {
        std::thread([&app, nome = chiamata.nome, argomenti, r = std::move(chiamata.risposta)]() mutable {
            std::this_thread::sleep_for(std::chrono::milliseconds(argomenti.value("ms", 20)));
            if (nome == "evento") app.eventi.emetti(argomenti.value("nome", ""), argomenti.value("dati", json()));
            r.risolvi(argomenti);
        }).detach();
        return true;
    }
    return false;
}

}  // namespace

int main() {
    auto desktop = guscio::Desktop::crea({.automazione = true});
    if (!desktop) {
        std::fprintf(stderr, "eco: %s\n", desktop.error().messaggio.c_str());
        return 1;
    }
    guscio::Applicazione app{(*desktop)->dialoghi(), (*desktop)->eventi(), std::nullopt};
    (*desktop)->imposta_gestore([&app](guscio::Chiamata&& c) { return smista(app, std::move(c)); });
    const int stato = (*desktop)->esegui();
    std::fflush(nullptr);
    std::_Exit(stato);
}
