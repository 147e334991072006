// The Outlook commands against the fake Kit script, in a dry-run home, most of them through the
// headless runner as the page calls them.
#include "app/fornitori/fornitori.hpp"
#include "app/outlook/interno.hpp"
#include "app/outlook/outlook.hpp"
#include "piattaforma/privato.hpp"
#include "supporto/guscio_finto.hpp"
#include "unita/collegamenti/modulo_finto.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace vrk::outlook {
namespace {

using prova::VariabileTemporanea;

constexpr std::string_view client = "0123abcd-abcd-4ef0-9a8b-0123456789ab";

class Outlook : public ::testing::Test, public prova::ModuloFinto {
protected:
    Outlook() {
        const auto script = metti_modulo("collega-outlook", "collega_outlook.py");
        prova::scrivi_file(script, prova::leggi_file(script).value() + "\nVERSIONE = \"1.2.9\"\nCLIENT_ID = \"" + std::string(client) + "\"\n");
        prova::scrivi_file(casa / "dorvanta" / "controllo" / "freni.py", "");
    }
    std::string lavoro() const { return cartella.string(); }
    json arg() const { return {{"cartella", lavoro()}}; }
    std::filesystem::path file_accesso() const { return file_accesso_outlook(casa.testo()); }
    std::filesystem::path account() const { return casa / "dorvanta" / "collegamenti" / "outlook" / "account.json"; }
    std::filesystem::path record() const { return cartella / ".vrk" / "pannello" / "outlook.json"; }
    json leggi_record() const { return analizza_json(prova::leggi_file(record()).value_or("")).value_or(json()); }
    void collega() const {
        std::filesystem::create_directories(file_accesso().parent_path());
        std::filesystem::permissions(file_accesso().parent_path(), std::filesystem::perms::owner_all);
        prova::scrivi_file(file_accesso(), "{}");
        std::filesystem::permissions(file_accesso(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        prova::scrivi_file(account(), testo_json(json{{"formato", "dorvanta-outlook-account/1"}, {"nome", "Anna"}, {"indirizzo", "a***@x.it"}}));
    }
    json stato() const { return prova::comando("outlook_stato", arg()).risposta()["ok"]; }

    prova::GuscioFinto guscio;
};

TEST_F(Outlook, StatoDaiFile) {
    VariabileTemporanea copia("VRK_OUTLOOK_MODULO_APP", (casa / "copia.py").string());
    prova::scrivi_file(casa / "copia.py", "VERSIONE = \"1.3.0\"\n");
    auto s = stato();
    EXPECT_EQ(s["stato"], "da-collegare");
    EXPECT_EQ(s["accesso"], false);
    EXPECT_EQ(s["file_ok"], true);
    EXPECT_EQ(s["account"], nullptr);
    EXPECT_EQ(s["proposte"], json::array());
    EXPECT_EQ(s["versione"], "1.2.9");
    EXPECT_EQ(s["da_aggiornare"], true);
    EXPECT_EQ(s["azioni"], json({{"accese", false}, {"al_giorno", 0}}));
    EXPECT_EQ(s["quando"], nullptr);

    collega();
    const std::string id = "invia-0123456789abcdef0123";
    prova::scrivi_file(casa / "dorvanta" / "collegamenti" / "outlook" / "proposte" / (id + ".json"),
                       testo_json(json{{"formato", "dorvanta-outlook-proposta/1"}, {"id", id}, {"testo", "Manda la mail"}}));
    s = stato();
    EXPECT_EQ(s["stato"], "collegato");
    EXPECT_EQ(s["account"], json({{"nome", "Anna"}, {"indirizzo", "a***@x.it"}}));
    ASSERT_EQ(s["proposte"].size(), 1u);
    EXPECT_EQ(s["proposte"][0]["id"], id);

    fornitori::scrivi_collegamento(lavoro(), fornitori::outlook, json{{"stato", "da-riprovare"}, {"motivo", "rete"}});
    s = stato();
    EXPECT_EQ(s["stato"], "da-riprovare");
    EXPECT_EQ(s["motivo"], "rete");
    EXPECT_EQ(s["proposte"], json::array());
    EXPECT_TRUE(s["quando"].is_string());

    std::filesystem::permissions(file_accesso(), std::filesystem::perms::group_read, std::filesystem::perm_options::add);
    s = stato();
    EXPECT_EQ(s["file_ok"], false);
    EXPECT_EQ(s["accesso"], true);
}

TEST_F(Outlook, StatoSenzaClientIdNeScriptNeFreni) {
    prova::scrivi_file(cartella / "moduli" / "collega-outlook" / "collega_outlook.py", "VERSIONE = \"1.0.0\"\nCLIENT_ID = \"\"\n");
    EXPECT_EQ(stato()["stato"], "app-mancante");
    {
        VariabileTemporanea finto("DORVANTA_OUTLOOK_CLIENT_ID", "x");
        EXPECT_EQ(stato()["stato"], "da-collegare");
    }
    std::filesystem::remove(casa / "dorvanta" / "controllo" / "freni.py");
    EXPECT_EQ(stato()["stato"], "servono-freni");
    std::filesystem::remove(cartella / "moduli" / "collega-outlook" / "collega_outlook.py");
    auto s = stato();
    EXPECT_EQ(s["stato"], "da-installare");
    EXPECT_EQ(s["modulo"], false);
    EXPECT_EQ(s["versione"], nullptr);
    EXPECT_EQ(s["da_aggiornare"], false);
}

TEST_F(Outlook, VerificaRegistraIlCollegamento) {
    scenario({{"verifica", {{"stdout", {{"ok", true}, {"passo_successivo", nullptr}, {"non_lette", 2}}}}}});
    const auto esito = prova::comando("outlook_verifica", arg());
    EXPECT_EQ(esito.risposta()["ok"],
              json({{"ok", true}, {"stato", "collegato"}, {"motivo", nullptr}, {"pausa", false}, {"non_lette", 2}, {"dettaglio", ""}}));
    EXPECT_EQ(argv(0), json({"verifica", "--json"}));
    EXPECT_EQ(leggi_record()["stato"], "collegato");

    scenario({{"verifica", {{"stdout", json::array()}, {"stderr", "RIFIUTATO: niente rete\n"}, {"codice", 4}}}});
    EXPECT_EQ(prova::comando("outlook_verifica", arg()).risposta()["ok"],
              json({{"ok", false}, {"stato", "da-riprovare"}, {"motivo", "rete"}, {"dettaglio", "niente rete"}}));
    EXPECT_EQ(leggi_record()["motivo"], "rete");

    VariabileTemporanea senza("VRK_STRUMENTI_APPLE", "0");
    EXPECT_EQ(prova::comando("outlook_verifica", arg()).risposta()["ok"], json({{"ok", false}, {"motivo", "strumenti-apple"}}));
}

TEST_F(Outlook, VerificaSenzaScriptNonScriveNiente) {
    std::filesystem::remove(cartella / "moduli" / "collega-outlook" / "collega_outlook.py");
    EXPECT_EQ(verifica_outlook(lavoro(), casa.testo(), {}), json({{"ok", false}, {"stato", "da-installare"}}));
    EXPECT_FALSE(std::filesystem::exists(record()));
}

// The sign-in: the fake script listens where the fake Microsoft would redirect to.
class AccessoOutlook : public Outlook {
protected:
    static int porta_libera() {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in indirizzo{};
        indirizzo.sin_family = AF_INET;
        indirizzo.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t lunghezza = sizeof indirizzo;
        ::bind(s, reinterpret_cast<sockaddr*>(&indirizzo), sizeof indirizzo);
        ::getsockname(s, reinterpret_cast<sockaddr*>(&indirizzo), &lunghezza);
        ::close(s);
        return ntohs(indirizzo.sin_port);
    }
    VariabileTemporanea api{"DORVANTA_OUTLOOK_API", "http://127.0.0.1:" + std::to_string(porta_libera()) + "//"};
    const json apri = {{"url", "{base}/login.microsoftonline.com/common/oauth2/v2.0/authorize?client_id=x"}, {"attesa_secondi", 30}};
};

TEST_F(AccessoOutlook, PermessiMancanti) {
    scenario({{"login", {{"aspetta_richiesta", true}, {"apri", apri}, {"stdout", {{"evento", "fatto"}, {"mancano", json::array()}}}}}});
    const auto esito = prova::comando("outlook_accedi", arg());
    EXPECT_EQ(esito.risposta()["ok"], json({{"ok", false}, {"stato", "da-riprovare"}, {"motivo", "permessi"}})) << esito.errori;
    EXPECT_EQ(argv(0), json({"login", "--non-aprire", "--json", "--attesa", "300"}));
    EXPECT_EQ(registro("fine").at(0)["richiesta"], "/login.microsoftonline.com/common/oauth2/v2.0/authorize?client_id=x");
    EXPECT_EQ(leggi_record()["motivo"], "permessi");
    EXPECT_NE(log_installer().find("accesso a Outlook: indirizzo del Microsoft finto seguito con curl"), std::string::npos);
}

TEST_F(AccessoOutlook, FinitoSenzaRapportoPassaAllaVerifica) {
    scenario({{"login", {{"aspetta_richiesta", true}, {"apri", apri}}},
              {"verifica", {{"stdout", {{"ok", true}, {"passo_successivo", nullptr}}}}}});
    EXPECT_EQ(prova::comando("outlook_accedi", arg()).risposta()["ok"]["stato"], "collegato");
    EXPECT_EQ(argv(1), json({"verifica", "--json"}));
    EXPECT_EQ(leggi_record()["stato"], "collegato");
}

TEST_F(AccessoOutlook, IndirizzoRifiutatoSenzaRecord) {
    scenario({{"login", {{"apri", {{"url", "https://login.microsoftonline.com/common/oauth2/v2.0/authorize?\x01"}}}, {"dormi", 30}}}});
    EXPECT_EQ(prova::comando("outlook_accedi", arg()).risposta()["ok"],
              json({{"ok", false}, {"stato", "da-riprovare"}, {"motivo", "errore"},
                    {"dettaglio", "L'indirizzo di Microsoft non è quello atteso: per prudenza non lo apro."}}));
    EXPECT_FALSE(prova::processo_vivo(avvii().at(0)));
    EXPECT_FALSE(std::filesystem::exists(record()));
}

TEST_F(AccessoOutlook, AnnullatoDaUnaSecondaChiamataPrimaDellaPrimaRiga) {
    // The child prints nothing yet: the cancel ends it and its closed output ends the wait.
    scenario({{"login", {{"ritardo", 60}}}});
    const auto esito = prova::comando("outlook_accedi", arg(), {{{"comando", "outlook_annulla"}}}, [&] { return !avvii().empty(); });
    EXPECT_EQ(esito.risposta()["ok"], json({{"ok", false}, {"annullato", true}})) << esito.errori;
    EXPECT_EQ(esito.risposta_di("outlook_annulla")["ok"], nullptr);
    EXPECT_FALSE(prova::processo_vivo(avvii().at(0)));
    EXPECT_FALSE(std::filesystem::exists(record()));
}

TEST_F(Outlook, AccediPrimaDelFiglio) {
    std::filesystem::remove(casa / "dorvanta" / "controllo" / "freni.py");
    EXPECT_EQ(prova::comando("outlook_accedi", arg()).risposta()["ok"], json({{"ok", false}, {"stato", "servono-freni"}}));
    std::filesystem::remove(cartella / "moduli" / "collega-outlook" / "collega_outlook.py");
    EXPECT_EQ(prova::comando("outlook_accedi", arg()).risposta()["ok"], json({{"ok", false}, {"stato", "da-installare"}}));
    EXPECT_EQ(prova::comando("outlook_annulla", json::object()).risposta(), json({{"ok", nullptr}}));
    EXPECT_TRUE(avvii().empty());
}

TEST_F(Outlook, Scollega) {
    collega();
    fornitori::scrivi_collegamento(lavoro(), fornitori::outlook, json{{"stato", "collegato"}});
    {
        VariabileTemporanea no("VRK_AUTO", "conferma-no");
        EXPECT_EQ(prova::comando("outlook_scollega", arg()).risposta()["ok"], json({{"ok", false}, {"annullato", true}}));
        EXPECT_TRUE(std::filesystem::exists(file_accesso()));
        EXPECT_TRUE(avvii().empty());
    }
    VariabileTemporanea si("VRK_AUTO", "conferma-si");
    EXPECT_EQ(prova::comando("outlook_scollega", arg()).risposta()["ok"], json({{"ok", true}, {"stato", "da-collegare"}}));
    EXPECT_EQ(argv(0), json({"scollega"}));
    EXPECT_FALSE(std::filesystem::exists(file_accesso()));
    EXPECT_FALSE(std::filesystem::exists(account()));
    EXPECT_FALSE(std::filesystem::exists(record()));
    EXPECT_NE(log_installer().find("conferma nativa «Scollego Outlook?»"), std::string::npos);
    // Nothing left: still done; without the script, "da-installare".
    std::filesystem::remove(cartella / "moduli" / "collega-outlook" / "collega_outlook.py");
    EXPECT_EQ(prova::comando("outlook_scollega", arg()).risposta()["ok"], json({{"ok", true}, {"stato", "da-installare"}}));
}

TEST_F(Outlook, ScollegaConUnFileCheNonSiToglie) {
    collega();
    // A folder in the sign-in file's place cannot be unlinked; the other files still go.
    std::filesystem::remove(file_accesso());
    std::filesystem::create_directories(file_accesso() / "dentro");
    guscio.dialoghi.risposta = true;
    EXPECT_EQ(*outlook_scollega(guscio.app, lavoro()), json({{"ok", false}, {"stato", "da-collegare"}}));
    EXPECT_FALSE(std::filesystem::exists(account()));
    const auto conferma = guscio.dialoghi.conferme().at(0);
    EXPECT_EQ(conferma.etichetta_annulla, "Lascia collegato");
    EXPECT_NE(conferma.testo.find("account.microsoft.com/privacy/app-access (personale) o myapps.microsoft.com (lavoro)"), std::string::npos);
}

TEST_F(Outlook, AzioniCapeRilette) {
    prova::scrivi_file(casa / "dorvanta" / "controllo" / "tetti.json", R"({"outlook":{"livello_massimo":"L2","max_azioni_l2_giorno":7.9}})");
    scenario({{"azioni accendi", {{"chiedi", {"Scrivi SI per confermare: "}}}},
              {"azioni spegni", {{"stderr", "RIFIUTATO: non va\n"}, {"codice", 1}}}});
    guscio.dialoghi.risposta = true;
    EXPECT_EQ(*outlook_azioni(guscio.app, lavoro(), true),
              json({{"ok", true}, {"messaggio", ""}, {"azioni", {{"accese", true}, {"al_giorno", 7}}}}));
    EXPECT_EQ(registro("fine").at(0)["risposte"], json({"SI"}));
    EXPECT_EQ(guscio.dialoghi.conferme().at(0).titolo, "Accendo le azioni su Outlook?");
    EXPECT_EQ(*outlook_azioni(guscio.app, lavoro(), false),
              json({{"ok", false}, {"messaggio", "non va"}, {"azioni", {{"accese", true}, {"al_giorno", 7}}}}));
    EXPECT_EQ(guscio.dialoghi.conferme().size(), 1u) << "turning off asks nothing";
    guscio.dialoghi.risposta = false;
    EXPECT_EQ(*outlook_azioni(guscio.app, lavoro(), true), json({{"ok", false}, {"annullato", true}}));
    EXPECT_EQ(avvii().size(), 2u);
}

TEST_F(Outlook, AzioniSenzaOutlook) {
    std::filesystem::remove(cartella / "moduli" / "collega-outlook" / "collega_outlook.py");
    metti_modulo("collega-whatsapp", "collega_whatsapp.py");
    for (bool accendi : {true, false})
        EXPECT_EQ(prova::comando("outlook_azioni", {{"cartella", lavoro()}, {"accendi", accendi}}).risposta()["ok"],
                  json({{"ok", false}, {"stato", "da-installare"}}));
}

TEST_F(Outlook, PropostaAlGestoreComune) {
    EXPECT_EQ(prova::comando("outlook_proposta", {{"cartella", lavoro()}, {"id", "cancella-0123456789abcdef0123"}, {"scelta", "approva"}})
                  .risposta(),
              json({{"errore", "Proposta non valida: aggiorna la scheda."}}));
    const std::string id = "sposta-0123456789abcdef0123";
    EXPECT_EQ(prova::comando("outlook_proposta", {{"cartella", lavoro()}, {"id", id}, {"scelta", "scarta"}}).risposta()["ok"],
              json({{"ok", true}, {"scartata", true}, {"messaggio", ""}}));
    EXPECT_EQ(argv(0), json({"scarta", id}));
}

// The easy replies.
TEST_F(Outlook, RisposteFaciliStato) {
    const json proposti = {{"casi", {{{"n", 1}, {"volte", 4}, {"risposta", "Apriamo alle 9, scrivi a anna@esempio.it"},
                                      {"domande", {"Orari?", 3}}, {"attenzione", true}},
                                     "non un oggetto"}}};
    prova::scrivi_file(casa / "dorvanta" / "collegamenti" / "risposte-facili" / "proposti.json", testo_json(proposti));
    scenario({{"risposte-facili stato", {{"stdout", {{"versione", nullptr}, {"stato", "suo"}, {"righe", {"x"}}, {"accese", true}}}, {"codice", 3}}}});
    const auto s = prova::comando("risposte_facili_stato", arg()).risposta()["ok"];
    EXPECT_EQ(s["stato"], "pronto");
    EXPECT_EQ(s["accese"], true);
    EXPECT_FALSE(s.contains("righe"));
    EXPECT_EQ(s["disponibili"], json({{"outlook", true}, {"whatsapp", false}}));
    ASSERT_EQ(s["proposti_casi"].size(), 2u);
    EXPECT_EQ(s["proposti_casi"][0]["domande"], json({"Orari?"}));
    EXPECT_EQ(s["proposti_casi"][0]["attenzione"], false) << "only a text is a warning";
    EXPECT_EQ(s["proposti_casi"][0]["risposta"].get<std::string>().find("anna@esempio.it"), std::string::npos);
    EXPECT_EQ(s["proposti_casi"][1], json({{"n", nullptr}, {"volte", nullptr}, {"risposta", nullptr}, {"domande", nullptr}, {"attenzione", false}}));
    EXPECT_EQ(argv(0), json({"risposte-facili", "stato", "--json"}));

    scenario({{"risposte-facili stato", {{"stdout", {{"stato", "x"}}}, {"stderr", "vecchio\n"}, {"codice", 2}}}});
    EXPECT_EQ(prova::comando("risposte_facili_stato", arg()).risposta()["ok"],
              json({{"stato", "da-aggiornare"}, {"disponibili", {{"outlook", true}, {"whatsapp", false}}}, {"dettaglio", "vecchio"}, {"codice", 2}}));
}

TEST_F(Outlook, RisposteFaciliQualeScript) {
    std::filesystem::remove(cartella / "moduli" / "collega-outlook" / "collega_outlook.py");
    std::filesystem::create_directories(cartella / "moduli" / "collega-outlook" / "collega_outlook.py");
    EXPECT_EQ(prova::comando("risposte_facili_stato", arg()).risposta()["ok"],
              json({{"stato", "da-installare"}, {"disponibili", {{"outlook", false}, {"whatsapp", false}}}}));
    metti_modulo("collega-whatsapp", "collega_whatsapp.py");
    std::filesystem::remove(casa / "dorvanta" / "controllo" / "freni.py");
    EXPECT_EQ(prova::comando("risposte_facili_stato", arg()).risposta()["ok"],
              json({{"stato", "servono-freni"}, {"disponibili", {{"outlook", false}, {"whatsapp", true}}}}));
    EXPECT_EQ(prova::comando("risposte_facili_impara", arg()).risposta()["ok"], json({{"ok", false}, {"motivo", "senza-outlook"}}));
    EXPECT_EQ(prova::comando("risposte_facili_spegni", arg()).risposta()["ok"], json({{"ok", true}, {"messaggio", ""}}));
    ASSERT_EQ(avvii().size(), 1u);
    EXPECT_EQ(avvii()[0]["script"], "collega_whatsapp.py");
    EXPECT_EQ(avvii()[0]["argv"], json({"risposte-facili", "spegni"}));
}

TEST_F(Outlook, RisposteFaciliImposta) {
    const json impostazioni = {{"generale", true}, {"al_giorno", 3}, {"notte", {22, 7}}, {"firma", "Anna"}, {"lingua", "it"}};
    scenario({{"risposte-facili imposta", {{"chiedi", {"Scrivi SI per confermare: "}}, {"stdout", "Salvate."}}},
              {"risposte-facili stato", {{"stdout", {{"versione", "1"}}}}}});
    {
        VariabileTemporanea no("VRK_AUTO", "conferma-no");
        EXPECT_EQ(prova::comando("risposte_facili_imposta", {{"cartella", lavoro()}, {"impostazioni", impostazioni}}).risposta()["ok"],
                  json({{"ok", false}, {"annullato", true}}));
        EXPECT_TRUE(avvii().empty());
        EXPECT_FALSE(std::filesystem::exists(casa / "dorvanta" / "collegamenti" / "risposte-facili"));
    }
    VariabileTemporanea si("VRK_AUTO", "conferma-si");
    const auto r = prova::comando("risposte_facili_imposta", {{"cartella", lavoro()}, {"impostazioni", impostazioni}}).risposta()["ok"];
    EXPECT_EQ(r["ok"], true);
    EXPECT_EQ(r["messaggio"], "Salvate.");
    EXPECT_EQ(r["stato"]["stato"], "pronto");
    const auto file = casa / "dorvanta" / "collegamenti" / "risposte-facili" / "da-confermare.json";
    const auto avvio = avvii().at(0);
    EXPECT_EQ(avvio["argv"], json({"risposte-facili", "imposta", "--file", file.string()}));
    EXPECT_EQ(avvio["file"], testo_json(impostazioni) + "\n");
    EXPECT_EQ(avvio["modo_file"], "0600");
    EXPECT_EQ(registro("fine").at(0)["risposte"], json({"SI"}));
    EXPECT_FALSE(std::filesystem::exists(file)) << "the settings file lives only while the script runs";
    EXPECT_FALSE(privato::altri_hanno_accesso(file.parent_path().string()));

    EXPECT_EQ(prova::comando("risposte_facili_imposta", {{"cartella", lavoro()}, {"impostazioni", {{"al_giorno", "5"}, {"notte", {1, 2}}}}})
                  .risposta(),
              json({{"errore", "Numero al giorno non valido."}}));
}

TEST_F(Outlook, RisposteFaciliImpostaCheNonParte) {
    VariabileTemporanea rotto("VRK_PYTHON", (casa / "nessun-python").string());
    guscio.dialoghi.risposta = true;
    const json impostazioni = {{"al_giorno", 0}, {"notte", {22, 7}}};
    const auto esito = risposte_facili_imposta(guscio.app, lavoro(), impostazioni);
    ASSERT_FALSE(esito);
    EXPECT_EQ(esito.error().tipo, TipoErrore::Avvio);
    EXPECT_TRUE(esito.error().messaggio.starts_with("Il modulo non parte: ")) << esito.error().messaggio;
    EXPECT_EQ(guscio.dialoghi.conferme().at(0).titolo, "Salvo le risposte facili?");
    EXPECT_FALSE(std::filesystem::exists(casa / "dorvanta" / "collegamenti" / "risposte-facili" / "da-confermare.json"));
}

// A script that does not answer in time may already have turned the switch on: the customer
// hears who is slow and where to look before trying again, in their language.
TEST_F(Outlook, UnInterruttoreCheNonRispondeInTempo) {
    scenario({{"azioni accendi", {{"dormi", 5}}}, {"risposte-facili imposta", {{"dormi", 5}}}});
    guscio.dialoghi.risposta = true;
    const json impostazioni = {{"al_giorno", 0}, {"notte", {22, 7}}};
    struct Caso {
        bool inglese;
        std::string azioni, risposte;
    } const casi[] = {
        {false,
         "Outlook ci sta mettendo troppo: le azioni potrebbero essere già accese. Guarda la scheda «Outlook» tra poco e, se "
         "sono ancora spente, riprova.",
         "Le risposte facili ci stanno mettendo troppo: potrebbero essere già accese con queste scelte. Guarda la scheda "
         "«Risposte facili» tra poco e, se non lo sono, riprova."},
        {true,
         "Outlook is taking too long: the actions may already be on. Look at the “Outlook” card in a moment and, if "
         "they’re still off, try again.",
         "Easy replies are taking too long: they may already be on with these choices. Look at the “Easy replies” card "
         "in a moment and, if they aren’t, try again."},
    };
    for (const auto& caso : casi) {
        prova::LinguaTemporanea in_lingua(caso.inglese);
        const auto azioni = azioni_con_limite(guscio.app, lavoro(), true, 1);
        ASSERT_FALSE(azioni);
        EXPECT_EQ(azioni.error().tipo, TipoErrore::TempoScaduto);
        EXPECT_EQ(azioni.error().messaggio, caso.azioni);
        const auto risposte = risposte_facili_con_limite(guscio.app, lavoro(), impostazioni, 1);
        ASSERT_FALSE(risposte);
        EXPECT_EQ(risposte.error().messaggio, caso.risposte);
    }
    EXPECT_FALSE(std::filesystem::exists(casa / "dorvanta" / "collegamenti" / "risposte-facili" / "da-confermare.json"));
}

TEST_F(Outlook, RisposteFaciliImpara) {
    scenario({{"risposte-facili impara",
               {{"scrivi", {{"dorvanta/collegamenti/risposte-facili/proposti.json", {{"casi", {{{"n", 1}, {"risposta", "Sì"}}}}}}}},
                {"stdout", {{"lette", 40}}}, {"stderr", "RIFIUTATO: mezzo fatto\n"}, {"codice", 1}}}});
    const auto r = prova::comando("risposte_facili_impara", arg()).risposta()["ok"];
    EXPECT_EQ(r["ok"], false);
    EXPECT_EQ(r["lette"], 40);
    EXPECT_EQ(r["messaggio"], "mezzo fatto");
    ASSERT_EQ(r["casi"].size(), 1u);
    EXPECT_EQ(r["casi"][0]["risposta"], "Sì");
    EXPECT_EQ(argv(0), json({"risposte-facili", "impara", "--json"}));

    scenario({{"risposte-facili impara", {{"stdout", "non json"}}}});
    EXPECT_EQ(prova::comando("risposte_facili_impara", arg()).risposta()["ok"]["lette"], nullptr);
}

TEST_F(Outlook, RisposteFaciliDocumenti) {
    const auto cartella_doc = casa / "dorvanta" / "risposte-facili" / "documenti";
    for (int volta = 0; volta < 2; ++volta) {
        EXPECT_EQ(prova::comando("risposte_facili_documenti", json::object()).risposta(), json({{"ok", {{"ok", true}}}}));
        EXPECT_TRUE(std::filesystem::is_directory(cartella_doc));
        EXPECT_FALSE(privato::altri_hanno_accesso(cartella_doc.string()));
    }
    EXPECT_NE(log_installer().find("apro la cartella dei documenti: " + cartella_doc.string()), std::string::npos);
}

}  // namespace
}  // namespace vrk::outlook
