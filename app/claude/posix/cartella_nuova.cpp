#include "app/claude/interno.hpp"

#include <sys/stat.h>

namespace vrk::claude::interno {

bool crea_cartella_nuova(const std::string& cartella) {
    return ::mkdir(cartella.c_str(), 0700) == 0;
}

} // namespace vrk::claude::interno
