// The text rules of the services and the control panel, over tables of cases.
#include "app/pannello/interno.hpp"
#include "app/pannello/pannello.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vrk::pannello::interno {
namespace {

using prova::CartellaTemporanea;
using prova::LinguaTemporanea;
using prova::scrivi_file;

// ---------------------------------------------------------------------------------------------
// Services state.

StatoServizio servizio(bool installato, bool acceso, bool spento) {
    StatoServizio stato;
    stato.installato = stato.caricato = installato;
    stato.acceso = acceso;
    stato.spento = spento;
    return stato;
}

TEST(StatoServizi, ParolaComplessiva) {
    struct Caso {
        const char* nome;
        bool collegato;
        StatoServizio ponte, ascolto;
        std::string_view parola;
    };
    const Caso casi[] = {
        {"not linked, whatever runs", false, servizio(true, true, false), servizio(true, true, false), "da-collegare"},
        {"nothing installed", true, servizio(false, false, false), servizio(false, false, false), "da-accendere"},
        {"both running", true, servizio(true, true, false), servizio(true, true, false), "acceso"},
        {"bridge running, listener not installed", true, servizio(true, true, false), servizio(false, false, false), "a-meta"},
        {"both turned off", true, servizio(true, false, true), servizio(true, false, true), "spento"},
        {"one off, one not installed", true, servizio(true, false, true), servizio(false, false, false), "spento"},
        {"one off, one installed and stopped", true, servizio(true, false, true), servizio(true, false, false), "fermo"},
        {"running though turned off", true, servizio(true, true, true), servizio(true, false, true), "a-meta"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(parola_stato(caso.collegato, caso.ponte, caso.ascolto), caso.parola);
    }
}

TEST(StatoServizi, VoceDelloScriptDeiServizi) {
    const std::string lunga = std::string(40, 'a') + std::string(60, 'e') + "è";
    struct Caso {
        const char* nome;
        std::optional<json> risposta;
        json atteso;
    };
    const json vuoto = {{"installato", false}, {"caricato", false}, {"acceso", false}, {"pid", nullptr},
                        {"ultima_uscita", nullptr}, {"spento", false}};
    const auto voce = [](json v) { return json{{"servizi", {{"com.dorvanta.telegram-ponte", std::move(v)}}}}; };
    const Caso casi[] = {
        {"no reply", std::nullopt, vuoto},
        {"no entry", json{{"servizi", json::object()}}, vuoto},
        {"entry not an object", voce(true), vuoto},
        {"pid while stopped", voce({{"installato", true}, {"acceso", false}, {"pid", 12}}),
         {{"installato", true}, {"caricato", false}, {"acceso", false}, {"pid", nullptr}, {"ultima_uscita", nullptr}, {"spento", false}}},
        {"pid while running", voce({{"acceso", true}, {"pid", 12}, {"spento", "si"}}),
         {{"installato", false}, {"caricato", false}, {"acceso", true}, {"pid", 12}, {"ultima_uscita", nullptr}, {"spento", false}}},
        {"negative and fractional pid", voce({{"acceso", true}, {"pid", -3}}),
         {{"installato", false}, {"caricato", false}, {"acceso", true}, {"pid", nullptr}, {"ultima_uscita", nullptr}, {"spento", false}}},
        {"last exit cut to 60 characters", voce({{"ultima_uscita", lunga}}),
         {{"installato", false}, {"caricato", false}, {"acceso", false}, {"pid", nullptr},
          {"ultima_uscita", std::string(40, 'a') + std::string(20, 'e')}, {"spento", false}}},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(in_json(leggi_servizio_windows(caso.risposta, "com.dorvanta.telegram-ponte")), caso.atteso);
    }
    EXPECT_FALSE(leggi_servizio_windows(voce({{"acceso", true}, {"pid", 1.5}}), "com.dorvanta.telegram-ponte").pid);
}

TEST(StatoServizi, StampaDiLaunchctl) {
    struct Caso {
        const char* testo;
        bool acceso;
        std::optional<std::uint64_t> pid;
        std::optional<std::string> uscita;
    };
    const Caso casi[] = {
        {"\tstate = running\n", true, std::nullopt, std::nullopt},
        {"  pid = +12  \n", true, 12, std::nullopt},
        {"pid = 12\npid = 12x\n", false, std::nullopt, std::nullopt},
        {"pid = 18446744073709551616\n", false, std::nullopt, std::nullopt},
        {"pid = 5\npid = 9\nstate = waiting\n", true, 9, std::nullopt},
        {"last exit code = 78: EX_CONFIG\nlast exit code = 1\n", false, std::nullopt, "1"},
        {"last exit code =\n", false, std::nullopt, std::nullopt},
        {"state = running (since boot)\n", false, std::nullopt, std::nullopt},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.testo);
        StatoServizio stato;
        leggi_print_launchd(caso.testo, stato);
        EXPECT_EQ(stato.acceso, caso.acceso);
        EXPECT_EQ(stato.pid, caso.pid);
        EXPECT_EQ(stato.ultima_uscita, caso.uscita);
    }
}

TEST(StatoServizi, ServizioDisattivato) {
    struct Caso {
        const char* riga;
        bool spento;
    };
    const Caso casi[] = {
        {"\t\"com.dorvanta.velandrino-ascolto\" => true", true},
        {"\"com.dorvanta.velandrino-ascolto\" => disabled  ", true},
        {"\"com.dorvanta.velandrino-ascolto\" => enabled", false},
        {"\"com.dorvanta.velandrino-ascolto\" => false", false},
        {"\"com.dorvanta.velandrino-ascolto2\" => true", false},
        {"\"com.dorvanta.telegram-ponte\" => true", false},
        {"com.dorvanta.velandrino-ascolto => true", false},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.riga);
        EXPECT_EQ(servizio_disattivato(std::string("disabled services = {\n") + caso.riga + "\n}\n", etichetta_ascolto),
                  caso.spento);
    }
}

