// The invisible terminal on POSIX systems: a pseudo-terminal from posix_openpt, the program in a
// session of its own with the terminal's other side as its controlling terminal and its three
// standard streams, and one reader thread that collects the output until EIO (every holder of the
// other side has closed it) or until it is told to stop.
#include "piattaforma/posix/avvio.hpp"
#include "piattaforma/pseudo.hpp"
#include "piattaforma/testo.hpp"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace vrk::pseudo {

using namespace std::chrono_literals;
using Orologio = std::chrono::steady_clock;

namespace {

// How long the reader goes on reading what is already there once it is told to stop.
constexpr auto drenaggio = 100ms;

struct Terminale {
    Fd padrone;
    std::string nome_servo;
};

Esito<Terminale> apri_terminale(Misura dimensioni) {
    Fd padrone(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!padrone) return interno::console_non_creata(errno);
    if (::grantpt(padrone.get()) != 0 || ::unlockpt(padrone.get()) != 0) return interno::console_non_creata(errno);
    char nome[128];
    if (::ptsname_r(padrone.get(), nome, sizeof nome) != 0) return interno::console_non_creata(errno);
    winsize misura{};
    misura.ws_row = dimensioni.righe;
    misura.ws_col = dimensioni.colonne;
    if (::ioctl(padrone.get(), TIOCSWINSZ, &misura) != 0) return interno::console_non_creata(errno);
    return Terminale{std::move(padrone), nome};
}

}  // namespace

SessionePseudo::SessionePseudo(processo::Figlio figlio, Fd terminale)
    : m_figlio(std::move(figlio)), m_pid(m_figlio.pid()), m_terminale(std::move(terminale)),
      m_ferma(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

void SessionePseudo::leggi() {
    char blocco[8192];
    std::optional<Orologio::time_point> fine_drenaggio;
    for (;;) {
        pollfd voci[2] = {{m_terminale.get(), POLLIN, 0}, {m_ferma.get(), POLLIN, 0}};
        const int attesa = fine_drenaggio ? 0 : -1;
        const int pronti = ::poll(voci, fine_drenaggio ? 1 : 2, attesa);
        if (pronti < 0 && errno == EINTR) continue;
        if (pronti < 0) break;
        if (!fine_drenaggio && (voci[1].revents & POLLIN)) {
            fine_drenaggio = Orologio::now() + drenaggio;
            continue;
        }
        if (pronti == 0 || !(voci[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            if (fine_drenaggio) break;
            continue;
        }
        const auto letti = ::read(m_terminale.get(), blocco, sizeof blocco);
        if (letti < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // EIO: nobody holds the terminal's other side any more.
        if (letti <= 0) break;
        raccogli(std::string_view(blocco, static_cast<std::size_t>(letti)));
        if (fine_drenaggio && Orologio::now() > *fine_drenaggio) break;
    }
    segna_lettore_finito();
}

Esito<> SessionePseudo::scrivi(std::string_view byte) {
    std::lock_guard blocco(m_mutex_ingresso);
    if (!m_ingresso_aperto) return errore(TipoErrore::Argomenti, "ingresso chiuso");
    while (!byte.empty()) {
        const auto scritti = ::write(m_terminale.get(), byte.data(), byte.size());
        if (scritti < 0 && errno == EINTR) continue;
        if (scritti <= 0) return errore_errno("write", errno);
        byte.remove_prefix(static_cast<std::size_t>(scritti));
    }
    return {};
}

void SessionePseudo::chiudi() {
    {
        std::lock_guard blocco(m_mutex_ingresso);
        m_ingresso_aperto = false;
    }
    std::lock_guard terminale(m_mutex_terminale);
    if (!m_terminale) return;
    const std::uint64_t uno = 1;
    [[maybe_unused]] const auto scritti = ::write(m_ferma.get(), &uno, sizeof uno);
    attendi_lettore();
    // The reader stops within its short drain once told, so the join cannot hang; only after it
    // may the descriptor be closed, or a reused number could be read by mistake.
    if (m_lettore.joinable()) m_lettore.join();
    // Closing the master side hangs the terminal up: the program's session gets SIGHUP.
    m_terminale.chiudi();
}

Esito<std::shared_ptr<SessionePseudo>> avvia_pseudo(const processo::DescrizioneComando& descrizione,
                                                    PermettiBatch permetti_batch, Misura misura) {
    PROVA_ASSEGNA(avvio, processo::interno::prepara(descrizione));
    if (permetti_batch == PermettiBatch::No && processo::e_batch(avvio.programma))
        return errore(TipoErrore::Avvio, std::string(testo_batch_rifiutato));
    PROVA_ASSEGNA(terminale, apri_terminale(misura));
    // Held open until the child has its own copy, so that the terminal is never without a holder
    // of its other side before the program starts.
    Fd servo(::open(terminale.nome_servo.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!servo) return interno::console_non_creata(errno);

    posix_spawn_file_actions_t azioni;
    ::posix_spawn_file_actions_init(&azioni);
    // Opened after setsid() and without O_NOCTTY, the terminal becomes the controlling terminal.
    ::posix_spawn_file_actions_addopen(&azioni, 0, terminale.nome_servo.c_str(), O_RDWR, 0);
    ::posix_spawn_file_actions_adddup2(&azioni, 0, 1);
    ::posix_spawn_file_actions_adddup2(&azioni, 0, 2);
    auto pid = processo::interno::genera(avvio, &azioni, processo::interno::Separazione::Sessione);
    ::posix_spawn_file_actions_destroy(&azioni);
    if (!pid) return std::unexpected(std::move(pid).error());

    std::shared_ptr<SessionePseudo> sessione(
        new SessionePseudo(processo::Figlio::adotta(*pid), std::move(terminale.padrone)));
    sessione->m_lettore = std::thread([s = sessione.get()] { s->leggi(); });
    return sessione;
}

}  // namespace vrk::pseudo
