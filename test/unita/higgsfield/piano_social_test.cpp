#include "app/higgsfield/higgsfield.hpp"
#include "app/higgsfield/interno.hpp"
#include "aiuto.hpp"
#include "piattaforma/tempo.hpp"

#include <gtest/gtest.h>

namespace vrk::higgsfield {
namespace {

namespace fs = std::filesystem;
using prova::scrivi_file;

TEST(PianoSocial, Nomi) {
    struct Caso {
        std::string_view nome;
        bool post, piano;
    };
    const Caso casi[] = {
        {"2025-03-14_post-1", true, false},   {"2025-03-14_post-12", true, false},
        {"2025-03-14_post-123", false, false}, {"2025-3-14_post-1", false, false},
        {"2025-03-14-post-1", false, false},   {"2025-03-14_post-", false, false},
        {"2025-03-14_post-1a", false, false},  {"piano_.json", false, true},
        {"piano_2025-03-10.json", false, true}, {"Piano_1.json", false, false},
        {"piano_1.JSON", false, false},        {"piano.json", false, false},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(nome_cartella_post(caso.nome), caso.post);
        EXPECT_EQ(nome_piano(caso.nome), caso.piano);
    }
}

TEST(PianoSocial, RecordDelPost) {
    const auto record = record_post("2025-03-14_post-1", {{"numero", -1},
                                                          {"giorno", "2025-03-14T10:00"},
                                                          {"orario", "10:30:00"},
                                                          {"tipo", "immagine-quadrata"},
                                                          {"stato", "pronto-da-pubblicare"},
                                                          {"idea", std::string(200, 'i')},
                                                          {"crediti", -2},
                                                          {"file", 5}});
    EXPECT_EQ(record, json({{"cartella", "social/2025-03-14_post-1"}, {"numero", nullptr}, {"giorno", "2025-03-14"},
                            {"orario", "10:30"}, {"tipo", "immagine-q"}, {"stato", "pronto-da-pu"},
                            {"idea", std::string(160, 'i')}, {"crediti", -2.0}, {"file", nullptr}}));
    EXPECT_EQ(record_post("x", json::array())["crediti"], 0.0);
    EXPECT_EQ(record_post("x", {{"numero", 2.5}, {"idea", "è" + std::string(170, 'a')}})["idea"],
              "è" + std::string(159, 'a'));
    EXPECT_EQ(record_post("x", {{"numero", 2.5}})["numero"], nullptr);
    EXPECT_EQ(record_post("x", {{"numero", 3}})["numero"], 3);
}

TEST(PianoSocial, Ordine) {
    const json senza = {{"giorno", nullptr}, {"numero", 9}};
    const json uno = {{"giorno", "2025-03-10"}, {"numero", 1}};
    const json due = {{"giorno", "2025-03-10"}, {"numero", 2}};
    const json senza_numero = {{"giorno", "2025-03-10"}, {"numero", nullptr}};
    const json dopo = {{"giorno", "2025-03-10x"}, {"numero", nullptr}};
    EXPECT_TRUE(ordine_post(uno, due));
    EXPECT_FALSE(ordine_post(due, uno));
    EXPECT_TRUE(ordine_post(senza, uno));
    EXPECT_TRUE(ordine_post(senza_numero, uno));
    EXPECT_TRUE(ordine_post(due, dopo));
    EXPECT_FALSE(ordine_post(uno, uno));
}

class Piano : public prova_hf::Casa {
protected:
    fs::path social = lavoro / "social";
    std::string mese = tempo::adesso_locale(tempo::Formato::Data).substr(0, 7);
    void post(std::string_view cartella, const json& contenuto) const {
        scrivi_file(social / cartella / "post.json", testo_json(contenuto));
    }
};

TEST_F(Piano, CartellaMancante) {
    EXPECT_EQ(stato_piano_social(cartella()),
              json({{"modulo", false}, {"piano", nullptr}, {"post", json::array()}, {"pronti", 0}, {"crediti_mese", 0.0}}));
    scrivi_file(lavoro / "moduli" / "contenuti-social" / "social.py", "#");
    EXPECT_EQ(stato_piano_social(cartella())["modulo"], true);
}

TEST_F(Piano, DodiciPostEIlPianoPiuRecente) {
    for (int giorno = 1; giorno <= 12; ++giorno) {
        char nome[32];
        std::snprintf(nome, sizeof nome, "%s-%02d_post-1", mese.c_str(), giorno);
        post(nome, {{"numero", 1}, {"giorno", std::string(nome).substr(0, 10)}, {"stato", giorno % 3 ? "proposto" : "pronto"},
                    {"crediti", giorno == 1 ? 0.1 : giorno == 2 ? 0.2 : 0.0}});
    }
    post("1999-01-01_post-1", {{"giorno", "1999-01-01"}, {"crediti", 100}});
    post("1999-01-01_post-2", {{"giorno", nullptr}, {"crediti", 100}});
    post("1999-01-02_post-1", {{"giorno", "1999-01-02"}, {"crediti", "40"}});
    scrivi_file(social / "2025-03-14_post-9" / "post.json", "{rotto");
    scrivi_file(social / "2025-03-15_post-9", "un file, non una cartella");
    scrivi_file(social / "piano_2025-03-03.json", testo_json(json{{"settimana", "2025-03-03"}, {"post", {1, 2, 3}}}));
    scrivi_file(social / "piano_2025-03-10.json", testo_json(json{{"settimana", "2025-03-10-e-oltre"}, {"post", {1, 2, 3}}}));

    const auto stato = stato_piano_social(cartella());
    EXPECT_EQ(stato["piano"], json({{"settimana", "2025-03-10"}, {"post", 3}}));
    ASSERT_EQ(stato["post"].size(), 8u);
    EXPECT_EQ(stato["post"][0]["giorno"], mese + "-05");
    EXPECT_EQ(stato["post"][7]["giorno"], mese + "-12");
    EXPECT_EQ(stato["pronti"], 4);
    EXPECT_EQ(stato["crediti_mese"], 0.3);
}

TEST_F(Piano, PianoIllegibileOStrano) {
    struct Caso {
        const char* nome;
        std::string ultimo;
        json atteso;
    };
    const Caso casi[] = {
        {"ultimo rotto, il primo non si prova", "{rotto", nullptr},
        {"post non elenco", testo_json(json{{"settimana", "s"}, {"post", {{"a", 1}}}}), {{"settimana", "s"}, {"post", 0}}},
        {"settimana numero", testo_json(json{{"settimana", 5}}), {{"settimana", ""}, {"post", 0}}},
        {"non oggetto", "[1,2]", {{"settimana", ""}, {"post", 0}}},
        {"non UTF-8", "{\"settimana\":\"\xff\"}", nullptr},
    };
    scrivi_file(social / "piano_2025-03-03.json", testo_json(json{{"settimana", "buona"}, {"post", {1}}}));
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        scrivi_file(social / "piano_2025-03-10.json", caso.ultimo);
        EXPECT_EQ(stato_piano_social(cartella())["piano"], caso.atteso);
    }
    fs::remove(social / "piano_2025-03-10.json");
    fs::create_directories(social / "piano_2025-03-20.json");
    EXPECT_EQ(stato_piano_social(cartella())["piano"], nullptr);
}

TEST_F(Piano, StessoGiornoPerNumero) {
    post("2025-03-10_post-2", {{"giorno", "2025-03-10"}, {"numero", 2}});
    post("2025-03-10_post-1", {{"giorno", "2025-03-10"}, {"numero", 1}});
    post("2025-03-10_post-7", {{"giorno", "2025-03-10"}, {"numero", -1}});
    post("2025-03-09_post-1", {{"numero", 5}});
    const auto stato = stato_piano_social(cartella());
    std::vector<std::string> cartelle;
    for (const auto& record : stato["post"]) cartelle.push_back(record["cartella"]);
    EXPECT_EQ(cartelle, (std::vector<std::string>{"social/2025-03-09_post-1", "social/2025-03-10_post-7",
                                                  "social/2025-03-10_post-1", "social/2025-03-10_post-2"}));
}

TEST_F(Piano, ApriCreaLaCartella) {
    ASSERT_TRUE(social_apri(cartella()));
    EXPECT_TRUE(fs::is_directory(social));
    EXPECT_NE(log_installer().find("AVREBBE ESEGUITO: xdg-open '" + social.string() + "'"),
              std::string::npos);
    EXPECT_TRUE(social_stato(cartella()));
    EXPECT_FALSE(social_stato("/"));
    fs::remove_all(social);
    scrivi_file(social, "un file al suo posto");
    EXPECT_FALSE(social_apri(cartella()));
}

}  // namespace
}  // namespace vrk::higgsfield
