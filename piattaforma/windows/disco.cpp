// The disk on Windows: a link is a reparse point that names another place (a symbolic link, a
// junction, a mount point), while a cloud placeholder or a deduplicated file is the file it holds;
// a descriptor is the C runtime's over a file handle, and files are created with the private
// access list from the start. Errors carry the errno value that the POSIX answer would give.
#include "piattaforma/disco.hpp"

#include "piattaforma/lingua.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/processo.hpp"
#include "piattaforma/windows/privato.hpp"
#include "piattaforma/windows/sistema.hpp"

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <memory>
#include <vector>

namespace vrk::disco {

namespace {

// Between 1601 (the system's epoch) and 1970, in the system's 100-nanosecond units.
constexpr std::int64_t da_1601_a_1970 = 116'444'736'000'000'000;

constexpr DWORD condivisione = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

int numero_errno(DWORD codice) {
    switch (codice) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
        return ENOENT;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_CANT_RESOLVE_FILENAME:
    case ERROR_CANT_ACCESS_FILE:
        return ELOOP;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
        return EPIPE;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_OPERATION_ABORTED:
        return EINTR;
    default:
        return EIO;
    }
}

// The system's words for the failure, with the errno value callers test.
std::unexpected<Errore> fallito(std::string_view chiamata, DWORD codice = ::GetLastError()) {
    auto e = vrk::win::errore_sistema(chiamata, codice);
    e.codice = numero_errno(codice);
    return std::unexpected(std::move(e));
}

std::unexpected<Errore> collegamento_rifiutato(const std::string& percorso) {
    return errore(TipoErrore::Sistema,
                  "open " + percorso + ": " + std::string(tr("è un collegamento", "is a link")), ELOOP);
}

std::int64_t nanosecondi(const FILETIME& t) {
    const auto unita = static_cast<std::int64_t>((std::uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime);
    return (unita - da_1601_a_1970) * 100;
}

FILETIME tempo_di_sistema(std::int64_t ns) {
    const auto unita = static_cast<std::uint64_t>(ns / 100 + da_1601_a_1970);
    return FILETIME{static_cast<DWORD>(unita & 0xFFFFFFFF), static_cast<DWORD>(unita >> 32)};
}

// A reparse point whose tag cannot be read counts as a link: refused rather than followed blind.
Tipo tipo_da_attributi(DWORD attributi, std::optional<DWORD> etichetta) {
    if ((attributi & FILE_ATTRIBUTE_REPARSE_POINT) &&
        (!etichetta || vrk::win::e_collegamento(attributi, *etichetta)))
        return Tipo::Collegamento;
    if (attributi & FILE_ATTRIBUTE_DIRECTORY) return Tipo::Cartella;
    if (attributi & FILE_ATTRIBUTE_DEVICE) return Tipo::Altro;
    return Tipo::File;
}

std::optional<Stato> stato_handle(HANDLE h) {
    if (!h || h == INVALID_HANDLE_VALUE) return std::nullopt;
    // Pipes and consoles have no file record; what they are is all there is to say.
    if (const DWORD tipo = ::GetFileType(h); tipo != FILE_TYPE_DISK) {
        if (tipo == FILE_TYPE_UNKNOWN && ::GetLastError() != NO_ERROR) return std::nullopt;
        return Stato{};
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(h, &info)) return std::nullopt;
    const auto tag = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? vrk::win::etichetta(h) : 0;
    return Stato{tipo_da_attributi(info.dwFileAttributes, tag),
                 (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow,
                 nanosecondi(info.ftLastWriteTime), nanosecondi(info.ftLastAccessTime), 0};
}

HANDLE handle_di(int fd) {
    return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

// Only what the attributes and names need: no read or write access, so no sharing conflict.
vrk::win::Handle apri_per_attributi(const std::string& percorso, DWORD bandiere) {
    return vrk::win::handle(::CreateFileW(vrk::win::largo_percorso(percorso).c_str(), FILE_READ_ATTRIBUTES,
                                          condivisione, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_BACKUP_SEMANTICS | bandiere, nullptr));
}

struct Apertura {
    DWORD accesso;
    DWORD disposizione;
    bool rifiuta_collegamenti;
    bool privato;     // a file this call creates gets the private list
    int bandiere_crt; // how the C runtime treats the descriptor
};

Esito<Fd> apri(const std::string& percorso, const Apertura& a) {
    std::optional<privato::win::DescrittorePrivato> descrittore;
    SECURITY_ATTRIBUTES attributi{};
    if (a.privato) {
        PROVA_ASSEGNA(d, privato::win::DescrittorePrivato::crea(false));
        descrittore.emplace(std::move(d));
        attributi = descrittore->attributi();
    }
    const auto nome = vrk::win::largo_percorso(percorso);
    vrk::win::Handle h;
    if (a.rifiuta_collegamenti) {
        // The entry itself is opened: what a link names is never reached.
        auto voce = vrk::win::apri_voce(nome, a.accesso, condivisione, a.disposizione, FILE_ATTRIBUTE_NORMAL,
                                        a.privato ? &attributi : nullptr);
        if (voce.collegamento) return collegamento_rifiutato(percorso);
        if (!voce.handle) return fallito("open " + percorso, voce.codice);
        h = std::move(voce.handle);
    } else {
        h = vrk::win::handle(::CreateFileW(nome.c_str(), a.accesso, condivisione, a.privato ? &attributi : nullptr,
                                           a.disposizione, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS,
                                           nullptr));
        if (!h) return fallito("open " + percorso);
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h.get()), a.bandiere_crt | _O_BINARY);
    if (fd < 0) return errore_errno("open " + percorso, EMFILE);
    h.release(); // the C runtime's descriptor owns the handle now
    return Fd(fd);
}

constexpr DWORD scrittura = GENERIC_WRITE | FILE_READ_ATTRIBUTES;

} // namespace

std::optional<Stato> stato_voce(const std::string& percorso) {
    WIN32_FILE_ATTRIBUTE_DATA dati{};
    if (!::GetFileAttributesExW(vrk::win::largo_percorso(percorso).c_str(), GetFileExInfoStandard, &dati))
        return std::nullopt;
    // Only a reparse point needs its tag, read from the entry itself without following it.
    std::optional<DWORD> tag = 0;
    if (dati.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        const auto voce = apri_per_attributi(percorso, FILE_FLAG_OPEN_REPARSE_POINT);
        tag = voce ? vrk::win::etichetta(voce.get()) : std::nullopt;
    }
    return Stato{tipo_da_attributi(dati.dwFileAttributes, tag),
                 (std::uint64_t{dati.nFileSizeHigh} << 32) | dati.nFileSizeLow,
                 nanosecondi(dati.ftLastWriteTime), nanosecondi(dati.ftLastAccessTime), 0};
}

std::optional<Stato> stato(const std::string& percorso) {
    return stato_handle(apri_per_attributi(percorso, 0).get());
}

std::optional<Stato> stato_aperto(int fd) {
    return stato_handle(handle_di(fd));
}

Esito<Fd> apri_lettura(const std::string& percorso, Collegamenti collegamenti) {
    return apri(percorso,
                {GENERIC_READ, OPEN_EXISTING, collegamenti == Collegamenti::Rifiuta, false, _O_RDONLY});
}

Esito<Fd> apri_aggiunta(const std::string& percorso, unsigned) {
    // Append access without write access: the system puts every write at the end, whatever the
    // offset, as O_APPEND does.
    constexpr DWORD aggiunta = FILE_APPEND_DATA | FILE_WRITE_ATTRIBUTES | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
    return apri(percorso, {aggiunta, OPEN_ALWAYS, true, true, _O_WRONLY | _O_APPEND});
}

Esito<Fd> crea_nuovo(const std::string& percorso, unsigned) {
    return apri(percorso, {scrittura, CREATE_NEW, true, true, _O_WRONLY});
}

Esito<Fd> crea_o_svuota(const std::string& percorso, unsigned) {
    // Opened first and emptied only once it is known not to be a link, so a refused link's
    // target is never touched.
    PROVA_ASSEGNA(fd, apri(percorso, {scrittura, OPEN_ALWAYS, true, true, _O_WRONLY}));
    if (!::SetEndOfFile(handle_di(fd.get()))) return fallito("truncate " + percorso);
    return fd;
}

Esito<> sincronizza(int fd) {
    if (!::FlushFileBuffers(handle_di(fd))) return fallito("fsync");
    return {};
}

Esito<> imposta_permessi(int, unsigned) {
    return {};
}

Esito<> copia_tempi(int fd, const Stato& da) {
    const FILETIME accesso = tempo_di_sistema(da.accesso_ns);
    const FILETIME modifica = tempo_di_sistema(da.modifica_ns);
    if (!::SetFileTime(handle_di(fd), nullptr, &accesso, &modifica)) return fallito("futimens");
    return {};
}

Esito<std::size_t> leggi_da(int fd, std::span<char> dati, std::uint64_t posizione) {
    std::size_t letti = 0;
    while (letti < dati.size()) {
        OVERLAPPED dove{};
        const std::uint64_t da = posizione + letti;
        dove.Offset = static_cast<DWORD>(da & 0xFFFFFFFF);
        dove.OffsetHigh = static_cast<DWORD>(da >> 32);
        const auto parte = static_cast<DWORD>(std::min<std::size_t>(dati.size() - letti, 1 << 20));
        DWORD questa_volta = 0;
        if (!::ReadFile(handle_di(fd), dati.data() + letti, parte, &questa_volta, &dove)) {
            if (const DWORD codice = ::GetLastError(); codice != ERROR_HANDLE_EOF)
                return fallito("read", codice);
            break;
        }
        if (questa_volta == 0) break;
        letti += questa_volta;
    }
    return letti;
}

Esito<> collega_fisso(const std::string& sorgente, const std::string& destinazione) {
    // The system would link the reparse point itself; POSIX follows the source's link.
    std::string vera = sorgente;
    if (const auto s = stato_voce(sorgente); s && s->tipo == Tipo::Collegamento) {
        const auto reale = percorso_reale(sorgente);
        if (!reale) return errore_errno("link " + sorgente, ENOENT);
        vera = *reale;
    }
    if (!::CreateHardLinkW(vrk::win::largo_percorso(destinazione).c_str(), vrk::win::largo_percorso(vera).c_str(), nullptr))
        return fallito("link " + destinazione);
    return {};
}

std::optional<std::string> percorso_reale(const std::string& percorso) {
    const auto h = apri_per_attributi(percorso, 0);
    if (!h) return std::nullopt;
    std::wstring nome(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetFinalPathNameByHandleW(h.get(), nome.data(), static_cast<DWORD>(nome.size()),
                                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) return std::nullopt;
        if (n < nome.size()) {
            nome.resize(n);
            return percorsi::windows::togli_prefisso_esteso(vrk::win::stretto(nome));
        }
        nome.resize(n);
    }
}

std::optional<std::string> programma_attuale() {
    std::wstring nome(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, nome.data(), static_cast<DWORD>(nome.size()));
        if (n == 0) return std::nullopt;
        if (n < nome.size()) {
            nome.resize(n);
            return vrk::win::stretto(nome);
        }
        nome.resize(nome.size() * 2);
    }
}

namespace {

// What the writing thread shares with the caller. It writes through its own copy of the handle,
// so that a caller that gave up and closed its descriptor does not pull the handle from under it.
struct Scrittura {
    vrk::win::Handle handle;
    std::string dati;
    DWORD codice = NO_ERROR;
};

// The thread holds its own share of the record, so that a thread let go frees it when it ends.
DWORD WINAPI scrivi_tutto_bloccante(void* p) {
    const std::unique_ptr<std::shared_ptr<Scrittura>> quota(static_cast<std::shared_ptr<Scrittura>*>(p));
    Scrittura* s = quota->get();
    std::string_view resto = s->dati;
    while (!resto.empty()) {
        DWORD scritti = 0;
        const auto parte = static_cast<DWORD>(std::min<std::size_t>(resto.size(), 65536));
        if (!::WriteFile(s->handle.get(), resto.data(), parte, &scritti, nullptr)) {
            s->codice = ::GetLastError();
            return 0;
        }
        resto.remove_prefix(scritti);
    }
    return 0;
}

} // namespace

Esito<> scrivi_entro(int fd, std::string_view dati, std::chrono::steady_clock::time_point scadenza) {
    if (dati.empty()) return {};
    // A pipe's write blocks while the pipe is full and an anonymous pipe has no waiting mode of
    // its own: a thread writes, and the wait for it is what the deadline bounds.
    HANDLE copia = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), handle_di(fd), ::GetCurrentProcess(), &copia, 0, FALSE,
                           DUPLICATE_SAME_ACCESS))
        return fallito("write");
    auto scrittura = std::make_shared<Scrittura>(Scrittura{vrk::win::handle(copia), std::string(dati)});
    auto quota = std::make_unique<std::shared_ptr<Scrittura>>(scrittura);
    const auto filo =
        vrk::win::handle(::CreateThread(nullptr, 0, scrivi_tutto_bloccante, quota.get(), 0, nullptr));
    if (!filo) return fallito("CreateThread");
    quota.release(); // the thread frees its share
    const auto resta =
        std::chrono::duration_cast<std::chrono::milliseconds>(scadenza - std::chrono::steady_clock::now());
    const DWORD attesa =
        resta.count() > 0 ? static_cast<DWORD>(std::min<std::int64_t>(resta.count(), INFINITE - 1)) : 0;
    if (::WaitForSingleObject(filo.get(), attesa) == WAIT_OBJECT_0) {
        if (scrittura->codice != NO_ERROR) return fallito("write", scrittura->codice);
        return {};
    }
    // Past the deadline: the blocked write is cancelled and the thread ends. Where the system
    // cannot cancel it, the thread is let go with what it owns; it ends when the reader does.
    ::CancelSynchronousIo(filo.get());
    ::WaitForSingleObject(filo.get(), 1000);
    return errore(TipoErrore::TempoScaduto, processo::testo_tempo_scaduto());
}

} // namespace vrk::disco
