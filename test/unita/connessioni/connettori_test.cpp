#include "app/connessioni/connettori.hpp"
#include "supporto/guscio_finto.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>

namespace vrk::connessioni::interno {
namespace {

namespace fs = std::filesystem;
using prova::CasaProva;
using prova::LinguaTemporanea;
using prova::scrivi_file;
using prova::VariabileTemporanea;

TEST(Email, SembraEmail) {
    struct Caso {
        std::string testo;  // owned: some are built in the table
        bool si;
    };
    const std::string lungo = "m@" + std::string(115, 'a') + ".it";  // 120 bytes
    const Caso casi[] = {
        {"mario@esempio.it", true},
        {"  mario@esempio.it \n", true},
        {"Mario.Rossi+nota@Esempio.IT", true},
        {"@esempio.it", false},
        {"mario@esempio", false},
        {"mario@.esempio.it", false},
        {"mario@esempio.it.", false},
        {"mario rossi@esempio.it", false},
        {"mario@esem\u00a0pio.it", false},  // a no-break space is white space too
        {"mario@es@empio.it", false},
        {"<mario@esempio.it>", false},
        {"mario@esempio.it;", false},
        {"\"mario\"@esempio.it", false},
        {"mario@[1.2.3.4]", false},
        {lungo, true},
        {lungo + "x", false},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.testo);
        EXPECT_EQ(sembra_email(caso.testo), caso.si);
    }
}

TEST(Email, EstraiEmail) {
    struct Caso {
        std::string_view testo;
        std::optional<std::string_view> indirizzo;
    };
    const Caso casi[] = {
        {"Mario Rossi <Mario.Rossi@Esempio.IT>", "mario.rossi@esempio.it"},
        {"  ANNA@ESEMPIO.IT  ", "anna@esempio.it"},
        {"Mario <a@b.it> e <c@d.it>", "c@d.it"},
        {"Mario <a@b.it> >", std::nullopt},  // the last ">" is not the one after the last "<"
        {"Mario < a@b.it >", "a@b.it"},
        {"Mario Rossi", std::nullopt},
        {"", std::nullopt},
        {"Àlvaro@Esempio.it", "àlvaro@esempio.it"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.testo);
        EXPECT_EQ(estrai_email(caso.testo), caso.indirizzo);
    }
}

TEST(Email, DaiMessaggi) {
    const json conversazioni = json::parse(R"([
        {"messages": "nessuno"},
        {"messages": [{"sender": "Servizio clienti", "from": "servizio@esempio.it"}, {"from": 3}]},
        {"messages": [{"from": "Anna <Anna@Esempio.it>"}, {"sender": "primo@esempio.it"}]}
    ])");
    EXPECT_EQ(email_dai_messaggi(conversazioni), "anna@esempio.it");
    EXPECT_EQ(email_dai_messaggi(json::object()), std::nullopt);
    EXPECT_EQ(email_dai_messaggi(json::parse(R"([{"messages":[{"sender":"Mario <MARIO@esempio.it>"}]}])")),
              "mario@esempio.it");
}

