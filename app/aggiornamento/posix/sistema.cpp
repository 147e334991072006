// The installation's contact with the system on POSIX systems: there is no Windows version to
// test, a new version is installed outside the application, a running program's file refuses
// writing with ETXTBSY, and the installer starts as a program of its own.
#include "app/aggiornamento/interno.hpp"

#include "piattaforma/ambiente.hpp"
#include "piattaforma/disco.hpp"
#include "piattaforma/fd.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vrk::aggiornamento {

std::optional<std::string> versione_di_questo_windows() { return std::nullopt; }

// Tests of dry-run mode take the Windows road through the installer's proofs with
// VRK_AGGIORNA_DA_QUI=1.
bool si_installa_da_qui() { return variabile_di_prova("VRK_AGGIORNA_DA_QUI") == "1"; }

bool programma_in_uso(const std::string& percorso) {
    struct stat info{};
    if (::lstat(percorso.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    // Only "text file busy" means running: a file the customer may not write (an installation
    // owned by the system) is not in use.
    Fd fd(::open(percorso.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW));
    return !fd && errno == ETXTBSY;
}

namespace {

IdentitaFile identita(const struct stat& info) {
    return {.volume = static_cast<std::uint64_t>(info.st_dev),
            .numero = static_cast<std::uint64_t>(info.st_ino),
            .dimensione = static_cast<std::uint64_t>(info.st_size),
            .modifica_ns =
                static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

} // namespace

Esito<Fd> apri_installatore(const std::string& percorso) {
    return disco::apri_lettura(percorso, disco::Collegamenti::Rifiuta);
}

Esito<IdentitaFile> identita_aperta(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return errore_errno("fstat", errno);
    return identita(info);
}

Esito<> avvia_installatore(const std::string& percorso, const IdentitaFile& verificato) {
    struct stat ora{};
    if (::lstat(percorso.c_str(), &ora) != 0) return errore_errno("lstat", errno);
    if (!S_ISREG(ora.st_mode) || identita(ora) != verificato)
        return errore(TipoErrore::Argomenti, "il file dell'installer non è quello controllato");
    // A downloaded file is not executable; the proved one becomes so, for the customer alone.
    if (::chmod(percorso.c_str(), 0700) != 0) return errore_errno("chmod", errno);
    return lancia_installatore(percorso);
}

}  // namespace vrk::aggiornamento
