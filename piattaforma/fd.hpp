// A move-only owner of one POSIX descriptor, and whole reads and writes on a descriptor.
#pragma once

#include "piattaforma/esito.hpp"

#include <unistd.h>

#include <string>
#include <string_view>
#include <utility>

namespace vrk {

class Fd {
public:
    explicit Fd(int fd = -1) noexcept : m_fd(fd) {}
    Fd(Fd&& altro) noexcept : m_fd(std::exchange(altro.m_fd, -1)) {}
    Fd& operator=(Fd&& altro) noexcept {
        std::swap(m_fd, altro.m_fd);
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { chiudi(); }

    int get() const noexcept { return m_fd; }
    bool valido() const noexcept { return m_fd >= 0; }
    explicit operator bool() const noexcept { return valido(); }
    // Hands the descriptor to a new owner; the caller says why next to the call.
    int rilascia() noexcept { return std::exchange(m_fd, -1); }
    void chiudi() noexcept {
        if (m_fd >= 0) ::close(std::exchange(m_fd, -1));
    }

private:
    int m_fd;
};

// Everything up to the end, interrupted reads retried; the system's error (with errno) otherwise.
Esito<std::string> leggi_tutto(int fd);
// All the bytes, interrupted and partial writes continued.
Esito<> scrivi_tutto(int fd, std::string_view dati);

}  // namespace vrk
