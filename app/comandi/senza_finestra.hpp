// The headless command runner: the records and the dispatcher without a window, for integration
// tests and for trying a command by hand.
//
//     velandrino-comando [--attendi EVENTO[:tipo] [--volte N]] [--secondi N] [--byte] NOME ['JSON']
//
// Prints one JSON line per thing that happens, in the order it happens: the reply of the command
// (`{"ok":…}` or `{"errore":…}`), every event (`{"evento":NOME,"dati":…}`) and, while it waits for
// the reply or an event, the replies of the further calls it reads from standard input, one JSON object a line
// (`{"comando":NOME,"argomenti":{…}}`), each printed with its name (`{"comando":NOME,"ok":…}`).
// Confirm boxes are answered as dry-run mode answers them (VRK_AUTO), otherwise declined; pickers
// choose nothing. Notes on dialogs go to standard error.
#pragma once

#include "app/comandi/motore.hpp"
#include "guscio/guscio.hpp"
#include "piattaforma/esito.hpp"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace vrk::comandi::senza_finestra {

enum Uscita : int {
    Riuscito = 0,    // the reply was a success (and the awaited event came)
    Rifiutato = 1,   // the command rejected, or the name is not a command
    NonRiuscito = 2, // a usage error, or no reply or no awaited event in time
};

struct Attesa {
    std::string evento;
    std::optional<std::string> tipo;  // the payload's `tipo` must be this too
    unsigned volte = 1;               // the wait ends at this many such events
};

struct Opzioni {
    std::string nome;
    guscio::Corpo corpo = json::object();
    std::optional<Attesa> attesa;
    std::chrono::seconds limite{60};  // for the reply and for the awaited event
};

extern const std::string_view uso;

// The command line without the program's own name; a usage error's text otherwise.
Esito<Opzioni> leggi_opzioni(std::span<const std::string_view> argomenti);

// Writes whole lines from any thread.
class Righe {
public:
    explicit Righe(std::ostream& flusso) : m_flusso(flusso) {}
    void scrivi(std::string_view riga);

private:
    std::mutex m_mutex;
    std::ostream& m_flusso;
};

class Sessione {
public:
    // `gestori` as for Motore; `uscita` gets the JSON lines, `diagnostica` the notes.
    Sessione(std::ostream& uscita, std::ostream& diagnostica, std::span<const Gestore> gestori);
    ~Sessione();
    Sessione(const Sessione&) = delete;
    Sessione& operator=(const Sessione&) = delete;

    // Runs the command of `opzioni` and waits as they say; further calls are read from the
    // descriptor `ingresso` while the reply or an event is awaited. Returns the exit status.
    int esegui(Opzioni opzioni, int ingresso);
    // Ends what the managed records keep running (the chat's child), before the process exits.
    void chiudi();

    void evento(std::string_view nome, const json& dati);

private:
    class Dialoghi;
    class Eventi;

    bool finito() const;  // with m_mutex held
    void chiama(std::string nome, guscio::Corpo corpo, bool principale);
    void leggi_chiamate(std::string& accumulo, std::string_view letti);

    Righe m_uscita;
    Righe m_diagnostica;
    std::unique_ptr<Dialoghi> m_dialoghi;
    std::unique_ptr<Eventi> m_eventi;
    guscio::Applicazione m_app;
    Motore m_motore;

    mutable std::mutex m_mutex;
    std::condition_variable m_cambiato;
    std::optional<Attesa> m_attesa;
    std::optional<bool> m_riuscita;  // the main reply, once it came
    unsigned m_eventi_arrivati = 0;
};

}  // namespace vrk::comandi::senza_finestra
