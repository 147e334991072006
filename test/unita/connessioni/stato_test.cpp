#include "app/chat/chat.hpp"
#include "app/connessioni/connessioni.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace vrk::connessioni {
namespace {

using prova::CasaProva;
using prova::scrivi_file;
using prova::VariabileTemporanea;

TEST(ChiavePresente, RigheDiConfigEnv) {
    struct Caso {
        std::string_view testo;
        bool presente;
    };
    const Caso casi[] = {
        {"BOT_TOKEN=123:abc", true},
        {"BOT_TOKEN=\"\"", false},
        {"BOT_TOKEN='\"'", false},
        {"BOT_TOKEN=", false},
        {"BOT_TOKEN=\nBOT_TOKEN=123", true},   // the second line counts
        {"   BOT_TOKEN=123   \r\n", true},
        {"BOT_TOKEN =123", false},
        {"bot_token=123", false},
        {"BOT_TOKENS=123", false},
        {"# BOT_TOKEN=123", false},
        {"BOT_TOKEN=\" a b \"", true},
        {"", false},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.testo);
        EXPECT_EQ(chiave_presente(caso.testo, "BOT_TOKEN"), caso.presente);
    }
}

class Stato : public ::testing::Test, protected CasaProva {
protected:
    std::filesystem::path telegram = casa / "dorvanta" / "telegram";
    std::filesystem::path servizi = casa / ".velandrino-nessun-servizio";

    void config(std::string_view testo) { scrivi_file(telegram / "config.env", testo); }
    void agenti() {
        scrivi_file(servizi / "com.dorvanta.telegram-ponte.plist", "");
        scrivi_file(servizi / "com.dorvanta.velandrino-ascolto.plist", "");
    }
    void ambiente_python() {
        std::filesystem::create_directories(telegram / "venv" / "bin");
        // A virtual environment's python is a link, here one that leads nowhere.
        std::filesystem::create_symlink("/non/esiste/python3", telegram / "venv" / "bin" / "python");
    }
    json stato() const { return stato_telegram(casa.testo()); }
};

TEST_F(Stato, NienteDiNiente) {
    EXPECT_EQ(stato(), json({{"chiave", false}, {"chat", false}, {"collegato", false}, {"ponte", false},
                             {"ascolto", false}, {"vocali", "no"}, {"attivo", false}}));
    EXPECT_EQ(leggi_collegamenti(casa.testo()), json::object());
}

TEST_F(Stato, ChiaveEChat) {
    config("BOT_TOKEN=\"\"\nCHAT_ID=\"12345\"\n");
    auto s = stato();
    EXPECT_FALSE(s["chiave"]);
    EXPECT_TRUE(s["chat"]);
    EXPECT_FALSE(s["collegato"]);

    // Agent files without a bot key.
    agenti();
    s = stato();
    EXPECT_TRUE(s["ponte"]);
    EXPECT_TRUE(s["ascolto"]);
    EXPECT_FALSE(s["attivo"]);

    config("BOT_TOKEN=123:abc\nCHAT_ID=12345\n");
    s = stato();
    EXPECT_TRUE(s["collegato"]);
    EXPECT_TRUE(s["attivo"]);

    // Text that is not UTF-8 reads as empty.
    config("BOT_TOKEN=123\xff\nCHAT_ID=1\n");
    EXPECT_FALSE(stato()["chiave"]);
}

TEST_F(Stato, AgentiCheSonoCartelle) {
    config("BOT_TOKEN=1\nCHAT_ID=2\n");
    std::filesystem::create_directories(servizi / "com.dorvanta.telegram-ponte.plist");
    scrivi_file(servizi / "com.dorvanta.velandrino-ascolto.plist", "");
    const auto s = stato();
    EXPECT_FALSE(s["ponte"]);
    EXPECT_FALSE(s["attivo"]);
}

