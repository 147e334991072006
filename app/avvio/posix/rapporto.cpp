// Where the clean-up's report goes on POSIX systems: the user's own runtime folder, else ~/.cache.
#include "app/avvio/avvio.hpp"

#include "piattaforma/ambiente.hpp"
#include "piattaforma/percorsi.hpp"

#include <sys/stat.h>
#include <unistd.h>

namespace vrk::avvio {

std::string file_rapporto_pulizia() {
    if (const auto runtime = variabile_non_vuota("XDG_RUNTIME_DIR"); runtime && runtime->front() == '/') {
        struct stat info {};
        // A runtime folder of another user is no place for this user's report.
        if (::stat(runtime->c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid())
            return percorsi::unisci_percorso(*runtime, {nome_rapporto_pulizia});
    }
    return percorsi::unisci_percorso(percorsi::cartella_home(), {".cache", nome_rapporto_pulizia});
}

} // namespace vrk::avvio
