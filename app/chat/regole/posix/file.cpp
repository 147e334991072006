#include "app/chat/regole/file.hpp"

#include "piattaforma/fd.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vrk::chat::regole {

void aggiungi_a_file(const std::string& percorso, std::string_view intestazione, std::string_view riga) {
    struct stat info{};
    const bool esisteva = ::lstat(percorso.c_str(), &info) == 0;
    // O_NOFOLLOW: a link put in the file's place must not carry the lines into another file.
    Fd fd(::open(percorso.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) return;
    // The register names what Claude did in the customer's folders: theirs alone to read, also when
    // an older version left it open to others.
    if (esisteva && (info.st_mode & 077) != 0 && info.st_uid == ::geteuid()) (void)::fchmod(fd.get(), 0600);
    if (!esisteva && !scrivi_tutto(fd.get(), intestazione)) return;
    // One write per line, so lines of two writers never mix.
    (void)scrivi_tutto(fd.get(), riga);
}

}  // namespace vrk::chat::regole
