#include "app/claude/claude.hpp"
#include "app/comune/log.hpp"
#include "piattaforma/lingua.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

namespace vrk::claude {
namespace {

namespace fs = std::filesystem;
using prova::CartellaTemporanea;
using prova::leggi_file;
using prova::scrivi_file;
using prova::VariabileTemporanea;

// The fake claude, in a temporary home in dry-run mode, answering the test run as its scenario says.
class ProvaClaude : public ::testing::Test, protected prova::CasaProva {
protected:
    VariabileTemporanea bin{"VRK_CLAUDE_BIN", std::string(VRK_CARTELLA_FINTI) + "/claude"};
    VariabileTemporanea scenario{"VRK_FINTO_SCENARIO", (casa / "scenario.json").string()};
    VariabileTemporanea registro{"VRK_FINTO_REGISTRO", (casa / "registro.jsonl").string()};
    fs::path ultimo = fs::path(comune::cartella_supporto(casa.testo())) / "ultimo-errore.json";

    void SetUp() override {
        imposta_inglese(false);
        dimentica_prova_claude();
    }
    void TearDown() override { dimentica_prova_claude(); }
    void risponde(const json& prova) { scrivi_file(casa / "scenario.json", json{{"prova", prova}}.dump()); }
    // How many times the fake was started.
    std::size_t avvii() const {
        const auto righe = leggi_file(casa / "registro.jsonl").value_or("");
        std::size_t n = 0;
        for (std::size_t pos = 0; (pos = righe.find("\"evento\":\"avvio\"", pos)) != std::string::npos; ++pos) ++n;
        return n;
    }
};

TEST_F(ProvaClaude, Risposte) {
    struct Caso {
        std::string_view nome;
        json prova;
        std::string_view esito;
    };
    const Caso casi[] = {
        {"ok", "ok", "ok"},
        {"ok con codice 1", {{"result", "ok"}, {"is_error", false}, {"codice", 1}}, "ok"},
        {"solo spazi", {{"result", "   "}, {"is_error", false}}, "errore"},
        {"429", {{"errore", 429}, {"result", "x"}}, "limiti"},
        {"non collegato", "non-connesso", "accesso"},
        {"senza piano", "senza-piano", "piano"},
        {"testo semplice", {{"stdout", "ok\n"}, {"codice", 0}}, "errore"},
        {"senza is_error, codice 2", {{"stdout", "{\"result\":\"ok\"}\n"}, {"codice", 2}}, "errore"},
        {"rete", {{"errore", "rete"}}, "rete"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        fs::remove(ultimo);
        risponde(caso.prova);
        dimentica_prova_claude();
        const auto esito = prova_claude_esegui(casa.testo());
        EXPECT_EQ(esito.esito, caso.esito);
        if (caso.esito == "ok") {
            EXPECT_EQ(esito.messaggio, "");
            EXPECT_FALSE(fs::exists(ultimo));
            continue;
        }
        EXPECT_FALSE(esito.messaggio.empty());
        const auto errore_salvato = json::parse(leggi_file(ultimo).value_or("null"));
        EXPECT_EQ(errore_salvato["dove"], "prova di Claude");
        EXPECT_EQ(errore_salvato["motivo"], caso.esito);
    }
}

TEST_F(ProvaClaude, ArgomentiECartellaTolta) {
    risponde("ok");
    ASSERT_EQ(prova_claude_esegui(casa.testo()).esito, "ok");
    const auto righe = *leggi_file(casa / "registro.jsonl");
    const auto avvio = json::parse(righe.substr(0, righe.find('\n')));
    EXPECT_EQ(avvio["argv"], (json{"-p", "--model", "haiku", "--output-format", "json", "--tools", "",
                                   "--no-session-persistence", "--strict-mcp-config", "--disable-slash-commands",
                                   "--setting-sources", "project,local", "--system-prompt",
                                   "Rispondi solo con la parola: ok"}));
    const std::string cartella = avvio["cartella"];
    EXPECT_NE(cartella.find("velandrino-prova-" + std::to_string(::getpid()) + "-"), std::string::npos);
    EXPECT_FALSE(fs::exists(cartella));
    EXPECT_NE(righe.find("\"riga\":\"Prova\""), std::string::npos);
}

TEST_F(ProvaClaude, RicordoDelleProveBuone) {
    risponde("ok");
    EXPECT_EQ(prova_claude_esegui(casa.testo()).esito, "ok");
    EXPECT_EQ(prova_claude_esegui(casa.testo()).esito, "ok");
    EXPECT_EQ(avvii(), 1u);
    // Another home is tested on its own.
    CartellaTemporanea altra;
    EXPECT_EQ(prova_claude_esegui(altra.testo()).esito, "ok");
    EXPECT_EQ(avvii(), 2u);
    // The command always runs; a failure empties the memory, so the next test runs again.
    ASSERT_TRUE(claude_prova());
    EXPECT_EQ(avvii(), 3u);
    risponde({{"errore", 500}});
    EXPECT_EQ((*claude_prova())["esito"], "servizio");
    risponde("ok");
    EXPECT_EQ(prova_claude_esegui(altra.testo()).esito, "ok");
    EXPECT_EQ(avvii(), 5u);
}

TEST_F(ProvaClaude, Assente) {
    VariabileTemporanea nessuno("VRK_CLAUDE_BIN", (casa / "non-c-e").string());
    scrivi_file(ultimo, "{}");
    imposta_inglese(true);
    const auto esito = prova_claude_esegui(casa.testo());
    imposta_inglese(false);
    EXPECT_EQ(esito.esito, "assente");
    EXPECT_EQ(esito.messaggio, "Claude isn’t installed on this PC: install it from the “Claude” step.");
    EXPECT_EQ(leggi_file(ultimo), "{}");
    EXPECT_EQ(in_json(esito), (json{{"esito", "assente"}, {"messaggio", esito.messaggio}}));
}

}  // namespace
}  // namespace vrk::claude