TEST(StatoServizi, VersioneDelPonte) {
    struct Caso {
        const char* testo;
        VersionePonte versione;
    };
    const Caso casi[] = {
        {"import os\n", {1, 0}},
        {"PONTE_VERSIONE = \"1.2\"\n", {1, 2}},
        {"# ponte\r\nPONTE_VERSIONE = \"2.0\"  # nota\r\n", {2, 0}},
        {"PONTE_VERSIONE = \"+3.+4\"\n", {3, 4}},
        {"PONTE_VERSIONE = \"2.5\n", {2, 5}},
        {"PONTE_VERSIONE = \"1.2.3\"\n", {1, 0}},
        {"PONTE_VERSIONE = \"x.1\"\n", {1, 0}},
        {"PONTE_VERSIONE = \"7\"\nPONTE_VERSIONE = \"8.1\"\n", {1, 0}},
        {"PONTE_VERSIONE = \"4294967296.0\"\n", {1, 0}},
        {" PONTE_VERSIONE = \"5.5\"\nPONTE_VERSIONE = \"6.6\"\n", {6, 6}},
        {"PONTE_VERSIONE = '5.5'\n", {1, 0}},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.testo);
        EXPECT_EQ(versione_ponte_da_testo(caso.testo), caso.versione);
    }
    EXPECT_LT((VersionePonte{1, 9}), (VersionePonte{2, 0}));
    EXPECT_LT((VersionePonte{1, 2}), (VersionePonte{1, 10}));

    CartellaTemporanea cartella;
    EXPECT_FALSE(leggi_versione_ponte((cartella / "manca.py").string()));
    scrivi_file(cartella / "rotto.py", "PONTE_VERSIONE = \"3.0\"\n\xff\n");
    EXPECT_FALSE(leggi_versione_ponte((cartella / "rotto.py").string()));
}

