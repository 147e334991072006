#include "app/comune/file.hpp"

#include <cerrno>
#include <cstdio>

namespace vrk::comune {

int sostituisci_file(const std::string& da, const std::string& a) {
    return std::rename(da.c_str(), a.c_str()) == 0 ? 0 : errno;
}

}  // namespace vrk::comune
