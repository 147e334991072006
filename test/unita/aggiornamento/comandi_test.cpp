#include "aiuto.hpp"

#include "app/aggiornamento/interno.hpp"
#include "app/chat/chat.hpp"
#include "supporto/guscio_finto.hpp"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace vrk::aggiornamento {
namespace {

using namespace std::chrono_literals;
using prova::VariabileTemporanea;
using prova_aggiornamento::ServerProva;

const std::string sha(64, 'b');

json manifesto(std::string_view versione) {
    return {{"schema", 1},
            {"app", "eu.quarnetolvide.velandrino"},
            {"windows",
             {{"versione", versione},
              {"url", "{base}/download/Velandrino-VRK77-Windows.exe"},
              {"byte", 1500000},
              {"sha256", sha},
              {"firmatario", nome_editore},
              {"note", {{"it", {"Novità"}}, {"en", {"News"}}}}}}};
}

class Stato : public ::testing::Test, protected prova::CasaProva {
protected:
    ServerProva server;
    Aggiornamento aggiornamento;
    std::optional<VariabileTemporanea> url;

    void pubblica(const json& m, const std::string& percorso = "/download/versione.json") {
        server.rotte({{percorso, {{"testo", m.dump()}}}});
        url.emplace("VRK77_AGGIORNA_URL", server.base() + "/download/versione.json");
    }
    std::size_t richieste() { return server.richieste().size(); }
    std::string registro() { return prova::leggi_file(percorso_registro()).value_or(""); }
};

TEST_F(Stato, ASeccoSenzaServerDiProvaESpento) {
    const auto r = *aggiornamento_stato(aggiornamento, false);
    EXPECT_EQ(r["esito"], "spento");
    EXPECT_TRUE(r["rilascio"].is_null());
    EXPECT_TRUE(r["controllato"].is_number());
    EXPECT_EQ(r["attuale"], "0.5.13");
    EXPECT_EQ(r["fase"], json({{"fase", "ferma"}}));
    EXPECT_EQ(r["dove"], "");
    EXPECT_TRUE(r["motivo_manuale"].is_null());
    EXPECT_TRUE(r["rimandata"].is_null());
    EXPECT_TRUE(r["appena_aggiornata"].is_null());
    EXPECT_EQ(registro(), "");
}

TEST_F(Stato, GliEsitiDelControllo) {
    struct Caso {
        std::string nome;
        json rotta;
        std::string attuale;
        std::string esito;
        std::string riga;  // the end of the log line after "controllo · <attuale>"
        bool rilascio;
    };
    const Caso casi[] = {
        {"disponibile", {{"testo", manifesto("0.5.14").dump()}}, "0.5.13", "disponibile", " · disponibile 0.5.14", true},
        {"rc dopo beta", {{"testo", manifesto("1.0.0-rc.1").dump()}}, "1.0.0-beta", "disponibile", " · disponibile 1.0.0-rc.1", true},
        {"uguale", {{"testo", manifesto("1.2.0.0").dump()}}, "1.2", "aggiornato", " · aggiornata (pubblicata 1.2.0.0)", true},
        {"rifiutato", {{"testo", manifesto("v1.0.0").dump()}}, "0.5.13", "errore", " · versione.json non valido (versione non valida)", false},
        {"senza windows", {{"testo", json{{"schema", 1}, {"app", "eu.quarnetolvide.velandrino"}}.dump()}}, "0.5.13", "su-windows", "", false},
        {"404", {{"stato", 404}}, "0.5.13", "errore", " · versione.json non letto (curl 22)", false},
        {"troppo grande", {{"testo", std::string(70000, ' ') + manifesto("0.5.14").dump()}}, "0.5.13", "errore",
         " · versione.json non letto (curl 63)", false},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        server.rotte({{"/download/versione.json", caso.rotta}});
        url.emplace("VRK77_AGGIORNA_URL", server.base() + "/download/versione.json");
        VariabileTemporanea attuale("VRK77_AGGIORNA_ATTUALE", caso.attuale);
        std::filesystem::remove(percorso_registro());
        const auto r = *aggiornamento_stato(aggiornamento, true);
        EXPECT_EQ(r["esito"], caso.esito);
        EXPECT_EQ(r["rilascio"].is_object(), caso.rilascio);
        // This system installs a newer release outside the application.
        EXPECT_EQ(r["dove"], caso.esito == "disponibile" ? "manuale" : "");
        EXPECT_EQ(r["motivo_manuale"], caso.esito == "disponibile" ? json("sistema") : json(nullptr));
        if (caso.esito == "su-windows") {
            EXPECT_EQ(registro(), "");
        } else if (!caso.riga.empty()) {
            EXPECT_NE(registro().find(" controllo \u00B7 " + r["attuale"].get<std::string>() + caso.riga + " \u00B7 server di prova\n"),
                      std::string::npos)
                << registro();
        }
    }
    // The published address and size come through as the manifest gives them.
    pubblica(manifesto("0.5.14"));
    const auto r = *aggiornamento_stato(aggiornamento, true);
    EXPECT_EQ(r["rilascio"]["url"], server.base() + "/download/Velandrino-VRK77-Windows.exe");
    EXPECT_EQ(r["rilascio"]["note_en"], json({"News"}));
    const auto richiesta = server.richieste().back();
    EXPECT_EQ(richiesta["cache"], "no-cache");
}

TEST_F(Stato, OfflineSenzaServer) {
    url.emplace("VRK77_AGGIORNA_URL", "http://127.0.0.1:9/download/versione.json");
    EXPECT_EQ((*aggiornamento_stato(aggiornamento, false))["esito"], "offline");
    EXPECT_NE(registro().find("offline (curl 7) \u00B7 server di prova"), std::string::npos) << registro();
}

TEST_F(Stato, QuandoSiControlla) {
    pubblica(manifesto("0.5.14"));
    EXPECT_EQ((*aggiornamento_stato(aggiornamento, false))["esito"], "disponibile");
    EXPECT_EQ(richieste(), 1u);
    EXPECT_EQ((*aggiornamento_stato(aggiornamento, false))["esito"], "disponibile");
    EXPECT_EQ(richieste(), 1u);  // reused within the day

    aggiornamento.stato->blocca()->controllato = secondi_adesso() - 43200;
    (void)aggiornamento_stato(aggiornamento, false);
    EXPECT_EQ(richieste(), 1u);
    (void)aggiornamento_stato(aggiornamento, true);
    EXPECT_EQ(richieste(), 2u);  // forced half a day later

    aggiornamento.stato->blocca()->controllato = secondi_adesso() - 86400;
    (void)aggiornamento_stato(aggiornamento, false);
    EXPECT_EQ(richieste(), 3u);  // a day later

    aggiornamento.stato->blocca()->controllato = secondi_adesso() + 5 * 86400;  // the clock went back
    (void)aggiornamento_stato(aggiornamento, false);
    EXPECT_EQ(richieste(), 3u);

    aggiornamento.stato->blocca()->installazione_in_corso = true;
    (void)aggiornamento_stato(aggiornamento, true);
    EXPECT_EQ(richieste(), 3u);  // never while installing
}

TEST_F(Stato, DueChiamateInsiemeUnaSolaRichiesta) {
    server.rotte({{"/download/versione.json", {{"testo", manifesto("0.5.14").dump()}, {"lento", 60}}}});
    url.emplace("VRK77_AGGIORNA_URL", server.base() + "/download/versione.json");
    auto prima = std::async(std::launch::async, [&] { return *aggiornamento_stato(aggiornamento, false); });
    for (int i = 0; i < 5000 && !aggiornamento.stato->blocca()->controllo_in_corso; ++i) std::this_thread::sleep_for(1ms);
    const auto seconda = *aggiornamento_stato(aggiornamento, true);
    EXPECT_EQ(seconda["esito"], "mai");  // the previous state, at once
    EXPECT_EQ(prima.get()["esito"], "disponibile");
    EXPECT_EQ(richieste(), 1u);
}

TEST_F(Stato, AppenaAggiornataERimandata) {
    struct Caso {
        json file;
        json appena;
    };
    const Caso casi[] = {
        {{{"installata", {{"versione", "0.5.13"}, {"da", "0.5.12"}}}}, {{"a", "0.5.13"}, {"da", "0.5.12"}}},
        {{{"installata", {{"versione", "0.5.13"}}}}, {{"a", "0.5.13"}, {"da", nullptr}}},
        {{{"installata", {{"versione", "0.5.13"}, {"annunciata", true}}}}, nullptr},
        {{{"installata", {{"versione", "0.5.13.0"}}}}, nullptr},  // exactly equal, not equal as versions
        {{{"installata", "0.5.13"}}, nullptr},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.file.dump());
        prova::scrivi_file(percorso_stato_file(), caso.file.dump());
        EXPECT_EQ((*aggiornamento_stato(aggiornamento, false))["appena_aggiornata"], caso.appena);
    }
    prova::scrivi_file(percorso_stato_file(), R"({"rimandata":{"versione":"qualsiasi","fino":"testo"}})");
    EXPECT_EQ((*aggiornamento_stato(aggiornamento, false))["rimandata"], json::parse(R"({"versione":"qualsiasi","fino":"testo"})"));
    prova::scrivi_file(percorso_stato_file(), R"({"installata":{"versione":"0.5.13"}})");
    ASSERT_TRUE(aggiornamento_visto());
    EXPECT_TRUE((*aggiornamento_stato(aggiornamento, false))["appena_aggiornata"].is_null());
}

