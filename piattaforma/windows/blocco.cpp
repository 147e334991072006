#include "piattaforma/blocco.hpp"
#include "piattaforma/windows/sistema.hpp"

#include <windows.h>

#include <thread>

namespace vrk {

struct BloccoFile::Nativo {
    HANDLE file = INVALID_HANDLE_VALUE;
    ~Nativo() {
        if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);  // closing the handle releases the lock
    }
};

BloccoFile::BloccoFile(std::unique_ptr<Nativo> nativo) : m_nativo(std::move(nativo)) {}
BloccoFile::BloccoFile(BloccoFile&&) noexcept = default;
BloccoFile& BloccoFile::operator=(BloccoFile&&) noexcept = default;
BloccoFile::~BloccoFile() = default;

Esito<BloccoFile> BloccoFile::prendi(const std::string& percorso, std::chrono::milliseconds limite) {
    auto nativo = std::make_unique<Nativo>();
    nativo->file = ::CreateFileW(win::largo_percorso(percorso).c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (nativo->file == INVALID_HANDLE_VALUE) return errore(TipoErrore::Sistema, "CreateFileW", static_cast<int>(::GetLastError()));
    const auto scadenza = std::chrono::steady_clock::now() + limite;
    for (;;) {
        OVERLAPPED zona{};
        if (::LockFileEx(nativo->file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &zona)) break;
        const DWORD codice = ::GetLastError();
        if (codice != ERROR_LOCK_VIOLATION && codice != ERROR_IO_PENDING)
            return errore(TipoErrore::Sistema, "LockFileEx", static_cast<int>(codice));
        if (std::chrono::steady_clock::now() >= scadenza)
            return errore(TipoErrore::TempoScaduto, "LockFileEx", static_cast<int>(codice));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return BloccoFile(std::move(nativo));
}

}  // namespace vrk
