#include "guscio/gtk/ui.hpp"

#include <atomic>
#include <thread>

namespace vrk::guscio::gtk {

namespace {
std::atomic<std::thread::id> thread_ui{};
}

void segna_thread_ui() { thread_ui.store(std::this_thread::get_id()); }

bool sul_thread_ui() noexcept { return thread_ui.load() == std::this_thread::get_id(); }

void manda_al_thread_ui(Lavoro lavoro, int priorita) {
    g_idle_add_full(
        priorita,
        [](gpointer p) -> gboolean {
            (*static_cast<Lavoro*>(p))();
            return G_SOURCE_REMOVE;
        },
        new Lavoro(std::move(lavoro)), [](gpointer p) { delete static_cast<Lavoro*>(p); });
}

}  // namespace vrk::guscio::gtk
