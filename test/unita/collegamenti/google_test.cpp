// The Google commands against the fake module, in a dry-run home: what the module receives and
// what the commands answer. The headless runner runs each command as the page would.
#include "app/collegamenti/collegamenti.hpp"
#include "app/collegamenti/google.hpp"
#include "supporto/guscio_finto.hpp"
#include "unita/collegamenti/modulo_finto.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <future>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace vrk::collegamenti {
namespace {

using prova::Comando;
using prova::VariabileTemporanea;

constexpr std::string_view id_buono = "20260307-090542-a1b2c3";

class Google : public ::testing::Test, public prova::ModuloFinto {
protected:
    Google() { metti_modulo("collega-google", "collega_google.py"); }

    std::string lavoro() const { return cartella.string(); }
    Esito<json> azione(std::string_view nome, std::optional<json> valori = std::nullopt) {
        return collegamento(lavoro(), "google", std::string(nome), std::move(valori));
    }
    prova::GuscioFinto guscio;
};

TEST_F(Google, RifiutiPrimaDelModulo) {
    EXPECT_EQ(azione("boh").error().messaggio, "Azione non permessa.");
    EXPECT_EQ(collegamento(lavoro(), "outlook", "stato", std::nullopt).error().messaggio, "Collegamento non permesso.");
    EXPECT_EQ(collegamento(lavoro(), "outlook", "passi", std::nullopt).error().messaggio, "Collegamento non permesso.");
    EXPECT_EQ(collegamento("lavoro", "google", "stato", std::nullopt).error().messaggio, "La cartella deve essere un percorso completo.");
    EXPECT_TRUE(avvii().empty());
}

TEST_F(Google, ModuloAssenteOSenzaPython) {
    std::filesystem::remove(cartella / "moduli" / "collega-google" / "collega_google.py");
    EXPECT_EQ(*azione("stato"), json({{"modulo", "assente"}}));
    // A link to a script is not the module.
    std::filesystem::create_symlink(file_scenario, cartella / "moduli" / "collega-google" / "collega_google.py");
    EXPECT_EQ(*azione("verifica"), json({{"modulo", "assente"}}));
    std::filesystem::remove(cartella / "moduli" / "collega-google" / "collega_google.py");
    metti_modulo("collega-google", "collega_google.py");
    VariabileTemporanea senza("VRK_STRUMENTI_APPLE", "0");
    EXPECT_EQ(*azione("stato"), json({{"ok", false}, {"motivo", "strumenti-apple"}}));
    EXPECT_TRUE(avvii().empty());
}

TEST_F(Google, PassiDelFileNellaLingua) {
    EXPECT_EQ(*azione("passi"), json({{"modulo", "assente"}}));
    const json documento = {{"formato", "dorvanta-passi-collegamento/1"},
                            {"titolo", "Collega"},
                            {"Collega", "chiave"},
                            {"testi_en", {{"Collega", "Connect"}}}};
    prova::scrivi_file(cartella / "moduli" / "collega-google" / "passi_app.json", testo_json(documento));
    EXPECT_EQ(*azione("passi"), json({{"ok", true}, {"passi", documento}}));
    {
        prova::LinguaTemporanea inglese(true);
        const auto tradotto = (*azione("passi"))["passi"];
        EXPECT_EQ(tradotto["titolo"], "Connect");
        EXPECT_EQ(tradotto["Collega"], "chiave") << "keys stay";
        EXPECT_EQ(tradotto["testi_en"]["Collega"], "Connect");
    }
    for (const char* altro : {R"({"formato":"dorvanta-passi-collegamento/2"})", R"([{"formato":"dorvanta-passi-collegamento/1"}])"}) {
        prova::scrivi_file(cartella / "moduli" / "collega-google" / "passi_app.json", altro);
        EXPECT_EQ(*azione("passi"), json({{"modulo", "assente"}})) << altro;
    }
    EXPECT_TRUE(avvii().empty()) << "the steps never run the module";
}

TEST_F(Google, ArgomentiDiOgniAzione) {
    VariabileTemporanea api("DORVANTA_GOOGLE_API", "http://127.0.0.1:1");
    struct Caso {
        std::string_view azione;
        json valori;
        json argv;
    };
    const Caso casi[] = {
        {"stato", nullptr, {"verifica", "--senza-rete", "--json"}},
        {"verifica", nullptr, {"verifica", "--json"}},
        {"spegni", {{"revoca", "si"}}, {"scritture", "spegni", "--revoca", "--json"}},
        {"spegni", {{"revoca", "sì"}}, {"scritture", "spegni", "--json"}},
        {"spegni", {{"revoca", "SI"}}, {"scritture", "spegni", "--json"}},
        {"modifiche-stato", nullptr, {"scritture", "stato", "--json"}},
        {"proposte", nullptr, {"ads", "proposte", "--json"}},
        {"rifiuta", {{"id", id_buono}}, {"ads", "rifiuta", id_buono, "--json"}},
        {"account-elenco", nullptr, {"account", "elenca", "--json"}},
        {"account-scegli", {{"ads", "123-456-7890"}, {"analytics", "nessuno"}, {"sito", "sc-domain:esempio.it"}},
         {"account", "scegli", "--ads", "1234567890", "--analytics", "nessuno", "--sito", "sc-domain:esempio.it", "--json"}},
    };
    for (std::size_t i = 0; i < std::size(casi); ++i) {
        SCOPED_TRACE(casi[i].azione);
        std::optional<json> valori;
        if (!casi[i].valori.is_null()) valori = casi[i].valori;
        const auto risposta = azione(casi[i].azione, valori);
        ASSERT_TRUE(risposta) << risposta.error().messaggio;
        EXPECT_EQ(*risposta, json({{"ok", true}, {"uscita", 0}}));
        ASSERT_TRUE(attendi_avvii(i + 1));
        const auto avvio = avvii()[i];
        EXPECT_EQ(avvio["argv"], casi[i].argv);
        EXPECT_EQ(avvio["cartella"], lavoro());
        EXPECT_EQ(avvio["ambiente"]["BROWSER"], "true");
        EXPECT_EQ(avvio["ambiente"]["PYTHONDONTWRITEBYTECODE"], "1");
        EXPECT_EQ(avvio["ambiente"]["DORVANTA_GOOGLE_API"], "http://127.0.0.1:1");
        EXPECT_EQ(avvio["ingresso"], "") << "nothing on the standard input";
    }
}

TEST_F(Google, SceltheRifiutateNonEseguonoIlModulo) {
    struct Caso {
        std::string_view azione;
        json valori;
        std::string_view messaggio;
    };
    const Caso casi[] = {
        {"rifiuta", {{"id", "20260307-090542-A1B2C3"}}, "Codice non valido."},
        {"rifiuta", json::object(), "Codice non valido."},
        {"account-scegli", {{"ads", "123456789"}, {"analytics", "1234"}, {"sito", "nessuno"}}, "Il numero dell'account Google Ads ha 10 cifre."},
        {"account-scegli", {{"ads", "nessuno"}, {"analytics", "123"}, {"sito", "nessuno"}}, "Scelta non valida: riprova dall'elenco."},
        {"account-scegli", {{"ads", "nessuno"}, {"analytics", "nessuno"}, {"sito", "ftp://x"}}, "Scelta non valida: riprova dall'elenco."},
        {"account-scegli", {{"ads", 1234567890}}, "Il numero dell'account Google Ads ha 10 cifre."},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.valori.dump());
        EXPECT_EQ(*azione(caso.azione, caso.valori), json({{"ok", false}, {"messaggio", caso.messaggio}}));
    }
    EXPECT_TRUE(avvii().empty());
}

