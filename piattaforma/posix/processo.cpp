// Child processes on POSIX systems: posix_spawn with close-on-exec pipes, one process group per
// child, an explicit environment, pidfd waits, and the bounded run as one poll loop on the
// calling thread (both outputs and the input are served together, so nothing can block).
// (glibc 2.36 declares pidfd_open without C linkage for C++, so the system call is made directly.)
#include "piattaforma/lingua.hpp"
#include "piattaforma/posix/avvio.hpp"
#include "piattaforma/processo.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <mutex>
#include <thread>

extern char** environ;

namespace vrk::processo {

using Orologio = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// How long a TERMed group gets before KILL, and how long a run keeps reading after its child
// ended (a grandchild may hold the pipes open for as long as it lives).
constexpr auto attesa_termine = 300ms;
constexpr auto drenaggio = 200ms;

// Why a program did not start, for the caller's "… non parte: " sentence.
Errore errore_avvio(int numero) {
    std::string perche;
    if (numero == ENOENT)
        perche = tr("non si trova", "it can’t be found");
    else if (numero == EACCES || numero == EPERM)
        perche = tr("il sistema non lo lascia partire", "the system doesn’t let it start");
    else
        perche = motivo_di_sistema(numero);
    return Errore{TipoErrore::Avvio, std::move(perche), numero, Errore::da_errno("posix_spawn", numero).dettaglio};
}

int codice_da_stato(int stato) {
    if (WIFEXITED(stato)) return WEXITSTATUS(stato);
    if (WIFSIGNALED(stato)) return 128 + WTERMSIG(stato);
    return -1;
}

// Waits on the descriptors until one is ready or the instant passes; nothing means "forever".
int attendi_descrittori(pollfd* voci, nfds_t quante, std::optional<Orologio::time_point> limite) {
    timespec attesa{};
    timespec* puntatore = nullptr;
    if (limite) {
        const auto resto = std::max(Orologio::duration::zero(), *limite - Orologio::now());
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(resto).count();
        attesa.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
        attesa.tv_nsec = static_cast<long>(ns % 1'000'000'000);
        puntatore = &attesa;
    }
    return ::ppoll(voci, quante, puntatore, nullptr);
}

Orologio::time_point somma_satura(Orologio::time_point t, std::chrono::nanoseconds durata) {
    const auto massimo = Orologio::time_point::max() - t;
    if (durata > massimo) return Orologio::time_point::max();
    return t + std::chrono::duration_cast<Orologio::duration>(durata);
}

Esito<std::pair<Fd, Fd>> tubo() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(errore_avvio(errno));
    return std::pair{Fd(fds[0]), Fd(fds[1])};
}

void non_bloccante(const Fd& fd) {
    if (fd) ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) | O_NONBLOCK);
}

class AzioniFile {
public:
    AzioniFile() { ::posix_spawn_file_actions_init(&m_azioni); }
    ~AzioniFile() { ::posix_spawn_file_actions_destroy(&m_azioni); }
    AzioniFile(const AzioniFile&) = delete;
    AzioniFile& operator=(const AzioniFile&) = delete;
    posix_spawn_file_actions_t* get() { return &m_azioni; }

private:
    posix_spawn_file_actions_t m_azioni;
};

class Attributi {
public:
    Attributi() { ::posix_spawnattr_init(&m_attributi); }
    ~Attributi() { ::posix_spawnattr_destroy(&m_attributi); }
    Attributi(const Attributi&) = delete;
    Attributi& operator=(const Attributi&) = delete;
    posix_spawnattr_t* get() { return &m_attributi; }

private:
    posix_spawnattr_t m_attributi;
};

std::vector<char*> puntatori(std::vector<std::string>& testi) {
    std::vector<char*> p;
    p.reserve(testi.size() + 1);
    for (auto& t : testi) p.push_back(t.data());
    p.push_back(nullptr);
    return p;
}

}  // namespace

void prepara_processi() {
    static std::once_flag una_volta;
    // SIGPIPE would kill the whole application when a child closes its input early; a write
    // then fails with EPIPE instead, which the runners treat as the end of the input.
    std::call_once(una_volta, [] { ::signal(SIGPIPE, SIG_IGN); });
}

Ambiente ambiente_attuale() {
    Ambiente ambiente;
    for (char** voce = environ; voce && *voce; ++voce) ambiente.emplace_back(*voce);
    return ambiente;
}

