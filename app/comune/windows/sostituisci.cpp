#include "app/comune/file.hpp"
#include "piattaforma/windows/sistema.hpp"

#include <cerrno>

namespace vrk::comune {

namespace {

// The errno value callers test and show for the system's answer.
int come_errno(DWORD codice) {
    switch (codice) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: return EACCES;
        case ERROR_NOT_SAME_DEVICE: return EXDEV;
        case ERROR_DISK_FULL: return ENOSPC;
        default: return EIO;
    }
}

}  // namespace

int sostituisci_file(const std::string& da, const std::string& a) {
    // Write-through: the rename is on the disk when this returns, as a rename after a flush is on POSIX.
    const DWORD codice = win::sostituisci(win::largo_percorso(da), win::largo_percorso(a));
    return codice == NO_ERROR ? 0 : come_errno(codice);
}

}  // namespace vrk::comune
