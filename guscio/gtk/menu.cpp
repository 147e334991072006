#include "guscio/gtk/menu.hpp"

#include <array>
#include <cassert>
#include <string>

namespace vrk::guscio::gtk {

namespace {

// An ellipsis: the item asks a question before it acts.
constexpr auto tabella_voci = std::to_array<VoceMenu>({
    {"ricomincia", {"Ricomincia da capo…", "Start over…"}},
});

constexpr Testo suggerimento_bottone{"Menu principale", "Main menu"};

void attivata(GSimpleAction* azione, GVariant*, gpointer menu) {
    static_cast<std::function<void(std::string_view)>*>(menu)->operator()(
        g_action_get_name(G_ACTION(azione)));
}

} // namespace

std::span<const VoceMenu> voci_menu() noexcept {
    return tabella_voci;
}

MenuApplicazione::MenuApplicazione(GtkWindow* finestra, std::function<void(std::string_view)> scelta)
    : m_testata(gtk_header_bar_new()), m_bottone(gtk_menu_button_new()), m_modello(g_menu_new()),
      m_azioni(g_simple_action_group_new()), m_scelta(std::move(scelta)) {
    assert(sul_thread_ui());
    for (const auto& voce : tabella_voci) {
        GSimpleAction* azione = g_simple_action_new(std::string(voce.id).c_str(), nullptr);
        g_signal_connect(azione, "activate", G_CALLBACK(attivata), &m_scelta);
        g_action_map_add_action(G_ACTION_MAP(m_azioni.get()), G_ACTION(azione));
        g_object_unref(azione);
    }
    gtk_widget_insert_action_group(GTK_WIDGET(finestra), "app", G_ACTION_GROUP(m_azioni.get()));

    gtk_header_bar_set_title(GTK_HEADER_BAR(m_testata), gtk_window_get_title(finestra));
    gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(m_testata), TRUE);
    gtk_button_set_image(GTK_BUTTON(m_bottone),
                         gtk_image_new_from_icon_name("open-menu-symbolic", GTK_ICON_SIZE_BUTTON));
    gtk_menu_button_set_use_popover(GTK_MENU_BUTTON(m_bottone), TRUE);
    gtk_menu_button_set_menu_model(GTK_MENU_BUTTON(m_bottone), G_MENU_MODEL(m_modello.get()));
    gtk_header_bar_pack_end(GTK_HEADER_BAR(m_testata), m_bottone);
    // The language may have changed since the menu was last drawn.
    g_signal_connect(m_bottone, "toggled", G_CALLBACK(+[](GtkToggleButton* b, gpointer p) {
                         if (gtk_toggle_button_get_active(b)) static_cast<MenuApplicazione*>(p)->rinomina();
                     }),
                     this);
    GtkAccelGroup* tasti = gtk_accel_group_new();
    gtk_window_add_accel_group(finestra, tasti);
    gtk_widget_add_accelerator(m_bottone, "clicked", tasti, GDK_KEY_F10, static_cast<GdkModifierType>(0),
                               GTK_ACCEL_VISIBLE);
    g_object_unref(tasti);
    rinomina();
    gtk_window_set_titlebar(finestra, m_testata);
}

void MenuApplicazione::rinomina() {
    assert(sul_thread_ui());
    gtk_widget_set_tooltip_text(m_bottone, std::string(suggerimento_bottone()).c_str());
    g_menu_remove_all(m_modello.get());
    for (const auto& voce : tabella_voci)
        g_menu_append(m_modello.get(), std::string(voce.etichetta()).c_str(),
                      ("app." + std::string(voce.id)).c_str());
}

int MenuApplicazione::altezza_testata() const {
    assert(sul_thread_ui());
    if (gtk_widget_get_realized(m_testata)) return gtk_widget_get_allocated_height(m_testata);
    int minima = 0, naturale = 0;
    gtk_widget_get_preferred_height(m_testata, &minima, &naturale);
    return naturale;
}

json MenuApplicazione::voci() {
    assert(sul_thread_ui());
    rinomina();
    json elenco = json::array();
    const auto modello = G_MENU_MODEL(m_modello.get());
    for (int i = 0; i < g_menu_model_get_n_items(modello); ++i) {
        gchar* etichetta = nullptr;
        gchar* azione = nullptr;
        g_menu_model_get_item_attribute(modello, i, G_MENU_ATTRIBUTE_LABEL, "s", &etichetta);
        g_menu_model_get_item_attribute(modello, i, G_MENU_ATTRIBUTE_ACTION, "s", &azione);
        const GTesto e(etichetta), a(azione);
        std::string_view nome = a ? a.get() : "";
        if (nome.starts_with("app.")) nome.remove_prefix(4);
        elenco.push_back({{"id", nome}, {"etichetta", e ? e.get() : ""}});
    }
    return elenco;
}

bool MenuApplicazione::scegli(std::string_view id) {
    assert(sul_thread_ui());
    const std::string nome(id);
    if (!g_action_group_has_action(G_ACTION_GROUP(m_azioni.get()), nome.c_str())) return false;
    g_action_group_activate_action(G_ACTION_GROUP(m_azioni.get()), nome.c_str(), nullptr);
    return true;
}

} // namespace vrk::guscio::gtk
