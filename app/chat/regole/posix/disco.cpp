// The file system of this host as the path rules see it.
#include "app/chat/regole/percorsi.hpp"

#include "piattaforma/fd.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <cerrno>
#include <vector>

namespace vrk::chat::regole {

namespace {

// Larger files are not settings files; reading them whole is not worth it.
constexpr off_t massimo_lettura = 16 * 1024 * 1024;
// As the kernel: a path that needs more links than this loops.
constexpr int massimo_collegamenti = 40;

std::atomic<bool> senza_openat2{false};

bool piu_nomi(const struct stat& info) { return !S_ISDIR(info.st_mode) && info.st_nlink > 1; }

TipoVoce tipo_del_modo(mode_t modo) {
    if (S_ISLNK(modo)) return TipoVoce::Collegamento;
    if (S_ISDIR(modo)) return TipoVoce::Cartella;
    if (S_ISREG(modo)) return TipoVoce::File;
    return TipoVoce::Altro;
}

std::optional<TipoVoce> tipo_della_voce(unsigned char tipo) {
    switch (tipo) {
    case DT_LNK: return TipoVoce::Collegamento;
    case DT_DIR: return TipoVoce::Cartella;
    case DT_REG: return TipoVoce::File;
    case DT_UNKNOWN: return std::nullopt;
    default: return TipoVoce::Altro;
    }
}

struct ChiudiCartella {
    void operator()(DIR* d) const noexcept { ::closedir(d); }
};

bool nel_procfs(int fd) {
    struct statfs sistema{};
    return ::fstatfs(fd, &sistema) == 0 && sistema.f_type == PROC_SUPER_MAGIC;
}

bool nel_procfs(const std::string& cartella) {
    struct statfs sistema{};
    return ::statfs(cartella.empty() ? "/" : cartella.c_str(), &sistema) == 0 && sistema.f_type == PROC_SUPER_MAGIC;
}

enum class SenzaCollegamenti { Si, No, NonSo };

// Whether the path exists and no component of it is a link, in one query: then the text, which
// the rules hand over absolute and free of ".", ".." and double separators, is its own canonical
// form. Kernels before 5.6 answer NonSo and the slower road is taken.
SenzaCollegamenti senza_collegamenti(const std::string& percorso, Canonico& trovato) {
    if (senza_openat2.load(std::memory_order_relaxed)) return SenzaCollegamenti::NonSo;
    open_how come{};
    come.flags = O_PATH | O_CLOEXEC;
    come.resolve = RESOLVE_NO_SYMLINKS;
    const long aperto = ::syscall(SYS_openat2, AT_FDCWD, percorso.c_str(), &come, sizeof come);
    if (aperto >= 0) {
        Fd fd(static_cast<int>(aperto));
        struct stat info{};
        trovato.presenza = nel_procfs(fd.get()) ? Presenza::Processo : Presenza::Presente;
        trovato.percorso = percorso;
        trovato.piu_nomi = ::fstat(fd.get(), &info) == 0 && piu_nomi(info);
        return SenzaCollegamenti::Si;
    }
    if (errno == ENOSYS) senza_openat2.store(true, std::memory_order_relaxed);
    return errno == ENOENT || errno == ENOTDIR ? SenzaCollegamenti::No : SenzaCollegamenti::NonSo;
}

void aggiungi_nomi(std::vector<std::string>& da_fare, std::string_view percorso) {
    // Kept in reverse, so that the next name is at the back.
    std::vector<std::string> nomi;
    while (!percorso.empty()) {
        const auto fine = std::min(percorso.find('/'), percorso.size());
        if (fine > 0) nomi.emplace_back(percorso.substr(0, fine));
        percorso.remove_prefix(std::min(fine + 1, percorso.size()));
    }
    da_fare.insert(da_fare.end(), std::make_move_iterator(nomi.rbegin()), std::make_move_iterator(nomi.rend()));
}

// The path followed name by name in this process, as realpath would, except that it stops at
// the file system of the processes: a link there (/proc/self/cwd, /dev/fd/3) means this
// application's own folder or file, while Claude Code, which does the reading, would find its
// own. `mancante` says that a name on the way does not exist.
Canonico segui(const std::string& percorso, bool& mancante) {
    std::vector<std::string> da_fare;
    aggiungi_nomi(da_fare, percorso);
    std::string fatto;  // canonical so far; empty for the root
    struct stat info{};
    bool ultimo_piu_nomi = false;
    int collegamenti = 0;
    while (!da_fare.empty()) {
        const auto nome = std::move(da_fare.back());
        da_fare.pop_back();
        if (nome == ".") continue;
        if (nome == "..") {
            fatto.resize(std::min(fatto.rfind('/'), fatto.size()));
            continue;
        }
        if (fatto.empty() && nome == "proc") return {Presenza::Processo, {}};
        std::string candidato = fatto;
        candidato += '/';
        candidato += nome;
        if (::lstat(candidato.c_str(), &info) != 0) {
            mancante = errno == ENOENT || errno == ENOTDIR;
            return {Presenza::Irrisolvibile, {}};
        }
        if (S_ISLNK(info.st_mode)) {
            if (++collegamenti > massimo_collegamenti) return {Presenza::Irrisolvibile, {}};
            if (nel_procfs(fatto)) return {Presenza::Processo, {}};
            char destinazione[PATH_MAX];
            const ssize_t letti = ::readlink(candidato.c_str(), destinazione, sizeof destinazione);
            if (letti <= 0 || static_cast<std::size_t>(letti) >= sizeof destinazione) return {Presenza::Irrisolvibile, {}};
            const std::string_view testo(destinazione, static_cast<std::size_t>(letti));
            if (testo.front() == '/') fatto.clear();
            aggiungi_nomi(da_fare, testo);
            continue;
        }
        if (!da_fare.empty() && !S_ISDIR(info.st_mode)) {
            mancante = true;
            return {Presenza::Irrisolvibile, {}};
        }
        ultimo_piu_nomi = piu_nomi(info);
        fatto = std::move(candidato);
    }
    if (fatto.empty()) return {Presenza::Presente, std::string(1, '/'), false};
    return {Presenza::Presente, std::move(fatto), ultimo_piu_nomi};
}

class DiscoLocale final : public Disco {
public:
    Canonico canonico(const std::string& percorso, bool probabile) const override {
        Canonico trovato;
        switch (senza_collegamenti(percorso, trovato)) {
        case SenzaCollegamenti::Si: return trovato;
        // Missing, and no dangling link in its place: that one would have been refused as a link.
        case SenzaCollegamenti::No: return {Presenza::Assente, {}};
        case SenzaCollegamenti::NonSo: break;
        }
        struct stat info{};
        // A name that is probably missing costs one query this way; following the path would
        // query every component before failing.
        if (!probabile && ::lstat(percorso.c_str(), &info) != 0) return {Presenza::Assente, {}};
        bool mancante = false;
        auto seguito = segui(percorso, mancante);
        if (seguito.presenza != Presenza::Irrisolvibile || !mancante) return seguito;
        // It exists but leads nowhere (a dangling or looping link, a folder that cannot be
        // searched): a write through it would land who knows where.
        if (!probabile || ::lstat(percorso.c_str(), &info) == 0) return {Presenza::Irrisolvibile, {}};
        return {Presenza::Assente, {}};
    }