// Outside dry-run mode a service is installed when the services script wrote its unit.
TEST_F(Stato, ServiziDelSistemaFuoriDallaProva) {
    config("BOT_TOKEN=1\nCHAT_ID=2\n");
    agenti();
    VariabileTemporanea vero{"VRK_INSTALLER_DRY_RUN", std::nullopt};
    VariabileTemporanea configurazione{"XDG_CONFIG_HOME", std::nullopt};
    EXPECT_FALSE(stato()["ponte"]);
    const auto unita = casa / ".config" / "systemd" / "user";
    scrivi_file(unita / "com.dorvanta.telegram-ponte.service", "[Service]\n");
    scrivi_file(unita / "com.dorvanta.velandrino-ascolto.service", "[Service]\n");
    const auto s = stato();
    EXPECT_TRUE(s["ponte"]);
    EXPECT_TRUE(s["ascolto"]);
    EXPECT_TRUE(s["attivo"]);
}

TEST_F(Stato, Vocali) {
    struct Caso {
        bool ambiente;
        bool trascrivi;
        std::optional<std::string_view> stato_file;
        std::string_view vocali;
    };
    const Caso casi[] = {
        {true, true, R"({"stato":"errore"})", "pronti"},
        {true, true, R"({"stato":"in-corso"})", "in-preparazione"},
        {true, true, std::nullopt, "pronti"},
        {false, false, R"({"stato":"in-corso"})", "in-preparazione"},
        {false, true, R"({"stato":"errore"})", "errore"},
        {true, false, R"({"stato":"pronti"})", "no"},
        {false, false, R"(["errore"])", "no"},
        {false, false, R"({"stato":1})", "no"},
        {false, false, "non json", "no"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(std::string(caso.stato_file.value_or("-")) + (caso.ambiente ? " ambiente" : "") +
                     (caso.trascrivi ? " trascrivi" : ""));
        std::filesystem::remove_all(telegram);
        std::filesystem::create_directories(telegram);
        config(caso.trascrivi ? "TRASCRIVI=1\n" : "TRASCRIVI=\n");
        if (caso.ambiente) ambiente_python();
        if (caso.stato_file) scrivi_file(telegram / "vocali-stato.json", *caso.stato_file);
        EXPECT_EQ(stato()["vocali"], caso.vocali);
    }
}

TEST_F(Stato, FileDeiCollegamenti) {
    const auto file = casa / ".velandrino-supporto" / "collegamenti.json";
    EXPECT_EQ(percorso_collegamenti(casa.testo()), file.string());
    struct Caso {
        std::string_view testo;
        json letto;
    };
    const Caso casi[] = {
        {R"({"gmail":{"stato":"collegato"}})", {{"gmail", {{"stato", "collegato"}}}}},
        {R"([{"gmail":1}])", json::object()},
        {"{", json::object()},
        {"{\"gmail\":\"\xff\"}", json::object()},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.testo);
        scrivi_file(file, caso.testo);
        EXPECT_EQ(leggi_collegamenti(casa.testo()), caso.letto);
    }
}

// The summary that Claude gets at the start of a chat, read fresh from the readers.
TEST_F(Stato, RiassuntoPerClaude) {
    const auto file = casa / ".velandrino-supporto" / "collegamenti.json";
    const std::string inizio = "Stato dei collegamenti dell'app all'inizio di questa chat: Gmail ";
    struct Caso {
        std::string_view collegamenti;
        std::string_view parte;
    };
    const Caso casi[] = {
        {"", "da collegare, Calendario da collegare"},
        {R"({"gmail":{"stato":"collegato"},"calendario":{"stato":"errore","account":"a@b.it"}})",
         "collegato, Calendario da collegare"},
        {R"({"gmail":{"stato":"collegato","account":7},"calendario":{"stato":"collegato","account":"a@b.it"}})",
         "collegato, Calendario collegato (account a@b.it)"},
    };
    config("BOT_TOKEN=1\nCHAT_ID=2\n");
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.collegamenti);
        scrivi_file(file, caso.collegamenti);
        const auto riassunto = chat::stato_collegamenti_prompt(casa.testo(), false);
        EXPECT_EQ(riassunto.substr(0, riassunto.find(", Telegram")), inizio + std::string(caso.parte));
        EXPECT_NE(riassunto.find(", Telegram collegato; Velandrino sempre acceso (risponde su Telegram ad app chiusa) non acceso."),
                  std::string::npos)
            << riassunto;
    }
    agenti();
    EXPECT_NE(chat::stato_collegamenti_prompt(casa.testo(), true).find("Telegram connected; always-on Velandrino (answers on Telegram with the app closed) installed."),
              std::string::npos);
}

}  // namespace
}  // namespace vrk::connessioni