// The releases carry this system no installer: download and install say so, in the banner's
// words, and ask nothing.
TEST_F(Stato, SuQuestoSistemaSiInstallaFuoriDallApp) {
    prova::DialoghiFinti dialoghi;
    prova::EventiFinti eventi;
    guscio::Applicazione app{dialoghi, eventi, std::nullopt};
    chat::Chat chat;
    EXPECT_EQ(*aggiornamento_installa(app, chat, aggiornamento), json({{"niente", true}}));
    EXPECT_EQ(aggiornamento_scarica(aggiornamento).error().messaggio,
              "Su questo sistema le versioni nuove si installano fuori dall'app, come gli altri programmi: la cartella del tuo "
              "sistema e i collegamenti restano come sono.");

    pubblica(manifesto("0.5.14"));
    const auto stato = *aggiornamento_stato(aggiornamento, true);
    EXPECT_EQ(stato["dove"], "manuale");
    const std::string it = "C'è la versione 0.5.14: su questo sistema si installa fuori dall'app, come gli altri programmi. "
                           "La cartella del tuo sistema e i collegamenti restano come sono.";
    EXPECT_EQ(aggiornamento_installa(app, chat, aggiornamento).error().messaggio, it);
    EXPECT_EQ(aggiornamento_scarica(aggiornamento).error().messaggio, it);
    {
        prova::LinguaTemporanea inglese(true);
        EXPECT_EQ(aggiornamento_installa(app, chat, aggiornamento).error().messaggio,
                  "Version 0.5.14 is out: on this system it’s installed outside the app, like your other programs. Your "
                  "system’s folder and connections stay as they are.");
    }
    EXPECT_TRUE(dialoghi.conferme().empty());
    EXPECT_TRUE(std::holds_alternative<fase::Ferma>(aggiornamento.stato->blocca()->fase));
    EXPECT_EQ(prova::leggi_file(casa / "installer-stub.log").value_or(""), "");
}