TEST(StatoServizi, ChiaviDelBot) {
    struct Caso {
        const char* testo;
        bool chiave;
    };
    const Caso casi[] = {
        {"BOT_TOKEN=\"\"\n", false},
        {"BOT_TOKEN='123'\n", true},
        {"BOT_TOKEN=\nBOT_TOKEN=abc\n", true},
        {"   BOT_TOKEN=abc   \n", true},
        {"BOT_TOKEN =abc\n", false},
        {"BOT_TOKEN2=abc\n", false},
        {"bot_token=abc\n", false},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.testo);
        EXPECT_EQ(chiave_presente(caso.testo, "BOT_TOKEN"), caso.chiave);
    }
}

// ---------------------------------------------------------------------------------------------
// Turning the services on, off and back on.

// The test log names the call this system's own service manager would get, never launchctl.
TEST(Accensione, LaRigaDelLogASecco) {
    struct Caso {
        std::vector<std::string> argomenti;
        std::string linux, windows;
    };
    const Caso casi[] = {
        {{"print", "gui/501/com.dorvanta.telegram-ponte"}, "systemctl --user status com.dorvanta.telegram-ponte.service",
         "schtasks /Query /TN com.dorvanta.telegram-ponte"},
        {{"print-disabled", "gui/501"}, "systemctl --user list-unit-files", "schtasks /Query"},
        {{"bootstrap", "gui/501", "/home/anna/.velandrino-nessun-servizio/com.dorvanta.velandrino-ascolto.plist"},
         "systemctl --user start com.dorvanta.velandrino-ascolto.service", "schtasks /Run /TN com.dorvanta.velandrino-ascolto"},
        {{"kickstart", "-k", "gui/501/com.dorvanta.telegram-ponte"}, "systemctl --user restart com.dorvanta.telegram-ponte.service",
         "schtasks /Run /TN com.dorvanta.telegram-ponte"},
        {{"bootout", "gui/501/com.dorvanta.telegram-ponte"}, "systemctl --user stop com.dorvanta.telegram-ponte.service",
         "schtasks /End /TN com.dorvanta.telegram-ponte"},
        {{"disable", "gui/501/com.dorvanta.telegram-ponte"}, "systemctl --user disable com.dorvanta.telegram-ponte.service",
         "schtasks /Change /DISABLE /TN com.dorvanta.telegram-ponte"},
        {{"altro", "x"}, "launchctl altro x", "launchctl altro x"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.linux);
        EXPECT_EQ(posix::riga_servizi_a_secco(caso.argomenti), caso.linux);
        EXPECT_EQ(windows::riga_servizi_a_secco(caso.argomenti), caso.windows);
    }
}

TEST(Accensione, ConteggioDelRiavvio) {
    const json spento = {{"ok", false}, {"motivo", "spento"}};
    const json non_installato = {{"ok", false}, {"motivo", "non-installato"}};
    const json riuscito = {{"ok", true}};
    const json fallito = {{"ok", false}, {"motivo", "systemctl"}};
    struct Caso {
        const char* nome;
        std::vector<std::optional<json>> risposte;
        json atteso;
    };
    const Caso casi[] = {
        {"bridge off, listener restarted", {spento, riuscito}, {{"ok", true}, {"messaggio", "Fatto: il Velandrino è ripartito."}}},
        {"nothing installed", {non_installato, non_installato},
         {{"ok", false}, {"messaggio", "Non c'è niente da riavviare: premi «Accendi il Velandrino»."}}},
        {"no reply at all", {std::nullopt, std::nullopt},
         {{"ok", false}, {"messaggio", "Non sono ripartiti tutti: premi «Accendi il Velandrino»."}}},
        {"one failed", {riuscito, fallito}, {{"ok", false}, {"messaggio", "Non sono ripartiti tutti: premi «Accendi il Velandrino»."}}},
        {"a reply without ok", {json{{"servizi", 1}}, riuscito},
         {{"ok", false}, {"messaggio", "Non sono ripartiti tutti: premi «Accendi il Velandrino»."}}},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        ConteggioRiavvio conteggio;
        for (const auto& risposta : caso.risposte) conta_riavvio(conteggio, risposta);
        EXPECT_EQ(esito_riavvio(conteggio), caso.atteso);
    }
}

