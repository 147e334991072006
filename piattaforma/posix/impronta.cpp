// SHA-256 through OpenSSL's digest interface.
#include "piattaforma/impronta.hpp"

#include <openssl/evp.h>

namespace vrk::impronta {

struct Sha256::Stato {
    struct Libera {
        void operator()(EVP_MD_CTX* c) const noexcept { EVP_MD_CTX_free(c); }
    };
    std::unique_ptr<EVP_MD_CTX, Libera> contesto;
};

namespace {
std::unexpected<Errore> non_disponibile() {
    return errore(TipoErrore::Sistema, "sha256 non disponibile");
}
} // namespace

Sha256::Sha256(std::unique_ptr<Stato> stato) : m_stato(std::move(stato)) {}
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;
Sha256::~Sha256() = default;

Esito<Sha256> Sha256::avvia() {
    auto stato = std::make_unique<Stato>();
    stato->contesto.reset(EVP_MD_CTX_new());
    if (!stato->contesto || EVP_DigestInit_ex(stato->contesto.get(), EVP_sha256(), nullptr) != 1)
        return non_disponibile();
    return Sha256(std::move(stato));
}

Esito<> Sha256::aggiungi(std::string_view dati) {
    if (!m_stato || EVP_DigestUpdate(m_stato->contesto.get(), dati.data(), dati.size()) != 1)
        return non_disponibile();
    return {};
}

Esito<Digest> Sha256::concludi() {
    Digest digest{};
    unsigned int lunghezza = 0;
    if (!m_stato || EVP_DigestFinal_ex(m_stato->contesto.get(), digest.data(), &lunghezza) != 1 ||
        lunghezza != digest.size())
        return non_disponibile();
    m_stato.reset();
    return digest;
}

} // namespace vrk::impronta
