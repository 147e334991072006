// SHA-256 digests: of bytes held in memory, or of a large file fed in blocks. The Linux answer
// is OpenSSL's (posix/impronta.cpp), the Windows one the system's own cryptography
// (windows/impronta.cpp); both give the same 32 bytes.
#pragma once

#include "piattaforma/esito.hpp"

#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace vrk::impronta {

using Digest = std::array<unsigned char, 32>;

// A digest fed in pieces: the same pieces in the same order give the digest of their sum,
// however they are cut.
class Sha256 {
public:
    static Esito<Sha256> avvia();
    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;
    ~Sha256();

    Esito<> aggiungi(std::string_view dati);
    // Ends the digest; nothing may be added afterwards.
    Esito<Digest> concludi();

    struct Stato;

private:
    explicit Sha256(std::unique_ptr<Stato> stato);
    std::unique_ptr<Stato> m_stato;
};

inline Esito<Digest> sha256(std::string_view dati) {
    PROVA_ASSEGNA(calcolo, Sha256::avvia());
    PROVA(calcolo.aggiungi(dati));
    return calcolo.concludi();
}

// 64 lower-case hexadecimal digits, as release records and logs write a digest.
inline std::string esadecimale(const Digest& digest) {
    static constexpr char cifre[] = "0123456789abcdef";
    std::string testo;
    testo.reserve(digest.size() * 2);
    for (const unsigned char b : digest) {
        testo += cifre[b >> 4];
        testo += cifre[b & 0x0F];
    }
    return testo;
}

} // namespace vrk::impronta