// The Windows road, which this system's tests take with VRK_AGGIORNA_DA_QUI.
TEST_F(Stato, ScaricaNelBrowser) {
    VariabileTemporanea da_qui("VRK_AGGIORNA_DA_QUI", "1");
    // No manifest yet: the Mac package at the default address, which the test base refuses.
    pubblica(manifesto("0.5.14"));
    auto esito = aggiornamento_scarica(aggiornamento);
    ASSERT_FALSE(esito);
    EXPECT_EQ(esito.error().messaggio, "Link non permesso.");
    url.reset();
    esito = aggiornamento_scarica(aggiornamento);
    ASSERT_FALSE(esito);
    EXPECT_EQ(esito.error().messaggio, "Su Windows questa parte non c'è ancora.");

    pubblica(manifesto("0.5.14"));
    EXPECT_EQ((*aggiornamento_stato(aggiornamento, true))["dove"], "qui");
    ASSERT_TRUE(aggiornamento_scarica(aggiornamento));
    const auto stub = prova::leggi_file(casa / "installer-stub.log").value_or("");
    EXPECT_NE(stub.find("xdg-open '" + server.base() + "/download/Velandrino-VRK77-Windows.exe'"), std::string::npos) << stub;
    EXPECT_NE(registro().find("scaricamento del DMG aperto nel browser"), std::string::npos);
    {
        prova::LinguaTemporanea inglese(true);
        url.reset();
        EXPECT_EQ(aggiornamento_scarica(aggiornamento).error().messaggio, "Link not allowed.");
    }
}

// A confirm box whose answer the test decides, and which can act while it is open.
class DialoghiComandati : public prova::DialoghiFinti {
public:
    std::function<bool()> mentre;
    bool conferma(const guscio::RichiestaConferma& richiesta) override {
        prova::DialoghiFinti::conferma(richiesta);
        return mentre ? mentre() : risposta;
    }
};

