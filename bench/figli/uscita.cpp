// Preloaded into the application's headless runner by the turn benchmarks: when the runner ends
// (it ends with std::_Exit, past every destructor) its own CPU time (every thread, no child) and
// its peak resident memory go to the file VRK_BENCH_USCITA names, as "microseconds kibibytes".
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

long picco_kib() {
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    char testo[8192];
    const ssize_t letti = ::read(fd, testo, sizeof testo - 1);
    ::close(fd);
    if (letti <= 0) return -1;
    testo[letti] = '\0';
    const char* riga = std::strstr(testo, "VmHWM:");
    return riga ? std::strtol(riga + 6, nullptr, 10) : -1;
}

void nota() {
    const char* file = std::getenv("VRK_BENCH_USCITA");
    if (!file) return;
    rusage uso{};
    ::getrusage(RUSAGE_SELF, &uso);
    const long long micro = (static_cast<long long>(uso.ru_utime.tv_sec) + uso.ru_stime.tv_sec) * 1'000'000LL + uso.ru_utime.tv_usec +
                            uso.ru_stime.tv_usec;
    char riga[64];
    const int n = std::snprintf(riga, sizeof riga, "%lld %ld\n", micro, picco_kib());
    const int fd = ::open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || n <= 0) return;
    (void)!::write(fd, riga, static_cast<std::size_t>(n));
    ::close(fd);
}

}  // namespace

extern "C" [[noreturn]] void _Exit(int codice) {
    nota();
    ::syscall(SYS_exit_group, codice);
    __builtin_unreachable();
}

extern "C" [[noreturn]] void _exit(int codice) { _Exit(codice); }
