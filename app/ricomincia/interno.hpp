// Inside starting again: what kind of entry a path names, with or without following a link.
#pragma once

#include <sys/stat.h>

#include <string>

namespace vrk::ricomincia::interno {

// Anything at all under that name, a link included.
inline bool esiste(const std::string& percorso) {
    struct stat info{};
    return ::lstat(percorso.c_str(), &info) == 0;
}
// A folder, also through a link.
inline bool e_cartella(const std::string& percorso) {
    struct stat info{};
    return ::stat(percorso.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
// A folder itself, not a link to one.
inline bool cartella_vera(const std::string& percorso) {
    struct stat info{};
    return ::lstat(percorso.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
// Something under that name that is not a folder (a link counts as itself).
inline bool non_cartella(const std::string& percorso) {
    struct stat info{};
    return ::lstat(percorso.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

}  // namespace vrk::ricomincia::interno