TEST(Email, DaiCalendari) {
    struct Caso {
        std::string_view nome;
        json eventi;
        json calendari;
        std::optional<std::string_view> indirizzo;
    };
    const json gruppi = json::parse(R"({"calendars":[{"id":"abc@group.calendar.google.com","primary":true},
                                                     {"id":"it.italian#holiday@group.v.calendar.google.com"}]})");
    const Caso casi[] = {
        {"il titolo degli eventi", {{"summary", "Mario@Esempio.it"}}, json::object(), "mario@esempio.it"},
        {"il primario", {{"summary", "Lavoro"}}, json::parse(R"({"items":[{"id":"a@b.it"},{"id":"Capo@Esempio.it","primary":true}]})"),
         "capo@esempio.it"},
        {"solo calendari di Google", json::object(), gruppi, std::nullopt},
        {"un primario di Google, un solo candidato",
         json::object(),
         json::parse(R"({"calendars":[{"id":"x@group.calendar.google.com","primary":true},{"id":"anna@esempio.it"}]})"),
         "anna@esempio.it"},
        {"titolo e descrizione uguali", {{"summary", "Lavoro"}, {"description", "note"}},
         json::parse(R"({"calendars":[{"id":"a@b.it","summary":"Lavoro","description":"altre"},
                                      {"id":"c@d.it","summary":"Lavoro","description":"note"}]})"),
         "c@d.it"},
        {"descrizione null non conta", {{"summary", "Lavoro"}, {"description", nullptr}},
         json::parse(R"({"calendars":[{"id":"a@b.it","summary":"Casa"},{"id":"c@d.it","summary":"Lavoro"}]})"), "c@d.it"},
        {"due candidati, nessuno uguale", {{"summary", "Lavoro"}},
         json::parse(R"({"calendars":[{"id":"a@b.it","summary":"Casa"},{"id":"c@d.it"}]})"), std::nullopt},
        {"calendars non è un elenco", json::object(), json::parse(R"({"calendars":{},"items":[{"id":"a@b.it"}]})"), "a@b.it"},
        {"nessun elenco", json::object(), json::object(), std::nullopt},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(email_dai_calendari(caso.eventi, caso.calendari), caso.indirizzo);
    }
}

TEST(Lettura, DaUnFallimento) {
    struct Caso {
        std::string_view testo;
        std::string_view lettura;
    };
    const Caso casi[] = {
        {"Unsupported Control Request subtype: mcp_call", "non-disponibile"},
        {"Tool search_threads not found in the list of tools", "non-disponibile"},
        {"Unknown tool: list_events", "non-disponibile"},
        {"isError Token scaduto", "errore"},
        {"HTTP 401", "errore"},
        {"403 Forbidden", "errore"},
        {"Unauthorized", "errore"},
        {"invalid_grant", "errore"},
        {"Token EXPIRED", "errore"},
        {"OAuth required", "errore"},
        {"MCP server not connected: claude_ai_Gmail", "da-fare"},
        {"ETIMEDOUT", "da-fare"},
        {"risposta non leggibile", "da-fare"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.testo);
        EXPECT_EQ(lettura_da_fallimento(caso.testo), caso.lettura);
    }
}

json server(std::string_view nome, std::string_view stato, std::string_view tipo = "claudeai-proxy") {
    return {{"name", nome}, {"status", stato}, {"config", {{"type", tipo}}}};
}

TEST(ServerMcp, LetturaEScelta) {
    EXPECT_TRUE(leggi_server_mcp(json{{"errore", "x"}}).empty());
    const auto letti = leggi_server_mcp(json{{"mcpServers", {7, {{"name", 1}}, server("claude.ai Gmail", "pending")}}});
    ASSERT_EQ(letti.size(), 3u);
    EXPECT_EQ(letti[0].nome, "");
    EXPECT_EQ(letti[2].tipo, "claudeai-proxy");

    struct Caso {
        std::string_view nome;
        json elenco;
        std::string_view parola;
        std::optional<std::string_view> scelto;
    };
    const Caso casi[] = {
        {"l'account prima del locale collegato",
         {server("gmail locale", "connected", "stdio"), server("claude.ai Gmail", "needs-auth")}, "gmail", "claude.ai Gmail"},
        {"per nome, senza tipo", {server("Posta Gmail", "connected", "http"), server("claude.ai Gmail (2)", "failed", "")},
         "gmail", "claude.ai Gmail (2)"},
        {"per stato", {server("claude.ai Gmail A", "pending"), server("claude.ai Gmail B", "connected")}, "gmail", "claude.ai Gmail B"},
        {"a pari rango il primo", {server("claude.ai Gmail A", "failed"), server("claude.ai Gmail B", "boh")}, "gmail", "claude.ai Gmail A"},
        {"in maiuscolo", {server("claude.ai Google CALENDAR", "connected")}, "calendar", "claude.ai Google CALENDAR"},
        {"nessuno", {server("claude.ai Drive", "connected")}, "gmail", std::nullopt},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        const auto scelto = scegli_server(leggi_server_mcp(json{{"mcpServers", caso.elenco}}), caso.parola);
        EXPECT_EQ(scelto ? std::optional<std::string_view>(scelto->nome) : std::nullopt, caso.scelto);
    }
}

