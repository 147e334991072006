// The installation's contact with the system on POSIX systems: there is no Windows version to
// test, a running program's file refuses writing with ETXTBSY, and the installer starts as a
// program of its own.
#include "app/aggiornamento/interno.hpp"

#include "piattaforma/fd.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vrk::aggiornamento {

std::optional<std::string> versione_di_questo_windows() { return std::nullopt; }

bool programma_in_uso(const std::string& percorso) {
    struct stat info{};
    if (::lstat(percorso.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    // Only "text file busy" means running: a file the customer may not write (an installation
    // owned by the system) is not in use.
    Fd fd(::open(percorso.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW));
    return !fd && errno == ETXTBSY;
}

Esito<> avvia_installatore(const std::string& percorso, const struct stat& verificato) {
    struct stat ora{};
    if (::lstat(percorso.c_str(), &ora) != 0) return errore_errno("lstat", errno);
    const bool stesso = S_ISREG(ora.st_mode) && ora.st_dev == verificato.st_dev && ora.st_ino == verificato.st_ino &&
                        ora.st_size == verificato.st_size && ora.st_mtim.tv_sec == verificato.st_mtim.tv_sec &&
                        ora.st_mtim.tv_nsec == verificato.st_mtim.tv_nsec;
    if (!stesso) return errore(TipoErrore::Argomenti, "il file dell'installer non è quello controllato");
    // A downloaded file is not executable; the proved one becomes so, for the customer alone.
    if (::chmod(percorso.c_str(), 0700) != 0) return errore_errno("chmod", errno);
    auto figlio = processo::Figlio::avvia(
        {.programma = percorso, .argomenti = {"/P", "/UPDATE", "/R"}, .console = processo::Console::Nascosta},
        {processo::Flusso::Nullo, processo::Flusso::Nullo, processo::Flusso::Nullo});
    if (!figlio) return std::unexpected(std::move(figlio).error());
    figlio->lascia_andare();
    return {};
}

}  // namespace vrk::aggiornamento
