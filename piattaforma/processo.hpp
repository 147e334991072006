// How the system starts outside programs: one plain description of a start, a child process
// that is an object (its destructor kills and reaps a child that still runs), the bounded run that
// collects both outputs, and the detached start. The Linux answers are in posix/processo.cpp.
//
// Every child gets its own process group, an environment built explicitly from the description
// and a program resolved to an absolute path by our own search over the absolute PATH entries;
// no shell and no exec*p is involved. Time-outs and cancels kill the whole group.
#pragma once

#include "piattaforma/esito.hpp"
#include "piattaforma/fd.hpp"
#include "piattaforma/percorsi.hpp"

#include <sys/types.h>

#include <array>
#include <atomic>
#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vrk::processo {

// What console the child gets on a system that has consoles; on POSIX systems a child never
// opens a window by itself, so the mode changes nothing there.
enum class Console { Invariata, Nascosta, NuovaFinestra };

struct DescrizioneComando {
    std::string programma{};  // a path, or a name looked up in the child's PATH
    std::vector<std::string> argomenti{};
    std::vector<std::pair<std::string, std::string>> imposta{};  // later pairs win
    std::vector<std::string> togli{};
    bool svuota_ambiente = false;
    std::optional<std::string> cartella_lavoro{};
    Console console = Console::Invariata;
};

DescrizioneComando con_variabile(DescrizioneComando descrizione, std::string nome, std::string valore);
DescrizioneComando con_argomenti(DescrizioneComando descrizione, std::span<const std::string> testi);

// Variables as "NAME=value" texts, as an environment block holds them.
using Ambiente = std::vector<std::string>;

VRK_OSPITE_WINDOWS namespace windows {

// The child's environment: `base` (ignored when the description empties it), the removals, then
// the settings; names compared without regard to ASCII case, as Windows does.
Ambiente ambiente_figlio(const Ambiente& base, const DescrizioneComando& descrizione);
// The files a bare program name may be, in the order a console start tries them: the PATH split
// at ";", each piece trimmed of white space and trailing backslashes; the name itself when it ends
// in .exe or .com, else the name with .exe and then with .com.
std::vector<std::string> candidati_nome(std::string_view nome, std::string_view path);
// Batch files would be run through cmd.exe, whose argument rules differ from every program's.
bool e_batch(std::string_view programma);
// One argument as the usual splitter of a program's command line reads it back.
std::string argomento_riga(std::string_view argomento);
// The program in double quotes, then each argument after one space.
std::string riga_di_comando(std::string_view programma, std::span<const std::string> argomenti);

}  // namespace windows

VRK_OSPITE_POSIX namespace posix {

// As the Windows form, but names are compared exactly.
Ambiente ambiente_figlio(const Ambiente& base, const DescrizioneComando& descrizione);
// The candidates for a bare name: each absolute PATH entry joined with the name. Empty and
// relative entries are left out: they would make the current folder a place to run programs from.
std::vector<std::string> candidati_nome(std::string_view nome, std::string_view path);
// A POSIX system runs scripts by their interpreter line; there is no batch form to refuse.
inline bool e_batch(std::string_view) { return false; }

}  // namespace posix

// The value of NAME in an environment block, if present.
std::optional<std::string> valore_in(const Ambiente& ambiente, std::string_view nome);
// The application's own environment as it is now.
Ambiente ambiente_attuale();

// True for an existing regular file (links followed) that the process may execute.
bool e_eseguibile(const std::string& percorso);
// The first candidate of `candidati_nome` that is executable.
std::optional<std::string> cerca_nel_path(std::string_view nome, std::string_view path);
// The absolute path that a description's program names, for a child with environment
// `ambiente`: a text with "/" is made absolute against the current folder; a bare name is
// looked up in the PATH of that environment.
Esito<std::string> risolvi_programma(std::string_view programma, const Ambiente& ambiente);

// SIGPIPE would kill the whole application when a child closes its input early; the runners
// call this before their first start, and the application's start-up may call it too.
void prepara_processi();

// A way to stop a run from another thread: the run kills its child and answers Annullato.
class Annullamento {
public:
    Annullamento();
    void annulla() noexcept;
    bool annullato() const noexcept;
    // A descriptor that becomes readable once annulla() has been called.
    int descrittore() const noexcept { return m_evento.get(); }

private:
    Fd m_evento;
    std::atomic<bool> m_annullato{false};
};