class Installa : public Stato {
protected:
    VariabileTemporanea da_qui{"VRK_AGGIORNA_DA_QUI", "1"};
    DialoghiComandati dialoghi;
    prova::EventiFinti eventi;
    guscio::Applicazione app{dialoghi, eventi, std::nullopt};
    chat::Chat chat;

    void disponibile() {
        pubblica(manifesto("0.5.14"));
        ASSERT_EQ((*aggiornamento_stato(aggiornamento, true))["esito"], "disponibile");
    }
};

TEST_F(Installa, NienteInCorsoEAnnullato) {
    EXPECT_EQ(*aggiornamento_installa(app, chat, aggiornamento), json({{"niente", true}}));
    aggiornamento.stato->blocca()->esito = "disponibile";  // no release stored
    EXPECT_EQ(*aggiornamento_installa(app, chat, aggiornamento), json({{"niente", true}}));
    aggiornamento.stato->blocca()->installazione_in_corso = true;
    EXPECT_EQ(*aggiornamento_installa(app, chat, aggiornamento), json({{"in_corso", true}}));
    aggiornamento.stato->blocca()->installazione_in_corso = false;
    EXPECT_TRUE(dialoghi.conferme().empty());

    disponibile();
    dialoghi.risposta = false;
    EXPECT_EQ(*aggiornamento_installa(app, chat, aggiornamento), json({{"annullato", true}}));
    const auto conferme = dialoghi.conferme();
    ASSERT_EQ(conferme.size(), 1u);
    EXPECT_EQ(conferme[0].titolo, "Aggiorno il Velandrino alla 0.5.14?");
    EXPECT_TRUE(conferme[0].testo.starts_with("Scarico la versione 0.5.14 (2 MB) da quarnetolvide.eu, controllo che sia firmata da VRK77,"))
        << conferme[0].testo;
    EXPECT_EQ(conferme[0].etichetta_ok, "Aggiorna e riavvia");
    EXPECT_EQ(conferme[0].etichetta_annulla, "Non adesso");
    EXPECT_TRUE(std::holds_alternative<fase::Ferma>(aggiornamento.stato->blocca()->fase));
    EXPECT_FALSE(aggiornamento.stato->blocca()->installazione_in_corso);
}

TEST_F(Installa, UnaSecondaInstallazioneIniziataDuranteLaDomanda) {
    disponibile();
    dialoghi.mentre = [&] {
        aggiornamento.stato->blocca()->installazione_in_corso = true;
        return true;
    };
    EXPECT_EQ(*aggiornamento_installa(app, chat, aggiornamento), json({{"in_corso", true}}));
    EXPECT_TRUE(std::holds_alternative<fase::Ferma>(aggiornamento.stato->blocca()->fase));
}

TEST_F(Installa, AvviataAzzeraLAnnullamentoPrecedente) {
    disponibile();
    ASSERT_TRUE(aggiornamento_annulla(aggiornamento));
    EXPECT_TRUE(*aggiornamento.annulla);
    dialoghi.risposta = true;
    prova::LinguaTemporanea inglese(true);
    EXPECT_EQ(*aggiornamento_installa(app, chat, aggiornamento), json({{"avviato", true}}));
    EXPECT_FALSE(*aggiornamento.annulla);
    EXPECT_EQ(dialoghi.conferme().back().titolo, "Update Velandrino to 0.5.14?");
    EXPECT_TRUE(dialoghi.conferme().back().testo.starts_with("I’ll download version 0.5.14 (2 MB) from quarnetolvide.eu,"));
    EXPECT_NE(registro().find("aggiornamento a 0.5.14 avviato dal cliente (Windows)"), std::string::npos);
    // The routine runs on: the server has no installer, so it ends on the network's failure.
    for (int i = 0; i < 500 && aggiornamento.stato->blocca()->installazione_in_corso; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(in_json(aggiornamento.stato->blocca()->fase), json({{"fase", "errore"}, {"motivo", "rete"}}));
    EXPECT_EQ(*aggiornamento_installa(app, chat, aggiornamento), json({{"avviato", true}}));
    for (int i = 0; i < 500 && aggiornamento.stato->blocca()->installazione_in_corso; ++i) std::this_thread::sleep_for(10ms);
}

}  // namespace
}  // namespace vrk::aggiornamento
