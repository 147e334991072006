// The invisible terminal's output buffer, the same on every system.
#include "piattaforma/pseudo.hpp"
#include "piattaforma/testo.hpp"

#include <chrono>
#include <cstdio>
#include <cstring>

namespace vrk::pseudo {

void Anello::aggiungi(std::string_view dati) {
    m_totale += dati.size();
    if (m_capacita == 0) return;
    if (dati.size() >= m_capacita) {
        m_dati.assign(dati.substr(dati.size() - m_capacita));
        m_inizio = 0;
        return;
    }
    if (m_dati.size() < m_capacita) {
        const auto primo = dati.substr(0, std::min(m_capacita - m_dati.size(), dati.size()));
        m_dati.append(primo);
        dati.remove_prefix(primo.size());
    }
    // Full: the newest bytes overwrite the oldest, which start at m_inizio.
    while (!dati.empty()) {
        const auto n = std::min(dati.size(), m_capacita - m_inizio);
        std::memcpy(m_dati.data() + m_inizio, dati.data(), n);
        m_inizio = (m_inizio + n) % m_capacita;
        dati.remove_prefix(n);
    }
}

std::string Anello::testo() const {
    if (m_inizio == 0) return m_dati;
    return m_dati.substr(m_inizio) + m_dati.substr(0, m_inizio);
}


namespace {
using namespace std::chrono_literals;
using Orologio = std::chrono::steady_clock;
constexpr auto attesa_chiusura = 3s;
}  // namespace

std::unexpected<Errore> interno::console_non_creata(int numero) {
    char testo[64];
    std::snprintf(testo, sizeof testo, "pseudo-console non creata (0x%08x)", static_cast<unsigned>(numero));
    return errore(TipoErrore::Avvio, testo, numero);
}

void SessionePseudo::raccogli(std::string_view letti) {
    std::lock_guard blocco(m_mutex_uscita);
    m_uscita.aggiungi(letti);
}

void SessionePseudo::segna_lettore_finito() {
    std::lock_guard fine(m_mutex_fine);
    m_lettore_finito = true;
    m_fine_lettore.notify_all();
}

bool SessionePseudo::attendi_lettore() {
    std::unique_lock fine(m_mutex_fine);
    return m_fine_lettore.wait_for(fine, attesa_chiusura, [&] { return m_lettore_finito; });
}

SessionePseudo::~SessionePseudo() {
    chiudi();
    termina();
}

std::string SessionePseudo::leggi_uscita() const {
    std::string grezzo;
    {
        std::lock_guard blocco(m_mutex_uscita);
        grezzo = m_uscita.testo();
    }
    return testo::utf8_sostituisci(grezzo);
}

std::size_t SessionePseudo::byte_ricevuti() const {
    std::lock_guard blocco(m_mutex_uscita);
    return m_uscita.totale();
}

bool SessionePseudo::ingresso_aperto() const {
    std::lock_guard blocco(m_mutex_ingresso);
    return m_ingresso_aperto;
}

void SessionePseudo::attendi_uscita_ferma() const {
    const auto inizio = Orologio::now();
    for (auto prima = byte_ricevuti();;) {
        std::this_thread::sleep_for(150ms);
        const auto adesso = byte_ricevuti();
        if (adesso == prima || Orologio::now() - inizio > 1500ms) break;
        prima = adesso;
    }
}

std::string SessionePseudo::concludi() {
    attendi_uscita_ferma();
    chiudi();
    auto testo = leggi_uscita();
    termina();
    return testo;
}

Esito<std::optional<int>> SessionePseudo::controlla() {
    std::lock_guard blocco(m_mutex_figlio);
    return m_figlio.controlla();
}

void SessionePseudo::termina() {
    std::lock_guard blocco(m_mutex_figlio);
    m_figlio.termina();
}

}  // namespace vrk::pseudo
