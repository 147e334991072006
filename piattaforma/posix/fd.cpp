#include "piattaforma/fd.hpp"

#include <cerrno>

namespace vrk {

Esito<std::string> leggi_tutto(int fd) {
    std::string dati;
    char blocco[16384];
    for (;;) {
        const ssize_t letti = ::read(fd, blocco, sizeof blocco);
        if (letti < 0) {
            if (errno == EINTR) continue;
            return errore_errno("read", errno);
        }
        if (letti == 0) return dati;
        dati.append(blocco, static_cast<std::size_t>(letti));
    }
}

Esito<> scrivi_tutto(int fd, std::string_view dati) {
    while (!dati.empty()) {
        const ssize_t scritti = ::write(fd, dati.data(), dati.size());
        if (scritti < 0) {
            if (errno == EINTR) continue;
            return errore_errno("write", errno);
        }
        dati.remove_prefix(static_cast<std::size_t>(scritti));
    }
    return {};
}

}  // namespace vrk
