// The clock, the zone offset and folder sizes on a POSIX system.
#include "piattaforma/fd.hpp"
#include "piattaforma/tempo.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <memory>
#include <vector>

namespace vrk::tempo {

std::string adesso_locale(int formato) {
    timespec ora{};
    if (::clock_gettime(CLOCK_REALTIME, &ora) != 0 || ora.tv_sec < 0) return {};
    // localtime_r need not look at TZ again; tzset does, so a zone changed while running is seen.
    ::tzset();
    std::tm locale{};
    if (!::localtime_r(&ora.tv_sec, &locale)) return {};
    // The zone's offset for this very moment, daylight time included.
    return formatta(ora.tv_sec, static_cast<int>(locale.tm_gmtoff / 60), formato);
}

namespace {

struct ChiudiCartella {
    void operator()(DIR* d) const noexcept { ::closedir(d); }
};
using Cartella = std::unique_ptr<DIR, ChiudiCartella>;

// Opens a folder below `padre` without following a link, so that a folder swapped for a link
// after it was listed is not walked into.
Cartella apri_sotto(int padre, const char* nome) {
    const int fd = ::openat(padre, nome, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return nullptr;
    DIR* d = ::fdopendir(fd);
    if (!d) ::close(fd);
    return Cartella(d);
}

}  // namespace

std::uint64_t dimensione_cartella(const std::string& percorso) {
    // An explicit stack of open folders instead of recursion: a deep tree cannot exhaust the
    // thread's stack, only descriptors, and a folder that fails to open simply counts 0.
    std::vector<Cartella> pila;
    const int radice = ::open(percorso.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (radice < 0) return 0;
    if (DIR* d = ::fdopendir(radice))
        pila.emplace_back(d);
    else {
        ::close(radice);
        return 0;
    }

    std::uint64_t totale = 0;
    while (!pila.empty()) {
        DIR* d = pila.back().get();
        const dirent* voce = ::readdir(d);
        if (!voce) {
            pila.pop_back();
            continue;
        }
        const std::string_view nome = voce->d_name;
        if (nome == "." || nome == "..") continue;
        struct stat info{};
        if (::fstatat(::dirfd(d), voce->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISLNK(info.st_mode)) continue;
        if (S_ISDIR(info.st_mode)) {
            if (auto sotto = apri_sotto(::dirfd(d), voce->d_name)) pila.push_back(std::move(sotto));
            continue;
        }
        if (info.st_size > 0) totale += static_cast<std::uint64_t>(info.st_size);
    }
    return totale;
}

}  // namespace vrk::tempo