TEST(Registro, UltimeRighe) {
    CartellaTemporanea cartella;
    EXPECT_TRUE(ultime_righe((cartella / "manca.log").string(), 30, "/home/anna").empty());
    scrivi_file(cartella / "rotto.log", "buona\n\xc3\x28\n");
    EXPECT_TRUE(ultime_righe((cartella / "rotto.log").string(), 30, "/home/anna").empty());
    scrivi_file(cartella / "log", "uno\n\n  due  \r\n\t\ntre\n\n\n");
    EXPECT_EQ(ultime_righe((cartella / "log").string(), 2, "/home/anna"), (std::vector<std::string>{"  due  ", "tre"}));
}

// ---------------------------------------------------------------------------------------------
// Question sheets.

TEST(Domande, PulisciCampo) {
    struct Caso {
        std::string testo;
        std::size_t massimo;
        std::string atteso;
    };
    const Caso casi[] = {
        {"  Chi\trisponde\n al telefono?  ", 300, "Chirisponde al telefono?"},
        {"a\u0085b\u009fc\u007fd", 300, "abcd"},
        {"\u00a0spazi Unicode\u2003", 300, "spazi Unicode"},
        {"èèèèè", 3, "èèè"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.testo);
        EXPECT_EQ(pulisci_campo(caso.testo, caso.massimo), caso.atteso);
    }
}

TEST(Domande, DomandaCheChiedeUnSegreto) {
    const char* segrete[] = {"Qual è il PIN della carta?", "Che Password usi?", "Mi dai la parola d'ordine del portale?",
                             "Ricevi un OTP via SMS?", "Quali credenziali hai?", "Fai una spinta al progetto?",
                             "Qual è la parola chiave?", "Hai un codice segreto?"};
    for (const char* testo : segrete) {
        SCOPED_TRACE(testo);
        const auto domanda = crea_domanda("d1", testo, "aiuto");
        EXPECT_EQ(domanda["accesso"], true);
        EXPECT_EQ(domanda["aiuto"], "");
        EXPECT_TRUE(domanda["testo"].get<std::string>().starts_with("Come entri nel portale?"));
    }
    EXPECT_EQ(crea_domanda("d2", "Chi apre l'ufficio?", std::string(400, 'a')),
              (json{{"id", "d2"}, {"testo", "Chi apre l'ufficio?"}, {"aiuto", std::string(300, 'a')}}));
    LinguaTemporanea inglese(true);
    EXPECT_TRUE(crea_domanda("d3", "pin", "")["testo"].get<std::string>().starts_with("How do you sign in to the portal?"));
}

TEST(Domande, IdentificativiDelleDomande) {
    const std::pair<std::string, bool> casi[] = {
        {"d1", true}, {"accesso_portale-2", true}, {std::string(20, 'a'), true}, {std::string(21, 'a'), false},
        {"", false},  {"con spazio", false},       {"è", false},                 {"a.b", false},
    };
    for (const auto& [id, valido] : casi) {
        SCOPED_TRACE(id);
        EXPECT_EQ(id_domanda_valido(id), valido);
    }
}