TEST_F(Google, RapportoCostruitoDalleUltimeRighe) {
    scenario({{"verifica", {{"stdout", json::array()}, {"stderr", "primo problema\nsecondo problema\n"}, {"codice", 1}}},
              {"account", {{"stdout", {{"ok", false}, {"uscita", 7}}}}}});
    EXPECT_EQ(*azione("verifica"), json({{"ok", false},
                                         {"messaggio", "primo problema secondo problema"},
                                         {"righe", {"primo problema", "secondo problema"}},
                                         {"uscita", 1}}));
    EXPECT_EQ(*azione("account-elenco"), json({{"ok", false}, {"uscita", 0}}));
}

TEST_F(Google, TempoScaduto) {
    // The runner's own limit for a plain run is the action's; this scenario outlasts a short one.
    scenario({{"verifica", {{"ritardo", 5}}}});
    const ModuloGoogle modulo{lavoro(), (cartella / "moduli" / "collega-google" / "collega_google.py").string()};
    const std::vector<std::string> argomenti = {"verifica"};
    const auto esito = esegui_google(modulo, argomenti, std::nullopt, 1);
    ASSERT_FALSE(esito);
    EXPECT_EQ(esito.error().tipo, TipoErrore::TempoScaduto);
    EXPECT_EQ(esito.error().messaggio, "Ci sta mettendo troppo: riprova tra poco.");
}

