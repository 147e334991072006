#include "piattaforma/disco.hpp"

#include "piattaforma/processo.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

namespace vrk::disco {

namespace {

std::int64_t nanosecondi(const timespec& t) { return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }

Stato da_stat(const struct stat& info) {
    Tipo tipo = Tipo::Altro;
    if (S_ISREG(info.st_mode)) tipo = Tipo::File;
    else if (S_ISDIR(info.st_mode)) tipo = Tipo::Cartella;
    else if (S_ISLNK(info.st_mode)) tipo = Tipo::Collegamento;
    return {tipo, info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0, nanosecondi(info.st_mtim),
            nanosecondi(info.st_atim), static_cast<unsigned>(info.st_mode & 07777)};
}

Esito<Fd> apri(const std::string& percorso, int bandiere, unsigned permessi = 0) {
    Fd fd(::open(percorso.c_str(), bandiere | O_CLOEXEC, static_cast<mode_t>(permessi)));
    if (!fd) return errore_errno("open", errno);
    return fd;
}

}  // namespace

std::optional<Stato> stato_voce(const std::string& percorso) {
    struct stat info{};
    if (::lstat(percorso.c_str(), &info) != 0) return std::nullopt;
    return da_stat(info);
}

std::optional<Stato> stato(const std::string& percorso) {
    struct stat info{};
    if (::stat(percorso.c_str(), &info) != 0) return std::nullopt;
    return da_stat(info);
}

std::optional<Stato> stato_aperto(int fd) {
    struct stat info{};
    if (::fstat(fd, &info) != 0) return std::nullopt;
    return da_stat(info);
}

Esito<Fd> apri_lettura(const std::string& percorso, Collegamenti collegamenti) {
    return apri(percorso, O_RDONLY | O_NONBLOCK | (collegamenti == Collegamenti::Rifiuta ? O_NOFOLLOW : 0));
}

Esito<Fd> apri_aggiunta(const std::string& percorso, unsigned permessi) {
    return apri(percorso, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW, permessi);
}

Esito<Fd> crea_nuovo(const std::string& percorso, unsigned permessi) {
    return apri(percorso, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, permessi);
}

Esito<Fd> crea_o_svuota(const std::string& percorso, unsigned permessi) {
    return apri(percorso, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, permessi);
}

Esito<> sincronizza(int fd) {
    if (::fsync(fd) != 0) return errore_errno("fsync", errno);
    return {};
}

Esito<> imposta_permessi(int fd, unsigned permessi) {
    if (::fchmod(fd, static_cast<mode_t>(permessi & 07777)) != 0) return errore_errno("chmod", errno);
    return {};
}

Esito<> copia_tempi(int fd, const Stato& da) {
    const auto tempo = [](std::int64_t ns) {
        return timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    };
    const timespec tempi[2] = {tempo(da.accesso_ns), tempo(da.modifica_ns)};
    if (::futimens(fd, tempi) != 0) return errore_errno("futimens", errno);
    return {};
}

Esito<std::size_t> leggi_da(int fd, std::span<char> dati, std::uint64_t posizione) {
    std::size_t letti = 0;
    while (letti < dati.size()) {
        const auto r = ::pread(fd, dati.data() + letti, dati.size() - letti, static_cast<off_t>(posizione + letti));
        if (r < 0) {
            if (errno == EINTR) continue;
            return errore_errno("read", errno);
        }
        if (r == 0) break;
        letti += static_cast<std::size_t>(r);
    }
    return letti;
}

Esito<> collega_fisso(const std::string& sorgente, const std::string& destinazione) {
    if (::linkat(AT_FDCWD, sorgente.c_str(), AT_FDCWD, destinazione.c_str(), AT_SYMLINK_FOLLOW) != 0)
        return errore_errno("link", errno);
    return {};
}

std::optional<std::string> percorso_reale(const std::string& percorso) {
    std::unique_ptr<char, decltype(&std::free)> reale(::realpath(percorso.c_str(), nullptr), &std::free);
    if (!reale) return std::nullopt;
    return std::string(reale.get());
}

std::optional<std::string> programma_attuale() {
    char percorso[PATH_MAX];
    const auto n = ::readlink("/proc/self/exe", percorso, sizeof percorso - 1);
    if (n <= 0) return std::nullopt;
    return std::string(percorso, static_cast<std::size_t>(n));
}

Esito<> scrivi_entro(int fd, std::string_view dati, std::chrono::steady_clock::time_point scadenza) {
    if (const int bandiere = ::fcntl(fd, F_GETFL); bandiere >= 0 && !(bandiere & O_NONBLOCK))
        ::fcntl(fd, F_SETFL, bandiere | O_NONBLOCK);
    while (!dati.empty()) {
        const ssize_t scritti = ::write(fd, dati.data(), dati.size());
        if (scritti > 0) {
            dati.remove_prefix(static_cast<std::size_t>(scritti));
            continue;
        }
        if (scritti < 0 && errno == EINTR) continue;
        if (scritti < 0 && errno != EAGAIN) return errore_errno("write", errno);
        const auto resta =
            std::chrono::duration_cast<std::chrono::milliseconds>(scadenza - std::chrono::steady_clock::now());
        if (resta.count() <= 0) return errore(TipoErrore::TempoScaduto, processo::testo_tempo_scaduto());
        pollfd attesa{fd, POLLOUT, 0};
        if (::poll(&attesa, 1, static_cast<int>(resta.count())) < 0 && errno != EINTR) return errore_errno("poll", errno);
    }
    return {};
}

}  // namespace vrk::disco
