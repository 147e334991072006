// The main window as the set-up step and the single-instance callback see it. All sizes and
// positions are physical pixels (logical ones times the monitor's scale factor). Every call is
// made on the UI thread. An abstract class so that the set-up step's fitting is tested with a
// window of the test's own.
#pragma once

#include <cstdint>
#include <optional>

namespace vrk::guscio {

struct Area {
    std::int64_t x = 0, y = 0;
    std::uint32_t larghezza = 0, altezza = 0;
};

struct Monitor {
    Area area_di_lavoro;  // the monitor less the panels and docks
    double scala = 1.0;
};

struct Dimensione {
    std::uint32_t larghezza = 0, altezza = 0;
};

class Finestra {
public:
    virtual ~Finestra() = default;

    // The monitor that holds the window; nothing when it cannot be told.
    virtual std::optional<Monitor> monitor_corrente() = 0;
    virtual std::optional<Monitor> monitor_principale() = 0;
    // With the system frame, and without it.
    virtual std::optional<Dimensione> dimensione_esterna() = 0;
    virtual std::optional<Dimensione> dimensione_interna() = 0;

    // Each request answers whether the window system took it.
    virtual bool imposta_dimensione_minima(Dimensione interna) = 0;
    virtual bool imposta_dimensione(Dimensione interna) = 0;
    // The top-left corner of the frame.
    virtual bool imposta_posizione(std::int64_t x, std::int64_t y) = 0;
    // In the middle of the work area of the window's monitor.
    virtual void centra() = 0;
    // Un-minimises and shows the window.
    virtual void mostra() = 0;
    virtual void metti_a_fuoco() = 0;
};

}  // namespace vrk::guscio