// Where each standard stream of a child goes. `Descrittore` hands the child a copy of one of our
// descriptors (a log file opened for appending), named in `descrittori` by stream number.
enum class Flusso { Eredita, Nullo, Tubo, Descrittore };
struct Flussi {
    Flusso ingresso = Flusso::Nullo;
    Flusso uscita = Flusso::Tubo;
    Flusso errori = Flusso::Tubo;
    std::array<int, 3> descrittori{-1, -1, -1};
};

// A started child, leader of its own process group. Move-only; the one owner kills and reaps.
class Figlio {
public:
    // Resolves the program, builds the environment and starts it; the pipes asked for in `flussi`
    // are the parent's ends, close-on-exec and blocking.
    static Esito<Figlio> avvia(const DescrizioneComando& descrizione, Flussi flussi = {});
    // Takes ownership of a child started elsewhere (the pseudo-console starts its own).
    static Figlio adotta(pid_t pid);

    Figlio() = default;
    Figlio(Figlio&& altro) noexcept;
    Figlio& operator=(Figlio&& altro) noexcept;
    Figlio(const Figlio&) = delete;
    Figlio& operator=(const Figlio&) = delete;
    // Still running: TERM the group, short wait, KILL the group, reap.
    ~Figlio();

    pid_t pid() const noexcept { return m_pid; }
    Fd& ingresso() noexcept { return m_ingresso; }
    Fd& uscita() noexcept { return m_uscita; }
    Fd& errori() noexcept { return m_errori; }
    // A descriptor that becomes readable when the child ends (-1 when the system has none).
    int descrittore_fine() const noexcept { return m_pidfd.get(); }

    // The exit code once the child has ended and been reaped; nothing while it runs. An exit by
    // a signal reads as 128 plus the signal's number, as shells report it.
    Esito<std::optional<int>> controlla();
    // Waits until the child ends or the instant passes.
    Esito<std::optional<int>> attendi_fino(std::chrono::steady_clock::time_point limite);
    Esito<int> attendi();
    std::optional<int> codice() const noexcept { return m_codice; }
    bool in_corso() const noexcept { return m_pid > 0 && !m_codice; }

    // TERM to the whole group, a short wait, KILL to the group, then the reaping. Safe to call
    // on a child that has ended.
    void termina() noexcept;
    // Lets the child run on by itself: a detached thread reaps it when it ends, so no zombie stays.
    void lascia_andare() noexcept;

private:
    explicit Figlio(pid_t pid);
    // The exit without reaping it, so that the pid cannot be reused while the group is signalled.
    bool e_finito_senza_raccogliere();
    void raccogli_bloccando() noexcept;

    pid_t m_pid = -1;
    Fd m_pidfd;
    Fd m_ingresso, m_uscita, m_errori;
    std::optional<int> m_codice;
};

// What a bounded run collected: the exit code and both outputs as the child wrote them.
struct UscitaGrezza {
    int codice = 0;
    std::string uscita;
    std::string errori;
};

struct OpzioniEsecuzione {
    // Bytes for the standard input, which is then a pipe closed after them; nothing makes it the
    // null device.
    std::optional<std::string_view> ingresso{};
    // The run expires only when the elapsed time is strictly greater than this.
    std::chrono::nanoseconds limite = std::chrono::seconds(30);
    const Annullamento* annullamento = nullptr;
};

// Runs the description to its end with both outputs read at the same time. Errors: Avvio (the
// system's description of the failure), TempoScaduto ("tempo scaduto"), Annullato, Sistema (the
// wait failed). On a time-out, a cancel or a failed wait the group is killed and the child
// reaped; output read so far is dropped. A grandchild that keeps an output open after the child's
// end is not waited for beyond a short drain.
Esito<UscitaGrezza> esegui(const DescrizioneComando& descrizione, const OpzioniEsecuzione& opzioni);

// The fixed 30-second bounded run.
Esito<UscitaGrezza> esegui_con_limite(const DescrizioneComando& descrizione,
                                      std::optional<std::string_view> ingresso);

// Starts the program with the standard streams inherited and lets it go.
Esito<> avvia_staccato(const DescrizioneComando& descrizione);

// The runners' time-out text, in the customer's language; a caller that knows who was slow says
// so in its own words.
std::string testo_tempo_scaduto();

}  // namespace vrk::processo