TEST_F(Google, FileDellaChiave) {
    // No file chosen.
    EXPECT_EQ(*collegamento_file(guscio.app, lavoro()), json({{"ok", false}, {"annullato", true}}));
    const auto fuori = casa / "chiavi" / "progetto.json";
    const auto scaricato = casa / "Downloads" / "client_secret.json";
    prova::scrivi_file(fuori, "{}");
    prova::scrivi_file(scaricato, "{}");
    {
        VariabileTemporanea scelto("VRK_FILE_SCELTO", fuori.string());
        guscio.dialoghi.risposta = true;
        EXPECT_EQ(*collegamento_file(guscio.app, lavoro()), json({{"ok", true}, {"uscita", 0}, {"file", "progetto.json"}}));
        EXPECT_TRUE(guscio.dialoghi.conferme().empty()) << "a file outside Downloads is not offered for removal";
        EXPECT_EQ(argv(0), json({"client", "--da", fuori.string(), "--json"}));
    }
    VariabileTemporanea scelto("VRK_FILE_SCELTO", scaricato.string());
    scenario({{"client", json::array({json{{"stdout", {{"ok", false}, {"messaggio", "Un progetto è già caricato."}}}},
                                      json{{"stdout", {{"ok", true}, {"originale_tolto", true}}}}})}});
    const auto risposta = collegamento_file(guscio.app, lavoro());
    EXPECT_EQ(*risposta, json({{"ok", true}, {"originale_tolto", true}, {"uscita", 0}, {"file", "client_secret.json"}}));
    const auto conferme = guscio.dialoghi.conferme();
    ASSERT_EQ(conferme.size(), 2u);
    EXPECT_EQ(conferme[0].titolo, "Tolgo il file da Download?");
    EXPECT_EQ(conferme[0].etichetta_ok, "Sì, toglilo");
    EXPECT_EQ(conferme[1].titolo, "Sostituisco la chiave di Google?");
    EXPECT_EQ(argv(1), json({"client", "--da", scaricato.string(), "--rimuovi-originale", "--json"}));
    EXPECT_EQ(argv(2), json({"client", "--da", scaricato.string(), "--sostituisci", "--rimuovi-originale", "--json"}));
}

TEST_F(Google, FileDellaChiaveSostituzioneRifiutata) {
    const auto scaricato = casa / "Scaricati" / "client.json";
    prova::scrivi_file(scaricato, "{}");
    prova::scrivi_file(casa / ".config" / "user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Scaricati\"\n");
    VariabileTemporanea scelto("VRK_FILE_SCELTO", scaricato.string());
    scenario({{"client", {{"stdout", {{"ok", false}, {"messaggio", "Un progetto è già caricato."}}}}}});
    guscio.dialoghi.risposta = false;
    EXPECT_EQ(*collegamento_file(guscio.app, lavoro()), json({{"ok", false}, {"annullato", true}}));
    EXPECT_EQ(guscio.dialoghi.conferme().size(), 2u) << "the desktop's own Downloads folder counts too";
    EXPECT_EQ(argv(0), json({"client", "--da", scaricato.string(), "--json"}));
    EXPECT_EQ(avvii().size(), 1u);
}

TEST_F(Google, TokenSoloSullIngresso) {
    const std::string token = "AbCdEfGhIjKlMnOp123";
    scenario({{"token-sviluppatore", {{"stdout", {{"ok", false}, {"messaggio", "salvato " + token}}}}}});
    const auto risposta = collegamento_segreto(lavoro(), "google", "token-sviluppatore", json::object(), {"  " + token + " "});
    ASSERT_TRUE(risposta) << risposta.error().messaggio;
    EXPECT_EQ(*risposta, json({{"ok", true}, {"messaggio", "salvato [nascosto]"}, {"uscita", 0}}));
    const auto avvio = avvii().at(0);
    EXPECT_EQ(avvio["argv"], json({"token-sviluppatore", "--sostituisci"}));
    EXPECT_EQ(avvio["ingresso"], token + "\n");
}

