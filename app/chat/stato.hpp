// The chat's state and the context every chat command builds; private to the chat module.
//
// Locks: the chat mutex guards StatoChat. A child's standard-error buffer has its own mutex,
// taken only after the chat mutex. Events are collected under the chat mutex and emitted after it
// is released, one batch at a time. Lines for Claude Code are collected the same way and written
// after the events, outside the chat mutex: a write that waits for a child that is itself waiting
// for the reader must never hold the lock that the reader needs.
#pragma once

#include "app/chat/chat.hpp"
#include "app/chat/regole/regole.hpp"
#include "piattaforma/esito.hpp"
#include "piattaforma/fd.hpp"
#include "piattaforma/json.hpp"
#include "piattaforma/processo.hpp"

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vrk::chat::interno {

// The write end of a child's standard input, shared by whoever writes a line to it after the
// chat lock was released. One line at a time, whole.
class Ingresso {
public:
    explicit Ingresso(Fd fd);
    // Writes every byte, waiting at most a few seconds for a child that does not read.
    Esito<> scrivi(std::string_view riga);

private:
    std::mutex m_mutex;
    Fd m_fd;
};

// A child's standard error as the collector thread gathers it.
struct ErroriFiglio {
    std::mutex mutex;
    std::condition_variable finito_segnale;
    std::string testo;
    bool finito = false;  // the pipe has ended
};

struct ContestoChat;

// A permission request taken from Claude Code's output, decided away from the chat lock.
struct RichiestaPermesso {
    std::string id_richiesta;
    std::string strumento;
    json ingresso;
    json suggerimenti;  // its permission_suggestions; null when it has none
    std::string cartella;
    std::uint64_t generazione = 0;
};

// What deciding a request needs no lock for: the verdict, the call's register description and,
// for a card, the rule that may be offered as yes-always.
struct VerdettoRichiesta {
    regole::DecisionePermesso decisione;
    std::string descrizione;
    std::optional<std::string> regola;
};

// The permission requests of one child, decided in their order on a thread of their own: a
// decision that takes long holds neither the reader of the child's output nor the chat lock, so
// the stream, the page's commands and "Stop" go on meanwhile. The thread starts with the first
// request and ends once the record is gone and the request in hand is done.
class Decisioni {
public:
    explicit Decisioni(const ContestoChat& contesto);
    ~Decisioni();
    Decisioni(const Decisioni&) = delete;
    Decisioni& operator=(const Decisioni&) = delete;
    // False when no thread could be started: the caller then decides the request itself.
    bool manda(RichiestaPermesso richiesta);

    struct Coda;  // shared by the record and its thread (decisioni.cpp)

private:
    std::shared_ptr<Coda> m_coda;
};

// One running Claude Code child.
struct SessioneClaude {
    processo::Figlio processo;
    std::shared_ptr<Ingresso> ingresso;
    std::string cartella;
    std::string modello;
    std::string stop;  // the stop-switch word it was started under: "", "azioni" or "tutto"
    std::uint64_t generazione = 0;
    bool inglese = false;
    bool modo_auto = false;      // started with --permission-mode auto
    bool auto_impostato = false; // the settings' choice when it was started
    // Where its permission requests are decided; none in tests that drive the state by hand,
    // where each request is decided in place.
    std::unique_ptr<Decisioni> decisioni{};
};

// A permission question put to the customer.
struct Domanda {
    std::string id_richiesta;
    std::string cartella;
    std::string strumento;
    json ingresso;
    std::optional<std::string> regola;  // the rule offered as yes-always
    std::uint64_t generazione = 0;
};

struct StrumentoInCorso {
    std::string nome;
    std::string descrizione;
};

// What of one answer message already reached the page: its streamed deltas, joined, and the text
// blocks sent whole. Claude Code may send a message's blocks in several lines, or whole after
// streaming it.
struct TestoMostrato {
    std::string flusso;
    std::unordered_set<std::string> blocchi;
    bool operator==(const TestoMostrato&) const = default;
};

struct StatoChat {
    std::optional<SessioneClaude> figlio;
    std::uint64_t generazione = 0;
    std::uint64_t contatore_domande = 0;
    bool turno_in_corso = false;
    bool fermato = false;
    bool init_visto = false;
    bool conversazione_persa = false;
    std::optional<std::string> messaggio_in_sospeso;
    std::optional<std::string> id_sessione;
    std::string messaggio_corrente;
    std::unordered_map<std::string, TestoMostrato> messaggi_mostrati;  // by message id
    std::unordered_map<std::string, StrumentoInCorso> strumenti_in_corso;
    // The reading tools' calls of the turn: never registered when they run, only when a hook
    // refused them, as a refusal of the chat's rules is.
    std::unordered_map<std::string, StrumentoInCorso> letture_in_corso;
    // The requests of the running child handed to its decisions and not answered yet.
    std::unordered_set<std::string> in_decisione;
    // Keyed by the question's number: "p7" is 7, so the questions close in the order they came.
    std::map<std::uint64_t, Domanda> domande;
    std::string uscita_altro;
    std::shared_ptr<ErroriFiglio> errori = std::make_shared<ErroriFiglio>();
};

struct Condiviso {
    std::mutex mutex;
    // Set when a holder of the lock ended by an exception: the state may be half changed, so the
    // chat refuses to go on with it for the rest of the run.
    bool avvelenato = false;
    StatoChat stato;
    // Batches of events go to the page one whole batch at a time.
    std::mutex mutex_emissione;
};

// The chat lock. Destroyed during the unwinding of an exception, it leaves the chat poisoned.
class Blocco {
public:
    explicit Blocco(Condiviso& condiviso)
        : m_blocco(condiviso.mutex), m_condiviso(&condiviso), m_eccezioni(std::uncaught_exceptions()) {}
    ~Blocco() {
        if (m_blocco.owns_lock() && std::uncaught_exceptions() > m_eccezioni) m_condiviso->avvelenato = true;
    }
    Blocco(const Blocco&) = delete;
    Blocco& operator=(const Blocco&) = delete;

    bool avvelenato() const noexcept { return m_condiviso->avvelenato; }
    StatoChat& operator*() const noexcept { return m_condiviso->stato; }
    StatoChat* operator->() const noexcept { return &m_condiviso->stato; }
    void rilascia() { m_blocco.unlock(); }

private:
    std::unique_lock<std::mutex> m_blocco;
    Condiviso* m_condiviso;
    int m_eccezioni;
};

// What a command builds afresh from the machine and the settings; read-only afterwards and shared
// with the reader thread of the child that the command starts.
using Decisore = regole::DecisionePermesso (*)(std::string_view strumento, const json& ingresso, std::string_view cartella,
                                             std::string_view home, std::string_view stop);

struct ConfigurazioneChat {
    std::string home;
    std::string claude;
    std::string file_chat;
    std::string modello;
    std::string collegamenti;
    bool modo_auto = true;
    Decisore decidi = regole::decidi_permesso;  // another only in tests
};

using Emettitore = std::function<void(const json&)>;

struct ContestoChat {
    std::shared_ptr<Condiviso> condiviso;
    std::shared_ptr<const ConfigurazioneChat> configurazione;
    std::shared_ptr<const Emettitore> emettitore;
};

// What one step under the chat lock leaves for after its release: the events for the page, then
// the lines for Claude Code, each with the input of the child it is meant for.
struct Lotto {
    std::vector<json> eventi;
    std::vector<std::pair<std::shared_ptr<Ingresso>, std::string>> righe;

    void aggiungi(Lotto altro);
    // A line for the running child; nothing when there is none.
    void scrivi_al_figlio(const StatoChat& stato, const json& riga);
};

// The context, or the refusal text when Claude Code cannot be found.
Esito<ContestoChat> prepara_contesto_chat(guscio::Applicazione& app, const Chat& chat);

// With the lock released: the events in order (a whole batch at a time), then the lines. False
// when a line could not be written.
bool consegna(const ContestoChat& contesto, Lotto lotto);

// With the lock held: the pending questions closed as expired (refused with `rifiuto` when the
// asking child still runs), then the child killed and reaped, the generation advanced and the
// turn ended.
Lotto chiudi_turno(StatoChat& stato);
Lotto chiudi_richieste_aperte(StatoChat& stato, const std::optional<std::string>& rifiuto);

// Interrupts the turn in progress (see interrompi_chat).
void interrompi_turno(const ContestoChat& contesto, PerStop per_stop);

// "p" and the number.
std::string id_domanda(std::uint64_t numero);
std::optional<std::uint64_t> numero_domanda(std::string_view id);

// The user turn line written to Claude Code.
json turno_utente(std::string_view messaggio);

// Handles one message of Claude Code's standard output for the running child, with the lock held.
Lotto gestisci_messaggio_claude(const json& messaggio, const ConfigurazioneChat& configurazione, StatoChat& stato);

// A permission request's decision, without the lock; then its outcome, with the lock held: the
// answer to Claude Code, the register, the events and, for a card, the pending question.
VerdettoRichiesta decidi_richiesta(const RichiestaPermesso& richiesta, const ConfigurazioneChat& configurazione);
void applica_verdetto(RichiestaPermesso richiesta, VerdettoRichiesta verdetto, const ConfigurazioneChat& configurazione,
                      StatoChat& stato, Lotto& lotto);

// The text of a JSON line read from Claude Code: one object, or nothing.
std::optional<json> leggi_messaggio(std::string_view riga);
// The line without Unicode white space at either end.
std::string_view taglia_riga(std::string_view riga) noexcept;

// What the chat reads of a stream_event: its event's type, the message id of a message_start,
// the type and text of a delta. A field missing or of another type is absent.
struct EventoFlusso {
    bool evento = false;  // `event` is an object
    std::optional<std::string> tipo;
    std::optional<std::string> id_messaggio;
    bool delta = false;   // `delta` is an object
    std::optional<std::string> tipo_delta;
    std::optional<std::string> testo;
};
// The fields of a line that is a JSON object of type "stream_event"; nothing for any other line
// (which then goes the ordinary way). `riga` is valid UTF-8.
std::optional<EventoFlusso> leggi_evento_flusso(std::string_view riga);
void gestisci_evento_flusso(const EventoFlusso& evento, StatoChat& stato, Lotto& lotto);

// A line whose kind the chat reads without the document: a JSON object (checked whole, as the
// parser would) whose `type` is none of those handled from the parsed line, with the few fields
// such a line may carry. `riga` is valid UTF-8; nothing for any other line, which then goes the
// ordinary way. Claude Code's answer to the initialize request alone is some 20 KB.
struct RigaLeggera {
    std::optional<std::string> tipo;
    std::optional<std::string> sottotipo;
    std::optional<std::string> id_sessione;
};
std::optional<RigaLeggera> leggi_riga_leggera(std::string_view riga);
// A "system" line's handling from its fields, with the lock held.
void gestisci_sistema_campi(const std::optional<std::string>& sottotipo, const std::optional<std::string>& id,
                            const ConfigurazioneChat& configurazione, StatoChat& stato);

// What the chat can still read of a line nested too deep to parse: its kind and the few text
// fields that let it answer a permission request or end the turn.
struct CampiSuperficie {
    std::optional<std::string> tipo;
    std::optional<std::string> id_richiesta;
    std::optional<std::string> terminal_reason;
    std::optional<std::string> sottotipo;  // of its "request"
    std::optional<std::string> strumento;  // of its "request"
    std::optional<std::string> id_uso;     // of its "request"
};
// Nothing when the line is not an object; `riga` is valid UTF-8. Linear in the line.
std::optional<CampiSuperficie> leggi_superficie(std::string_view riga);
// A line too deep to parse, with the lock held: a permission request still gets its refusal and
// a result still ends the turn; any other line is left out.
Lotto gestisci_troppo_annidato(const CampiSuperficie& campi, const ConfigurazioneChat& configurazione, StatoChat& stato);

}  // namespace vrk::chat::interno
