#include "app/avvio/avvio.hpp"
#include "app/avvio/interno.hpp"

#include "app/aggiornamento/aggiornamento.hpp"
#include "app/comune/fidata.hpp"
#include "app/comune/impostazioni.hpp"
#include "app/comune/lingua_file.hpp"
#include "app/connessioni/connessioni.hpp"
#include "app/pannello/pannello.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/testo.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <system_error>
#include <thread>

namespace vrk::avvio {

namespace {

using guscio::Dimensione;

// A size in physical pixels from logical ones, kept inside what a size can hold.
std::uint32_t in_pixel(double logici, double scala) {
    const double valore = std::round(logici * scala);
    if (!(valore > 0)) return 0;
    if (valore >= static_cast<double>(std::numeric_limits<std::uint32_t>::max()))
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(valore);
}

std::uint32_t meno(std::uint32_t a, std::uint32_t b) { return a > b ? a - b : 0; }

// The jobs of every start run beside the window and are never waited for.
template <class Lavoro>
void avvia_staccato(Lavoro lavoro) {
    try {
        std::thread(std::move(lavoro)).detach();
    } catch (const std::system_error&) {
        std::fputs("failed to spawn thread\n", stderr);
        std::abort();
    }
}

}  // namespace

std::string lingua_di_avvio(const std::optional<std::string>& file) {
    if (const auto prova = variabile_di_prova("VRK_LINGUA")) {
        const auto codice = testo::taglia(*prova);
        if (codice == "it" || codice == "en") return std::string(codice);
    }
    return comune::leggi_lingua(file).value_or("it");
}

void adatta_finestra(guscio::Finestra& finestra) {
    auto monitor = finestra.monitor_corrente();
    if (!monitor) monitor = finestra.monitor_principale();
    if (!monitor) return;
    const auto esterna = finestra.dimensione_esterna();
    const auto interna = finestra.dimensione_interna();
    if (!esterna || !interna) return;

    const auto& area = monitor->area_di_lavoro;
    const double scala = monitor->scala;
    const auto margine = in_pixel(16, scala);
    const auto massima_l = meno(area.larghezza, margine), massima_a = meno(area.altezza, margine);
    const auto adatta_l = std::min(esterna->larghezza, massima_l), adatta_a = std::min(esterna->altezza, massima_a);
    if (esterna->larghezza > massima_l || esterna->altezza > massima_a) {
        // The frame keeps its size: the inner size shrinks by what the outer one must lose.
        const Dimensione nuova{meno(adatta_l, meno(esterna->larghezza, interna->larghezza)),
                               meno(adatta_a, meno(esterna->altezza, interna->altezza))};
        (void)finestra.imposta_dimensione_minima(
            {std::min(in_pixel(980, scala), nuova.larghezza), std::min(in_pixel(680, scala), nuova.altezza)});
        (void)finestra.imposta_dimensione(nuova);
    }
    (void)finestra.imposta_posizione(area.x + meno(area.larghezza, adatta_l) / 2, area.y + meno(area.altezza, adatta_a) / 2);
}

void preparazione(guscio::Finestra& finestra, guscio::Applicazione& app, std::span<const std::string> argomenti) {
    if (const auto rapporto = interno::rapporto_prova_avvio(argomenti)) interno::esci(prova_avvio(*rapporto));

    const auto file = comune::percorso_app_json(app.cartella_configurazione);
    const auto lingua = lingua_di_avvio(file);
    imposta_inglese(lingua == "en");
    comune::salva_lingua_file(percorsi::cartella_home(), lingua);

    adatta_finestra(finestra);

    if (file) avvia_staccato([percorso = *file] { comune::prepara_cartella_salvata(percorso); });
    avvia_staccato([&app] { connessioni::avvia_ascolto(app); });
    avvia_staccato([] { aggiornamento::pulisci_cache_aggiornamento(); });
    avvia_staccato([] { pannello::riprendi_servizi_interrotti(); });
}

}  // namespace vrk::avvio
