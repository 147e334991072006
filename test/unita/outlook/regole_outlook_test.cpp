// The Outlook card's rules as tables: the evaluation of a script report, the sign-in address, the
// end of a sign-in, the client id, the state from files, the account, the easy-replies summary.
#include "app/outlook/interno.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

namespace vrk::outlook {
namespace {

using prova::LinguaTemporanea;

TEST(ValutaStatoOutlook, DalRapportoAllaScheda) {
    struct Caso {
        std::string_view nome;
        std::optional<json> rapporto;
        int codice;
        bool fermo;
        json atteso;
    };
    const Caso casi[] = {
        {"collegato con i freni in pausa", json{{"ok", true}, {"passo_successivo", "freni"}, {"freni", "pausa azioni"}, {"non_lette", 3}}, 0, false,
         {{"ok", true}, {"stato", "collegato"}, {"motivo", nullptr}, {"pausa", true}, {"non_lette", 3}, {"dettaglio", ""}}},
        {"freni con tutto fermo", json{{"ok", false}, {"passo_successivo", "freni"}}, 0, true,
         {{"ok", false}, {"stato", "da-riprovare"}, {"motivo", "fermo"}, {"pausa", false}, {"non_lette", nullptr}, {"dettaglio", "d"}}},
        {"freni", json{{"ok", false}, {"passo_successivo", "freni"}}, 0, false,
         {{"ok", false}, {"stato", "servono-freni"}, {"motivo", nullptr}, {"pausa", false}, {"non_lette", nullptr}, {"dettaglio", "d"}}},
        {"ok come testo", json{{"ok", "true"}, {"passo_successivo", "verifica"}}, 0, false,
         {{"ok", false}, {"stato", "da-riprovare"}, {"motivo", "verifica"}, {"pausa", false}, {"non_lette", nullptr}, {"dettaglio", "d"}}},
        {"login senza account", json{{"passo_successivo", "login"}, {"collegato", false}}, 0, false,
         {{"ok", false}, {"stato", "da-collegare"}, {"motivo", nullptr}, {"pausa", false}, {"non_lette", nullptr}, {"dettaglio", "d"}}},
        {"login", json{{"passo_successivo", "login"}, {"collegato", true}}, 0, false,
         {{"ok", false}, {"stato", "da-riprovare"}, {"motivo", "login"}, {"pausa", false}, {"non_lette", nullptr}, {"dettaglio", "d"}}},
        {"app", json{{"passo_successivo", "app"}}, 0, false,
         {{"ok", false}, {"stato", "app-mancante"}, {"motivo", nullptr}, {"pausa", false}, {"non_lette", nullptr}, {"dettaglio", "d"}}},
        {"parola sconosciuta", json{{"passo_successivo", "boh"}}, 0, false,
         {{"ok", false}, {"stato", "da-riprovare"}, {"motivo", "errore"}, {"pausa", false}, {"non_lette", nullptr}, {"dettaglio", "d"}}},
        {"passo null", json{{"passo_successivo", nullptr}}, 0, false,
         {{"ok", false}, {"stato", "da-riprovare"}, {"motivo", "errore"}, {"pausa", false}, {"non_lette", nullptr}, {"dettaglio", "d"}}},
        {"senza passo, anche se ok", json{{"ok", true}}, 0, false, {{"ok", false}, {"stato", "da-riprovare"}, {"motivo", "errore"}, {"dettaglio", "d"}}},
        {"rete", std::nullopt, 4, false, {{"ok", false}, {"stato", "da-riprovare"}, {"motivo", "rete"}, {"dettaglio", "d"}}},
        {"errore", std::nullopt, 1, false, {{"ok", false}, {"stato", "da-riprovare"}, {"motivo", "errore"}, {"dettaglio", "d"}}},
        {"rete con tutto fermo", std::nullopt, 4, true, {{"ok", false}, {"stato", "da-riprovare"}, {"motivo", "fermo"}, {"dettaglio", "d"}}},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(valuta_stato_outlook(caso.rapporto, caso.codice, "d", caso.fermo), caso.atteso);
    }
}

TEST(IndirizzoMicrosoft, SoloLEndpointOIlFintoLocale) {
    const std::string vero = "https://login.microsoftonline.com/common/oauth2/v2.0/authorize?client_id=x";
    const std::string finto = "http://127.0.0.1:9000/login.microsoftonline.com/common/oauth2/v2.0/authorize?client_id=x";
    EXPECT_EQ(std::string(inizio_microsoft).size(), 63u);
    EXPECT_TRUE(url_accesso_valido(vero, std::nullopt));
    EXPECT_FALSE(url_accesso_valido(vero + "\x01", std::nullopt));
    EXPECT_FALSE(url_accesso_valido(vero + "\u2028", std::nullopt));
    EXPECT_TRUE(url_accesso_valido(vero + std::string(4000 - vero.size(), 'a'), std::nullopt));
    EXPECT_FALSE(url_accesso_valido(vero + std::string(4001 - vero.size(), 'a'), std::nullopt));
    EXPECT_FALSE(url_accesso_valido("https://login.microsoftonline.com/organizations/oauth2/v2.0/authorize?x", std::nullopt));
    EXPECT_TRUE(url_accesso_valido(finto, "http://127.0.0.1:9000//"));
    EXPECT_FALSE(url_accesso_valido(finto, std::nullopt));
    EXPECT_FALSE(evento_fatto(json{{"evento", "apri"}}));
    EXPECT_TRUE(evento_fatto(json{{"evento", "fatto"}}));
}

struct CasaAccesso : ::testing::Test, prova::CasaProva {
    std::string home = casa.testo();
};

TEST_F(CasaAccesso, FineDellAccesso) {
    const std::string apri = R"({"evento":"apri","url":"x"})";
    struct Caso {
        std::string uscita;
        int codice;
        std::string errori;
        std::optional<json> atteso;
    };
    const Caso casi[] = {
        {apri + "\n" + R"({"evento":"fatto","mancano":[]})", 0, "", json{{"ok", false}, {"stato", "da-riprovare"}, {"motivo", "permessi"}}},
        {apri + "\n" + R"({"evento":"fatto","ok":true,"passo_successivo":null})", 0, "",
         json{{"ok", true}, {"stato", "collegato"}, {"motivo", nullptr}, {"pausa", false}, {"non_lette", nullptr}, {"dettaglio", ""}}},
        {apri + "\n" + R"({"evento":"fatto"})", 3, "", std::nullopt},
        {apri, 0, "", std::nullopt},
        {apri, 2, "", json{{"ok", false}, {"stato", "da-collegare"}, {"motivo", "annullato-browser"}, {"dettaglio", ""}}},
        {apri, 4, "giù\n", json{{"ok", false}, {"stato", "da-collegare"}, {"motivo", "rete"}, {"dettaglio", "giù"}}},
        {apri, 1, "Serve l'amministratore\n", json{{"ok", false}, {"stato", "da-collegare"}, {"motivo", "consenso"}, {"dettaglio", "Serve l'amministratore"}}},
        {"", 1, "", json{{"ok", false}, {"stato", "da-collegare"}, {"motivo", "accesso"}, {"dettaglio", ""}}},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.uscita + " / " + std::to_string(caso.codice));
        EXPECT_EQ(esito_accesso(caso.uscita, caso.codice, caso.errori, home), caso.atteso);
    }
    // With a sign-in stored earlier, a failed one leaves it to try again.
    prova::scrivi_file(file_accesso_outlook(home), "{}");
    EXPECT_EQ((*esito_accesso(apri, 1, "", home))["stato"], "da-riprovare");
}

TEST(ClientId, FormaDellIdentificativo) {
    const std::string buono = "0123abcd-ABCD-4ef0-9a8b-0123456789ab";
    EXPECT_EQ(client_id("x = 1\nCLIENT_ID = \"" + buono + "\"\n"), buono);
    EXPECT_EQ(client_id("CLIENT_ID = " + buono), buono);
    EXPECT_EQ(client_id("CLIENT_ID = \"" + buono.substr(1) + "\""), std::nullopt);
    EXPECT_EQ(client_id("CLIENT_ID = \"g" + buono.substr(1) + "\""), std::nullopt);
    EXPECT_EQ(client_id("CLIENT_ID = \" " + buono.substr(2) + " \""), std::nullopt);
    EXPECT_EQ(client_id("# CLIENT_ID = \"" + buono + "\""), std::nullopt);
    // Only the first such line counts.
    EXPECT_EQ(client_id("CLIENT_ID = \"\"\nCLIENT_ID = \"" + buono + "\""), std::nullopt);
}

TEST(StatoDaDisco, PrimaRigaCheVale) {
    const json registrato = {{"stato", "collegato"}, {"motivo", nullptr}};
    const json rete = {{"stato", "da-riprovare"}, {"motivo", "rete"}};
    const json vuoto = {{"stato", "da-riprovare"}, {"motivo", ""}};
    // `presenti`: how many of script, brakes, client id, sign-in file and account are there, in
    // that order; a null `collegamento` is no link record.
    struct Caso {
        int presenti;
        json collegamento;
        std::string_view stato;
        json motivo;
    };
    const Caso casi[] = {
        {0, nullptr, "da-installare", nullptr},
        {1, nullptr, "servono-freni", nullptr},
        {2, nullptr, "app-mancante", nullptr},
        {3, nullptr, "da-collegare", nullptr},
        {4, nullptr, "da-riprovare", "verifica"},
        {4, rete, "da-riprovare", "rete"},
        {5, nullptr, "collegato", nullptr},
        {5, registrato, "collegato", nullptr},
        {5, rete, "da-riprovare", "rete"},
        {5, vuoto, "da-riprovare", nullptr},
        {5, {{"stato", "x"}}, "da-riprovare", "verifica"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(std::to_string(caso.presenti) + " " + caso.collegamento.dump());
        Disco disco{.script = caso.presenti > 0, .freni = caso.presenti > 1, .client_id = caso.presenti > 2,
                    .accesso = caso.presenti > 3, .account = caso.presenti > 4};
        if (!caso.collegamento.is_null()) disco.collegamento = caso.collegamento;
        const auto [stato, motivo] = stato_da_disco(disco);
        EXPECT_EQ(stato, caso.stato);
        EXPECT_EQ(motivo, caso.motivo);
    }
}

TEST(AccountPerScheda, MaiUnIndirizzoIntero) {
    LinguaTemporanea italiano(false);
    EXPECT_EQ(account_per_scheda({{"nome", "  Anna   Rossi "}, {"indirizzo", "a***@esempio.it"}}),
              json({{"nome", "Anna Rossi"}, {"indirizzo", "a***@esempio.it"}}));
    EXPECT_EQ(account_per_scheda({{"nome", 3}, {"indirizzo", "anna@esempio.it"}}), json({{"nome", nullptr}, {"indirizzo", nullptr}}));
    EXPECT_EQ(account_per_scheda({{"indirizzo", ""}}), json({{"nome", nullptr}, {"indirizzo", "(senza nome)"}}));
}

TEST(RiassuntoImpostazioni, TestoDellaConferma) {
    LinguaTemporanea italiano(false);
    const json base = {{"generale", true},
                       {"casi", {{"beta", {{"attivo", true}}}, {"alfa", {{"attivo", true}, {"titolo", "Orari"}}},
                                 {"gamma", {{"attivo", false}, {"titolo", "Prezzi"}}}, {"delta", {{"attivo", "true"}}},
                                 {"eps", {{"attivo", true}, {"titolo", ""}}}}},
                       {"canali", {{"whatsapp", true}, {"outlook", true}}},
                       {"al_giorno", 5},
                       {"notte", {22, 7}},
                       {"firma", "Anna"}};
    const auto r = riassunto_impostazioni(base);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->accese);
    EXPECT_EQ(r->titolo, "Accendo le risposte facili?");
    EXPECT_EQ(r->testo, "Accendo le risposte facili. Canali: mail, WhatsApp. Casi: Orari, beta, eps. Al massimo 5 al giorno, una per "
                        "conversazione ogni 2 ore, mai dalle 22 alle 7. Solo con i tuoi testi, con la firma «Anna». Mai da sole: soldi, "
                        "contratti, reclami, altre persone, questioni legali o mediche, messaggi ambigui, allegati.");

    auto altro = base;
    altro["casi"] = json::object();
    altro["canali"] = {{"outlook", 1}};
    altro["notte"] = {"22:00", "{}"};
    altro.erase("firma");
    EXPECT_NE(riassunto_impostazioni(altro)->testo.find("Canali: nessuno. Casi: . Al massimo 5 al giorno, una per conversazione ogni 2 ore, "
                                                        "mai dalle \"22:00\" alle \"{}\". Solo con i tuoi testi, con la firma «»."),
              std::string::npos);
    {
        LinguaTemporanea inglese(true);
        EXPECT_NE(riassunto_impostazioni(base)->testo.find("Channels: email, WhatsApp."), std::string::npos);
    }
    for (const json& generale : {json(false), json("true"), json()}) {
        auto spente = base;
        spente["generale"] = generale;
        const auto s = riassunto_impostazioni(spente);
        EXPECT_FALSE(s->accese);
        EXPECT_EQ(s->titolo, "Salvo le risposte facili?");
        EXPECT_EQ(s->testo, "Salvo le risposte facili SPENTE: casi e testi restano pronti per quando le accendi.");
    }
}

TEST(RiassuntoImpostazioni, Rifiuti) {
    LinguaTemporanea italiano(false);
    struct Caso {
        std::string_view nome;
        json cambia;
        std::string_view messaggio;
    };
    const Caso casi[] = {
        {"al_giorno decimale", {{"al_giorno", 5.0}}, "Numero al giorno non valido."},
        {"al_giorno negativo", {{"al_giorno", -3}}, "Numero al giorno non valido."},
        {"al_giorno testo", {{"al_giorno", "5"}}, "Numero al giorno non valido."},
        {"anche spente", {{"al_giorno", -1}, {"generale", false}}, "Numero al giorno non valido."},
        {"notte di uno", {{"notte", {22}}}, "Ore della notte non valide."},
        {"notte di tre", {{"notte", {22, 7, 1}}}, "Ore della notte non valide."},
    };
    const json base = {{"generale", true}, {"al_giorno", 0}, {"notte", {22, 7}}};
    ASSERT_TRUE(riassunto_impostazioni(base));
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        auto impostazioni = base;
        impostazioni.update(caso.cambia);
        EXPECT_EQ(riassunto_impostazioni(impostazioni).error().messaggio, caso.messaggio);
    }
    EXPECT_EQ(riassunto_impostazioni(json::array()).error().messaggio, "Impostazioni non valide: riprova.");
    // The compact text may be 61,440 bytes, not one more.
    auto grande = base;
    grande["x"] = "";
    const auto vuoto = testo_json(grande).size();
    grande["x"] = std::string(61440 - vuoto, 'a');
    EXPECT_TRUE(riassunto_impostazioni(grande));
    grande["x"] = std::string(61441 - vuoto, 'a');
    EXPECT_EQ(riassunto_impostazioni(grande).error().messaggio, "Impostazioni non valide: riprova.");
}

}  // namespace
}  // namespace vrk::outlook
