// The installation's contact with Windows: this computer's version from the registry, a running
// program's file refusing to be written, the installer held open so that others may only read
// it, and the installer started as a program of its own.
#include "app/aggiornamento/interno.hpp"

#include "piattaforma/disco.hpp"
#include "piattaforma/windows/sistema.hpp"

#include <fcntl.h>
#include <io.h>

#include <cerrno>

namespace vrk::aggiornamento {

namespace {

constexpr const wchar_t* chiave_versione = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
// 32 UTF-16 units, the final NUL included, as the version rule expects.
constexpr DWORD unita_build = 32;
// FILETIME counts 100 ns from 1601; the rest of the system counts from 1970.
constexpr std::int64_t da_1601_a_1970 = 116444736000000000;

std::optional<std::string> testo_registro(const wchar_t* nome) {
    wchar_t buffer[unita_build] = {};
    DWORD byte = sizeof buffer;
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, chiave_versione, nome, RRF_RT_REG_SZ | RRF_NOEXPAND, nullptr,
                       buffer, &byte) != ERROR_SUCCESS)
        return std::nullopt;
    return win::stretto(std::wstring_view(buffer, byte / sizeof(wchar_t)));
}

std::optional<std::uint32_t> numero_registro(const wchar_t* nome) {
    DWORD valore = 0;
    DWORD byte = sizeof valore;
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, chiave_versione, nome, RRF_RT_REG_DWORD, nullptr, &valore,
                       &byte) != ERROR_SUCCESS)
        return std::nullopt;
    return valore;
}

bool cartella(const BY_HANDLE_FILE_INFORMATION& info) { return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

IdentitaFile identita(const BY_HANDLE_FILE_INFORMATION& info) {
    const auto unisci = [](DWORD alto, DWORD basso) {
        return (static_cast<std::uint64_t>(alto) << 32) | basso;
    };
    const auto scritto = static_cast<std::int64_t>(
        unisci(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime));
    return {.volume = info.dwVolumeSerialNumber,
            .numero = unisci(info.nFileIndexHigh, info.nFileIndexLow),
            .dimensione = unisci(info.nFileSizeHigh, info.nFileSizeLow),
            .modifica_ns = (scritto - da_1601_a_1970) * 100};
}

Esito<BY_HANDLE_FILE_INFORMATION> informazioni(HANDLE h) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(h, &info)) return win::fallito("GetFileInformationByHandle");
    return info;
}

// The entry itself, a link not followed (a file of its own behind a filter, such as a cloud
// placeholder, is opened as that file).
Esito<win::Handle> apri_voce(const std::string& percorso, DWORD accesso, DWORD condivisione) {
    auto voce = win::apri_voce(win::largo_percorso(percorso), accesso, condivisione, OPEN_EXISTING);
    if (voce.collegamento) return errore_errno("open", ELOOP);
    if (!voce.handle) return win::fallito("CreateFileW", voce.codice);
    return std::move(voce.handle);
}

} // namespace

bool si_installa_da_qui() { return true; }

std::optional<std::string> versione_di_questo_windows() {
    return windows::versione_windows(testo_registro(L"CurrentBuildNumber"),
                                     numero_registro(L"CurrentMajorVersionNumber"),
                                     numero_registro(L"CurrentMinorVersionNumber"));
}

bool programma_in_uso(const std::string& percorso) {
    if (!disco::e_file_vero(percorso)) return false;
    const win::Handle h = win::handle(::CreateFileW(
        win::largo(percorso).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    // Only a sharing refusal means a running image: a file the customer may not write (an
    // installation owned by the system) is not in use.
    return !h && ::GetLastError() == ERROR_SHARING_VIOLATION;
}

Esito<Fd> apri_installatore(const std::string& percorso) {
    // Others may read the proved file (the signature check does) but not change, rename or
    // delete it until the installer has started.
    PROVA_ASSEGNA(h, apri_voce(percorso, GENERIC_READ, FILE_SHARE_READ));
    PROVA_ASSEGNA(info, informazioni(h.get()));
    if (cartella(info)) return errore_errno("open", ELOOP);
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h.get()), _O_RDONLY | _O_BINARY);
    if (fd < 0) return errore_errno("open", errno);
    // The descriptor owns the handle now.
    (void)h.release();
    return Fd(fd);
}

Esito<IdentitaFile> identita_aperta(int fd) {
    const auto h = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (h == INVALID_HANDLE_VALUE) return errore_errno("fstat", EBADF);
    PROVA_ASSEGNA(info, informazioni(h));
    return identita(info);
}

Esito<> avvia_installatore(const std::string& percorso, const IdentitaFile& verificato) {
    {
        // A link put in the installer's place is not the proved file either.
        auto h = apri_voce(percorso, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
        if (!h && h.error().codice != ELOOP) return std::unexpected(std::move(h).error());
        bool proprio_quello = false;
        if (h) {
            PROVA_ASSEGNA(info, informazioni(h->get()));
            proprio_quello = !cartella(info) && identita(info) == verificato;
        }
        if (!proprio_quello) return errore(TipoErrore::Argomenti, "il file dell'installer non è quello controllato");
    }
    // The installer is let go: its job no longer ends it when this application closes its
    // handles, so it outlives the application it replaces.
    return lancia_installatore(percorso);
}

} // namespace vrk::aggiornamento
