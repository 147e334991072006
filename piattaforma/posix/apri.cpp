// Opening with the desktop's programs on POSIX systems: GIO's default handler for the address
// (a path becomes a file:// address), else xdg-open run by its argument vector.
#include "piattaforma/apri.hpp"
#include "piattaforma/posix/glib.hpp"
#include "piattaforma/processo.hpp"

#include <chrono>
#include <cstdio>

namespace vrk::apri {

namespace {

using namespace std::chrono_literals;

Esito<std::string> indirizzo_di(std::string_view testo) {
    if (!testo.empty() && testo.front() == '/') {
        std::string motivo;
        auto uri = glib::uri_di_file(testo, &motivo);
        if (!uri) return errore(TipoErrore::Argomenti, motivo);
        return std::move(*uri);
    }
    if (!glib::ha_schema(testo)) return errore(TipoErrore::Argomenti, "percorso non assoluto e non un indirizzo");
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
    std::string motivo;
    if (glib::apri_con_predefinito(indirizzo, motivo)) return {};
    return con_xdg_open(indirizzo, motivo);
}

}  // namespace vrk::apri