TEST(ServerMcp, StatoERiprova) {
    struct Caso {
        std::optional<std::string_view> stato;
        std::string_view parola;
    };
    const Caso casi[] = {{std::nullopt, "da-collegare"}, {"connected", "collegato"}, {"pending", "in-verifica"},
                         {"failed", "errore"}, {"needs-auth", "da-collegare"}, {"disabled", "da-collegare"}};
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.stato.value_or("-"));
        const auto s = caso.stato ? std::optional<ServerMcp>(ServerMcp{"x", std::string(*caso.stato), ""}) : std::nullopt;
        EXPECT_EQ(stato_da_server(s), caso.parola);
    }
    const auto risposta = [](json elenco) { return json{{"mcpServers", std::move(elenco)}}; };
    EXPECT_TRUE(riprova_se_in_attesa(risposta({server("claude.ai Gmail", "pending")})));
    EXPECT_TRUE(riprova_se_in_attesa(risposta({server("claude.ai Gmail", "connected"), server("claude.ai Google Calendar", "pending")})));
    // The chosen server decides: a pending local one behind the account's connected one does not.
    EXPECT_FALSE(riprova_se_in_attesa(risposta({server("claude.ai Gmail", "connected"), server("gmail", "pending", "stdio")})));
    EXPECT_FALSE(riprova_se_in_attesa(json{{"errore", "x"}}));
}

TEST(Prova, ValoriDiUnElenco) {
    EXPECT_EQ(valore_di_prova("gmail=collegato,calendario=errore", "calendario"), "errore");
    EXPECT_EQ(valore_di_prova("gmail=a=b", "gmail"), "a=b");
    EXPECT_EQ(valore_di_prova("gmail=,gmail=x", "gmail"), "");
    EXPECT_EQ(valore_di_prova("Gmail=x, gmail=y", "gmail"), std::nullopt);
    EXPECT_EQ(valore_di_prova("gmail", "gmail"), std::nullopt);
}

TEST(Accesso, IndirizziAmmessi) {
    struct Caso {
        std::string_view indirizzo;
        bool ammesso;
    };
    const std::string lungo = "https://claude.ai/" + std::string(1999 - 18, 'a');
    const std::string troppo = lungo + "a";
    const Caso casi[] = {
        {lungo, true},
        {troppo, false},  // beyond what the opener takes
        {"https://claude.ai/api/organizations/x/mcp/start-auth/y", true},
        {"https://accounts.google.com/o/oauth2/v2/auth?client_id=1&scope=a", true},
        {"https://claude.ai", false},
        {"http://claude.ai/x", false},
        {"https://claude.ai.esempio.it/x", false},
        {"https://esempio.it/https://claude.ai/", false},
        {"https://claude.ai/x y", false},
        {"https://claude.ai/x\"", false},
        {"https://claude.ai/x'", false},
        {"https://claude.ai/x\u2003", false},
        {"", false},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.indirizzo);
        EXPECT_EQ(auth_url_ammesso(caso.indirizzo), caso.ammesso);
    }
    const auto pagina = std::pair<std::string, std::string_view>{"https://claude.ai/customize/connectors", "pagina"};
    EXPECT_EQ(dove_accedere(json{{"authUrl", "https://accounts.google.com/x"}}),
              (std::pair<std::string, std::string_view>{"https://accounts.google.com/x", "connettore"}));
    EXPECT_EQ(dove_accedere(json{{"authUrl", "https://altro.it/x"}}), pagina);
    EXPECT_EQ(dove_accedere(json{{"errore", "Server not found: x"}}), pagina);
    EXPECT_EQ(dove_accedere(json{{"authUrl", 3}}), pagina);
}

// ---------------------------------------------------------------------------------------------
// The read tests in dry-run mode: VRK_LETTURA says what each connector reads.

class LetturaDiProva : public ::testing::Test, protected CasaProva {
protected:
    json collegato(std::string_view server = "claude.ai gmail") { return {{"stato", "collegato"}, {"server", server}}; }
};