// The token is hidden where it stands whole, never inside a longer word of the report.
TEST_F(Google, TokenNascostoSoloIntero) {
    struct Caso {
        std::string token, messaggio, atteso;
    };
    const Caso casi[] = {
        {"o", "Google ha salvato o", "Google ha salvato [nascosto]"},
        {"abc", "abc,abcd xabc (abc)", "[nascosto],abcd xabc ([nascosto])"},
        {"tok-1", "tok-12 tok-1", "tok-12 [nascosto]"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.token);
        scenario({{"token-sviluppatore", {{"stdout", {{"ok", true}, {"messaggio", caso.messaggio}}}}}});
        const auto risposta = collegamento_segreto(lavoro(), "google", "token-sviluppatore", std::nullopt, {caso.token});
        ASSERT_TRUE(risposta) << risposta.error().messaggio;
        EXPECT_EQ((*risposta)["messaggio"], caso.atteso);
    }
}

TEST_F(Google, TokenRifiutati) {
    const std::vector<std::string> casi[] = {{"uno", "due"}, {std::string(101, 'a')}, {"ab cd"}, {}, {"   "}};
    for (const auto& segreti : casi) {
        EXPECT_EQ(*collegamento_segreto(lavoro(), "google", "token-sviluppatore", json::object(), segreti),
                  json({{"ok", false}, {"messaggio", "Incolla il token sviluppatore copiato da Google Ads, senza spazi."}}));
    }
    EXPECT_EQ(*collegamento_segreto(lavoro(), "google", "token", json::object(), {"ab cd"}),
              json({{"ok", false}, {"messaggio", "Incolla il token sviluppatore copiato da Google Ads, senza spazi."}}));
    EXPECT_EQ(collegamento_segreto(lavoro(), "google", "chiave", json::object(), {"x"}).error().messaggio, "Azione non permessa.");
    EXPECT_EQ(collegamento_segreto(lavoro(), "vercel", "token-sviluppatore", json::object(), {"x"}).error().messaggio,
              "Azione non permessa.");
    EXPECT_EQ(collegamento_segreto(lavoro(), "vercel", "app", json::object(), {"{}"}).error().messaggio, "Azione non permessa.");
    EXPECT_TRUE(avvii().empty());
}

// The three paste actions of the guided steps: the token of a step "token" is the developer token,
// and the project key pasted on the step "chiave" reaches the module as its key file, private,
// removed after the run.
TEST_F(Google, AzioniIncollaDeiPassi) {
    const std::string token = "AbCdEfGhIjKlMnOp123";
    scenario({{"token-sviluppatore", {{"stdout", {{"ok", true}, {"messaggio", "Token salvato."}}}}}});
    auto risposta = collegamento_segreto(lavoro(), "google", "token", json::object(), {token});
    ASSERT_TRUE(risposta) << risposta.error().messaggio;
    EXPECT_EQ(*risposta, json({{"ok", true}, {"messaggio", "Token salvato."}, {"uscita", 0}}));
    EXPECT_EQ(argv(0), json({"token-sviluppatore", "--sostituisci"}));
    EXPECT_EQ(avvii().at(0)["ingresso"], token + "\n");

    const std::string chiave = R"({"installed":{"client_id":"123-abc.apps.googleusercontent.com","client_secret":"GOCSPX-segreta"}})";
    scenario({{"client", {{"stdout", {{"ok", true}, {"messaggio", "Chiave del progetto salvata."}}}}}});
    for (const auto& [valori, sostituisci] : {std::pair{json::object(), false}, std::pair{json{{"sostituisci", "si"}}, true},
                                              std::pair{json{{"sostituisci", "sì"}}, false}}) {
        SCOPED_TRACE(valori.dump());
        const auto prima = avvii().size();
        risposta = collegamento_segreto(lavoro(), "google", "app", valori, {"  " + chiave + "\n"});
        ASSERT_TRUE(risposta) << risposta.error().messaggio;
        EXPECT_EQ(*risposta, json({{"ok", true}, {"messaggio", "Chiave del progetto salvata."}, {"uscita", 0}}));
        const auto avvio = avvii().at(prima);
        const auto percorso = avvio["argv"][2].get<std::string>();
        json attesi = {"client", "--da", percorso};
        if (sostituisci) attesi.push_back("--sostituisci");
        attesi.push_back("--json");
        EXPECT_EQ(avvio["argv"], attesi);
        EXPECT_EQ(avvio["file"], chiave) << "the module reads the key as it was pasted, trimmed";
        EXPECT_EQ(avvio["modo_file"], "0600");
        EXPECT_EQ(avvio["ingresso"], "") << "nothing on its input";
        EXPECT_FALSE(std::filesystem::exists(percorso)) << "the key does not stay on the disk";
        EXPECT_EQ(avvio.dump().find("GOCSPX"), avvio.dump().rfind("GOCSPX")) << "the secret is only in the file";
    }

    const std::string non_chiavi[] = {"json-della-chiave", "[1,2]", "{}", "{" + std::string(70000, ' ') + "}"};
    const auto prima = avvii().size();
    for (const auto& testo : non_chiavi) {
        EXPECT_EQ(*collegamento_segreto(lavoro(), "google", "app", json::object(), {testo}),
                  json({{"ok", false}, {"messaggio", "Questa non è la chiave del progetto: incolla tutto il testo del file scaricato da Google Cloud."}}))
            << testo.substr(0, 20);
    }
    EXPECT_EQ(*collegamento_segreto(lavoro(), "google", "app", json::object(), {chiave, chiave}),
              json({{"ok", false}, {"messaggio", "Questa non è la chiave del progetto: incolla tutto il testo del file scaricato da Google Cloud."}}));
    EXPECT_EQ(avvii().size(), prima) << "a refused paste runs no module";
}

