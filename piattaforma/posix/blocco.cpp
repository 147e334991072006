#include "piattaforma/blocco.hpp"

#include "piattaforma/fd.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <thread>

namespace vrk {

struct BloccoFile::Nativo {
    Fd fd;
};

BloccoFile::BloccoFile(std::unique_ptr<Nativo> nativo) : m_nativo(std::move(nativo)) {}
BloccoFile::BloccoFile(BloccoFile&&) noexcept = default;
BloccoFile& BloccoFile::operator=(BloccoFile&&) noexcept = default;
// Closing the descriptor releases the flock.
BloccoFile::~BloccoFile() = default;

Esito<BloccoFile> BloccoFile::prendi(const std::string& percorso, std::chrono::milliseconds limite) {
    Fd fd(::open(percorso.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600));
    if (!fd) return errore_errno("open", errno);
    // flock belongs to the open file, so threads of one process exclude each other as processes do.
    // A short poll instead of a blocking flock keeps the wait bounded.
    const auto scadenza = std::chrono::steady_clock::now() + limite;
    while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return errore_errno("flock", errno);
        if (std::chrono::steady_clock::now() >= scadenza)
            return errore(TipoErrore::TempoScaduto, Errore::da_errno("flock", EWOULDBLOCK).messaggio, EWOULDBLOCK);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return BloccoFile(std::make_unique<Nativo>(Nativo{std::move(fd)}));
}

}  // namespace vrk
