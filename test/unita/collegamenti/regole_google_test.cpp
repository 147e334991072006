// The pure rules of the Google pages: useful lines, steps texts, amounts, identifiers, account
// choices, tokens, sign-in addresses and waiting limits.
#include "app/collegamenti/collegamenti.hpp"
#include "app/collegamenti/google.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

namespace vrk::collegamenti {
namespace {

using prova::LinguaTemporanea;

TEST(RigheUtili, TieneLeRigheCheDiconoQualcosa) {
    EXPECT_EQ(righe_utili("prima riga\n{\"ok\":true}\n\nSI\n  ultima  \n", 3),
              (std::vector<std::string>{"prima riga", "ultima"}));
    EXPECT_EQ(righe_utili("a\nb\nc\nd\n", 2), (std::vector<std::string>{"c", "d"}));
    // Terminal sequences and carriage returns go before the lines are judged.
    EXPECT_EQ(righe_utili("\x1b[1;32mverde\x1b[0m\r\n\x1b]0;titolo\x07ok\r\n\x1b]2;t\x1b\\fine\n", 5),
              (std::vector<std::string>{"verde", "ok", "fine"}));
    EXPECT_EQ(righe_utili(std::string(500, 'x'), 1).front().size(), 400u);
}

TEST(RapportoConConferma, CompletaDalloSchermo) {
    const auto r = rapporto_con_conferma(0, "uno\ndue\ntre\n{\"righe\":[\"mia\"]}\n");
    EXPECT_EQ(r["ok"], true);
    EXPECT_EQ(r["messaggio"], "due tre");
    EXPECT_EQ(r["righe"], json({"uno", "due", "tre"}));
    EXPECT_EQ(r["uscita"], 0);
    const auto proprio = rapporto_con_conferma(4, "x\n{\"ok\":true,\"messaggio\":\"fatto\"}");
    EXPECT_EQ(proprio["ok"], true) << "the script's own ok is kept";
    EXPECT_EQ(proprio["messaggio"], "fatto");
    EXPECT_EQ(proprio["uscita"], 4);
    EXPECT_EQ(rapporto_con_conferma(1, "")["ok"], false);
}

TEST(TestoPassi, SoloTestiBreviEInItaliano) {
    const json passi = {{"a", {{"b", std::string(2999, 'x')}, {"lungo", std::string(3000, 'x')}, {"vuoto", "   "}, {"n", 3}}}};
    LinguaTemporanea italiano(false);
    EXPECT_EQ(testo_passi(passi, "a.b", "d").size(), 2999u);
    EXPECT_EQ(testo_passi(passi, "a.lungo", "d"), "d");
    EXPECT_EQ(testo_passi(passi, "a.vuoto", "d"), "d");
    EXPECT_EQ(testo_passi(passi, "a.n", "d"), "d");
    EXPECT_EQ(testo_passi(passi, "a.manca", "d"), "d");
    EXPECT_EQ(testo_passi(std::nullopt, "a.b", "d"), "d");
    LinguaTemporanea inglese(true);
    EXPECT_EQ(testo_passi(passi, "a.b", "d"), "d");
}

TEST(Euro, LettiEMostrati) {
    struct Caso {
        std::string_view testo;
        std::optional<std::string_view> letto;
    };
    const Caso casi[] = {
        {"12,50", "12.50"}, {" 20 ", "20"}, {"20€", "20"}, {"20 €", "20"}, {"20 €€", "20"},
        {"100000", "100000"}, {"0,5", "0.5"},
        {"0", std::nullopt}, {"0,00", std::nullopt}, {"20.", std::nullopt}, {"1,234", std::nullopt},
        {"1.234,50", std::nullopt}, {"100000,01", std::nullopt}, {"-5", std::nullopt}, {"", std::nullopt},
        {"€ 20", std::nullopt}, {"1234567890123", std::nullopt}, {"1e3", std::nullopt},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.testo);
        EXPECT_EQ(leggi_euro(caso.testo), caso.letto);
    }
    {
        LinguaTemporanea italiano(false);
        EXPECT_EQ(mostra_euro("12.50"), "12,50 euro");
    }
    LinguaTemporanea inglese(true);
    EXPECT_EQ(mostra_euro("12.50"), "12.50 euros");
}

TEST(Scelte, IdentificativiAccountProprietaToken) {
    EXPECT_TRUE(id_proposta_valido("20260307-090542-a1b2c3"));
    EXPECT_FALSE(id_proposta_valido("20260307-090542-A1B2C3"));
    EXPECT_FALSE(id_proposta_valido("20260307-090542-a1b2c"));
    EXPECT_FALSE(id_proposta_valido("2026030x-090542-a1b2c3"));

    EXPECT_EQ(numero_ads("123-456-7890"), "1234567890");
    EXPECT_EQ(numero_ads("123 456 7890"), "1234567890");
    EXPECT_EQ(numero_ads("nessuno"), "nessuno");
    EXPECT_EQ(numero_ads("123-456-789"), std::nullopt);
    EXPECT_EQ(numero_ads("123-456-78901"), std::nullopt);
    EXPECT_EQ(numero_ads(""), std::nullopt);

    for (auto buona : {"nessuno", "1234", "123456789012345"}) EXPECT_TRUE(proprieta_analytics_valida(buona)) << buona;
    for (auto cattiva : {"123", "1234567890123456", " 1234", "12a4"}) EXPECT_FALSE(proprieta_analytics_valida(cattiva)) << cattiva;

    EXPECT_TRUE(sito_valido("sc-domain:esempio.it"));
    EXPECT_TRUE(sito_valido("https://www.esempio.it/"));
    EXPECT_TRUE(sito_valido("nessuno"));
    EXPECT_FALSE(sito_valido("https://www.esempio.it/a b"));
    EXPECT_FALSE(sito_valido("https://" + std::string(193, 'a')));
    EXPECT_TRUE(sito_valido("https://" + std::string(192, 'a')));
    EXPECT_FALSE(sito_valido("ftp://esempio.it"));

    EXPECT_TRUE(token_valido(std::string(100, 'a')));
    EXPECT_FALSE(token_valido(std::string(101, 'a')));
    EXPECT_FALSE(token_valido("ab cd"));
    EXPECT_FALSE(token_valido(""));
    EXPECT_FALSE(token_valido("ab\tcd"));
}

TEST(Livello, EtichetteDelFileDeiPassi) {
    const json passi = {{"modifiche", {{"campi", {{{"id", "altro"}},
                                                  {{"id", "livello"}, {"scelte", {{{"valore", "L1"}, {"testo", "Solo pause"}}}}}}}}}};
    LinguaTemporanea italiano(false);
    EXPECT_EQ(minuscola_iniziale(testo_livello(passi, "L1")), "solo pause");
    EXPECT_EQ(testo_livello(passi, "L2"), "anche aumenti, ognuno con il tuo ok");
    EXPECT_EQ(testo_livello(std::nullopt, "L2"), "anche aumenti, ognuno con il tuo ok");
    EXPECT_EQ(minuscola_iniziale("\u0130stanbul"), "i\u0307stanbul");
    EXPECT_EQ(minuscola_iniziale(""), "");
    LinguaTemporanea inglese(true);
    EXPECT_EQ(testo_livello(passi, "L1"), "only pauses and reductions");
}

TEST(IndirizzoAutorizzazione, SoloGoogleOIlFintoLocale) {
    const std::string google = "https://accounts.google.com/o/oauth2/v2/auth?client_id=x";
    const std::string base = "http://127.0.0.1:8765//";
    const std::string finto = "http://127.0.0.1:8765/accounts.google.com/o/oauth2/v2/auth?client_id=x";
    struct Caso {
        std::string indirizzo;
        std::optional<std::string> base;
        bool valido;
    };
    const Caso casi[] = {
        {google, std::nullopt, true},
        {google + " x", std::nullopt, false},
        {google + "\tx", std::nullopt, false},
        {google + "\nx", std::nullopt, false},
        {google + "\u00A0x", std::nullopt, false},
        {google + "\x7f", std::nullopt, false},
        {google + std::string(2000 - google.size(), 'a'), std::nullopt, true},  // longer than an ordinary link
        {google + std::string(4000 - google.size(), 'a'), std::nullopt, true},
        {google + std::string(4001 - google.size(), 'a'), std::nullopt, false},
        {"https://accounts.google.com/o/oauth2/v2/auth", std::nullopt, false},
        {"http://accounts.google.com/o/oauth2/v2/auth?x", std::nullopt, false},
        {"https://accounts.google.com.evil.example/o/oauth2/v2/auth?x", std::nullopt, false},
        {finto, base, true},
        {finto, std::nullopt, false},
        {finto, "http://127.0.0.1:", false},
        {"http://127.0.0.1:8766/accounts.google.com/o/oauth2/v2/auth?x", base, false},
        {"http://localhost:8765/accounts.google.com/o/oauth2/v2/auth?x", "http://localhost:8765", false},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.indirizzo.substr(0, 80));
        EXPECT_EQ(url_autorizzazione_valido(caso.indirizzo, caso.base), caso.valido);
    }
}

TEST(LimiteAttesa, DallEventoDiApertura) {
    struct Caso {
        json evento;
        long secondi;
    };
    const Caso casi[] = {
        {{{"attesa_secondi", 600}}, 620}, {{{"attesa_secondi", 5000}}, 920}, {{{"attesa_secondi", 0}}, 20},
        {{{"attesa_secondi", -1}}, 320},  {{{"attesa_secondi", 2.5}}, 320},  {{{"attesa_secondi", "600"}}, 320},
        {json::object(), 320},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.evento.dump());
        EXPECT_EQ(limite_attesa(&caso.evento).count(), caso.secondi);
    }
    EXPECT_EQ(limite_attesa(nullptr).count(), 320);
}

TEST(EventoApri, SoloUnOggettoConEventoApri) {
    EXPECT_NE(evento_apri(json{{"evento", "apri"}}), nullptr);
    EXPECT_EQ(evento_apri(json{{"evento", "fatto"}}), nullptr);
    EXPECT_EQ(evento_apri(json::array({"apri"})), nullptr);
    EXPECT_EQ(evento_apri(std::nullopt), nullptr);
}

}  // namespace
}  // namespace vrk::collegamenti
