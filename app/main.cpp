// The process entry. For now the application only starts; the shell's window comes next.
#include <cstdio>

int main() {
    std::puts("Velandrino VRK77 " VRK_VERSIONE);
    return 0;
}