TEST_F(LetturaDiProva, ValoriDiVrkLettura) {
    VariabileTemporanea lettura{"VRK_LETTURA", "gmail=errore,calendario=Anna@Esempio.it"};
    json collegamenti = {{"gmail", collegato()}, {"calendario", collegato("claude.ai calendario")}};
    prove_lettura(casa.testo(), collegamenti, json::object());
    EXPECT_EQ(collegamenti["gmail"]["lettura"], "errore");
    EXPECT_EQ(collegamenti["gmail"]["stato"], "errore");
    EXPECT_EQ(collegamenti["gmail"]["account"], nullptr);
    EXPECT_EQ(collegamenti["calendario"]["lettura"], "ok");
    EXPECT_EQ(collegamenti["calendario"]["account"], "Anna@Esempio.it");  // as the test wrote it
    EXPECT_EQ(collegamenti["calendario"]["letto_quando"].get<std::string>().size(), 24u);

    struct Caso {
        std::optional<std::string> valore;
        std::string_view lettura;
        json account;
    };
    const Caso casi[] = {
        {std::nullopt, "ok", nullptr},
        {"gmail=non-disponibile", "non-disponibile", nullptr},
        {"gmail=qualcosa", "ok", nullptr},
        {"calendario=errore", "ok", nullptr},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.valore.value_or("-"));
        VariabileTemporanea valore{"VRK_LETTURA", caso.valore};
        json c = {{"gmail", collegato()}};
        prove_lettura(casa.testo(), c, json::object());
        EXPECT_EQ(c["gmail"]["lettura"], caso.lettura);
        EXPECT_EQ(c["gmail"]["account"], caso.account);
        EXPECT_EQ(c["gmail"]["stato"], "collegato");
    }
}

TEST_F(LetturaDiProva, DaFareLasciaIlResto) {
    VariabileTemporanea lettura{"VRK_LETTURA", "gmail=niente"};
    json collegamenti = {{"gmail", collegato()}};
    collegamenti["gmail"]["account"] = "vecchio@esempio.it";
    collegamenti["gmail"]["letto_quando"] = "ieri";
    prove_lettura(casa.testo(), collegamenti, json::object());
    EXPECT_EQ(collegamenti["gmail"], json({{"stato", "collegato"}, {"server", "claude.ai gmail"}, {"lettura", "da-fare"},
                                           {"account", "vecchio@esempio.it"}, {"letto_quando", "ieri"}}));
}