TEST_F(Google, TokenConUscitaDiversaDaZero) {
    scenario({{"token-sviluppatore", {{"stdout", {{"ok", true}}}, {"codice", 2}}}});
    EXPECT_EQ(*collegamento_segreto(lavoro(), "google", "token-sviluppatore", json::object(), {"abc"}),
              json({{"ok", true}, {"uscita", 2}})) << "ok stays as printed";
}

// The confirmed actions: the confirm box's texts, the typed "SI", and the refusals before the box.
TEST_F(Google, ScollegaConfermato) {
    guscio.dialoghi.risposta = false;
    EXPECT_EQ(*collegamento_conferma(guscio.app, lavoro(), "google", "scollega", std::nullopt), json({{"ok", false}, {"annullato", true}}));
    EXPECT_TRUE(avvii().empty());
    guscio.dialoghi.risposta = true;
    scenario({{"scollega", {{"stdout", {{"ok", true}, {"messaggio", "via"}}}, {"codice", 3}}}});
    EXPECT_EQ(*collegamento_conferma(guscio.app, lavoro(), "google", "scollega", std::nullopt),
              json({{"ok", false}, {"messaggio", "via"}, {"righe", json::array()}}));
    const auto conferma = guscio.dialoghi.conferme().back();
    EXPECT_EQ(conferma.titolo, "Scollego Google?");
    EXPECT_EQ(conferma.etichetta_ok, "Scollega");
    EXPECT_EQ(conferma.etichetta_annulla, "Annulla");
    EXPECT_EQ(argv(0), json({"scollega"}));
}

TEST_F(Google, AccendiControllaITetti) {
    struct Caso {
        json valori;
        std::string_view messaggio;
    };
    const Caso casi[] = {
        {{{"giorno", "0"}, {"livello", "L1"}}, "Scrivi il tuo tetto al giorno: un numero maggiore di zero, in euro (per esempio 20 oppure 12,50)."},
        {{{"giorno", "20"}, {"mese", "   "}, {"livello", "L1"}}, "Il tetto al mese: un numero maggiore di zero, in euro, oppure lascialo vuoto."},
        {{{"giorno", "20"}, {"mese", "19,99"}, {"livello", "L1"}}, "Il tetto al mese non può essere più basso di quello al giorno."},
        {{{"giorno", "20"}, {"livello", "l1"}}, "Scegli cosa può fare Claude: solo pause e riduzioni, oppure anche aumenti con il tuo ok."},
    };
    guscio.dialoghi.risposta = true;
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.valori.dump());
        EXPECT_EQ(*collegamento_conferma(guscio.app, lavoro(), "google", "accendi", caso.valori),
                  json({{"ok", false}, {"messaggio", caso.messaggio}}));
    }
    EXPECT_TRUE(guscio.dialoghi.conferme().empty());
    EXPECT_TRUE(avvii().empty());
}