bool e_eseguibile(const std::string& percorso) {
    struct stat info{};
    if (::stat(percorso.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    return ::faccessat(AT_FDCWD, percorso.c_str(), X_OK, AT_EACCESS) == 0;
}

std::optional<std::string> cerca_nel_path(std::string_view nome, std::string_view path) {
    for (auto& candidato : posix::candidati_nome(nome, path))
        if (e_eseguibile(candidato)) return std::move(candidato);
    return std::nullopt;
}

Esito<std::string> risolvi_programma(std::string_view programma, const Ambiente& ambiente) {
    if (programma.empty()) return std::unexpected(errore_avvio(ENOENT));
    if (programma.find('/') != std::string_view::npos) {
        if (programma.front() == '/') return std::string(programma);
        // Relative to the application's folder, not the child's: the child may start elsewhere.
        char qui[PATH_MAX];
        if (!::getcwd(qui, sizeof qui)) return std::unexpected(errore_avvio(errno));
        return percorsi::posix::unisci_percorso(qui, {programma});
    }
    if (auto trovato = cerca_nel_path(programma, valore_in(ambiente, "PATH").value_or("")))
        return std::move(*trovato);
    return std::unexpected(errore_avvio(ENOENT));
}

namespace interno {

Esito<Avvio> prepara(const DescrizioneComando& d) {
    Avvio avvio;
    avvio.ambiente = posix::ambiente_figlio(ambiente_attuale(), d);
    PROVA_ASSEGNA(programma, risolvi_programma(d.programma, avvio.ambiente));
    avvio.programma = std::move(programma);
    avvio.argomenti.push_back(d.programma);
    avvio.argomenti.insert(avvio.argomenti.end(), d.argomenti.begin(), d.argomenti.end());
    avvio.cartella = d.cartella_lavoro;
    return avvio;
}

Esito<pid_t> genera(const Avvio& avvio, posix_spawn_file_actions_t* azioni, Separazione separazione) {
    prepara_processi();
    if (avvio.cartella && ::posix_spawn_file_actions_addchdir_np(azioni, avvio.cartella->c_str()) != 0)
        return std::unexpected(errore_avvio(ENOMEM));
    // Descriptors that a library opened without close-on-exec must not reach the child.
    ::posix_spawn_file_actions_addclosefrom_np(azioni, 3);

    Attributi attributi;
    sigset_t vuoto, predefiniti;
    sigemptyset(&vuoto);
    sigemptyset(&predefiniti);
    // An ignored signal stays ignored across exec; the child must get SIGPIPE back.
    sigaddset(&predefiniti, SIGPIPE);
    short bandiere = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    bandiere |= separazione == Separazione::Sessione ? POSIX_SPAWN_SETSID : POSIX_SPAWN_SETPGROUP;
    ::posix_spawnattr_setflags(attributi.get(), bandiere);
    ::posix_spawnattr_setsigmask(attributi.get(), &vuoto);
    ::posix_spawnattr_setsigdefault(attributi.get(), &predefiniti);
    ::posix_spawnattr_setpgroup(attributi.get(), 0);

    auto argomenti = avvio.argomenti;
    auto ambiente = avvio.ambiente;
    auto argv = puntatori(argomenti);
    auto envp = puntatori(ambiente);
    pid_t pid = -1;
    if (const int r = ::posix_spawn(&pid, avvio.programma.c_str(), azioni, attributi.get(), argv.data(), envp.data());
        r != 0)
        return std::unexpected(errore_avvio(r));
    return pid;
}

}  // namespace interno

Annullamento::Annullamento() : m_evento(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

void Annullamento::annulla() noexcept {
    m_annullato.store(true);
    const std::uint64_t uno = 1;
    if (!m_evento) return;
    // An eventfd write of 8 bytes cannot be short; a full counter only means it is readable already.
    [[maybe_unused]] const auto scritti = ::write(m_evento.get(), &uno, sizeof uno);
}

bool Annullamento::annullato() const noexcept { return m_annullato.load(); }

Figlio::Figlio(pid_t pid) : m_pid(pid), m_pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))) {}

Figlio Figlio::adotta(pid_t pid) { return Figlio(pid); }

Figlio::~Figlio() { termina(); }

