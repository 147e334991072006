// The reader thread of a chat child: every line of its standard output to the stream handling,
// and at the end of the output the end of the turn, or a new conversation when the resumed one
// no longer exists.
#include "app/chat/figlio.hpp"
#include "app/chat/regole/regole.hpp"
#include "app/chat/sessioni.hpp"

#include "piattaforma/lingua.hpp"
#include "piattaforma/testo.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <exception>
#include <chrono>

namespace vrk::chat::interno {

namespace {

constexpr std::size_t buffer_lettura = 8192;
constexpr std::size_t caratteri_fine = 500;
constexpr auto attesa_errori = std::chrono::milliseconds(500);

bool solo_ascii(std::string_view t) noexcept {
    std::size_t i = 0;
    for (; i + 8 <= t.size(); i += 8) {
        std::uint64_t parola;
        std::memcpy(&parola, t.data() + i, 8);
        if (parola & 0x8080808080808080ULL) return false;
    }
    for (; i < t.size(); ++i)
        if (static_cast<unsigned char>(t[i]) >= 0x80) return false;
    return true;
}

// A line as valid UTF-8: most lines are ASCII or already valid and are copied once; only a bad
// line pays for the replacement, character by character.
std::string utf8_riga(std::string_view riga) {
    if (solo_ascii(riga) || testo::utf8_valido(riga)) return std::string(riga);
    return testo::utf8_sostituisci(riga);
}

// Lines of a pipe through a fixed buffer. A line that is not valid UTF-8 comes with replacement
// characters: one bad byte from Claude Code must not end the reading of the rest. Lines are
// taken from the front of the buffer by moving a mark; what is left is moved down only when
// more is read.
class LettoreRighe {
public:
    explicit LettoreRighe(Fd fd) : m_fd(std::move(fd)) {}

