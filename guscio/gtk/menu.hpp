// The window's application menu, the GNOME way: a header bar with the window's title and, at its
// end, the primary menu button (also opened with F10). Each item is an action of the window's
// "app" group named by the identifier the core knows ("ricomincia"); its label follows the
// interface language and is written again each time the menu opens.
#pragma once

#include "guscio/gtk/ui.hpp"
#include "piattaforma/json.hpp"
#include "piattaforma/lingua.hpp"

#include <gtk/gtk.h>

#include <functional>
#include <span>
#include <string_view>

namespace vrk::guscio::gtk {

struct VoceMenu {
    std::string_view id;
    Testo etichetta;
};

// The items, in the menu's order.
std::span<const VoceMenu> voci_menu() noexcept;

class MenuApplicazione {
public:
    // Sets the header bar as the window's title bar; `scelta` receives a chosen item's identifier
    // on the UI thread.
    MenuApplicazione(GtkWindow* finestra, std::function<void(std::string_view)> scelta);
    MenuApplicazione(const MenuApplicazione&) = delete;
    MenuApplicazione& operator=(const MenuApplicazione&) = delete;

    // The header bar's height as it is drawn, in logical pixels: the page's area is the window's
    // less this.
    int altezza_testata() const;
    // The items as the menu shows them now: [{"id", "etichetta"}], in the current language.
    json voci();
    // Runs the item's action as a click on it does; false for an identifier the menu lacks.
    bool scegli(std::string_view id);

private:
    void rinomina();

    GtkWidget* m_testata;
    GtkWidget* m_bottone;
    GOggetto<GMenu> m_modello;
    GOggetto<GSimpleActionGroup> m_azioni;
    std::function<void(std::string_view)> m_scelta;
};

} // namespace vrk::guscio::gtk
