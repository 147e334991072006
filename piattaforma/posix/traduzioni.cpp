// LANGUAGE for gettext, which translates GTK's and WebKitGTK's own dialogs.
#include "piattaforma/lingua.hpp"

#include <atomic>
#include <cstdlib>

// glibc's counter of loaded catalogues: a change tells gettext to forget the translations it
// looked up under the earlier LANGUAGE.
extern "C" int _nl_msg_cat_cntr;

namespace vrk {

namespace {
std::atomic<bool> g_preparate{false};
std::optional<std::string> g_del_cliente;  // written once, before any other thread
}  // namespace

void prepara_traduzioni_di_sistema() {
    if (g_preparate.load()) return;
    const char* valore = std::getenv("LANGUAGE");
    if (valore) g_del_cliente = valore;
    // An empty LANGUAGE counts as none for gettext.
    ::setenv("LANGUAGE", valore ? valore : "", 1);
    g_preparate.store(true);
}

void allinea_traduzioni_di_sistema() {
    if (!g_preparate.load()) return;
    ::setenv("LANGUAGE", inglese() ? "en" : "it", 1);
    ++_nl_msg_cat_cntr;
}

bool traduzioni_di_sistema_cambiate() { return g_preparate.load(); }

std::optional<std::string> language_del_cliente() { return g_del_cliente; }

}  // namespace vrk
