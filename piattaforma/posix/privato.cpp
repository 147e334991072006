// Private files and folders on a POSIX system: permission bits, the owner and POSIX ACLs.
#include "piattaforma/privato.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <vector>

namespace vrk::privato {

namespace {

constexpr const char* acl_accesso = "system.posix_acl_access";
constexpr const char* acl_predefinita = "system.posix_acl_default";

// The xattr form of a POSIX ACL: a 4-byte version, then 8-byte entries (tag, permissions, id).
// Only the three entries that mirror the mode bits make a minimal ACL; a named user, a named
// group or a mask mean somebody else may have been given access.
constexpr std::uint16_t acl_utente_proprietario = 0x01, acl_gruppo_proprietario = 0x04, acl_altri = 0x20;

bool acl_estesa(const std::vector<char>& dati) {
    if (dati.size() < 4 || (dati.size() - 4) % 8 != 0) return true;
    for (std::size_t pos = 4; pos < dati.size(); pos += 8) {
        std::uint16_t tag = 0;
        std::memcpy(&tag, dati.data() + pos, sizeof tag);
        if (tag != acl_utente_proprietario && tag != acl_gruppo_proprietario && tag != acl_altri) return true;
    }
    return false;
}

// Whether the file carries an ACL beyond its mode bits; any doubt answers true.
bool ha_acl_estesa(const std::string& percorso) {
    std::vector<char> dati(256);
    for (int tentativo = 0; tentativo < 3; ++tentativo) {
        const ssize_t letti = ::getxattr(percorso.c_str(), acl_accesso, dati.data(), dati.size());
        if (letti >= 0) {
            dati.resize(static_cast<std::size_t>(letti));
            return acl_estesa(dati);
        }
        // No ACL at all, or a file system that cannot hold one.
        if (errno == ENODATA || errno == ENOTSUP) return false;
        if (errno != ERANGE) return true;
        const ssize_t misura = ::getxattr(percorso.c_str(), acl_accesso, nullptr, 0);
        if (misura < 0) return true;
        dati.resize(static_cast<std::size_t>(misura) + 1);
    }
    return true;
}

Esito<> togli_acl(const std::string& percorso, const char* nome) {
    if (::lremovexattr(percorso.c_str(), nome) == 0 || errno == ENODATA || errno == ENOTSUP) return {};
    return errore_errno("removexattr", errno);
}

Esito<> crea_una_cartella(const std::string& percorso) {
    if (::mkdir(percorso.c_str(), 0700) == 0) return {};
    const int numero = errno;
    struct stat info{};
    // Another writer may have made it meanwhile; an existing folder or a link to one is fine.
    if (numero == EEXIST && ::stat(percorso.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return {};
    return errore_errno("mkdir", numero == EEXIST ? ENOTDIR : numero);
}

}  // namespace

// The mode follows what the path is (a folder needs its search bit), and a folder's default ACL,
// which is what new files inside would inherit, goes with its access ACL; so `ereditabile` only
// says what the caller expects to find.
Esito<> rendi_privato(const std::string& percorso, bool /*ereditabile*/) {
    struct stat info{};
    if (::lstat(percorso.c_str(), &info) != 0) return errore_errno("lstat", errno);
    if (S_ISLNK(info.st_mode)) return errore_errno("rendi_privato", ELOOP);
    const bool cartella = S_ISDIR(info.st_mode);
    PROVA(togli_acl(percorso, acl_accesso));
    if (cartella) PROVA(togli_acl(percorso, acl_predefinita));
    if (::fchmodat(AT_FDCWD, percorso.c_str(), cartella ? 0700 : 0600, AT_SYMLINK_NOFOLLOW) != 0)
        return errore_errno("chmod", errno);
    return {};
}

bool altri_hanno_accesso(const std::string& percorso) {
    struct stat info{};
    if (::stat(percorso.c_str(), &info) != 0) return true;
    if (info.st_uid != ::geteuid()) return true;
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) return true;
    return ha_acl_estesa(percorso);
}

Esito<Fd> crea_file_privato(const std::string& percorso) {
    Fd fd(::open(percorso.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) return errore_errno("open", errno);
    // The umask can only take bits away, but a default ACL of the folder could add some.
    if (::fchmod(fd.get(), 0600) != 0) return errore_errno("chmod", errno);
    return fd;
}

namespace {

struct ChiudiCartella {
    void operator()(DIR* d) const noexcept { ::closedir(d); }
};

// A writer killed between its write and its rename leaves its temporary behind, and nothing else
// would ever remove it: the temporaries of writers that no longer run go when the file is next
// written. A live process (even one we may not signal) keeps its own.
void togli_temporanei_di_scrittori_morti(const std::filesystem::path& cartella, std::string_view nome) {
    const std::string dove = cartella.empty() ? "." : cartella.string();
    std::unique_ptr<DIR, ChiudiCartella> d(::opendir(dove.c_str()));
    if (!d) return;
    while (const dirent* voce = ::readdir(d.get())) {
        const auto numero = interno::pid_del_temporaneo(voce->d_name, nome);
        // A number no process can have is left alone, as a name of some other writer's.
        if (numero == 0 || numero > static_cast<std::uint64_t>(std::numeric_limits<pid_t>::max())) continue;
        const auto pid = static_cast<pid_t>(numero);
        if (pid == ::getpid()) continue;
        if (::kill(pid, 0) == 0 || errno != ESRCH) continue;
        ::unlinkat(::dirfd(d.get()), voce->d_name, 0);  // removes a link itself, never its target
    }
}

}  // namespace

Esito<> scrivi_file_privato(const std::string& percorso, std::string_view contenuto,
                            const std::optional<std::string>& temporaneo) {
    std::string tmp;
    if (temporaneo) {
        tmp = *temporaneo;
    } else {
        const std::filesystem::path p(percorso);
        const std::string nome_file = p.filename().string();
        togli_temporanei_di_scrittori_morti(p.parent_path(), nome_file);
        tmp = (p.parent_path() / interno::nome_temporaneo(nome_file, static_cast<std::uint64_t>(::getpid()))).string();
    }
    // The temporary file is created with O_EXCL, so one left behind by a crash would block every
    // later write: remove it first (a link is removed, never followed).
    ::unlink(tmp.c_str());
    PROVA_ASSEGNA(fd, crea_file_privato(tmp));
    auto scritto = scrivi_tutto(fd.get(), contenuto);
    if (scritto && ::fsync(fd.get()) != 0) scritto = errore_errno("fsync", errno);
    if (scritto && ::close(fd.rilascia()) != 0) scritto = errore_errno("close", errno);  // closed here to see its error
    if (!scritto) {
        ::unlink(tmp.c_str());
        return scritto;
    }
    if (::rename(tmp.c_str(), percorso.c_str()) != 0) return errore_errno("rename", errno);
    return {};
}

Esito<> crea_cartella_privata(const std::string& percorso) {
    struct stat info{};
    if (::stat(percorso.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return {};
        return errore_errno("mkdir", ENOTDIR);
    }
    const std::filesystem::path p = std::filesystem::path(percorso).lexically_normal();
    std::filesystem::path parziale;
    for (const auto& parte : p) {
        parziale /= parte;
        if (parte.empty() || parte == "/" || parte == "." || parte == "..") continue;
        if (::stat(parziale.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
        PROVA(crea_una_cartella(parziale.string()));
    }
    return {};
}

}  // namespace vrk::privato