Esito<Figlio> Figlio::avvia(const DescrizioneComando& descrizione, Flussi flussi) {
    PROVA_ASSEGNA(avvio, interno::prepara(descrizione));
    AzioniFile azioni;
    Fd estremi_figlio[3];
    Fd estremi_nostri[3];
    const Flusso scelte[3] = {flussi.ingresso, flussi.uscita, flussi.errori};
    for (int n = 0; n < 3; ++n) {
        if (scelte[n] == Flusso::Tubo) {
            PROVA_ASSEGNA(coppia, tubo());
            // The child reads its input from the reading end and writes its outputs to the other.
            estremi_figlio[n] = n == 0 ? std::move(coppia.first) : std::move(coppia.second);
            estremi_nostri[n] = n == 0 ? std::move(coppia.second) : std::move(coppia.first);
            ::posix_spawn_file_actions_adddup2(azioni.get(), estremi_figlio[n].get(), n);
        } else if (scelte[n] == Flusso::Nullo) {
            ::posix_spawn_file_actions_addopen(azioni.get(), n, "/dev/null", n == 0 ? O_RDONLY : O_WRONLY, 0);
        } else if (scelte[n] == Flusso::Descrittore) {
            const int descrittore = flussi.descrittori[static_cast<std::size_t>(n)];
            if (descrittore < 0) return errore(TipoErrore::Argomenti, "flusso " + std::to_string(n) + " senza descrittore");
            ::posix_spawn_file_actions_adddup2(azioni.get(), descrittore, n);
        }
    }
    PROVA_ASSEGNA(pid, interno::genera(avvio, azioni.get(), interno::Separazione::Gruppo));
    Figlio figlio(pid);
    figlio.m_ingresso = std::move(estremi_nostri[0]);
    figlio.m_uscita = std::move(estremi_nostri[1]);
    figlio.m_errori = std::move(estremi_nostri[2]);
    return figlio;
}

Esito<std::optional<int>> Figlio::controlla() {
    if (m_codice || m_pid <= 0) return m_codice;
    int stato = 0;
    pid_t r;
    do r = ::waitpid(m_pid, &stato, WNOHANG);
    while (r < 0 && errno == EINTR);
    if (r < 0) return errore_errno("waitpid", errno);
    if (r == 0) return std::optional<int>{};
    m_codice = codice_da_stato(stato);
    m_pidfd.chiudi();
    return m_codice;
}

Esito<std::optional<int>> Figlio::attendi_fino(Orologio::time_point limite) {
    for (;;) {
        PROVA_ASSEGNA(codice, controlla());
        if (codice || Orologio::now() >= limite) return codice;
        if (m_pidfd) {
            pollfd voce{m_pidfd.get(), POLLIN, 0};
            attendi_descrittori(&voce, 1, limite);
        } else {
            std::this_thread::sleep_for(std::min<Orologio::duration>(5ms, limite - Orologio::now()));
        }
    }
}

Esito<int> Figlio::attendi() {
    PROVA_ASSEGNA(codice, attendi_fino(Orologio::time_point::max()));
    return codice.value_or(-1);
}

bool Figlio::e_finito_senza_raccogliere() {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return errno == ECHILD;
    return info.si_pid != 0;
}

void Figlio::raccogli_bloccando() noexcept {
    int stato = 0;
    pid_t r;
    do r = ::waitpid(m_pid, &stato, 0);
    while (r < 0 && errno == EINTR);
    m_codice = r == m_pid ? codice_da_stato(stato) : -1;
    m_pidfd.chiudi();
}

void Figlio::termina() noexcept {
    if (!in_corso()) return;
    // A child that has already ended is only reaped: what it left running in its group (a
    // service it started) is not ours to kill.
    if (!e_finito_senza_raccogliere()) {
        ::kill(-m_pid, SIGTERM);
        const auto limite = Orologio::now() + attesa_termine;
        while (!e_finito_senza_raccogliere() && Orologio::now() < limite) {
            if (m_pidfd) {
                pollfd voce{m_pidfd.get(), POLLIN, 0};
                attendi_descrittori(&voce, 1, limite);
            } else {
                std::this_thread::sleep_for(5ms);
            }
        }
        // The leader is not reaped yet, so its pid cannot name another group while we signal.
        ::kill(-m_pid, SIGKILL);
    }
    raccogli_bloccando();
}