    std::optional<TipoVoce> tipo(const std::string& percorso) const override {
        struct stat info{};
        if (::lstat(percorso.c_str(), &info) != 0) return std::nullopt;
        return tipo_del_modo(info.st_mode);
    }

    std::optional<Elenco> elenca(const std::string& cartella, std::size_t massimo) const override {
        Fd fd(::open(cartella.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!fd) return std::nullopt;
        // Listing the processes' folders would tell this application's own files, not Claude Code's.
        if (nel_procfs(fd.get())) return std::nullopt;
        std::unique_ptr<DIR, ChiudiCartella> lista(::fdopendir(fd.get()));
        if (!lista) return std::nullopt;
        const int descrittore = fd.rilascia();  // the listing owns it now
        Elenco elenco;
        while (const dirent* voce = ::readdir(lista.get())) {
            const std::string_view nome(voce->d_name);
            if (nome == "." || nome == "..") continue;
            if (elenco.voci.size() == massimo) {
                elenco.completo = false;
                break;
            }
            auto tipo = tipo_della_voce(voce->d_type);
            if (!tipo) {
                // Some file systems do not say in the listing what an entry is.
                struct stat info{};
                tipo = ::fstatat(descrittore, voce->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 ? tipo_del_modo(info.st_mode)
                                                                                              : TipoVoce::Altro;
            }
            elenco.voci.push_back({std::string(nome), *tipo});
        }
        return elenco;
    }

    std::optional<std::string> leggi(const std::string& percorso) const override {
        Fd fd(::open(percorso.c_str(), O_RDONLY | O_CLOEXEC));
        struct stat info{};
        if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > massimo_lettura)
            return std::nullopt;
        std::string contenuto;
        char blocco[8192];
        for (;;) {
            const ssize_t letti = ::read(fd.get(), blocco, sizeof blocco);
            if (letti == 0) return contenuto;
            if (letti < 0 && errno == EINTR) continue;
            if (letti < 0 || contenuto.size() + static_cast<std::size_t>(letti) > static_cast<std::size_t>(massimo_lettura))
                return std::nullopt;
            contenuto.append(blocco, static_cast<std::size_t>(letti));
        }
    }
};

}  // namespace

const Disco& disco_locale() {
    static const DiscoLocale disco;
    return disco;
}

}  // namespace vrk::chat::regole