TEST(Domande, DomandeDalMarkdown) {
    const auto testo =
        "# Scheda del passo\n"
        "1. Chi prende gli appuntamenti?\n"
        "2) **Quale agenda usi oggi?**\n"
        "- 3 Breve?\n"
        "123. Tre cifre non sono un numero di domanda?\n"
        "Senza numero di domanda?\n"
        "## 4. Come si chiama il tuo commercialista?\n"
        "5. Questa non è una domanda.\n"
        "  * 06 -  Ti serve la fattura elettronica?  \r\n";
    const auto domande = domande_da_markdown(testo);
    ASSERT_EQ(domande.size(), 4u);
    EXPECT_EQ(domande[0], (json{{"id", "d1"}, {"testo", "Chi prende gli appuntamenti?"}, {"aiuto", ""}}));
    EXPECT_EQ(domande[1]["testo"], "Quale agenda usi oggi?");
    EXPECT_EQ(domande[2], (json{{"id", "d3"}, {"testo", "Come si chiama il tuo commercialista?"}, {"aiuto", ""}}));
    EXPECT_EQ(domande[3]["testo"], "-  Ti serve la fattura elettronica?");

    std::string dodici;
    for (int i = 1; i <= 12; ++i) dodici += std::to_string(i) + ". Domanda numero " + std::to_string(i) + "?\n";
    const auto dieci = domande_da_markdown(dodici);
    ASSERT_EQ(dieci.size(), 10u);
    EXPECT_EQ(dieci.back()["id"], "d10");
}

TEST(Domande, MarkdownDelleRisposte) {
    const std::pair<std::string, std::string> righe[] = {{"Chi apre?", "Anna"}, {"Quando?", ""}};
    EXPECT_EQ(testo_risposte_md("sito-web", "2026-03-07T09:05:42+0100", righe),
              "# Risposte del cliente: sito-web\n\n"
              "Scritte nell'app il 2026-03-07. Niente password: l'accesso lo fa il cliente nel browser.\n\n"
              "## Chi apre?\nAnna\n\n"
              "## Quando?\n(nessuna risposta)\n\n");
}

// ---------------------------------------------------------------------------------------------
// Build runner.

TEST(Costruzione, NomiDeiPezzi) {
    struct Caso {
        std::vector<std::string> nomi;
        bool validi;
    };
    const Caso casi[] = {
        {{}, true},
        {{"a", "pezzo-2", std::string(40, 'z')}, true},
        {{""}, false},
        {{"2pezzi"}, false},
        {{"Pezzo"}, false},
        {{"pezzo_a"}, false},
        {{"caffè"}, false},
        {{std::string(41, 'z')}, false},
        {{"-a"}, false},
        {std::vector<std::string>(60, "a"), true},
        {std::vector<std::string>(61, "a"), false},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(json(caso.nomi).dump().substr(0, 80));
        EXPECT_EQ(nomi_pezzi_validi(caso.nomi), caso.validi);
    }
}

TEST(Costruzione, ArgomentiDellAzione) {
    struct Caso {
        std::string_view azione;
        std::vector<std::string> pezzi;
        std::optional<std::vector<std::string>> argomenti;
    };
    const Caso casi[] = {
        {"stato", {"email"}, std::vector<std::string>{"stato"}},
        {"ferma", {}, std::vector<std::string>{"ferma"}},
        {"continua", {}, std::vector<std::string>{"continua"}},
        {"continua", {"email", "agenda"}, std::vector<std::string>{"continua", "--fatti", "email,agenda"}},
        {"rimanda", {"email", "agenda"}, std::vector<std::string>{"continua", "--dopo", "email,agenda"}},
        {"rimanda", {}, std::nullopt},
        {"rifai-pezzo", {"email"}, std::vector<std::string>{"rifai-pezzo", "email"}},
        {"rifai-pezzo", {"email", "agenda"}, std::nullopt},
        {"rifai-pezzo", {}, std::nullopt},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(std::string(caso.azione) + " " + json(caso.pezzi).dump());
        const auto argomenti = argomenti_azione(caso.azione, caso.pezzi);
        ASSERT_EQ(argomenti.has_value(), caso.argomenti.has_value());
        if (argomenti)
            EXPECT_EQ(*argomenti, *caso.argomenti);
        else
            EXPECT_EQ(argomenti.error().messaggio, "Quale pezzo?");
    }
}

