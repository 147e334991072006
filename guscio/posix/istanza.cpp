#include "guscio/istanza.hpp"

#include "piattaforma/ambiente.hpp"
#include "piattaforma/fd.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/percorsi.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace vrk::guscio {

struct IstanzaUnica::Nativo {
    Fd blocco;  // the flock lasts as long as this descriptor
    Fd ascolto;
};

namespace {

using namespace std::chrono_literals;

constexpr std::size_t massimo_messaggio = 64 * 1024;
// The first start takes the lock a moment before it listens; a second start in that moment retries.
constexpr auto attesa_connessione = 3s;
constexpr int attesa_lettura_ms = 500;

Esito<sockaddr_un> indirizzo(const std::string& percorso) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    if (percorso.size() >= sizeof a.sun_path)
        return errore(TipoErrore::Argomenti, std::string(tr("percorso del socket troppo lungo: ",
                                                            "socket path too long: ")) + percorso);
    std::memcpy(a.sun_path, percorso.c_str(), percorso.size() + 1);
    return a;
}

bool stesso_utente(int fd) {
    ucred credenziali{};
    socklen_t lunghezza = sizeof credenziali;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credenziali, &lunghezza) != 0) return false;
    return credenziali.uid == ::geteuid();
}

// Reads up to the first line feed (or the end) within the time limit.
std::optional<std::string> leggi_riga(int fd, int limite_ms) {
    std::string dati;
    const auto fine = std::chrono::steady_clock::now() + std::chrono::milliseconds(limite_ms);
    while (dati.size() < massimo_messaggio) {
        const auto resto = std::chrono::duration_cast<std::chrono::milliseconds>(fine - std::chrono::steady_clock::now());
        if (resto.count() <= 0) return std::nullopt;
        pollfd p{fd, POLLIN, 0};
        const int pronti = ::poll(&p, 1, static_cast<int>(resto.count()));
        if (pronti < 0 && errno == EINTR) continue;
        if (pronti <= 0) return std::nullopt;
        char buffer[4096];
        const ssize_t letti = ::read(fd, buffer, sizeof buffer);
        if (letti < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (letti <= 0) return dati.empty() ? std::nullopt : std::optional(dati);
        dati.append(buffer, static_cast<std::size_t>(letti));
        if (const auto a_capo = dati.find('\n'); a_capo != std::string::npos) {
            dati.resize(a_capo);
            return dati;
        }
    }
    return std::nullopt;
}

bool scrivi_tutto(int fd, std::string_view dati) {
    while (!dati.empty()) {
        const ssize_t scritti = ::send(fd, dati.data(), dati.size(), MSG_NOSIGNAL);
        if (scritti < 0 && errno == EINTR) continue;
        if (scritti <= 0) return false;
        dati.remove_prefix(static_cast<std::size_t>(scritti));
    }
    return true;
}

Esito<> bussa(const std::string& percorso_socket, const Richiamo& richiamo) {
    PROVA_ASSEGNA(a, indirizzo(percorso_socket));
    const auto fine = std::chrono::steady_clock::now() + attesa_connessione;
    for (;;) {
        Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (!fd) return errore_errno("socket", errno);
        if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) {
            // The socket sits in the user's private folder, but the answer is checked all the same.
            if (!stesso_utente(fd.get()))
                return errore(TipoErrore::Sistema, std::string(tr("l'applicazione in esecuzione è di un altro utente",
                                                                  "the running application belongs to another user")));
            if (!scrivi_tutto(fd.get(), messaggio_richiamo(richiamo))) return errore_errno("send", errno);
            leggi_riga(fd.get(), 2000);  // the acknowledgement; its absence changes nothing
            return {};
        }
        const int numero = errno;
        if (std::chrono::steady_clock::now() >= fine) return errore_errno("connect", numero);
        std::this_thread::sleep_for(50ms);
    }
}

}  // namespace

std::string cartella_istanza() {
    if (auto runtime = variabile_non_vuota("XDG_RUNTIME_DIR"); runtime && runtime->starts_with('/')) return *runtime;
    if (auto cache = variabile_non_vuota("XDG_CACHE_HOME"); cache && cache->starts_with('/')) return *cache;
    return percorsi::cartella_home() + "/.cache";
}

Esito<std::optional<IstanzaUnica>> IstanzaUnica::prendi(const std::string& cartella, std::string_view id,
                                                         const Richiamo& richiamo) {
    if (::mkdir(cartella.c_str(), 0700) != 0 && errno != EEXIST) return errore_errno("mkdir " + cartella, errno);
    const std::string base = cartella + "/" + std::string(id);
    const std::string percorso_socket = base + ".sock";
    PROVA_ASSEGNA(a, indirizzo(percorso_socket));

    Fd blocco(::open((base + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!blocco) return errore_errno("open " + base + ".lock", errno);
    if (::flock(blocco.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) return errore_errno("flock", errno);
        PROVA(bussa(percorso_socket, richiamo));
        return std::optional<IstanzaUnica>();
    }

    // We hold the lock, so a socket file left here is from a copy that died: nobody serves it.
    ::unlink(percorso_socket.c_str());
    Fd ascolto(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!ascolto) return errore_errno("socket", errno);
    if (::bind(ascolto.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0)
        return errore_errno("bind " + percorso_socket, errno);
    // Between bind and chmod the mode comes from the umask, which never grants others write
    // access to our files, and connecting needs write access.
    if (::chmod(percorso_socket.c_str(), 0600) != 0) return errore_errno("chmod " + percorso_socket, errno);
    if (::listen(ascolto.get(), 8) != 0) return errore_errno("listen", errno);
    return std::optional<IstanzaUnica>(
        IstanzaUnica(std::make_unique<Nativo>(Nativo{std::move(blocco), std::move(ascolto)})));
}

IstanzaUnica::IstanzaUnica(std::unique_ptr<Nativo> nativo) : m_nativo(std::move(nativo)) {}
IstanzaUnica::IstanzaUnica(IstanzaUnica&&) noexcept = default;
IstanzaUnica& IstanzaUnica::operator=(IstanzaUnica&&) noexcept = default;
IstanzaUnica::~IstanzaUnica() = default;

int IstanzaUnica::descrittore() const noexcept { return m_nativo->ascolto.get(); }

std::optional<Richiamo> IstanzaUnica::accetta() {
    Fd fd(::accept4(m_nativo->ascolto.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!fd || !stesso_utente(fd.get())) return std::nullopt;
    const auto riga = leggi_riga(fd.get(), attesa_lettura_ms);
    if (!riga) return std::nullopt;
    auto richiamo = leggi_richiamo(*riga);
    if (!richiamo) return std::nullopt;
    scrivi_tutto(fd.get(), "ok\n");
    return richiamo;
}

}  // namespace vrk::guscio
