#include "app/comune/file.hpp"
#include "app/comune/rapporto_ambiente.hpp"

#include <sys/utsname.h>

namespace vrk::comune {

std::optional<std::string> descrizione_di_questo_sistema() {
    struct utsname nomi{};
    if (::uname(&nomi) != 0) return std::nullopt;
    auto os_release = leggi_testo("/etc/os-release");
    if (!os_release) os_release = leggi_testo("/usr/lib/os-release");
    return posix::descrizione_sistema(os_release ? std::optional<std::string_view>(*os_release) : std::nullopt,
                                      nomi.sysname, nomi.release);
}

std::string processore_di_questo_computer() {
    struct utsname nomi{};
    if (::uname(&nomi) != 0 || nomi.machine[0] == '\0') return "?";
    return nomi.machine;
}

}  // namespace vrk::comune