void Figlio::lascia_andare() noexcept {
    if (!in_corso()) return;
    const pid_t pid = std::exchange(m_pid, -1);
    m_pidfd.chiudi();
    std::thread([pid] {
        int stato = 0;
        while (::waitpid(pid, &stato, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

namespace {

// One standard output being collected; closed at its end or on a read error.
void leggi_disponibile(Fd& fd, std::string& destinazione) {
    char blocco[65536];
    for (;;) {
        const auto letti = ::read(fd.get(), blocco, sizeof blocco);
        if (letti > 0) {
            destinazione.append(blocco, static_cast<std::size_t>(letti));
            if (static_cast<std::size_t>(letti) < sizeof blocco) return;
            continue;
        }
        if (letti < 0 && errno == EINTR) continue;
        if (letti < 0 && errno == EAGAIN) return;
        fd.chiudi();
        return;
    }
}

void scrivi_disponibile(Fd& fd, std::string_view dati, std::size_t& scritti) {
    while (scritti < dati.size()) {
        const auto n = ::write(fd.get(), dati.data() + scritti, std::min<std::size_t>(dati.size() - scritti, 65536));
        if (n > 0) {
            scritti += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return;
        // EPIPE and the like: the child stopped reading; it runs on without the rest.
        break;
    }
    fd.chiudi();
}

std::unexpected<Errore> tempo_scaduto() {
    return errore(TipoErrore::TempoScaduto, testo_tempo_scaduto());
}

}  // namespace

Esito<UscitaGrezza> esegui(const DescrizioneComando& descrizione, const OpzioniEsecuzione& opzioni) {
    const Flussi flussi{opzioni.ingresso ? Flusso::Tubo : Flusso::Nullo, Flusso::Tubo, Flusso::Tubo};
    PROVA_ASSEGNA(figlio, Figlio::avvia(descrizione, flussi));
    const auto scadenza = somma_satura(Orologio::now(), opzioni.limite);
    Fd ingresso = std::move(figlio.ingresso());
    Fd uscita = std::move(figlio.uscita());
    Fd errori = std::move(figlio.errori());
    for (const Fd* fd : {&ingresso, &uscita, &errori}) non_bloccante(*fd);
    const std::string_view dati = opzioni.ingresso.value_or(std::string_view{});
    std::size_t scritti = 0;
    if (ingresso && dati.empty()) ingresso.chiudi();

    UscitaGrezza risultato;
    std::optional<Orologio::time_point> fine_lettura;
    for (;;) {
        if (opzioni.annullamento && opzioni.annullamento->annullato()) {
            figlio.termina();
            return errore(TipoErrore::Annullato, std::string(tr("operazione annullata", "operation cancelled")));
        }
        auto codice = figlio.controlla();
        if (!codice) {
            figlio.termina();
            return std::unexpected(std::move(codice).error());
        }
        if (*codice && !fine_lettura) {
            fine_lettura = Orologio::now() + drenaggio;
            ingresso.chiudi();
        }
        if (fine_lettura && ((!uscita && !errori) || Orologio::now() >= *fine_lettura)) break;
        if (!fine_lettura && Orologio::now() > scadenza) {
            figlio.termina();
            return tempo_scaduto();
        }

        pollfd voci[5];
        nfds_t quante = 0;
        const auto aggiungi = [&](int fd, short eventi) {
            if (fd >= 0) voci[quante++] = pollfd{fd, eventi, 0};
        };
        aggiungi(uscita.get(), POLLIN);
        aggiungi(errori.get(), POLLIN);
        aggiungi(ingresso.get(), POLLOUT);
        if (!fine_lettura) aggiungi(figlio.descrittore_fine(), POLLIN);
        if (opzioni.annullamento) aggiungi(opzioni.annullamento->descrittore(), POLLIN);
        auto limite = fine_lettura ? *fine_lettura : scadenza + 1ns;
        // Without a pidfd the end of the child is noticed by looking again every few milliseconds.
        if (!fine_lettura && figlio.descrittore_fine() < 0) limite = std::min(limite, Orologio::now() + 5ms);
        if (attendi_descrittori(voci, quante, limite) < 0 && errno != EINTR) {
            const int numero = errno;
            figlio.termina();
            return errore_errno("ppoll", numero);
        }
        if (uscita) leggi_disponibile(uscita, risultato.uscita);
        if (errori) leggi_disponibile(errori, risultato.errori);
        if (ingresso) scrivi_disponibile(ingresso, dati, scritti);
    }
    risultato.codice = *figlio.codice();
    return risultato;
}

}  // namespace vrk::processo
