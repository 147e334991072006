#include "app/comune/file.hpp"

#include <sys/stat.h>

namespace vrk::comune {

std::uint64_t identita_file(const std::string& percorso) {
    struct stat info{};
    if (::stat(percorso.c_str(), &info) != 0) return 0;
    return static_cast<std::uint64_t>(info.st_ino);
}

}  // namespace vrk::comune
