// SHA-256 through the system's cryptography (CNG): one algorithm provider and one hash object
// per digest, both closed by their owners.
#include "piattaforma/impronta.hpp"

#include "piattaforma/windows/sistema.hpp"

#include <bcrypt.h>

#include <limits>
#include <string>

namespace vrk::impronta {

namespace {

struct ChiudiAlgoritmo {
    void operator()(BCRYPT_ALG_HANDLE h) const noexcept { ::BCryptCloseAlgorithmProvider(h, 0); }
};
struct DistruggiHash {
    void operator()(BCRYPT_HASH_HANDLE h) const noexcept { ::BCryptDestroyHash(h); }
};
using Algoritmo = std::unique_ptr<void, ChiudiAlgoritmo>;
using Hash = std::unique_ptr<void, DistruggiHash>;

bool riuscito(NTSTATUS stato) {
    return stato >= 0;
}

std::unexpected<Errore> fallito(std::string_view chiamata, NTSTATUS stato) {
    return errore(TipoErrore::Sistema, "sha256 non disponibile (" + std::string(chiamata) + " " +
                                           std::to_string(static_cast<unsigned long>(stato)) + ")");
}

} // namespace

struct Sha256::Stato {
    Algoritmo algoritmo;
    Hash hash;
};

Sha256::Sha256(std::unique_ptr<Stato> stato) : m_stato(std::move(stato)) {}
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;
Sha256::~Sha256() = default;

Esito<Sha256> Sha256::avvia() {
    auto stato = std::make_unique<Stato>();
    BCRYPT_ALG_HANDLE algoritmo = nullptr;
    if (const auto s = ::BCryptOpenAlgorithmProvider(&algoritmo, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
        !riuscito(s))
        return fallito("BCryptOpenAlgorithmProvider", s);
    stato->algoritmo.reset(algoritmo);
    // The hash object's memory is the provider's own (allowed since Windows 7).
    BCRYPT_HASH_HANDLE hash = nullptr;
    if (const auto s = ::BCryptCreateHash(algoritmo, &hash, nullptr, 0, nullptr, 0, 0); !riuscito(s))
        return fallito("BCryptCreateHash", s);
    stato->hash.reset(hash);
    return Sha256(std::move(stato));
}

Esito<> Sha256::aggiungi(std::string_view dati) {
    if (!m_stato) return errore(TipoErrore::Sistema, "sha256 già concluso");
    // BCryptHashData takes a 32-bit length: a larger piece goes in several calls.
    constexpr std::size_t massimo = std::numeric_limits<ULONG>::max() / 2;
    while (!dati.empty()) {
        const auto parte = dati.substr(0, massimo);
        auto* byte = reinterpret_cast<PUCHAR>(const_cast<char*>(parte.data()));
        if (const auto s = ::BCryptHashData(m_stato->hash.get(), byte, static_cast<ULONG>(parte.size()), 0);
            !riuscito(s))
            return fallito("BCryptHashData", s);
        dati.remove_prefix(parte.size());
    }
    return {};
}

Esito<Digest> Sha256::concludi() {
    if (!m_stato) return errore(TipoErrore::Sistema, "sha256 già concluso");
    Digest digest{};
    if (const auto s =
            ::BCryptFinishHash(m_stato->hash.get(), digest.data(), static_cast<ULONG>(digest.size()), 0);
        !riuscito(s))
        return fallito("BCryptFinishHash", s);
    m_stato.reset();
    return digest;
}

} // namespace vrk::impronta
