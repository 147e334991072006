#include "app/comandi/ingresso.hpp"

#include "app/comandi/senza_finestra.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <thread>

namespace vrk::comandi {

Letto leggi_con_attesa(int fd, std::span<char> buffer, std::chrono::milliseconds attesa) {
    pollfd voce{fd, POLLIN, 0};
    const int pronti = ::poll(&voce, 1, static_cast<int>(attesa.count()));
    if (pronti < 0 && errno != EINTR) return {Lettura::Fine};
    if (pronti <= 0) return {Lettura::Niente};
    const ssize_t letti = ::read(fd, buffer.data(), buffer.size());
    if (letti < 0 && (errno == EINTR || errno == EAGAIN)) return {Lettura::Niente};
    if (letti <= 0) return {Lettura::Fine};
    return {Lettura::Letti, static_cast<std::size_t>(letti)};
}

namespace {

int tubo_segnali[2] = {-1, -1};

// Only a write is safe in a signal handler; the thread below does the rest.
void al_segnale(int numero) {
    const auto byte = static_cast<unsigned char>(numero);
    const int errno_prima = errno;
    (void)!::write(tubo_segnali[1], &byte, 1);
    errno = errno_prima;
}

} // namespace

void chiudi_ai_segnali(senza_finestra::Sessione& sessione) {
    if (::pipe2(tubo_segnali, O_CLOEXEC) != 0) return;
    std::thread([&sessione] {
        unsigned char numero = 0;
        while (::read(tubo_segnali[0], &numero, 1) < 0 && errno == EINTR) {
        }
        sessione.chiudi();
        std::cout.flush();
        std::_Exit(128 + numero);
    }).detach();
    struct sigaction azione {};
    azione.sa_handler = al_segnale;
    sigemptyset(&azione.sa_mask);
    for (const int segnale : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(segnale, &azione, nullptr);
}

} // namespace vrk::comandi
