// The window facility over a GtkWindow whose only child is the web view.
#pragma once

#include "guscio/finestra.hpp"

#include <gtk/gtk.h>

#include <functional>

namespace vrk::guscio::gtk {

class FinestraGtk final : public Finestra {
public:
    // `testata` gives the title bar's height that the window holds above the page (0 without one).
    FinestraGtk(GtkWindow* finestra, GtkWidget* contenuto, std::function<int()> testata = {})
        : m_finestra(finestra), m_contenuto(contenuto), m_testata(std::move(testata)) {}

    std::optional<Monitor> monitor_corrente() override;
    std::optional<Monitor> monitor_principale() override;
    std::optional<Dimensione> dimensione_esterna() override;
    std::optional<Dimensione> dimensione_interna() override;
    bool imposta_dimensione_minima(Dimensione interna) override;
    bool imposta_dimensione(Dimensione interna) override;
    bool imposta_posizione(std::int64_t x, std::int64_t y) override;
    void centra() override;
    void mostra() override;
    void metti_a_fuoco() override;

private:
    int scala() const;

    GtkWindow* m_finestra;
    GtkWidget* m_contenuto;
    std::function<int()> m_testata;
};

}  // namespace vrk::guscio::gtk
