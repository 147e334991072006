#include "piattaforma/impronta.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vrk {
namespace {

std::string esadecimale_di(std::string_view dati) {
    const auto digest = impronta::sha256(dati);
    return digest ? impronta::esadecimale(*digest) : "errore: " + digest.error().messaggio;
}

// The standard's own examples: empty, one block, a message that needs two blocks.
TEST(Impronta, VettoriDelloStandard) {
    struct Caso {
        std::string_view dati;
        std::string_view atteso;
    };
    const Caso casi[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    for (const auto& c : casi)
        EXPECT_EQ(esadecimale_di(c.dati), c.atteso) << c.dati;
}

// A million "a" fed in uneven pieces, some across block boundaries and one empty, gives the
// standard's digest, as the whole text in one call does.
TEST(Impronta, APezziComeInUnaVolta) {
    const std::string milione(1000000, 'a');
    constexpr std::string_view atteso = "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0";
    EXPECT_EQ(esadecimale_di(milione), atteso);

    auto calcolo = impronta::Sha256::avvia();
    ASSERT_TRUE(calcolo) << calcolo.error().messaggio;
    std::string_view resto = milione;
    const std::size_t pezzi[] = {1, 63, 0, 65, 127, 1000, 4095, 123457};
    for (std::size_t i = 0; !resto.empty(); ++i) {
        const auto n = std::min(pezzi[i % std::size(pezzi)], resto.size());
        ASSERT_TRUE(calcolo->aggiungi(resto.substr(0, n)));
        resto.remove_prefix(n);
    }
    const auto digest = calcolo->concludi();
    ASSERT_TRUE(digest) << digest.error().messaggio;
    EXPECT_EQ(impronta::esadecimale(*digest), atteso);
    // A concluded digest takes nothing more.
    EXPECT_FALSE(calcolo->aggiungi("x"));
    EXPECT_FALSE(calcolo->concludi());
}

} // namespace
} // namespace vrk