TEST(Costruzione, Completa) {
    struct Caso {
        const char* rapporto;
        bool finita;
    };
    const Caso casi[] = {
        {R"({"stato":"completata"})", true},
        {R"({"stato":{"stato":"completata"}})", true},
        {R"({"stato":{"stato":"fermata"},"storia":[{"esito":"completata"}]})", false},
        {R"({"stato":{"stato":"fermata","storia":[1,{"esito":"completata"}]}})", true},
        {R"({"pezzi":[{"stato":"fatto"},{"stato":"saltato"},{"stato":"in-attesa","in_arrivo":{}}]})", true},
        {R"({"pezzi":[{"stato":"fatto"},{"stato":"in-attesa","in_arrivo":"domani"}]})", false},
        {R"({"pezzi":[]})", false},
        {R"({"pezzi":["fatto"]})", false},
        {R"({"errore":"x"})", false},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.rapporto);
        EXPECT_EQ(costruzione_completa(*analizza_json(caso.rapporto)), caso.finita);
    }
}

TEST(Costruzione, ErroreBreve) {
    EXPECT_EQ(errore_breve("prima\r\nseconda\n"), (json{{"errore", "prima"}}));
    EXPECT_EQ(errore_breve(""), (json{{"errore", ""}}));
    EXPECT_EQ(errore_breve(std::string(150, 'a') + std::string(100, 'e')), (json{{"errore", std::string(150, 'a') + std::string(50, 'e')}}));
    EXPECT_EQ(errore_breve("è" + std::string(300, 'x'))["errore"].get<std::string>().size(), 201u);
}

TEST(Costruzione, ConsensoDentroLaCartella) {
    const std::pair<const char*, bool> casi[] = {
        {"/home/anna/Mio Sistema/.vrk/consensi/c.json", true},
        {"/home/anna//Mio Sistema/./c.json", true},
        {"/home/anna/Mio Sistema2/c.json", false},
        {"/home/anna/c.json", false},
        {"/home/anna/Mio Sistema/../c.json", false},
        {"/home/anna/Mio Sistema/a/../../b/c.json", false},
        {"Mio Sistema/c.json", false},
        {"", false},
    };
    for (const auto& [file, dentro] : casi) {
        SCOPED_TRACE(file);
        EXPECT_EQ(consenso_dentro(file, "/home/anna/Mio Sistema"), dentro);
    }
}

// ---------------------------------------------------------------------------------------------
// Welcome plan.

TEST(Benvenuto, VersioneDelModulo) {
    struct Caso {
        const char* testo;
        std::optional<comune::VersioneModulo> versione;
    };
    const Caso casi[] = {
        {"const VERSIONE = '1.4.0';\n", comune::VersioneModulo{1, 4, 0}},
        {"// x\nconst VERSIONE = '1.10.2'", comune::VersioneModulo{1, 10, 2}},
        {"const VERSIONE = '1.4';", std::nullopt},
        {"const VERSIONE = '1.4.0.1';", std::nullopt},
        {"const VERSIONE = '1..0';", std::nullopt},
        {"const VERSIONE = \"1.4.0\";", std::nullopt},
        {"const VERSIONE = '1.4.x';", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.testo);
        EXPECT_EQ(versione_modulo(caso.testo), caso.versione);
    }
}

TEST(Benvenuto, CopiaDaUsare) {
    using V = comune::VersioneModulo;
    struct Caso {
        const char* nome;
        std::optional<V> app, kit;
        Copia copia;
    };
    const Caso casi[] = {
        {"application older by the numbers", V{1, 4, 0}, V{1, 10, 0}, Copia::Kit},
        {"equal versions", V{2, 0, 0}, V{2, 0, 0}, Copia::Kit},
        {"application newer", V{2, 0, 1}, V{2, 0, 0}, Copia::App},
        {"Kit version unreadable", V{1, 0, 0}, std::nullopt, Copia::App},
        {"application version unreadable", std::nullopt, V{1, 0, 0}, Copia::Kit},
        {"neither readable", std::nullopt, std::nullopt, Copia::Kit},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(copia_preferita(caso.app, caso.kit), caso.copia);
    }
}

