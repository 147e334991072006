#include "piattaforma/posix/glib.hpp"

#include <dlfcn.h>

#include <cstdint>
#include <mutex>

namespace vrk::glib {

namespace {

// GLib's GError, whose layout is part of its stable interface.
struct Errore {
    std::uint32_t dominio;
    int codice;
    char* messaggio;
};

struct Funzioni {
    char* (*filename_to_uri)(const char*, const char*, Errore**) = nullptr;
    char* (*filename_from_uri)(const char*, char**, Errore**) = nullptr;
    char* (*uri_parse_scheme)(const char*) = nullptr;
    int (*launch_default_for_uri)(const char*, void*, Errore**) = nullptr;
    void (*libera)(void*) = nullptr;
    void (*libera_errore)(Errore*) = nullptr;
    bool pronte = false;
};

template <class F>
void prendi(void* libreria, const char* nome, F& destinazione) {
    destinazione = reinterpret_cast<F>(::dlsym(libreria, nome));
}

const Funzioni& funzioni() {
    static Funzioni f;
    static std::once_flag una_volta;
    std::call_once(una_volta, [] {
        // GIO brings GLib with it; in a process that has them already (the window) they are shared.
        void* gio = ::dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!gio) return;
        prendi(gio, "g_filename_to_uri", f.filename_to_uri);
        prendi(gio, "g_filename_from_uri", f.filename_from_uri);
        prendi(gio, "g_uri_parse_scheme", f.uri_parse_scheme);
        prendi(gio, "g_app_info_launch_default_for_uri", f.launch_default_for_uri);
        prendi(gio, "g_free", f.libera);
        prendi(gio, "g_error_free", f.libera_errore);
        f.pronte = f.filename_to_uri && f.filename_from_uri && f.uri_parse_scheme && f.launch_default_for_uri && f.libera &&
                   f.libera_errore;
    });
    return f;
}

constexpr std::string_view senza_glib = "GLib non disponibile";

// The error's message, and the error freed.
std::string messaggio(const Funzioni& f, Errore* e, std::string_view altrimenti) {
    if (!e) return std::string(altrimenti);
    std::string testo = e->messaggio ? e->messaggio : std::string(altrimenti);
    f.libera_errore(e);
    return testo;
}

// A text GLib allocated, copied and freed.
std::optional<std::string> testo_di(const Funzioni& f, char* t) {
    if (!t) return std::nullopt;
    std::string copia(t);
    f.libera(t);
    return copia;
}

}  // namespace

std::optional<std::string> uri_di_file(std::string_view percorso, std::string* errore) {
    const auto& f = funzioni();
    if (!f.pronte) {
        if (errore) *errore = senza_glib;
        return std::nullopt;
    }
    Errore* e = nullptr;
    auto uri = testo_di(f, f.filename_to_uri(std::string(percorso).c_str(), nullptr, &e));
    const auto motivo = messaggio(f, e, "percorso non valido");
    if (!uri && errore) *errore = motivo;
    return uri;
}

std::optional<std::string> file_di_uri(std::string_view uri, std::string* host) {
    const auto& f = funzioni();
    if (!f.pronte) return std::nullopt;
    char* nome_host = nullptr;
    auto percorso = testo_di(f, f.filename_from_uri(std::string(uri).c_str(), host ? &nome_host : nullptr, nullptr));
    if (auto h = testo_di(f, nome_host); h && host) *host = std::move(*h);
    return percorso;
}

bool ha_schema(std::string_view testo) {
    const auto& f = funzioni();
    return f.pronte && testo_di(f, f.uri_parse_scheme(std::string(testo).c_str())).has_value();
}

bool apri_con_predefinito(std::string_view uri, std::string& errore) {
    const auto& f = funzioni();
    if (!f.pronte) {
        errore = senza_glib;
        return false;
    }
    Errore* e = nullptr;
    if (f.launch_default_for_uri(std::string(uri).c_str(), nullptr, &e)) {
        if (e) f.libera_errore(e);
        return true;
    }
    errore = messaggio(f, e, "nessun programma predefinito");
    return false;
}

}  // namespace vrk::glib
