// The file system of this host as the path rules see it.
#include "app/chat/regole/scrittura.hpp"

#include "piattaforma/fd.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <memory>

namespace vrk::chat::regole {

namespace {

// Larger files are not settings files; reading them whole is not worth it.
constexpr off_t massimo_lettura = 16 * 1024 * 1024;

struct Libera {
    void operator()(char* p) const noexcept { std::free(p); }
};

std::atomic<bool> senza_openat2{false};

enum class SenzaCollegamenti { Si, No, NonSo };

// Whether the path exists and no component of it is a link, in one query: then the text, which
// the rules hand over absolute and free of ".", ".." and double separators, is its own canonical
// form. Kernels before 5.6 answer NonSo and the slower road is taken.
SenzaCollegamenti senza_collegamenti(const std::string& percorso) {
    if (senza_openat2.load(std::memory_order_relaxed)) return SenzaCollegamenti::NonSo;
    open_how come{};
    come.flags = O_PATH | O_CLOEXEC;
    come.resolve = RESOLVE_NO_SYMLINKS;
    const long fd = ::syscall(SYS_openat2, AT_FDCWD, percorso.c_str(), &come, sizeof come);
    if (fd >= 0) {
        ::close(static_cast<int>(fd));
        return SenzaCollegamenti::Si;
    }
    if (errno == ENOSYS) senza_openat2.store(true, std::memory_order_relaxed);
    return errno == ENOENT || errno == ENOTDIR ? SenzaCollegamenti::No : SenzaCollegamenti::NonSo;
}

class DiscoLocale final : public Disco {
public:
    Canonico canonico(const std::string& percorso, bool probabile) const override {
        switch (senza_collegamenti(percorso)) {
        case SenzaCollegamenti::Si: return {Presenza::Presente, percorso};
        // Missing, and no dangling link in its place: that one would have been refused as a link.
        case SenzaCollegamenti::No: return {Presenza::Assente, {}};
        case SenzaCollegamenti::NonSo: break;
        }
        struct stat info{};
        // A name that is probably missing costs one query this way; realpath would walk every
        // component before failing.
        if (!probabile && ::lstat(percorso.c_str(), &info) != 0) return {Presenza::Assente, {}};
        std::unique_ptr<char, Libera> risolto(::realpath(percorso.c_str(), nullptr));
        if (risolto) return {Presenza::Presente, risolto.get()};
        // It exists but leads nowhere (a dangling or looping link, a folder that cannot be
        // searched): a write through it would land who knows where.
        if (!probabile || ::lstat(percorso.c_str(), &info) == 0) return {Presenza::Irrisolvibile, {}};
        return {Presenza::Assente, {}};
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
