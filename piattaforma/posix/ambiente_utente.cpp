// The customer's folders on a POSIX system: HOME (else the password database) and the XDG
// folders in place of the roaming and local application data.
#include "piattaforma/ambiente.hpp"
#include "piattaforma/percorsi.hpp"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace vrk::percorsi::posix {

namespace {

std::string home_dal_sistema() {
    long misura = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(misura > 0 ? static_cast<std::size_t>(misura) : 16384);
    passwd voce{};
    passwd* trovata = nullptr;
    if (::getpwuid_r(::getuid(), &voce, buffer.data(), buffer.size(), &trovata) != 0 || !trovata ||
        !trovata->pw_dir)
        return {};
    return trovata->pw_dir;
}

}  // namespace

AmbienteUtente cerca_cartelle_programmi() {
    const auto leggi = [](const char* nome) { return variabile_non_vuota(nome); };
    AmbienteUtente a;
    // Not value_or: the password database would be read at every call even with HOME set.
    if (auto home = leggi("HOME"))
        a.home = std::move(*home);
    else
        a.home = home_dal_sistema();
    const std::string& vera_home = a.home;
    a.path = leggi("PATH").value_or("");
    a.appdata = leggi("XDG_CONFIG_HOME").value_or(vera_home + "/.config");
    a.localappdata = leggi("XDG_DATA_HOME").value_or(vera_home + "/.local/share");
    a.username = leggi("USER").value_or(leggi("LOGNAME").value_or(""));
    return a;
}

AmbienteUtente cartelle_con_home(std::string home) {
    auto a = cerca_cartelle_programmi();
    a.home = std::move(home);
    return a;
}

}  // namespace vrk::percorsi::posix
