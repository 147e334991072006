// Opening with the desktop's programs on POSIX systems: GIO's default handler for the address
// (a path becomes a file:// address), else xdg-open run by its argument vector.
#include "piattaforma/apri.hpp"
#include "piattaforma/processo.hpp"

#include <gio/gio.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace vrk::apri {

namespace {

using namespace std::chrono_literals;

struct LiberaGErrore {
    void operator()(GError* e) const noexcept { g_error_free(e); }
};
struct LiberaGTesto {
    void operator()(gchar* t) const noexcept { g_free(t); }
};
using GErrore = std::unique_ptr<GError, LiberaGErrore>;
using GTesto = std::unique_ptr<gchar, LiberaGTesto>;

Esito<std::string> indirizzo_di(std::string_view testo) {
    if (!testo.empty() && testo.front() == '/') {
        GError* grezzo = nullptr;
        GTesto uri(g_filename_to_uri(std::string(testo).c_str(), nullptr, &grezzo));
        GErrore e(grezzo);
        if (!uri) return errore(TipoErrore::Argomenti, e ? e->message : "percorso non valido");
        return std::string(uri.get());
    }
    GTesto schema(g_uri_parse_scheme(std::string(testo).c_str()));
    if (!schema) return errore(TipoErrore::Argomenti, "percorso non assoluto e non un indirizzo");
    return std::string(testo);
}

// What the customer reads when nothing opened; what failed goes to the log.
std::unexpected<Errore> non_aperto(TipoErrore tipo, std::string_view motivo, int codice) {
    std::fprintf(stderr, "apri: %.*s\n", static_cast<int>(motivo.size()), motivo.data());
    return std::unexpected(Errore{tipo, testo_non_aperto(), codice});
}

Esito<> con_xdg_open(const std::string& indirizzo, std::string_view motivo_gio) {
    auto avviato = processo::Figlio::avvia({.programma = "xdg-open", .argomenti = {indirizzo}},
                                           {processo::Flusso::Nullo, processo::Flusso::Nullo, processo::Flusso::Nullo});
    if (!avviato)
        return non_aperto(TipoErrore::Avvio, std::string(motivo_gio) + "; xdg-open: " + avviato.error().messaggio,
                          avviato.error().codice);
    auto& figlio = *avviato;
    PROVA_ASSEGNA(codice, figlio.attendi_fino(std::chrono::steady_clock::now() + attesa_esito_apertura));
    if (!codice) {
        figlio.lascia_andare();
        return {};
    }
    if (*codice == 0) return {};
    return non_aperto(TipoErrore::Figlio, std::string(motivo_gio) + "; xdg-open ha risposto " + std::to_string(*codice),
                      *codice);
}

}  // namespace

std::size_t massimo_indirizzo_accesso() noexcept { return 4000; }

std::string riga_apertura(std::string_view cosa) { return "xdg-open '" + std::string(cosa) + "'"; }

Esito<> apri_con_sistema(std::string_view percorso_o_indirizzo) {
    PROVA_ASSEGNA(indirizzo, indirizzo_di(percorso_o_indirizzo));
    GError* grezzo = nullptr;
    if (g_app_info_launch_default_for_uri(indirizzo.c_str(), nullptr, &grezzo)) return {};
    GErrore e(grezzo);
    return con_xdg_open(indirizzo, e ? e->message : "nessun programma predefinito");
}

}  // namespace vrk::apri