TEST_F(Google, AccendiRispondeSIAlModulo) {
    scenario({{"scritture accendi", {{"chiedi", {"Scrivi SI per confermare: "}}, {"stdout", "Modifiche accese."}}}});
    prova::scrivi_file(cartella / "moduli" / "collega-google" / "passi_app.json",
                       testo_json(json{{"formato", "dorvanta-passi-collegamento/1"},
                                   {"modifiche", {{"campi", {{{"id", "livello"}, {"scelte", {{{"valore", "L2"}, {"testo", "Anche aumenti"}}}}}}}}}}));
    guscio.dialoghi.risposta = true;
    const auto risposta = collegamento_conferma(guscio.app, lavoro(), "google", "accendi",
                                                json{{"giorno", "12,50 €"}, {"mese", "12,5"}, {"livello", "L2"}});
    ASSERT_TRUE(risposta) << risposta.error().messaggio;
    EXPECT_EQ((*risposta)["ok"], true);
    EXPECT_EQ((*risposta)["messaggio"], "Scrivi SI per confermare: [nascosto] Modifiche accese.");
    EXPECT_EQ((*risposta)["uscita"], 0);
    const auto conferma = guscio.dialoghi.conferme().at(0);
    EXPECT_EQ(conferma.titolo, "Accendo le modifiche su Google Ads?");
    EXPECT_EQ(conferma.testo, "Tetto al giorno: 12,50 euro. Tetto al mese: 12,5 euro. Livello: anche aumenti. Per i primi 3 giorni "
                              "le modifiche sono solo prove. Mai oltre il tetto, mai la fatturazione, mai eliminare.");
    const auto avvio = avvii().at(0);
    EXPECT_EQ(avvio["argv"], json({"scritture", "accendi", "--giorno", "12.50", "--mese", "12.5", "--livello", "L2"}));
    EXPECT_EQ(avvio["tty"], true);
    EXPECT_EQ(registro("fine").at(0)["risposte"], json({"SI"}));
}

TEST_F(Google, AccendiSenzaTettoMensileInInglese) {
    prova::LinguaTemporanea inglese(true);
    guscio.dialoghi.risposta = false;
    EXPECT_EQ(*collegamento_conferma(guscio.app, lavoro(), "google", "accendi", json{{"giorno", "20"}, {"livello", "L1"}}),
              json({{"ok", false}, {"annullato", true}}));
    EXPECT_EQ(guscio.dialoghi.conferme().at(0).testo,
              "Daily cap: 20 euros. Monthly cap: none. Level: only pauses and reductions. For the first 3 days changes are "
              "only tests. Never above the cap, never billing, never deleting.");
}

TEST_F(Google, ApprovaSoloUnaPropostaInAttesa) {
    EXPECT_EQ(collegamento_conferma(guscio.app, lavoro(), "google", "approva", json{{"id", "20260307-090542-A1B2C3"}}).error().messaggio,
              "Quale proposta?");
    EXPECT_TRUE(avvii().empty());
    const std::string lungo = std::string(1499, 'a') + "èxyz";
    scenario({{"ads proposte", {{"stdout", {{"proposte", {{{"id", id_buono}, {"testo", lungo}}}}}}}},
              {"ads approva", {{"chiedi", {"Scrivi SI per confermare: "}}, {"stdout", {{"ok", true}}}}}});
    guscio.dialoghi.risposta = true;
    EXPECT_EQ(*collegamento_conferma(guscio.app, lavoro(), "google", "approva", json{{"id", "20260307-090542-000000"}}),
              json({{"ok", false}, {"messaggio", "Questa proposta non è più in attesa: aggiorno l'elenco."}}));
    const auto risposta = collegamento_conferma(guscio.app, lavoro(), "google", "approva", json{{"id", id_buono}});
    ASSERT_TRUE(risposta) << risposta.error().messaggio;
    EXPECT_EQ((*risposta)["ok"], true);
    const auto conferma = guscio.dialoghi.conferme().at(0);
    EXPECT_EQ(conferma.titolo, "Approvi questa proposta?");
    EXPECT_EQ(conferma.testo, std::string(1499, 'a') + "è\n\nMai oltre il tuo tetto.");
    EXPECT_EQ(conferma.etichetta_annulla, "Non ora");
    EXPECT_EQ(argv(2), json({"ads", "approva", id_buono, "--json"}));
}

TEST_F(Google, ConfermaAzioneSconosciuta) {
    EXPECT_EQ(collegamento_conferma(guscio.app, lavoro(), "google", "cancella", std::nullopt).error().messaggio, "Azione non permessa.");
}

