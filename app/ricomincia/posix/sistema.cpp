// Starting again on POSIX systems: renames that never replace, and the desktop shortcut as a
// desktop entry of type Link.
#include "app/ricomincia/ricomincia.hpp"

#include "app/comune/file.hpp"
#include "app/scrivania/scrivania.hpp"
#include "piattaforma/posix/glib.hpp"
#include "piattaforma/testo.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <memory>

namespace vrk::ricomincia {

namespace {

// The target of a desktop entry of type Link: its URL as a local path.
std::optional<std::string> destinazione(std::string_view testo_voce) {
    bool nel_gruppo = false;
    for (auto riga : testo::righe(testo_voce)) {
        riga = testo::taglia(riga);
        if (riga.starts_with('[')) nel_gruppo = riga == "[Desktop Entry]";
        if (!nel_gruppo || !riga.starts_with("URL=")) continue;
        return glib::file_di_uri(riga.substr(4));
    }
    return std::nullopt;
}

}  // namespace

int rinomina_senza_sostituire(const std::string& da, const std::string& a) {
    if (::renameat2(AT_FDCWD, da.c_str(), AT_FDCWD, a.c_str(), RENAME_NOREPLACE) == 0) return 0;
    const int numero = errno;
    // A file system without the flag: the plain rename, only where nothing is.
    if (numero != EINVAL && numero != ENOSYS) return numero;
    struct stat info{};
    if (::lstat(a.c_str(), &info) == 0) return EEXIST;
    return ::rename(da.c_str(), a.c_str()) == 0 ? 0 : errno;
}

std::string descrizione_errore(int numero) { return motivo_di_sistema(numero); }

std::string dettaglio_errore(int numero) { return Errore::da_errno("rename", numero).dettaglio; }

std::optional<std::string> cerca_collegamento_scrivania(std::string_view cartella) {
    const auto ambiente = percorsi::cerca_cartelle_programmi();
    const auto user_dirs = comune::leggi_testo(percorsi::unisci_percorso(ambiente.appdata, {"user-dirs.dirs"}));
    const auto scrivania = scrivania::posix::cartella_scrivania(
        user_dirs ? std::optional<std::string_view>(*user_dirs) : std::nullopt, ambiente.home);
    const auto file = percorsi::unisci_percorso(
        scrivania, {std::string(scrivania::nome_collegamento) + std::string(scrivania::posix::estensione)});
    struct stat info{};
    if (::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    const auto testo_voce = comune::leggi_testo(file);
    if (!testo_voce || scrivania::posix::commento_collegamento(*testo_voce) != scrivania::segno_collegamento) return std::nullopt;
    const auto bersaglio = destinazione(*testo_voce);
    if (!bersaglio) return file;
    if (stessa_cartella(*bersaglio, cartella) || ::stat(bersaglio->c_str(), &info) != 0) return file;
    return std::nullopt;
}

}  // namespace vrk::ricomincia
