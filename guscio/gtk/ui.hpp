// The UI thread: the one thread that creates, uses and frees GTK, WebKit and JSC objects.
#pragma once

#include <glib-object.h>
#include <glib.h>

#include <functional>
#include <memory>

namespace vrk::guscio::gtk {

// Records the calling thread as the UI thread; called once, before the toolkit starts.
void segna_thread_ui();
// Every function here that touches a toolkit object starts with assert(sul_thread_ui()).
bool sul_thread_ui() noexcept;

using Lavoro = std::move_only_function<void()>;

// Runs the job on the UI thread at its next idle moment. Callable from any thread. The
// destroy-notify frees the job even when the loop ends before it runs.
void manda_al_thread_ui(Lavoro lavoro, int priorita = G_PRIORITY_DEFAULT);

template <auto Libera>
struct Rilascia {
    void operator()(auto* p) const noexcept { Libera(p); }
};
template <class T>
using GOggetto = std::unique_ptr<T, Rilascia<g_object_unref>>;
using GTesto = std::unique_ptr<gchar, Rilascia<g_free>>;
using GErrore = std::unique_ptr<GError, Rilascia<g_error_free>>;

}  // namespace vrk::guscio::gtk
