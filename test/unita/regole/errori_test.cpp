#include "aiuto.hpp"

#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <regex>

namespace vrk::chat::regole {
namespace {

using prova::VariabileTemporanea;

TEST(Errori, Classi) {
    struct Caso {
        std::string_view testo;
        std::optional<long long> stato;
        std::string_view classe;
    };
    const Caso casi[] = {
        {"API Error: 529 overloaded_error", std::nullopt, "servizio"},
        {"api error: 500", std::nullopt, "servizio"},
        {"qualsiasi cosa", 429, "limiti"},
        {"Claude AI usage limit reached|1700000000", std::nullopt, "limiti"},
        {"Your limit will reset at 5pm", std::nullopt, "limiti"},
        {"You're out of extra usage", std::nullopt, "limiti"},
        {"Rate limit hit after a network error", std::nullopt, "limiti"},  // the first rule wins
        {"This needs a Pro or Max plan", std::nullopt, "piano"},
        {"You're on the FREE PLAN", 500, "piano"},
        {"OAuth Token Has Expired", std::nullopt, "accesso"},
        {"OAUTH TOKEN HAS EXPIRED", 500, "accesso"},
        {"Invalid API key · Please run /login", std::nullopt, "accesso"},
        {"x", 401, "accesso"},
        {"Forbidden: OAuth scope", 403, "accesso"},
        {"Forbidden", 403, "errore"},              // a 403 without those words falls through
        {"Forbidden: fetch failed", 403, "rete"},
        {"token", std::nullopt, "errore"},
        {"Action required: accept the updated Terms", std::nullopt, "termini"},
        {"action required", std::nullopt, "errore"},
        {"Please review the updated terms", std::nullopt, "termini"},
        {"getaddrinfo ENOTFOUND api.anthropic.com", std::nullopt, "rete"},
        {"socket hang up", std::nullopt, "rete"},
        {"boom", 503, "servizio"},
        {"boom", 599, "servizio"},
        {"boom", 600, "errore"},
        {"boom", -500, "errore"},                  // a negative status counts as none
        {"Internal Server Error", std::nullopt, "servizio"},
        {"", std::nullopt, "errore"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.testo);
        EXPECT_EQ(classifica_errore_claude(caso.testo, caso.stato), caso.classe);
    }
}

TEST(Errori, Frasi) {
    EXPECT_EQ(testo_errore_claude("rete"), "Claude non si raggiunge: controlla la connessione a Internet e riprova.");
    EXPECT_EQ(testo_errore_claude("tempo"), "Claude non ha risposto in tempo: riprova tra poco.");
    EXPECT_EQ(testo_errore_claude("errore"), "Claude non è riuscito a rispondere: riprova tra poco.");
    EXPECT_EQ(testo_errore_claude("boh"), "Claude non è riuscito a rispondere: riprova tra poco.");
    LinguaTemporanea inglese(true);
    EXPECT_EQ(testo_errore_claude("assente"), "Claude isn’t installed on this PC: install it from the “Claude” step.");
    EXPECT_EQ(testo_errore_claude(""), "Claude couldn’t answer: try again in a moment.");
}

TEST(Errori, RifiutoAutoMode) {
    EXPECT_FALSE(e_rifiuto_auto_mode("permission denied"));
    EXPECT_FALSE(e_rifiuto_auto_mode("auto mode is on"));
    EXPECT_TRUE(e_rifiuto_auto_mode("auto mode could not evaluate this action"));
    EXPECT_TRUE(e_rifiuto_auto_mode("blocked by auto mode"));
    EXPECT_FALSE(e_rifiuto_auto_mode("Blocked by Auto Mode"));  // the caller lower-cases
}

TEST(Errori, EmettiEventi) {
    const std::string frase = "Mi fermo qui: questa azione va confermata sul Mac. Chiudi le finestre del Finder che la mostrano";
    std::vector<json> emessi;
    emetti_eventi_chat([&](const json& evento) { emessi.push_back(evento); },
                       {{{"tipo", "conferma-mac"}, {"testo", frase}, {"messaggio", frase}}, json("x"), {{"testo", 3}}});
    ASSERT_EQ(emessi.size(), 3u);
    EXPECT_EQ(emessi[0]["testo"],
              "Mi fermo qui: questa azione va confermata sul PC. Chiudi le finestre del gestore dei file che la mostrano");
    EXPECT_EQ(emessi[0]["messaggio"], frase);
    EXPECT_EQ(emessi[1], json("x"));
    EXPECT_EQ(emessi[2]["testo"], 3);
}

TEST(Errori, UltimoErrore) {
    prova::CartellaTemporanea home;
    VariabileTemporanea secco("VRK_INSTALLER_DRY_RUN", "1");
    salva_ultimo_errore(home.testo(), "chat", "accesso", "  primo  ");
    salva_ultimo_errore(home.testo(), "chat (chiusa)", "rete", "\n " + home.testo() + "/log Bearer abcdef \n");
    const auto percorso = home / ".velandrino-supporto/ultimo-errore.json";
    const auto letto = analizza_json(prova::leggi_file(percorso).value_or(""));
    ASSERT_TRUE(letto);
    EXPECT_EQ((*letto)["dove"], "chat (chiusa)");
    EXPECT_EQ((*letto)["motivo"], "rete");
    EXPECT_EQ((*letto)["messaggio"], "~/log Bearer [chiave]");
    EXPECT_EQ((*letto)["versione_app"], "0.5.13");
    const auto quando = (*letto)["quando"].get<std::string>();
    EXPECT_TRUE(std::regex_match(quando, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d{4})"))) << quando;
    EXPECT_EQ(prova::leggi_file(percorso)->substr(0, 4), "{\n  ");  // two-space indentation
    struct stat info{};
    ASSERT_EQ(::stat(percorso.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((home / ".velandrino-supporto").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_FALSE(std::filesystem::exists(home / ".velandrino-supporto/ultimo-errore.json.tmp"));
}

}  // namespace
}  // namespace vrk::chat::regole