// The authorisation through the headless runner: the fake module listens where the fake Google
// would redirect, and curl follows the printed address as the browser would.
class AutorizzazioneGoogle : public Google {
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
    std::string base = "http://127.0.0.1:" + std::to_string(porta_libera());
    VariabileTemporanea api{"DORVANTA_GOOGLE_API", base + "//"};
    json argomenti = {{"cartella", lavoro()}, {"accesso", "lettura"}};
};

TEST_F(AutorizzazioneGoogle, IndirizzoSeguitoERapportoFinale) {
    scenario({{"autorizza",
               {{"aspetta_richiesta", true},
                {"apri", {{"url", "{base}/accounts.google.com/o/oauth2/v2/auth?client_id=x"}, {"attesa_secondi", 30}}},
                {"stdout", {{"ok", true}, {"mancanti", json::array()}, {"uscita", 9}}}}}});
    const auto esito = prova::comando("collegamento_autorizza", argomenti);
    EXPECT_EQ(esito.stato, 0) << esito.errori;
    EXPECT_EQ(esito.risposta(), json({{"ok", {{"ok", true}, {"mancanti", json::array()}, {"uscita", 0}}}}));
    EXPECT_EQ(argv(0), json({"autorizza", "--accesso", "lettura", "--non-aprire", "--json"}));
    EXPECT_EQ(registro("fine").at(0)["richiesta"], "/accounts.google.com/o/oauth2/v2/auth?client_id=x");
    EXPECT_NE(log_installer().find("autorizzazione di Google: indirizzo del Google finto seguito con curl"), std::string::npos);
}

TEST_F(AutorizzazioneGoogle, IndirizzoRifiutatoFermaIlFiglio) {
    scenario({{"autorizza", {{"apri", {{"url", "https://accounts.google.com/o/oauth2/v2/auth?a b"}}}, {"dormi", 30}}}});
    const auto esito = prova::comando("collegamento_autorizza", argomenti);
    EXPECT_EQ(esito.risposta(),
              json({{"ok", {{"ok", false}, {"messaggio", "L'indirizzo di Google non è quello atteso: per prudenza non lo apro."}}}}));
    ASSERT_EQ(avvii().size(), 1u);
    EXPECT_FALSE(prova::processo_vivo(avvii()[0]));
    EXPECT_TRUE(registro("fine").empty());
}

TEST_F(AutorizzazioneGoogle, FineSenzaRapporto) {
    struct Caso {
        json passo;
        json risposta;
    };
    const Caso casi[] = {
        {{{"apri", {{"url", "{base}/accounts.google.com/o/oauth2/v2/auth?x"}}}, {"aspetta_richiesta", true}}, {{"ok", true}, {"uscita", 0}}},
        {{{"codice", 2}, {"stdout", json::array()}}, {{"ok", false}, {"uscita", 2}}},
        {{{"prima_riga", "non json"}, {"stdout", json::array()}}, {{"ok", true}, {"uscita", 0}}},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.passo.dump());
        std::filesystem::remove(file_registro);
        scenario({{"autorizza", caso.passo}});
        const auto risposta = collegamento_autorizza(*std::make_unique<Custodito<collegamenti::Autorizzazione>>(), lavoro(), "scrittura");
        ASSERT_TRUE(risposta) << risposta.error().messaggio;
        EXPECT_EQ(*risposta, caso.risposta);
    }
}

TEST_F(AutorizzazioneGoogle, AnnullataDaUnaSecondaChiamata) {
    scenario({{"autorizza", {{"apri", {{"url", "{base}/accounts.google.com/o/oauth2/v2/auth?x"}}}, {"dormi", 60}}}});
    const auto esito = prova::comando("collegamento_autorizza", argomenti, {{{"comando", "collegamento_annulla"}}},
                                      [&] { return !avvii().empty(); });
    EXPECT_EQ(esito.stato, 0) << esito.errori;
    EXPECT_EQ(esito.risposta_di("collegamento_annulla"), json({{"comando", "collegamento_annulla"}, {"ok", nullptr}}));
    EXPECT_EQ(esito.risposta(), json({{"ok", {{"ok", false}, {"annullato", true}, {"messaggio", "Autorizzazione annullata: niente è stato salvato."}}}}));
    ASSERT_EQ(avvii().size(), 1u);
    EXPECT_FALSE(prova::processo_vivo(avvii()[0]));
}

