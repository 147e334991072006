// A stand-in for Claude Code in the start benchmarks: at entry it writes the monotonic clock (in
// nanoseconds) to `avvio.ora` in its working folder, then keeps its input open as a chat child
// does until the parent closes it. Built static, with nothing but the C library, so that the time
// it reports is the exec itself and not the loading of shared libraries.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

int main() {
    timespec ora{};
    ::clock_gettime(CLOCK_MONOTONIC, &ora);
    char testo[32];
    const int n = std::snprintf(testo, sizeof testo, "%lld\n",
                                static_cast<long long>(ora.tv_sec) * 1'000'000'000LL + ora.tv_nsec);
    // Written under another name and renamed, so that the reader never sees half a number.
    const int fd = ::open("avvio.ora.tmp", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || n <= 0 || ::write(fd, testo, static_cast<std::size_t>(n)) != n) return 1;
    ::close(fd);
    if (::rename("avvio.ora.tmp", "avvio.ora") != 0) return 1;
    char scarto[4096];
    while (::read(0, scarto, sizeof scarto) > 0) {
    }
    return 0;
}