TEST(Benvenuto, CollegamentiEPassi) {
    struct Caso {
        const char* voce;
        bool attivo, rotto;
    };
    const Caso casi[] = {
        {R"({"stato":"collegato","lettura":"ok"})", true, false},
        {R"({"stato":"collegato","lettura":"non-disponibile","strumenti":0})", false, false},
        {R"({"stato":"collegato","lettura":"non-disponibile","strumenti":3})", true, false},
        {R"({"stato":"collegato","lettura":"non-disponibile"})", true, false},
        {R"({"stato":"collegato","lettura":"da-fare"})", false, false},
        {R"({"stato":"errore","server":"https://x"})", false, true},
        {R"({"stato":"da-collegare","server":"https://x"})", false, true},
        {R"({"stato":"da-collegare"})", false, false},
        {R"({"stato":"errore","server":""})", false, false},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.voce);
        const auto voce = *analizza_json(caso.voce);
        EXPECT_EQ(collegamento_attivo(voce), caso.attivo);
        EXPECT_EQ(collegamento_rotto(voce), caso.rotto);
    }

    const auto collegamenti = *analizza_json(
        R"({"gmail":{"stato":"collegato","lettura":"ok"},"calendario":{"stato":"errore","server":"https://c"}})");
    const auto piano = *analizza_json(
        R"({"passi":[{"id":"calendario-1","stato":"fatto"},{"id":"posta-1"},{"id":"altro","stato":"da-fare"},{"id":"posta-1","stato":"saltato"}]})");
    const auto collegati = passi_collegati(collegamenti);
    EXPECT_EQ(collegati, std::vector<std::string>{"posta-1"});
    EXPECT_EQ(passi_da_segnare(piano, collegati), std::vector<std::string>{"posta-1"});
    EXPECT_EQ(passi_da_ricollegare(piano, collegamenti), std::vector<std::string>{"calendario-1"});
    EXPECT_TRUE(passi_da_segnare(*analizza_json(R"({"passi":{"id":"posta-1"}})"), collegati).empty());
}

TEST(Benvenuto, ArgomentiDelPannello) {
    struct Caso {
        std::vector<std::string> argomenti;
        bool validi;
    };
    const Caso casi[] = {
        {{"dati"}, true},
        {{}, false},
        {{"dati", "a", "b", "c", "d", "e"}, true},
        {{"dati", "a", "b", "c", "d", "e", "f"}, false},
        {{"primo-messaggio", "--nome", "--senza-claude"}, true},
        {{"primo-messaggio", "--senza-claude", "--nome", "Anna"}, true},
        {{"primo-messaggio", "--nome"}, false},
        {{"primo-messaggio", "--nome", "riga\nnuova"}, false},
        {{"risposta", "-singolo trattino"}, true},
        {{"risposta", "--json"}, false},
        {{"risposta", std::string(600, 'x')}, true},
        {{"risposta", std::string(601, 'x')}, false},
        {{"risposta", std::string(300, 'x') + "èè"}, true},
        {{"risposta", "tab\tdentro"}, false},
        {{"risposta", "c1\u0085"}, false},
        {{"Dati"}, false},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(json(caso.argomenti).dump().substr(0, 80));
        EXPECT_EQ(argomenti_benvenuto_validi(caso.argomenti), caso.validi);
    }
}

// ---------------------------------------------------------------------------------------------
// Lessons.

TEST(Impara, Identificativi) {
    const std::pair<const char*, bool> proposte[] = {
        {"20260301-1", true}, {"20260301-123", true}, {"20260301-1234", false}, {"2026030-1", false},
        {"20260301-", false}, {"202603011-1", false}, {"2026030a-1", false},      {"20260301_1", false},
    };
    for (const auto& [id, valido] : proposte) {
        SCOPED_TRACE(id);
        EXPECT_EQ(id_proposta_valido(id), valido);
    }
    const std::pair<const char*, bool> regole[] = {{"R1", true}, {"R12345", true}, {"R", false}, {"R123456", false},
                                                   {"r1", false}, {"R1a", false},  {"RR1", false}};
    for (const auto& [id, valido] : regole) {
        SCOPED_TRACE(id);
        EXPECT_EQ(id_regola_valido(id), valido);
    }
    const std::pair<const char*, bool> ore[] = {{"07:30", true}, {"00:00", true}, {"23:59", true}, {"24:00", false},
                                                {"7:30", false},  {"07:60", false}, {"07-30", false}, {"07:305", false}};
    for (const auto& [ora, valida] : ore) {
        SCOPED_TRACE(ora);
        EXPECT_EQ(e_ora_valida(ora), valida);
    }
}

TEST(Impara, AzioniPermesse) {
    struct Caso {
        std::string_view azione;
        std::vector<std::string> argomenti;
        bool permessa;
    };
    const Caso casi[] = {
        {"stato", {}, true},
        {"regole", {"x"}, false},
        {"scarta", {"20260301-1"}, true},
        {"scarta", {}, false},
        {"scarta", std::vector<std::string>(10, "20260301-1"), true},
        {"scarta", std::vector<std::string>(11, "20260301-1"), false},
        {"spegni", {"sera"}, true},
        {"spegni", {"Sera"}, false},
        {"spegni", {"sera", "mattino"}, false},
        {"importa", {"--telegram", "auto"}, true},
        {"importa", {"--telegram", "no"}, true},
        {"importa", {"--telegram", "si"}, false},
        {"importa", {}, false},
        {"imposta", {"--telegram", "auto"}, true},
        {"imposta", {"--telegram", "no"}, true},
        {"imposta", {"--telegram", "Auto"}, false},
        {"imposta", {"--telegram"}, false},
        {"approva", {"20260301-1"}, false},
        {"", {}, false},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(std::string(caso.azione) + " " + json(caso.argomenti).dump().substr(0, 60));
        EXPECT_EQ(azione_impara_permessa(caso.azione, caso.argomenti), caso.permessa);
    }
}

TEST(Impara, TestoDellaRegola) {
    const auto risposta = *analizza_json(R"({"attive":[{"id":"R1","regola":1},{"id":"R1","regola":"seconda"},"R2",)"
                                         R"({"id":"R3","regola":")" + std::string(300, 'r') + R"("}],"proposte":{}})");
    EXPECT_EQ(testo_regola(risposta, "attive", "R1"), std::nullopt) << "the first element with the id decides";
    EXPECT_EQ(testo_regola(risposta, "attive", "R3"), std::string(240, 'r'));
    EXPECT_EQ(testo_regola(risposta, "attive", "R2"), std::nullopt);
    EXPECT_EQ(testo_regola(risposta, "proposte", "R1"), std::nullopt);
    EXPECT_EQ(testo_regola(json::array(), "attive", "R1"), std::nullopt);
}

TEST(Impara, TestoDellApprovazione) {
    const std::vector<std::string> una = {"Firma con il nome."};
    const std::vector<std::string> due = {"Uno.", "Due."};
    EXPECT_EQ(testo_approva(una), "Attivo questa regola?\n\n«Firma con il nome.»\n\nDa adesso Claude la segue sempre. Puoi ritirarla quando vuoi.");
    LinguaTemporanea inglese(true);
    EXPECT_EQ(testo_approva(due), "Turn on these rules?\n\n«Uno.»\n«Due.»\n\nFrom now on Claude always follows them. You can withdraw it whenever you like.");
    EXPECT_EQ(testo_approva(una), "Turn on this rule?\n\n«Firma con il nome.»\n\nFrom now on Claude always follows it. You can withdraw it whenever you like.");
}

TEST(Freni, UltimeRigheDellUscita) {
    EXPECT_TRUE(ultime_di("", 6).empty());
    EXPECT_EQ(ultime_di("a\nb\r\n", 6), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(ultime_di("1\n2\n3\n4\n5\n6\n7\n8", 6), (std::vector<std::string>{"3", "4", "5", "6", "7", "8"}));
}

}  // namespace
}  // namespace vrk::pannello::interno
