// Whole reads and writes on a C runtime descriptor (a pipe or file handle wrapped by the runtime).
#include "piattaforma/fd.hpp"

#include <io.h>

#include <cerrno>

namespace vrk {

Esito<std::string> leggi_tutto(int fd) {
    std::string dati;
    char blocco[16384];
    for (;;) {
        const int letti = ::_read(fd, blocco, sizeof blocco);
        // A pipe whose writers are all gone reads as an error on Windows: that is its end.
        if (letti < 0 && errno == EPIPE) return dati;
        if (letti < 0) return errore_errno("read", errno);
        if (letti == 0) return dati;
        dati.append(blocco, static_cast<std::size_t>(letti));
    }
}

Esito<> scrivi_tutto(int fd, std::string_view dati) {
    while (!dati.empty()) {
        const auto parte = static_cast<unsigned>(std::min<std::size_t>(dati.size(), 65536));
        const int scritti = ::_write(fd, dati.data(), parte);
        if (scritti < 0) return errore_errno("write", errno);
        dati.remove_prefix(static_cast<std::size_t>(scritti));
    }
    return {};
}

} // namespace vrk