TEST_F(LetturaDiProva, RiusoDiUnaLetturaConclusiva) {
    VariabileTemporanea lettura{"VRK_LETTURA", "gmail=errore"};
    const json vecchia = {{"server", "claude.ai gmail"}, {"lettura", "ok"}, {"account", "a@b.it"}, {"letto_quando", "ieri"}};
    struct Caso {
        std::string_view nome;
        json precedente;
        std::string_view lettura;
    };
    const Caso casi[] = {
        {"stesso server, ok", {{"gmail", vecchia}}, "ok"},
        {"stesso server, non-disponibile", {{"gmail", {{"server", "claude.ai gmail"}, {"lettura", "non-disponibile"}}}}, "non-disponibile"},
        {"altro server", {{"gmail", {{"server", "claude.ai Gmail 2"}, {"lettura", "ok"}}}}, "errore"},
        {"da-fare", {{"gmail", {{"server", "claude.ai gmail"}, {"lettura", "da-fare"}}}}, "errore"},
        {"errore", {{"gmail", {{"server", "claude.ai gmail"}, {"lettura", "errore"}}}}, "errore"},
        {"vuoto", json::object(), "errore"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        json c = {{"gmail", collegato()}};
        prove_lettura(casa.testo(), c, caso.precedente);
        EXPECT_EQ(c["gmail"]["lettura"], caso.lettura);
    }
    json c = {{"gmail", collegato()}};
    prove_lettura(casa.testo(), c, {{"gmail", {{"server", "claude.ai gmail"}, {"lettura", "non-disponibile"}}}});
    // What the earlier entry lacks is copied as null.
    EXPECT_EQ(c["gmail"]["account"], nullptr);
    EXPECT_EQ(c["gmail"]["letto_quando"], nullptr);
}

TEST_F(LetturaDiProva, SoloIConnettoriCollegati) {
    VariabileTemporanea lettura{"VRK_LETTURA", "gmail=errore,calendario=errore"};
    const json prima = {{"gmail", {{"stato", "in-verifica"}, {"lettura", "ok"}}}, {"calendario", {{"stato", "da-collegare"}}}, {"altro", 1}};
    json collegamenti = prima;
    prove_lettura(casa.testo(), collegamenti, json::object());
    EXPECT_EQ(collegamenti, prima);
}

// The commands in dry-run mode: VRK_CONNESSIONI stands in for Claude Code, and what would be
// opened goes to the installer log instead.

class ComandiDiProva : public ::testing::Test, protected CasaProva {
protected:
    ComandiDiProva() { fs::create_directories(lavoro); }
    std::string log() const { return prova::leggi_file(casa / "installer-stub.log").value_or(""); }

    fs::path lavoro = casa / "sistema";
    prova::GuscioFinto guscio;
    LinguaTemporanea italiano{false};
};

TEST_F(ComandiDiProva, AvviaApreLaPaginaOLAccessoDiProva) {
    scrivi_file(casa / "installer-stub.log", "");
    {
        VariabileTemporanea connessioni{"VRK_CONNESSIONI", "gmail=pagina"};
        const auto esito = connessione_avvia(lavoro.string(), "gmail");
        ASSERT_TRUE(esito.has_value()) << esito.error().messaggio;
        EXPECT_EQ(*esito, json({{"modo", "pagina"}, {"stato", "in-corso"}}));
        EXPECT_NE(log().find("AVREBBE ESEGUITO: xdg-open 'https://claude.ai/customize/connectors' (collegamento)\n"),
                  std::string::npos)
            << log();
    }
    VariabileTemporanea connessioni{"VRK_CONNESSIONI", std::nullopt};
    const auto esito = connessione_avvia(lavoro.string(), "calendario");
    ASSERT_TRUE(esito.has_value()) << esito.error().messaggio;
    EXPECT_EQ(*esito, json({{"modo", "connettore"}, {"stato", "in-corso"}}));
    const auto righe = log();
    EXPECT_EQ(std::ranges::count(righe, '\n'), 2) << righe;
    EXPECT_NE(righe.find("xdg-open 'https://claude.ai/api/organizations/finta/mcp/start-auth/finto' (collegamento)"),
              std::string::npos);
    // Nothing was checked, so nothing was saved.
    EXPECT_FALSE(fs::exists(casa / ".velandrino-supporto" / "collegamenti.json"));
}

TEST_F(ComandiDiProva, ControllaSecondoVrkConnessioni) {
    int avanti = 0;
    guscio.app.porta_avanti = [&] { ++avanti; };
    {
        VariabileTemporanea connessioni{"VRK_CONNESSIONI", std::nullopt};
        const auto esito = connessione_controlla(guscio.app, lavoro.string(), "gmail");
        ASSERT_TRUE(esito.has_value()) << esito.error().messaggio;
        EXPECT_EQ(*esito, json({{"stato", "da-collegare"}, {"account", nullptr}, {"lettura", nullptr}}));
        EXPECT_EQ(avanti, 0);
    }
    VariabileTemporanea connessioni{"VRK_CONNESSIONI", "calendario=collegato"};
    VariabileTemporanea lettura{"VRK_LETTURA", "calendario=Anna@Esempio.it"};
    const auto esito = connessione_controlla(guscio.app, lavoro.string(), "calendario");
    ASSERT_TRUE(esito.has_value()) << esito.error().messaggio;
    EXPECT_EQ(*esito, json({{"stato", "collegato"}, {"account", "Anna@Esempio.it"}, {"lettura", "ok"}}));
    EXPECT_EQ(avanti, 1);

    // The file keeps both checks, compact, in the dry-run support folder.
    const auto testo = prova::leggi_file(casa / ".velandrino-supporto" / "collegamenti.json");
    ASSERT_TRUE(testo.has_value());
    EXPECT_EQ(testo->find('\n'), std::string::npos);
    const json salvato = json::parse(*testo);
    EXPECT_EQ(salvato["gmail"]["stato"], "da-collegare");
    EXPECT_EQ(salvato["calendario"]["server"], "claude.ai calendario");
    EXPECT_EQ(salvato["calendario"]["account"], "Anna@Esempio.it");
}

// ---------------------------------------------------------------------------------------------
// Outside dry-run mode, with the fake claude where the customer's Claude Code would be.

class DalVivo : public ::testing::Test {
protected:
    DalVivo() {
        fs::create_directories(casa / ".local" / "bin");
        fs::create_symlink(VRK_CARTELLA_FINTI "/claude", casa / ".local" / "bin" / "claude");
        fs::create_directories(lavoro);
    }
    ~DalVivo() override {
        std::error_code ignorato;
        fs::remove_all(casa, ignorato);
    }

    void scenario(const json& s) {
        scrivi_file(casa / "scenario.json", s.dump());
        m_scenario.emplace("VRK_FINTO_SCENARIO", (casa / "scenario.json").string());
    }
    fs::path file_collegamenti() const { return casa / ".config" / "eu.quarnetolvide.velandrino" / "collegamenti.json"; }
    json collegamenti() const { return json::parse(prova::leggi_file(file_collegamenti()).value_or("null")); }
    std::size_t sessioni() const {
        std::ifstream file(casa / "registro.jsonl");
        std::size_t n = 0;
        for (std::string riga; std::getline(file, riga);) n += json::parse(riga)["evento"] == "avvio";
        return n;
    }

    // Outside the temporary folders, where the folder check would refuse a work folder.
    fs::path casa = prova::cartella_non_temporanea("casa-connessioni");
    fs::path lavoro = casa / "sistema";
    VariabileTemporanea home{"HOME", casa.string()};
    VariabileTemporanea secco{"VRK_INSTALLER_DRY_RUN", std::nullopt};
    VariabileTemporanea configurazione{"XDG_CONFIG_HOME", (casa / ".config").string()};
    VariabileTemporanea registro{"VRK_FINTO_REGISTRO", (casa / "registro.jsonl").string()};
    std::optional<VariabileTemporanea> m_scenario;
    LinguaTemporanea italiano{false};
    prova::GuscioFinto guscio;
};

const std::string cerca = "mcp__claude_ai_Gmail__search_threads";
const std::string eventi = "mcp__claude_ai_Google_Calendar__list_events";
const std::string calendari = "mcp__claude_ai_Google_Calendar__list_calendars";

json letto_da(std::string_view mittente) {
    return {{"structuredContent", {{"threads", json::array({{{"messages", json::array({{{"from", mittente}}})}}})}}}};
}

json due_connettori(json chiamate, std::string_view stato_gmail = "connected") {
    return {{"mcp",
             {{"server",
               {{{"name", "claude.ai Gmail"}, {"status", stato_gmail}, {"strumenti", {"search_threads", "a", "b", "c", "d"}}},
                {{"name", "claude.ai Google Calendar"}, {"strumenti", {"list_events", "list_calendars"}}}}},
              {"chiamate", std::move(chiamate)}}}};
}

TEST_F(DalVivo, LetturaConClaude) {
    json chiamate = json::object();
    chiamate[cerca] = json::parse(R"({"content":"x","structuredContent":{"threads":[{"messages":[{"sender":"Io <Io@Esempio.it>"}]}]}})");
    chiamate[eventi] = {{"content", R"({"summary":"Lavoro"})"}};
    chiamate[calendari] = {{"content", R"({"items":[{"id":"capo@esempio.it","primary":true}]})"}};
    scenario(due_connettori(chiamate));
    json c = {{"gmail", {{"stato", "collegato"}, {"server", "claude.ai Gmail"}}},
              {"calendario", {{"stato", "collegato"}, {"server", "claude.ai Google Calendar"}}}};
    prove_lettura(lavoro.string(), c, json::object());
    EXPECT_EQ(c["gmail"]["lettura"], "ok");
    EXPECT_EQ(c["gmail"]["account"], "io@esempio.it");
    EXPECT_EQ(c["calendario"]["lettura"], "ok");
    EXPECT_EQ(c["calendario"]["account"], "capo@esempio.it");
    EXPECT_EQ(sessioni(), 2u);
}

TEST_F(DalVivo, FallimentiDellaLettura) {
    struct Caso {
        std::string_view nome;
        json risposta;
        std::string_view lettura;
        std::string_view stato;
    };
    const Caso casi[] = {
        {"un errore 401", {{"errore", "Request failed: 401 Unauthorized"}}, "errore", "errore"},
        {"isError", {{"content", "Token scaduto"}, {"isError", true}}, "errore", "errore"},
        {"strumento sconosciuto", {{"errore", "Unknown tool: search_threads"}}, "non-disponibile", "collegato"},
        {"non leggibile", {{"content", "niente json"}}, "da-fare", "collegato"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        scenario(due_connettori({{cerca, caso.risposta}}));
        json c = {{"gmail", {{"stato", "collegato"}, {"server", "claude.ai Gmail"}}}};
        prove_lettura(lavoro.string(), c, json::object());
        EXPECT_EQ(c["gmail"]["lettura"], caso.lettura);
        EXPECT_EQ(c["gmail"]["stato"], caso.stato);
    }
}

TEST_F(DalVivo, IlServerCheSiCollegaSiAspetta) {
    // In a new session the server connects first: the read is asked again until it does.
    scenario({{"mcp",
               {{"server", {{{"name", "claude.ai Gmail"}, {"stati", {"pending", "connected"}}, {"strumenti", {"search_threads"}}}}},
                {"chiamate", {{cerca, {{"structuredContent", {{"threads", json::array()}}}}}}}}}});
    json c = {{"gmail", {{"stato", "collegato"}, {"server", "claude.ai Gmail"}}}};
    prove_lettura(lavoro.string(), c, json::object());
    EXPECT_EQ(c["gmail"]["lettura"], "ok");
    EXPECT_EQ(c["gmail"]["account"], nullptr);
}

TEST_F(DalVivo, ControllaUnConnettoreCollegato) {
    scenario(due_connettori({{cerca, letto_da("a@b.it")}}));
    std::atomic<int> avanti = 0;
    guscio.app.porta_avanti = [&] { ++avanti; };
    const auto esito = connessione_controlla(guscio.app, lavoro.string(), "gmail");
    ASSERT_TRUE(esito.has_value()) << esito.error().messaggio;
    EXPECT_EQ(*esito, json({{"stato", "collegato"}, {"account", "a@b.it"}, {"lettura", "ok"}}));
    EXPECT_EQ(avanti, 1);
    const auto salvato = collegamenti();
    EXPECT_EQ(salvato["gmail"]["server"], "claude.ai Gmail");
    EXPECT_FALSE(salvato.contains("calendario"));
    EXPECT_EQ(fs::status(file_collegamenti()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(DalVivo, ControllaUnaLetturaRifiutata) {
    scenario(due_connettori({{cerca, {{"errore", "invalid_grant"}}}}));
    std::atomic<int> avanti = 0;
    guscio.app.porta_avanti = [&] { ++avanti; };
    const auto esito = connessione_controlla(guscio.app, lavoro.string(), "gmail");
    ASSERT_TRUE(esito.has_value()) << esito.error().messaggio;
    EXPECT_EQ(*esito, json({{"stato", "errore"}, {"account", nullptr}, {"lettura", "errore"}}));
    EXPECT_EQ(avanti, 0);
}

TEST_F(DalVivo, ControllaSenzaClaude) {
    fs::remove(casa / ".local" / "bin" / "claude");
    scrivi_file(file_collegamenti(), R"({"gmail":{"stato":"collegato"}})");
    const auto esito = connessione_controlla(guscio.app, lavoro.string(), "gmail");
    ASSERT_FALSE(esito.has_value());
    EXPECT_EQ(esito.error().messaggio, "Claude non si trova sul PC.");
    EXPECT_EQ(collegamenti(), json::parse(R"({"gmail":{"stato":"collegato"}})"));
}

TEST_F(DalVivo, StatoCompleto) {
    scenario({{"mcp",
               {{"server", {{{"name", "claude.ai Gmail"}, {"strumenti", {"search_threads", "a", "b", "c", "d"}}}}},
                {"chiamate", {{cerca, {{"structuredContent", {{"threads", json::array()}}}}}}}}}});
    scrivi_file(file_collegamenti(), R"({"altro":1})");
    const auto esito = connessioni_stato(lavoro.string(), false);
    ASSERT_TRUE(esito.has_value()) << esito.error().messaggio;
    EXPECT_EQ((*esito)["gmail"]["stato"], "collegato");
    EXPECT_EQ((*esito)["gmail"]["strumenti"], 5);
    EXPECT_EQ((*esito)["gmail"]["lettura"], "ok");
    EXPECT_TRUE((*esito)["gmail"].contains("account"));
    EXPECT_EQ((*esito)["calendario"]["stato"], "da-collegare");
    EXPECT_EQ((*esito)["calendario"]["server"], nullptr);
    EXPECT_EQ((*esito)["calendario"]["strumenti"], 0);
    EXPECT_EQ((*esito)["piano_allineato"], false);
    EXPECT_EQ((*esito)["telegram"]["collegato"], false);
    const auto salvato = collegamenti();
    EXPECT_EQ(salvato["altro"], 1);
    EXPECT_FALSE(salvato.contains("telegram"));
    EXPECT_FALSE(salvato.contains("piano_allineato"));
}

TEST_F(DalVivo, StatoCompletoSenzaClaude) {
    fs::remove(casa / ".local" / "bin" / "claude");
    scrivi_file(file_collegamenti(), R"({"gmail":{"stato":"collegato","account":"a@b.it"}})");
    const auto esito = connessioni_stato(lavoro.string(), std::nullopt);
    ASSERT_TRUE(esito.has_value()) << esito.error().messaggio;
    EXPECT_EQ((*esito)["errore"], "Claude non si trova sul PC.");
    EXPECT_EQ((*esito)["gmail"]["account"], "a@b.it");
    EXPECT_EQ((*esito)["calendario"], json({{"stato", "sconosciuto"}}));
    // The error stays in the file, and so in the quick answers that follow.
    const auto veloce = connessioni_stato(lavoro.string(), true);
    EXPECT_EQ((*veloce)["errore"], "Claude non si trova sul PC.");
    EXPECT_FALSE(veloce->contains("piano_allineato"));
}

TEST_F(DalVivo, AvviaUnConnettoreGiaCollegato) {
    scenario(due_connettori({{cerca, letto_da("a@b.it")}}));
    const auto esito = connessione_avvia(lavoro.string(), "gmail");
    ASSERT_TRUE(esito.has_value()) << esito.error().messaggio;
    EXPECT_EQ(*esito, json({{"modo", "gia"}, {"stato", "collegato"}, {"account", "a@b.it"}}));
    EXPECT_EQ(collegamenti()["gmail"]["lettura"], "ok");
}

TEST_F(DalVivo, AvviaConUnaLetturaRifiutata) {
    scenario(due_connettori({{cerca, {{"errore", "HTTP 403"}}}}));
    const auto esito = connessione_avvia(lavoro.string(), "gmail");
    ASSERT_TRUE(esito.has_value()) << esito.error().messaggio;
    EXPECT_EQ(*esito, json({{"modo", "gia"}, {"stato", "errore"}, {"account", nullptr}}));
}

TEST_F(DalVivo, ArgomentiRifiutati) {
    for (const auto* quale : {"Gmail", "drive", ""}) {
        SCOPED_TRACE(quale);
        EXPECT_EQ(connessione_controlla(guscio.app, lavoro.string(), quale).error().messaggio, "Collegamento sconosciuto.");
        EXPECT_EQ(connessione_avvia(lavoro.string(), quale).error().messaggio, "Collegamento sconosciuto.");
    }
    LinguaTemporanea inglese(true);
    EXPECT_EQ(connessione_avvia(lavoro.string(), "x").error().messaggio, "Unknown connection.");
    EXPECT_EQ(connessioni_stato("sistema", true).error().tipo, TipoErrore::Argomenti);
    EXPECT_EQ(sessioni(), 0u);
}

}  // namespace
}  // namespace vrk::connessioni::interno
