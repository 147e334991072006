#include "app/higgsfield/interno.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

namespace vrk::higgsfield {
namespace {

TEST(Conto, NomeDelPiano) {
    struct Caso {
        json tipo;
        std::string atteso;
    };
    const Caso casi[] = {
        {"pro-plus (annuale)", "proplus annuale"},
        {"creator_max 2", "creator_max 2"},
        {std::string(40, 'a'), std::string(30, 'a')},
        {"àèìòù", ""},
        {"--" + std::string(35, 'b'), std::string(30, 'b')},
        {42, ""},
        {nullptr, ""},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.tipo.dump());
        EXPECT_EQ(riduci_piano(&caso.tipo), caso.atteso);
    }
    EXPECT_EQ(riduci_piano(nullptr), "");
}

json voce(std::string_view quando, json azione, json crediti) {
    return {{"created_at", quando}, {"action", std::move(azione)}, {"credits", std::move(crediti)}};
}

std::vector<json> tante(std::size_t n, std::string_view quando) {
    return std::vector<json>(n, voce(quando, "spend", 1));
}

TEST(Conto, SpesiDelMese) {
    std::vector<json> cento_e_una_vecchia = tante(99, "2025-03-02T10:00:00Z");
    cento_e_una_vecchia.push_back(voce("2025-02-28T23:59:00Z", "spend", 7));
    struct Caso {
        const char* nome;
        std::vector<json> voci;
        std::string_view mese;
        double spesi;
        bool completo;
    };
    const Caso casi[] = {
        {"spese e altre azioni",
         {voce("2025-03-01T09:00:00Z", "spend", 10), voce("2025-03-02T09:00:00Z", "spend", -2.5),
          voce("2025-03-03T09:00:00Z", "refund", 5)},
         "2025-03", 12.5, true},
        {"cento tutte del mese", tante(100, "2025-03-05T10:00:00Z"), "2025-03", 100, false},
        {"cento, una del mese prima", cento_e_una_vecchia, "2025-03", 99, true},
        {"nessuna voce", {}, "2025-03", 0, true},
        {"arrotondate a quattro decimali",
         {voce("2025-03-01T00:00:00Z", "spend", 0.1), voce("2025-03-01T00:00:00Z", "spend", 0.2)}, "2025-03", 0.3, true},
        {"altro fuso: conta il testo", {voce("2025-04-01T01:00:00+0200", "spend", 3)}, "2025-04", 3, true},
        {"crediti non numero", {voce("2025-03-01", "spend", "9"), voce("2025-03-01", "spend", nullptr)}, "2025-03", 0, true},
        {"voce senza data o non oggetto", {json("x"), json::object()}, "2025-03", 0, true},
        {"mese illeggibile: tutte", {voce("2024-12-31", "spend", 1), voce("2025-01-01", "spend", 2)}, "", 3, true},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        const auto spesi = spesi_del_mese(caso.voci, caso.mese);
        EXPECT_DOUBLE_EQ(spesi.spesi, caso.spesi);
        EXPECT_EQ(spesi.completo, caso.completo);
    }
    EXPECT_EQ(spesi_del_mese(std::vector<json>{voce("2025-03-01", "spend", 0.1), voce("2025-03-01", "spend", 0.2)},
                             "2025-03")
                  .spesi,
              0.3);
}

TEST(Conto, DaRiprovare) {
    struct Caso {
        json risposta;
        bool atteso;
    };
    const Caso casi[] = {
        {{{"errore", "server higgsfield not connected"}}, true},
        {{{"errore", "status: pending"}}, true},
        {{{"errore", "Not Connected"}}, false},
        {{{"errore", {{"message", "pending"}}}}, false},
        {{{"credits", 1}}, false},
        {"pending", false},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.risposta.dump());
        EXPECT_EQ(da_riprovare_mcp(caso.risposta), caso.atteso);
    }
}

TEST(Conto, ASecco) {
    struct Caso {
        std::string_view valore;
        json atteso;  // null for a failed reading
    };
    const Caso casi[] = {
        {"120,Pro,30", {{"crediti", 120.0}, {"piano", "Pro"}, {"spesi_mese", 30.0}, {"completo", true}}},
        {"120", {{"crediti", 120.0}, {"piano", ""}, {"spesi_mese", 0.0}, {"completo", true}}},
        {"7.5,Piano con-segni!,x,altro", {{"crediti", 7.5}, {"piano", "Piano con-segni!"}, {"spesi_mese", 0.0}, {"completo", true}}},
        {" 120,Pro", nullptr},
        {"120 ", nullptr},
        {"tanti", nullptr},
        {"", nullptr},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.valore);
        const auto conto = conto_a_secco(caso.valore);
        if (caso.atteso.is_null()) {
            EXPECT_FALSE(conto);
            continue;
        }
        ASSERT_TRUE(conto);
        EXPECT_EQ(*conto, caso.atteso);
    }
    EXPECT_EQ(testo_json(*conto_a_secco("120")), R"({"completo":true,"crediti":120.0,"piano":"","spesi_mese":0.0})");
}

json risultato(json contenuto) { return {{"structuredContent", std::move(contenuto)}}; }

TEST(Conto, DalleRisposte) {
    const json saldo = risultato({{"credits", 120}, {"subscription_plan_type", "creator-plus"}});
    const json movimenti = risultato({{"items", json::array({voce("2025-03-02T00:00:00Z", "spend", 4.25)})}});
    struct Caso {
        const char* nome;
        std::vector<json> risposte;
        json atteso;  // null for a failed reading
    };
    const Caso casi[] = {
        {"saldo e movimenti", {saldo, movimenti},
         {{"crediti", 120.0}, {"piano", "creatorplus"}, {"spesi_mese", 4.25}, {"completo", true}}},
        {"movimenti falliti", {saldo, {{"errore", "boom"}}},
         {{"crediti", 120.0}, {"piano", "creatorplus"}, {"spesi_mese", 0.0}, {"completo", false}}},
        {"movimenti senza items", {saldo, risultato({{"voci", json::array()}})},
         {{"crediti", 120.0}, {"piano", "creatorplus"}, {"spesi_mese", 0.0}, {"completo", false}}},
        {"solo il saldo", {saldo}, {{"crediti", 120.0}, {"piano", "creatorplus"}, {"spesi_mese", 0.0}, {"completo", false}}},
        {"crediti scritti come testo", {risultato({{"credits", "120"}}), movimenti}, nullptr},
        {"saldo in errore", {{{"errore", "not connected"}}, movimenti}, nullptr},
        {"nessuna risposta", {}, nullptr},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        const auto conto = conto_da_risposte(caso.risposte, "2025-03");
        if (caso.atteso.is_null()) {
            EXPECT_FALSE(conto);
            continue;
        }
        ASSERT_TRUE(conto) << conto.error().messaggio;
        EXPECT_EQ(*conto, caso.atteso);
    }
}

TEST(Conto, LetturaASecco) {
    prova::VariabileTemporanea secco("VRK_INSTALLER_DRY_RUN", "1");
    {
        prova::VariabileTemporanea valore("VRK_HIGGSFIELD_CREDITI", "88,Base");
        const auto conto = leggi_conto_higgsfield("/nessuna");
        ASSERT_TRUE(conto);
        EXPECT_EQ((*conto)["crediti"], 88.0);
    }
    prova::VariabileTemporanea vuoto("VRK_HIGGSFIELD_CREDITI", "  ");
    EXPECT_FALSE(leggi_conto_higgsfield("/nessuna"));
}

}  // namespace
}  // namespace vrk::higgsfield
