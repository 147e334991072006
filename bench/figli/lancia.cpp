// Claude Code's place in the turn benchmarks: at entry it writes the monotonic clock (in
// nanoseconds) to `avvio.ora` in its working folder and, when VRK_BENCH_RIGA names a file, its
// own command line there and its environment in that name with ".ambiente" (NUL after each
// entry); then it starts the real program, named in
// `<own path>.vero`, with the same arguments, input and output, and leaves at once. So the real
// program is nobody's child that the driver waits for, and the driver's own CPU time and memory
// are what its wait reports. Static, with nothing but the C library.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool scrivi_tutto(int fd, const char* dati, std::size_t n) {
    while (n > 0) {
        const ssize_t scritti = ::write(fd, dati, n);
        if (scritti <= 0) return false;
        dati += scritti;
        n -= static_cast<std::size_t>(scritti);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    timespec ora{};
    ::clock_gettime(CLOCK_MONOTONIC, &ora);
    char testo[32];
    const int n = std::snprintf(testo, sizeof testo, "%lld\n", static_cast<long long>(ora.tv_sec) * 1'000'000'000LL + ora.tv_nsec);
    const int fd = ::open("avvio.ora", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || n <= 0 || !scrivi_tutto(fd, testo, static_cast<std::size_t>(n))) return 1;
    ::close(fd);

    if (const char* riga = std::getenv("VRK_BENCH_RIGA")) {
        char ambiente[4096];
        const int k = std::snprintf(ambiente, sizeof ambiente, "%s.ambiente", riga);
        if (k <= 0 || static_cast<std::size_t>(k) >= sizeof ambiente) return 1;
        const int r = ::open(riga, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int a = ::open(ambiente, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (r < 0 || a < 0) return 1;
        for (int i = 0; i < argc; ++i)
            if (!scrivi_tutto(r, argv[i], std::strlen(argv[i]) + 1)) return 1;
        for (char** voce = environ; *voce; ++voce)
            if (!scrivi_tutto(a, *voce, std::strlen(*voce) + 1)) return 1;
        ::close(r);
        ::close(a);
    }

    char vero[4096];
    const int nome = std::snprintf(vero, sizeof vero, "%s.vero", argv[0]);
    const int v = nome > 0 && static_cast<std::size_t>(nome) < sizeof vero ? ::open(vero, O_RDONLY | O_CLOEXEC) : -1;
    if (v < 0) return 1;
    char programma[4096];
    const ssize_t letti = ::read(v, programma, sizeof programma - 1);
    ::close(v);
    if (letti <= 0) return 1;
    programma[letti] = '\0';
    if (char* fine = std::strchr(programma, '\n')) *fine = '\0';

    const pid_t figlio = ::fork();
    if (figlio < 0) return 1;
    if (figlio > 0) return 0;
    argv[0] = programma;
    ::execv(programma, argv);
    ::_exit(127);
}
