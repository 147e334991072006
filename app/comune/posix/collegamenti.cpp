// The place a work folder really is, links followed, on this host's disk.
#include "app/comune/cartella.hpp"

#include <cerrno>
#include <cstdlib>
#include <memory>

#include <sys/stat.h>

namespace vrk::comune {

std::optional<std::string> risolvi_collegamenti(std::string_view percorso) {
    if (percorso.empty() || percorso.front() != '/') return std::nullopt;
    std::string testa(percorso);
    std::string coda;
    for (;;) {
        std::unique_ptr<char, decltype(&std::free)> reale(::realpath(testa.c_str(), nullptr), &std::free);
        if (reale) {
            std::string risolto(reale.get());
            if (risolto == "/" && !coda.empty()) return coda;
            return risolto + coda;
        }
        struct stat info{};
        // The name is there and leads nowhere (a dangling or looping link, a folder that cannot
        // be searched): where the folder would end up cannot be told.
        if ((errno != ENOENT && errno != ENOTDIR) || ::lstat(testa.c_str(), &info) == 0) return std::nullopt;
        const auto ultimo = testa.rfind('/');
        if (ultimo == std::string::npos || testa == "/") return std::nullopt;
        coda = testa.substr(ultimo) + coda;
        testa.resize(ultimo == 0 ? 1 : ultimo);
    }
}

}  // namespace vrk::comune
