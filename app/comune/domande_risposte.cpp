#include "app/comune/domande_risposte.hpp"

#include "app/comune/ambiente_figli.hpp"
#include "app/comune/processo.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/testo.hpp"

#include <chrono>
#include <thread>

namespace vrk::comune {

using namespace std::chrono_literals;
using Orologio = std::chrono::steady_clock;

namespace {

constexpr char esc = '\x1b';
constexpr std::string_view nascosto = "[nascosto]";
// An answer this long may be a secret, so it is hidden wherever the program shows it again;
// a shorter one (a letter, a name) only where the terminal echoed it.
constexpr std::size_t lunghezza_segreto = 9;

bool e_lettera(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Where the operating-system command that starts at `i` (just after ESC ]) ends, and where the
// cleaning goes on.
std::size_t fine_comando_sistema(std::string_view t, std::size_t i) {
    for (; i < t.size(); ++i) {
        if (t[i] == '\x07') return i + 1;
        if (t[i] != esc) continue;
        if (i + 1 < t.size() && t[i + 1] == '\\') return i + 2;
        // Any other escape ends the command; what follows it is read afresh.
        return i + 1;
    }
    return t.size();
}

struct Digitata {
    std::size_t da;  // the length of the cleaned screen text when the answer was typed
    std::string risposta;
};

// The terminal echoes a typed answer on the prompt's line, right after the point it was typed.
std::string nascondi_risposte(std::string testo, const std::vector<Digitata>& digitate) {
    for (auto it = digitate.rbegin(); it != digitate.rend(); ++it) {
        if (it->risposta.empty() || it->da > testo.size()) continue;
        const auto pos = testo.find(it->risposta, it->da);
        if (pos == std::string::npos || testo.find('\n', it->da) < pos) continue;
        testo.replace(pos, it->risposta.size(), nascosto);
    }
    for (const auto& d : digitate)
        if (d.risposta.size() >= lunghezza_segreto) testo = testo::sostituisci_tutto(testo, d.risposta, nascosto);
    return testo;
}

bool e_continuazione(unsigned char byte) { return (byte & 0xC0) == 0x80; }

bool scaduto(Orologio::time_point inizio, std::uint64_t secondi) {
    return Orologio::now() - inizio > std::chrono::seconds(static_cast<std::int64_t>(
                                          std::min<std::uint64_t>(secondi, 100ull * 365 * 24 * 3600)));
}

}  // namespace

std::string togli_sequenze_terminale(std::string_view t) {
    std::string uscita;
    uscita.reserve(t.size());
    for (std::size_t i = 0; i < t.size();) {
        if (t[i] != esc) {
            uscita += t[i++];
            continue;
        }
        if (i + 1 >= t.size()) break;
        const char dopo = t[i + 1];
        if (dopo == '[') {
            std::size_t j = i + 2;
            while (j < t.size() && !e_lettera(t[j]) && t[j] != '~') ++j;
            i = j < t.size() ? j + 1 : t.size();
        } else if (dopo == ']') {
            i = fine_comando_sistema(t, i + 2);
        } else {
            ++i;  // a lone escape: the next character is read afresh
        }
    }
    return uscita;
}

Esito<RisultatoRisposte> esegui_con_risposte(const processo::DescrizioneComando& comando,
                                             std::span<const AttesaRisposta> risposte, std::uint64_t secondi) {
    auto avviata = pseudo::avvia_pseudo(comando, pseudo::PermettiBatch::No);
    if (!avviata) {
        auto e = std::move(avviata).error();
        e.tipo = TipoErrore::Avvio;
        e.messaggio = std::string(tr("Il modulo non parte: ", "The module doesn’t start: ")) + e.messaggio;
        return std::unexpected(std::move(e));
    }
    auto& sessione = **avviata;
    const auto inizio = Orologio::now();
    std::size_t prossima = 0, visto = 0;
    std::vector<Digitata> digitate;
    for (;;) {
        const auto codice = sessione.controlla();
        if (!codice || *codice) break;
        if (prossima < risposte.size()) {
            const auto schermo = togli_sequenze_terminale(sessione.leggi_uscita());
            const auto da = std::min(visto, schermo.size());
            const bool a_meta_carattere = da < schermo.size() && e_continuazione(static_cast<unsigned char>(schermo[da]));
            if (!a_meta_carattere && schermo.find(risposte[prossima].attesa, da) != std::string::npos) {
                // An answer that cannot be typed is dropped; the program runs on to its end or the time-out.
                if (sessione.ingresso_aperto()) (void)sessione.scrivi(risposte[prossima].risposta + "\r");
                digitate.push_back({schermo.size(), risposte[prossima].risposta});
                ++prossima;
                visto = schermo.size();
            }
        }
        if (scaduto(inizio, secondi)) {
            sessione.termina();
            sessione.chiudi();
            sessione.concludi();
            return errore(TipoErrore::TempoScaduto, processo::testo_tempo_scaduto());
        }
        std::this_thread::sleep_for(40ms);
    }
    const auto codice = sessione.controlla();
    RisultatoRisposte risultato;
    risultato.codice = codice && *codice ? **codice : -1;
    const auto schermo = nascondi_risposte(togli_sequenze_terminale(sessione.concludi()), digitate);
    risultato.testo = sostituisci_carattere(schermo, U'\r', "");
    return risultato;
}

Esito<RisultatoRisposte> esegui_programma_kit(std::span<const std::string> argomenti,
                                              std::span<const AttesaRisposta> risposte, std::string_view home,
                                              std::string_view cartella, std::uint64_t secondi,
                                              const Variabili& variabili) {
    if (argomenti.empty()) return errore(TipoErrore::Argomenti, "programma vuoto");
    processo::DescrizioneComando comando{
        .programma = argomenti.front(),
        .argomenti = {argomenti.begin() + 1, argomenti.end()},
        .cartella_lavoro = std::string(cartella),
    };
    ambiente_base(comando, home, {}, {});
    comando.imposta.insert(comando.imposta.end(), variabili.begin(), variabili.end());
    return esegui_con_risposte(comando, risposte, secondi);
}

Esito<RisultatoRisposte> esegui_argv(std::span<const std::string> argomenti, std::string_view attesa,
                                     std::string_view risposta, std::string_view home,
                                     std::optional<std::string_view> cartella, std::uint64_t secondi,
                                     const Variabili& variabili) {
    if (argomenti.empty()) return errore(TipoErrore::Argomenti, "programma vuoto");
    processo::DescrizioneComando comando{
        .programma = argomenti.front(),
        .argomenti = {argomenti.begin() + 1, argomenti.end()},
    };
    if (cartella) comando.cartella_lavoro = std::string(*cartella);
    ambiente_base(comando, home, {}, {});
    comando.imposta.insert(comando.imposta.end(), variabili.begin(), variabili.end());
    const AttesaRisposta una[] = {{std::string(attesa), std::string(risposta)}};
    return esegui_con_risposte(comando, una, secondi);
}

void pompa_pseudoconsole(std::shared_ptr<pseudo::SessionePseudo> sessione, std::shared_ptr<TestoCondiviso> testo) {
    const auto copia = [&] {
        const auto pulito = togli_sequenze_terminale(sessione->leggi_uscita());
        std::lock_guard blocco(testo->mutex);
        testo->testo = std::string(testo::primi_caratteri(pulito, 64000));
    };
    for (;;) {
        const auto codice = sessione->controlla();
        if (!codice || *codice) {
            // A program often ends right after its last words: they are copied once more, after
            // the reader has taken what the terminal still held.
            sessione->attendi_uscita_ferma();
            copia();
            return;
        }
        copia();
        // The pump alone still holds the session: nobody reads the text any more.
        if (sessione.use_count() == 1) return;
        std::this_thread::sleep_for(300ms);
    }
}

}  // namespace vrk::comune