// The authorisation's child ends with the runner, whether the runner ends by itself or by a signal.
TEST_F(AutorizzazioneGoogle, IlFiglioFinisceConIlProgramma) {
    scenario({{"autorizza", {{"apri", {{"url", "{base}/accounts.google.com/o/oauth2/v2/auth?x"}}}, {"dormi", 60}}}});
    for (const bool segnale : {false, true}) {
        SCOPED_TRACE(segnale ? "signal" : "own end");
        const auto prima = avvii().size();
        auto avviato = processo::Figlio::avvia(
            {.programma = std::string(VRK_CARTELLA_BUILD) + "/velandrino-comando",
             .argomenti = {"--secondi", segnale ? "60" : "3", "collegamento_autorizza", testo_json(argomenti)}},
            {processo::Flusso::Nullo, processo::Flusso::Nullo, processo::Flusso::Nullo});
        ASSERT_TRUE(avviato) << avviato.error().messaggio;
        ASSERT_TRUE(attendi_avvii(prima + 1));
        if (segnale) ::kill(avviato->pid(), SIGTERM);
        const auto fine = avviato->attendi_fino(std::chrono::steady_clock::now() + std::chrono::seconds(30));
        ASSERT_TRUE(fine && *fine);
        EXPECT_FALSE(prova::processo_vivo(avvii().back()));
    }
}

TEST_F(AutorizzazioneGoogle, UnaNuovaAutorizzazioneChiudeQuellaInAttesa) {
    scenario({{"autorizza", json::array({json{{"dormi", 60}}, json{{"stdout", {{"ok", true}}}}})}});
    Custodito<collegamenti::Autorizzazione> posto;
    auto prima = std::async(std::launch::async, [&] { return collegamento_autorizza(posto, lavoro(), "lettura"); });
    ASSERT_TRUE(attendi_avvii(1));
    EXPECT_EQ(*collegamento_autorizza(posto, lavoro(), "scrittura"), json({{"ok", true}, {"uscita", 0}}));
    // The first command does not go on waiting on the newer child.
    const auto risposta = prima.get();
    ASSERT_TRUE(risposta);
    EXPECT_EQ((*risposta)["annullato"], true);
    EXPECT_FALSE(prova::processo_vivo(avvii()[0]));
    EXPECT_FALSE(posto.blocca()->figlio.has_value());
}

TEST_F(AutorizzazioneGoogle, AnnullaSenzaAutorizzazione) {
    const auto esito = prova::comando("collegamento_annulla", json::object());
    EXPECT_EQ(esito.risposta(), json({{"ok", nullptr}}));
    EXPECT_EQ(collegamento_autorizza(*std::make_unique<Custodito<collegamenti::Autorizzazione>>(), lavoro(), "tutto").error().messaggio,
              "Azione non permessa.");
}

// Every Google command through the runner, as the page calls it.
TEST_F(Google, ComandiDalRunner) {
    VariabileTemporanea si("VRK_AUTO", "conferma-si");
    VariabileTemporanea scelto("VRK_FILE_SCELTO", (casa / "chiave.json").string());
    struct Caso {
        std::string_view nome;
        json argomenti;
        json risposta;
    };
    const Caso casi[] = {
        {"collegamento", {{"cartella", lavoro()}, {"fornitore", "google"}, {"azione", "verifica"}, {"valori", nullptr}},
         {{"ok", {{"ok", true}, {"uscita", 0}}}}},
        {"collegamento_file", {{"cartella", lavoro()}}, {{"ok", {{"ok", true}, {"uscita", 0}, {"file", "chiave.json"}}}}},
        {"collegamento_conferma", {{"cartella", lavoro()}, {"fornitore", "google"}, {"azione", "scollega"}, {"valori", nullptr}},
         {{"ok", {{"ok", true}, {"messaggio", ""}, {"righe", json::array()}}}}},
        {"collegamento_segreto",
         {{"cartella", lavoro()}, {"fornitore", "google"}, {"azione", "token-sviluppatore"}, {"valori", json::object()}, {"segreti", {"tok"}}},
         {{"ok", {{"ok", true}, {"uscita", 0}}}}},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        const auto esito = prova::comando(caso.nome, caso.argomenti);
        EXPECT_EQ(esito.stato, 0) << esito.errori;
        EXPECT_EQ(esito.risposta(), caso.risposta);
    }
    EXPECT_EQ(avvii().size(), 4u);
    EXPECT_NE(log_installer().find("conferma nativa «Scollego Google?»: risposta automatica SI"), std::string::npos);
}

}  // namespace
}  // namespace vrk::collegamenti
