// The desktop shortcut on POSIX desktops: a desktop entry of type Link in the XDG desktop folder.
#include "app/comune/file.hpp"
#include "app/comune/kit.hpp"
#include "app/scrivania/interno.hpp"
#include "app/scrivania/scrivania.hpp"
#include "guscio/configurazione.hpp"
#include "piattaforma/fd.hpp"
#include "piattaforma/posix/glib.hpp"
#include "piattaforma/testo.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace vrk::scrivania {

namespace posix {

std::string cartella_scrivania(std::optional<std::string_view> user_dirs, std::string_view home) {
    const auto predefinita = percorsi::posix::unisci_percorso(home, {"Desktop"});
    if (!user_dirs) return predefinita;
    for (auto riga : testo::righe(*user_dirs)) {
        riga = testo::taglia(riga);
        if (!riga.starts_with("XDG_DESKTOP_DIR=")) continue;
        auto valore = riga.substr(std::string_view("XDG_DESKTOP_DIR=").size());
        if (valore.size() >= 2 && valore.front() == '"' && valore.back() == '"') valore = valore.substr(1, valore.size() - 2);
        // "$HOME" alone is how the file says that there is no desktop folder.
        if (valore.starts_with("$HOME/")) return percorsi::posix::unisci_percorso(home, {valore.substr(6)});
        if (valore.starts_with('/') && valore.find('$') == std::string_view::npos)
            return percorsi::posix::normalizza_percorso(valore);
    }
    return predefinita;
}

std::string testo_collegamento(std::string_view cartella, std::string_view icona) {
    const auto uri = glib::uri_di_file(cartella);
    std::string t = "[Desktop Entry]\nVersion=1.0\nType=Link\nName=";
    t += nome_collegamento;
    t += "\nComment=";
    t += segno_collegamento;
    t += "\nIcon=";
    t += icona;
    t += "\nURL=";
    t += uri.value_or("");
    t += '\n';
    return t;
}

std::optional<std::string> commento_collegamento(std::string_view t) {
    bool nel_gruppo = false;
    for (auto riga : testo::righe(t)) {
        riga = testo::taglia(riga);
        if (riga.starts_with('[')) nel_gruppo = riga == "[Desktop Entry]";
        if (nel_gruppo && riga.starts_with("Comment=")) return std::string(riga.substr(8));
    }
    return std::nullopt;
}

}  // namespace posix

namespace {

// The application's mark among its resources; the desktop's folder icon when it is not there.
std::string icona_collegamento() {
    auto icona = comune::percorso_risorsa(guscio::configurazione::icona_finestra);
    if (icona && comune::e_file_esistente(*icona)) return std::move(*icona);
    return "folder";
}

std::string errore_di(int numero) { return "errore: " + motivo_di_sistema(numero); }

}  // namespace

std::string fai_collegamento(std::string_view cartella) {
    const auto ambiente = percorsi::cerca_cartelle_programmi();
    const auto user_dirs = comune::leggi_testo(percorsi::unisci_percorso(ambiente.appdata, {"user-dirs.dirs"}));
    const auto scrivania = posix::cartella_scrivania(
        user_dirs ? std::optional<std::string_view>(*user_dirs) : std::nullopt, ambiente.home);
    struct stat info{};
    if (::stat(scrivania.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return "errore: la Scrivania " + scrivania + " non c'è";
    const auto file = percorsi::unisci_percorso(scrivania, {std::string(nome_collegamento) + std::string(posix::estensione)});

    std::string esito = "fatto";
    if (::lstat(file.c_str(), &info) == 0) {
        // Only a plain file of ours is ever replaced: a link, a folder or another entry stays.
        if (!S_ISREG(info.st_mode)) return "occupato";
        const auto attuale = comune::leggi_testo(file);
        if (!attuale || posix::commento_collegamento(*attuale) != segno_collegamento) return "occupato";
        esito = "aggiornato";
    }
    const auto temporaneo = file + ".velandrino-" + std::to_string(::getpid());
    ::unlink(temporaneo.c_str());
    Fd fd(::open(temporaneo.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700));
    if (!fd) return errore_di(errno);
    const auto dati = posix::testo_collegamento(cartella, icona_collegamento());
    // Desktops start an entry only when it is executable: it must be so to open the folder.
    const bool scritto = ::write(fd.get(), dati.data(), dati.size()) == static_cast<ssize_t>(dati.size()) &&
                         ::fchmod(fd.get(), 0755) == 0 && ::close(fd.rilascia()) == 0;
    if (!scritto || ::rename(temporaneo.c_str(), file.c_str()) != 0) {
        const int numero = errno;
        ::unlink(temporaneo.c_str());
        return errore_di(numero);
    }
    return esito;
}

}  // namespace vrk::scrivania
