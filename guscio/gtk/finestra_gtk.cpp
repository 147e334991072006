#include "guscio/gtk/finestra_gtk.hpp"

#include "guscio/gtk/ui.hpp"

#include <algorithm>
#include <cassert>

namespace vrk::guscio::gtk {

namespace {

// GTK measures in logical pixels; the facility speaks physical ones.
std::uint32_t fisici(int logici, int scala) { return static_cast<std::uint32_t>(std::max(0, logici) * scala); }
int logici(std::uint32_t fisici, int scala) { return static_cast<int>(fisici / static_cast<std::uint32_t>(scala)); }

Monitor monitor_di(GdkMonitor* monitor) {
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    const int scala = std::max(1, gdk_monitor_get_scale_factor(monitor));
    return {{static_cast<std::int64_t>(area.x) * scala, static_cast<std::int64_t>(area.y) * scala,
             fisici(area.width, scala), fisici(area.height, scala)},
            static_cast<double>(scala)};
}

}  // namespace

int FinestraGtk::scala() const { return std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(m_finestra))); }

std::optional<Monitor> FinestraGtk::monitor_corrente() {
    assert(sul_thread_ui());
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(m_finestra));
    if (!gdk) return std::nullopt;
    GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(gdk), gdk);
    if (!monitor) return std::nullopt;
    return monitor_di(monitor);
}

std::optional<Monitor> FinestraGtk::monitor_principale() {
    assert(sul_thread_ui());
    GdkMonitor* monitor = gdk_display_get_primary_monitor(gdk_display_get_default());
    if (!monitor) return std::nullopt;
    return monitor_di(monitor);
}

std::optional<Dimensione> FinestraGtk::dimensione_esterna() {
    assert(sul_thread_ui());
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(m_finestra));
    if (!gdk) return std::nullopt;
    GdkRectangle cornice;
    gdk_window_get_frame_extents(gdk, &cornice);
    return Dimensione{fisici(cornice.width, scala()), fisici(cornice.height, scala())};
}

std::optional<Dimensione> FinestraGtk::dimensione_interna() {
    assert(sul_thread_ui());
    if (!gtk_widget_get_realized(GTK_WIDGET(m_finestra))) return std::nullopt;
    int larghezza = 0, altezza = 0;
    gtk_window_get_size(m_finestra, &larghezza, &altezza);
    // The window's size holds its header bar; the inner size is the page's.
    if (m_testata) altezza -= m_testata();
    return Dimensione{fisici(larghezza, scala()), fisici(altezza, scala())};
}

bool FinestraGtk::imposta_dimensione_minima(Dimensione interna) {
    assert(sul_thread_ui());
    // The page is the window's only content: its size request is the window's inner minimum.
    gtk_widget_set_size_request(m_contenuto, logici(interna.larghezza, scala()), logici(interna.altezza, scala()));
    return true;
}

bool FinestraGtk::imposta_dimensione(Dimensione interna) {
    assert(sul_thread_ui());
    const int larghezza = logici(interna.larghezza, scala());
    const int altezza = logici(interna.altezza, scala());
    if (larghezza <= 0 || altezza <= 0) return false;
    gtk_window_resize(m_finestra, larghezza, altezza + (m_testata ? m_testata() : 0));
    return true;
}

bool FinestraGtk::imposta_posizione(std::int64_t x, std::int64_t y) {
    assert(sul_thread_ui());
    // With the default north-west gravity this places the frame's top-left corner.
    gtk_window_move(m_finestra, static_cast<int>(x / scala()), static_cast<int>(y / scala()));
    return true;
}

void FinestraGtk::centra() {
    assert(sul_thread_ui());
    auto monitor = monitor_corrente();
    if (!monitor) monitor = monitor_principale();
    const auto esterna = dimensione_esterna();
    if (!monitor || !esterna) {
        gtk_window_set_position(m_finestra, GTK_WIN_POS_CENTER);
        return;
    }
    const auto& area = monitor->area_di_lavoro;
    const auto libero = [](std::uint32_t spazio, std::uint32_t occupato) {
        return static_cast<std::int64_t>(spazio > occupato ? (spazio - occupato) / 2 : 0);
    };
    imposta_posizione(area.x + libero(area.larghezza, esterna->larghezza),
                      area.y + libero(area.altezza, esterna->altezza));
}

void FinestraGtk::mostra() {
    assert(sul_thread_ui());
    gtk_window_deiconify(m_finestra);
    gtk_widget_show(GTK_WIDGET(m_finestra));
}

void FinestraGtk::metti_a_fuoco() {
    assert(sul_thread_ui());
    gtk_window_present_with_time(m_finestra, gtk_get_current_event_time());
}

}  // namespace vrk::guscio::gtk
