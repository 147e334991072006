// The invisible terminal ("terminale finto"): a program that wants a terminal runs attached to a
// pseudo-terminal of 80 by 40 cells (or the size the caller asks for), everything it writes to its
// screen is collected (the last 4 MiB), and the caller can type into it. The Linux answer is
// posix/pseudo.cpp (openpty), the Windows one windows/pseudo.cpp (the pseudo-console).
#pragma once

#include "piattaforma/esito.hpp"
#include "piattaforma/fd.hpp"
#include "piattaforma/processo.hpp"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace vrk::pseudo {

inline constexpr std::size_t massimo_uscita = 4194304;
inline constexpr unsigned short colonne = 80;
inline constexpr unsigned short righe = 40;

// The last `capacita` bytes of everything appended, oldest first.
class Anello {
public:
    explicit Anello(std::size_t capacita) : m_capacita(capacita) {}
    void aggiungi(std::string_view dati);
    std::string testo() const;
    // Every byte ever appended, also those dropped since: it grows while the program writes.
    std::size_t totale() const noexcept { return m_totale; }

private:
    std::size_t m_capacita;
    std::string m_dati;
    std::size_t m_inizio = 0;  // the oldest byte, once the buffer is full
    std::size_t m_totale = 0;
};

enum class PermettiBatch { No, Si };

// The terminal's size in cells. A program that lays its output out to the width (a sign-in that
// prints a long address) needs a wide one to keep a line whole.
struct Misura {
    unsigned short colonne = pseudo::colonne;
    unsigned short righe = pseudo::righe;
};

class SessionePseudo {
public:
    SessionePseudo(const SessionePseudo&) = delete;
    SessionePseudo& operator=(const SessionePseudo&) = delete;
    // Closes the terminal and kills the program's group if it still runs.
    ~SessionePseudo();

    // Everything collected so far; bytes that are not UTF-8 are replaced.
    std::string leggi_uscita() const;
    std::size_t byte_ricevuti() const;

    // Types bytes into the terminal (a carriage return ends a line as on a keyboard), under the
    // input lock and only while the input is open.
    Esito<> scrivi(std::string_view byte);
    bool ingresso_aperto() const;

    // Closes the input (once) and the terminal (once): the reader thread is stopped, waited for
    // at most 3 seconds, and the terminal hung up. Safe to call more than once and from several
    // threads.
    void chiudi();
    // Waits for the output to settle: two readings 150 ms apart agree, at most 1.5 s.
    void attendi_uscita_ferma() const;
    // Waits for the output to settle, closes, makes sure the program is gone, and returns the
    // output.
    std::string concludi();

    // The exit code once the program has ended; nothing while it runs.
    Esito<std::optional<int>> controlla();
    // Kills the program's group and reaps it.
    void termina();
    pid_t pid() const noexcept { return m_pid; }

private:
    friend Esito<std::shared_ptr<SessionePseudo>> avvia_pseudo(const processo::DescrizioneComando&, PermettiBatch,
                                                               Misura);
    SessionePseudo(processo::Figlio figlio, Fd terminale);
    void leggi();  // the reader thread's body
    // The reader's share, the same on every system: what it read goes to the ring, and its end
    // is told to whoever waits for it (for at most 3 seconds; true when it came).
    void raccogli(std::string_view letti);
    void segna_lettore_finito();
    bool attendi_lettore();

    mutable std::mutex m_mutex_uscita;
    Anello m_uscita{massimo_uscita};

    std::mutex m_mutex_figlio;
    processo::Figlio m_figlio;
    pid_t m_pid;

    mutable std::mutex m_mutex_ingresso;
    bool m_ingresso_aperto = true;

    std::mutex m_mutex_terminale;
    // POSIX: the master side; Windows: the console's output pipe. Closed only once the reader
    // has stopped.
    Fd m_terminale;
#ifdef _WIN32
    Fd m_scrittura;              // the console's input pipe
    void* m_console = nullptr;   // the pseudo-console; closing it ends the reader's last read
#else
    Fd m_ferma;  // an eventfd that tells the reader to stop
#endif
    std::thread m_lettore;
    std::mutex m_mutex_fine;
    std::condition_variable m_fine_lettore;
    bool m_lettore_finito = false;
};

// Starts the program of the description (program, arguments, environment changes and working
// folder; the console mode is not used) on a new pseudo-terminal, in a session of its own.
// Without `permetti_batch` a batch program is refused before anything is created.
Esito<std::shared_ptr<SessionePseudo>> avvia_pseudo(const processo::DescrizioneComando& descrizione,
                                                    PermettiBatch permetti_batch, Misura misura = {});

namespace interno {
// The start's error when the terminal itself could not be made, with the system's code in hex.
std::unexpected<Errore> console_non_creata(int numero);
}  // namespace interno

inline constexpr std::string_view testo_batch_rifiutato = "un .cmd o un .bat non parte nel terminale finto";

}  // namespace vrk::pseudo