    // The next line without its "\n" (and a "\r" before it); nothing at the end or on an error.
    std::optional<std::string> leggi() {
        for (;;) {
            if (const auto a_capo = m_attesa.find('\n', m_cercato); a_capo != std::string::npos) {
                std::string_view riga(m_attesa.data() + m_inizio, a_capo - m_inizio);
                if (riga.ends_with('\r')) riga.remove_suffix(1);
                std::string uscita = utf8_riga(riga);
                m_inizio = m_cercato = a_capo + 1;
                return uscita;
            }
            m_cercato = m_attesa.size();
            if (m_fine) {
                if (m_inizio == m_attesa.size()) return std::nullopt;
                std::string uscita = utf8_riga(std::string_view(m_attesa).substr(m_inizio));
                m_attesa.clear();
                m_inizio = m_cercato = 0;
                return uscita;
            }
            m_attesa.erase(0, m_inizio);
            m_cercato -= m_inizio;
            m_inizio = 0;
            char buffer[buffer_lettura];
            const ssize_t letti = ::read(m_fd.get(), buffer, sizeof buffer);
            if (letti < 0 && errno == EINTR) continue;
            if (letti <= 0) {
                m_fine = true;
                continue;
            }
            m_attesa.append(buffer, static_cast<std::size_t>(letti));
        }
    }

private:
    Fd m_fd;
    std::string m_attesa;
    std::size_t m_inizio = 0;   // the start of the next line
    std::size_t m_cercato = 0;  // no line feed between m_inizio and this position
    bool m_fine = false;
};

std::string ultimi_caratteri(std::string_view testo, std::size_t n) {
    const auto totale = testo::conta_caratteri(testo);
    if (totale <= n) return std::string(testo);
    std::size_t pos = 0;
    for (std::size_t saltati = 0; saltati < totale - n; ++saltati) (void)testo::leggi_carattere(testo, pos);
    return std::string(testo.substr(pos));
}

// One line with the lock held: dropped when it comes from a child that is no longer the chat's.
Lotto gestisci_riga(const ContestoChat& contesto, std::uint64_t generazione, const std::string& riga) {
    Blocco stato(*contesto.condiviso);
    if (stato.avvelenato() || stato->generazione != generazione) return {};
    return gestisci_riga_claude(riga, *contesto.configurazione, *stato);
}

// The customer's message again, in a new conversation: the resumed one is gone.
void ricomincia(const ContestoChat& contesto, StatoChat& stato, const std::string& cartella, const std::string& stop,
                const std::string& messaggio, Lotto& lotto) {
    dimentica_sessione_cartella(contesto.configurazione->file_chat, cartella);
    lotto.eventi.push_back({{"testo", tr("Non ho ritrovato la conversazione di prima: ne comincio una nuova.",
                                         "I couldn’t find the earlier conversation: I’m starting a new one.")},
                            {"tipo", "avviso"}});
    if (avvia_claude_chat(contesto, stato, cartella, stop, lotto)) {
        lotto.scrivi_al_figlio(stato, turno_utente(messaggio));
        stato.turno_in_corso = true;
        return;
    }
    stato.turno_in_corso = false;
    lotto.eventi.push_back({{"messaggio", regole::testo_errore_claude("errore")}, {"motivo", "errore"}, {"ok", false}, {"tipo", "fine"}});
}

struct FineUscita {
    Lotto lotto;
    std::optional<std::uint64_t> nuova_generazione;  // the restarted child, whose first lines are ours to write
};

FineUscita fine_uscita(const ContestoChat& contesto, std::uint64_t generazione) {
    FineUscita fine;
    Blocco stato(*contesto.condiviso);
    if (stato.avvelenato() || stato->generazione != generazione || !stato->figlio) return fine;
    // The child's end is the output's end; what may still run in its group goes with it.
    std::optional<SessioneClaude> vecchio = std::move(stato->figlio);
    stato->figlio.reset();
    vecchio->processo.termina();

    std::string errori;
    {
        // The child is gone, so its error pipe is ending: what it said last is worth the wait.
        std::unique_lock blocco(stato->errori->mutex);
        stato->errori->finito_segnale.wait_for(blocco, attesa_errori, [&] { return stato->errori->finito; });
        errori = stato->errori->testo;
    }
    const std::string testo_fine = stato->uscita_altro + "\n" + errori;
    bool persa = stato->conversazione_persa;
    if (!persa && !stato->init_visto && stato->messaggio_in_sospeso)
        persa = testo_fine.find("No conversation found") != std::string::npos;
    const auto messaggio = std::exchange(stato->messaggio_in_sospeso, std::nullopt);

    if (persa && messaggio) {
        ricomincia(contesto, *stato, vecchio->cartella, vecchio->stop, *messaggio, fine.lotto);
        if (stato->figlio) fine.nuova_generazione = stato->generazione;
        return fine;
    }
    if (stato->turno_in_corso) {
        stato->turno_in_corso = false;
        fine.lotto.aggiungi(chiudi_richieste_aperte(*stato, std::nullopt));
        const auto classe = std::string(regole::classifica_errore_claude(testo_fine));
        regole::salva_ultimo_errore(contesto.configurazione->home, "chat (chiusa)", classe, ultimi_caratteri(testo_fine, caratteri_fine));
        fine.lotto.eventi.push_back({{"messaggio", regole::testo_errore_claude(classe)}, {"motivo", classe}, {"ok", false}, {"tipo", "fine"}});
    }
    ++stato->generazione;
    return fine;
}

void leggi_fino_alla_fine(ContestoChat contesto, std::uint64_t generazione, Fd uscita) {
    {
        // The output pipe closes with its reader, before the end is handled.
        LettoreRighe lettore(std::move(uscita));
        while (auto riga = lettore.leggi()) (void)consegna(contesto, gestisci_riga(contesto, generazione, *riga));
    }

    auto fine = fine_uscita(contesto, generazione);
    if (consegna(contesto, std::move(fine.lotto)) || !fine.nuova_generazione) return;
    // The message did not reach the new conversation either.
    Lotto lotto;
    {
        Blocco stato(*contesto.condiviso);
        if (stato.avvelenato() || stato->generazione != *fine.nuova_generazione || !stato->turno_in_corso) return;
        stato->turno_in_corso = false;
        lotto.eventi.push_back(
            {{"messaggio", regole::testo_errore_claude("errore")}, {"motivo", "errore"}, {"ok", false}, {"tipo", "fine"}});
    }
    (void)consegna(contesto, std::move(lotto));
}

}  // namespace

// White space off both ends; the end is walked backwards, so a long line is not decoded twice.
std::string_view taglia_riga(std::string_view riga) noexcept {
    riga = testo::taglia_inizio(riga);
    while (!riga.empty()) {
        std::size_t inizio = riga.size() - 1;
        while (inizio > 0 && (static_cast<unsigned char>(riga[inizio]) & 0xC0) == 0x80 && riga.size() - inizio < 4) --inizio;
        std::size_t pos = inizio;
        const auto c = testo::leggi_carattere(riga, pos);
        if (!c || pos != riga.size() || !testo::e_spazio(*c)) break;
        riga.remove_suffix(riga.size() - inizio);
    }
    return riga;
}

Lotto gestisci_riga_claude(std::string_view riga, const ConfigurazioneChat& configurazione, StatoChat& stato) {
    const auto tagliata = taglia_riga(riga);
    Lotto lotto;
    if (auto evento = leggi_evento_flusso(tagliata)) {
        gestisci_evento_flusso(*evento, stato, lotto);
        return lotto;
    }
    if (auto leggera = leggi_riga_leggera(tagliata)) {
        if (leggera->tipo == "system") gestisci_sistema_campi(leggera->sottotipo, leggera->id_sessione, configurazione, stato);
        return lotto;
    }
    if (troppo_annidato(tagliata)) {
        // Such a line is never parsed whole; what it is still decides what must follow it.
        std::fprintf(stderr, "Velandrino VRK77: a line of Claude Code's output nested deeper than %d levels was read only on its surface\n",
                     annidamento_massimo);
        if (const auto campi = leggi_superficie(tagliata)) return gestisci_troppo_annidato(*campi, configurazione, stato);
        return lotto;
    }
    if (auto messaggio = leggi_messaggio(tagliata)) return gestisci_messaggio_claude(*messaggio, configurazione, stato);
    aggiungi_altro(stato.uscita_altro, riga);
    return lotto;
}

void aggiungi_altro(std::string& altro, std::string_view riga) {
    if (altro.size() >= massimo_altro) return;
    altro += testo::primi_caratteri(riga, caratteri_altro);
    altro += '\n';
}

void leggi_uscita_chat(ContestoChat contesto, std::uint64_t generazione, Fd uscita) {
    // An exception must not end the application from this detached thread; the chat lock it held
    // is poisoned by then, and the chat says so to the next command.
    try {
        leggi_fino_alla_fine(contesto, generazione, std::move(uscita));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Velandrino VRK77: the chat's reader ended with an exception: %s\n", e.what());
    }
}

}  // namespace vrk::chat::interno
