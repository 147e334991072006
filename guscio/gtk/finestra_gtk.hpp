// The window facility over a GtkWindow whose only child is the web view.
#pragma once

#include "guscio/finestra.hpp"

#include <gtk/gtk.h>

namespace vrk::guscio::gtk {

class FinestraGtk final : public Finestra {
public:
    FinestraGtk(GtkWindow* finestra, GtkWidget* contenuto) : m_finestra(finestra), m_contenuto(contenuto) {}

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
};

}  // namespace vrk::guscio::gtk
