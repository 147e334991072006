// The cancellable sign-in slot and the wait for a sign-in child, shared by the Google
// authorisation and the Outlook sign-in.
#include "app/collegamenti/collegamenti.hpp"

#include "app/comune/canale.hpp"
#include "app/comune/log.hpp"
#include "app/comune/processo.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/apri.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/testo.hpp"

#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace vrk::collegamenti {

namespace {

using namespace std::chrono_literals;
using Orologio = std::chrono::steady_clock;

constexpr auto attesa_prima_riga = 30s;
constexpr auto intervallo = 200ms;
// Once the child has ended, its reader needs a moment to store the last lines.
constexpr auto attesa_ultime_righe = 150ms;
constexpr auto limite_predefinito = 320s;
constexpr std::int64_t attesa_massima = 900;
constexpr std::int64_t margine = 20;
constexpr std::string_view inizio_base = "http://127.0.0.1:";

constexpr std::size_t pezzo_errori = 2048;
constexpr std::size_t massimo_errori = 64000;
constexpr std::size_t tenuti_errori = 32000;

struct ErroriAccesso {
    std::mutex mutex;
    std::string testo;
};

// Thread body: the child's standard error, kept to its last 32000 bytes once it passes 64000
// (cut forward to a character boundary). Bytes are decoded when the text is taken.
void raccogli_errori(Fd tubo, std::shared_ptr<ErroriAccesso> errori) {
    char buffer[pezzo_errori];
    for (;;) {
        const ssize_t letti = ::read(tubo.get(), buffer, sizeof buffer);
        if (letti < 0 && errno == EINTR) continue;
        if (letti <= 0) return;
        std::lock_guard blocco(errori->mutex);
        auto& testo = errori->testo;
        testo.append(buffer, static_cast<std::size_t>(letti));
        if (testo.size() <= massimo_errori) continue;
        std::size_t taglio = testo.size() - tenuti_errori;
        while (taglio < testo.size() && (static_cast<unsigned char>(testo[taglio]) & 0xC0) == 0x80) ++taglio;
        testo.erase(0, taglio);
    }
}

bool caratteri_ammessi(std::string_view indirizzo) {
    for (std::size_t pos = 0; pos < indirizzo.size();) {
        const auto c = testo::leggi_carattere(indirizzo, pos);
        if (!c || testo::e_spazio(*c) || *c < 0x20 || (*c >= 0x7F && *c <= 0x9F)) return false;
    }
    return true;
}

// Stores the child, ending the one already there; answers the new child's turn.
std::uint64_t metti_figlio(const ConPosto& posto, processo::Figlio figlio) {
    std::uint64_t turno = 0;
    posto([&](PostoAccesso& p) {
        if (p.figlio) p.figlio->termina();
        p.figlio = std::move(figlio);
        turno = ++p.turno;
    });
    return turno;
}

// One poll: the exit code once the child has ended (the slot is then emptied), nothing while it
// runs, Annullato when the slot no longer holds this turn's child.
Esito<std::optional<int>> controlla_turno(const ConPosto& posto, std::uint64_t turno) {
    Esito<std::optional<int>> esito = std::optional<int>{};
    posto([&](PostoAccesso& p) {
        if (!p.figlio || p.turno != turno) {
            esito = errore(TipoErrore::Annullato, std::string(tr("Annullato.", "Cancelled.")));
            return;
        }
        // An error of the query counts as still running.
        const auto codice = p.figlio->controlla();
        if (!codice || !*codice) return;
        esito = *codice;
        p.figlio.reset();
    });
    return esito;
}

// Waits until the reader has closed its channel, at most `attesa`.
void attendi_chiusura(comune::Ricevente<std::string>& ricevente, std::chrono::milliseconds attesa) {
    const auto fine = Orologio::now() + attesa;
    while (!ricevente.chiuso()) {
        const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(fine - Orologio::now());
        if (resta.count() <= 0) return;
        (void)ricevente.ricevi_entro(resta);
    }
}

// A thread that runs by itself; false when the system cannot start one.
template <class Corpo, class... Argomenti>
bool avvia_thread(Corpo&& corpo, Argomenti&&... argomenti) noexcept {
    try {
        std::thread(std::forward<Corpo>(corpo), std::forward<Argomenti>(argomenti)...).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

std::unexpected<Errore> senza_thread() {
    return errore(TipoErrore::Sistema, std::string(tr("stato non disponibile", "status not available")));
}

// Opens the address, or in dry-run mode has curl follow it so that the local fake provider
// redirects to the child's listener without a browser.
Esito<> apri_o_segui(const std::string& indirizzo, std::string_view riga_log) {
    if (!e_a_secco()) return apri::apri_indirizzo(indirizzo);
    comune::scrivi_log_installer(riga_log);
    // Without a thread for curl the fake provider is never reached; the wait then ends by its limit.
    (void)avvia_thread([indirizzo] { (void)comune::segui_url_con_curl(indirizzo); });
    return {};
}

}  // namespace

void annulla_figlio(const ConPosto& posto, std::optional<std::uint64_t> turno) {
    posto([&](PostoAccesso& p) {
        if (!p.figlio || (turno && p.turno != *turno)) return;
        // Ended and reaped with the lock held, so that a waiter that finds the slot empty also
        // finds the child gone.
        p.figlio->termina();
        p.figlio.reset();
    });
}

const json* evento_apri(const std::optional<json>& valore) {
    if (!valore || !valore->is_object()) return nullptr;
    const json* evento = membro(*valore, "evento");
    if (!evento || !evento->is_string() || *evento != "apri") return nullptr;
    return &*valore;
}

std::chrono::seconds limite_attesa(const json* evento) {
    const json* attesa = evento ? membro(*evento, "attesa_secondi") : nullptr;
    if (!attesa) return limite_predefinito;
    if (attesa->is_number_unsigned())
        return std::chrono::seconds(std::min<std::uint64_t>(attesa->get<std::uint64_t>(), attesa_massima) + margine);
    if (attesa->is_number_integer() && attesa->get<std::int64_t>() >= 0)
        return std::chrono::seconds(std::min(attesa->get<std::int64_t>(), attesa_massima) + margine);
    return limite_predefinito;
}

bool indirizzo_accesso_valido(std::string_view indirizzo, std::string_view inizio, std::optional<std::string_view> base) {
    if (indirizzo.size() > apri::massimo_indirizzo || !caratteri_ammessi(indirizzo)) return false;
    if (indirizzo.starts_with(inizio)) return true;
    if (!base || base->size() <= 16 || !base->starts_with(inizio_base)) return false;
    std::string_view radice = *base;
    while (radice.ends_with('/')) radice.remove_suffix(1);
    const auto senza_schema = inizio.substr(std::min(inizio.find("://") + 3, inizio.size()));
    if (!indirizzo.starts_with(radice)) return false;
    const auto resto = indirizzo.substr(radice.size());
    return resto.starts_with('/') && resto.substr(1).starts_with(senza_schema);
}

Esito<EsitoAccesso> segui_accesso(const ConPosto& posto, processo::DescrizioneComando comando,
                                  const RegoleAccesso& regole) {
    using processo::Flusso;
    auto avviato = processo::Figlio::avvia(
        comando, {Flusso::Nullo, Flusso::Tubo, regole.raccogli_errori ? Flusso::Tubo : Flusso::Nullo});
    if (!avviato) return errore(TipoErrore::Avvio, std::string(regole.non_parte()) + avviato.error().messaggio);
    auto figlio = *std::move(avviato);

    auto [mittente, ricevente] = comune::crea_canale<std::string>();
    auto righe = std::make_shared<comune::ElencoRighe>();
    // The child is still this function's: on a failure it is ended and reaped on the way out.
    if (!avvia_thread(comune::pompa_righe_elenco, std::move(figlio.uscita()), std::move(mittente), righe)) return senza_thread();
    auto errori = std::make_shared<ErroriAccesso>();
    if (regole.raccogli_errori && !avvia_thread(raccogli_errori, std::move(figlio.errori()), errori)) return senza_thread();

    const auto turno = metti_figlio(posto, std::move(figlio));

    // A cancel ends the child, whose closed output ends this wait at once.
    std::optional<json> prima;
    if (const auto riga = ricevente.ricevi_entro(attesa_prima_riga)) prima = analizza_json(*riga);
    const json* evento = evento_apri(prima);
    const auto limite = limite_attesa(evento);
    if (evento) {
        const json* url = membro(*evento, "url");
        const std::string indirizzo = url && url->is_string() ? url->get<std::string>() : std::string();
        const auto base = variabile_di_prova(std::string(regole.variabile_base));
        if (!indirizzo_accesso_valido(indirizzo, regole.inizio, base)) {
            annulla_figlio(posto, turno);
            return EsitoAccesso{.fine = FineAccesso::IndirizzoRifiutato};
        }
        if (auto aperto = apri_o_segui(indirizzo, regole.riga_log); !aperto) {
            // Nobody else knows the address: a child left waiting for it could never finish.
            annulla_figlio(posto, turno);
            return std::unexpected(std::move(aperto).error());
        }
    }

    const auto inizio = Orologio::now();
    std::optional<int> codice;
    while (!codice) {
        auto controllo = controlla_turno(posto, turno);
        if (!controllo) return EsitoAccesso{.fine = FineAccesso::Annullato};
        codice = *controllo;
        if (codice) break;
        if (Orologio::now() - inizio > limite) {
            annulla_figlio(posto, turno);
            return EsitoAccesso{.fine = FineAccesso::TempoScaduto};
        }
        std::this_thread::sleep_for(intervallo);
    }

    attendi_chiusura(ricevente, attesa_ultime_righe);
    EsitoAccesso esito{.fine = FineAccesso::Finito, .codice = *codice};
    {
        std::lock_guard blocco(righe->mutex);
        esito.uscita = testo::unisci(righe->righe, "\n");
    }
    std::lock_guard blocco(errori->mutex);
    esito.errori = testo::utf8_sostituisci(errori->testo);
    return esito;
}

}  // namespace vrk::collegamenti
