#include "app/aggiornamento/aggiornamento.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

namespace vrk::aggiornamento {
namespace {

TEST(Versione, FormaPermissiva) {
    struct Caso {
        std::string_view testo;
        bool legge;
        std::array<std::uint32_t, 4> numeri;
        std::optional<std::string> etichetta;
    };
    const Caso casi[] = {
        {"1.2", true, {1, 2, 0, 0}, std::nullopt},
        {" v1.2.3.4 ", true, {1, 2, 3, 4}, std::nullopt},
        {"1.0.0-rc.1+build.7", true, {1, 0, 0, 0}, "rc.1"},
        {"1.0.0+meta-con-trattino", true, {1, 0, 0, 0}, std::nullopt},
        {"999999.0", true, {999999, 0, 0, 0}, std::nullopt},
        {"1234567.0", false, {}, std::nullopt},   // seven digits
        {"1.2.3.4.5", false, {}, std::nullopt},   // five parts
        {"1..2", false, {}, std::nullopt},
        {"1.0-", false, {}, std::nullopt},        // empty tag
        {"1.0-beta_2", false, {}, std::nullopt},  // "_" in the tag
        {"vv1.0", false, {}, std::nullopt},       // only one "v" is dropped
        {"V1.0", false, {}, std::nullopt},
        {"abc", false, {}, std::nullopt},
        {"", false, {}, std::nullopt},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.testo);
        const auto v = leggi_versione(caso.testo);
        ASSERT_EQ(v.has_value(), caso.legge);
        if (!v) continue;
        EXPECT_EQ(v->numeri, caso.numeri);
        EXPECT_EQ(v->etichetta, caso.etichetta);
    }
}

TEST(Versione, FormaRigorosa) {
    struct Caso {
        std::string_view testo;
        bool rigorosa;
    };
    const Caso casi[] = {
        {"0.5.14", true},
        {"0.5.14.2", true},
        {"1.0.0-rc.1", true},
        {"1.0.0-abcdefghij0123456789", false},  // a tag of 21 characters
        {"1.0.0-abcdefghij012345678", false},   // 25 bytes in all
        {"1.0.0-abcdefghij01234567", true},     // 24 bytes
        {"v1.0.0", false},
        {"1.2", false},
        {"1.0.0+7", false},
        {"1.0.0-.rc", false},
        {"1.0.0-rc.", false},
        {"1.0.0-rc..1", false},
        {" 1.0.0", false},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.testo);
        EXPECT_EQ(versione_rigorosa(caso.testo), caso.rigorosa);
    }
}

TEST(Versione, Confronto) {
    struct Caso {
        std::string_view a, b;
        Confronto atteso;
    };
    const Caso casi[] = {
        {"1.0.0", "1.0.0-beta", Confronto::Maggiore},
        {"1.0.0-rc.1", "1.0.0-beta", Confronto::Maggiore},   // tags as bytes
        {"1.0.0-beta.10", "1.0.0-beta.9", Confronto::Minore}, // not part by part
        {"1.0.0-beta", "1.0.0-beta.1", Confronto::Minore},    // a prefix is the smaller
        {"1.2", "1.2.0.0", Confronto::Uguale},
        {"1.2.0", "v1.2+x", Confronto::Uguale},
        {"0.5.14", "0.5.13", Confronto::Maggiore},
        {"0.10.0", "0.9.9", Confronto::Maggiore},
        {"0.5.13", "0.5.13.1", Confronto::Minore},
        {"abc", "abc", Confronto::NonConfrontabili},
        {"1.0", "abc", Confronto::NonConfrontabili},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(std::string(caso.a) + " ? " + std::string(caso.b));
        EXPECT_EQ(confronta_versioni(caso.a, caso.b), caso.atteso);
    }
}

TEST(Versione, AttualeDiProvaSoloASeccoESeLeggibile) {
    prova::VariabileTemporanea attuale("VRK77_AGGIORNA_ATTUALE", "1.0.0-beta");
    {
        prova::VariabileTemporanea secco("VRK_INSTALLER_DRY_RUN", std::nullopt);
        EXPECT_EQ(versione_attuale(), versione_costruita);
    }
    prova::VariabileTemporanea secco("VRK_INSTALLER_DRY_RUN", "1");
    EXPECT_EQ(versione_attuale(), "1.0.0-beta");
    prova::VariabileTemporanea illeggibile("VRK77_AGGIORNA_ATTUALE", "nuova");
    EXPECT_EQ(versione_attuale(), versione_costruita);
    EXPECT_EQ(versione_costruita, "0.5.13");
}

}  // namespace
}  // namespace vrk::aggiornamento
