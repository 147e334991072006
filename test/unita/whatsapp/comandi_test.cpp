#include "app/whatsapp/interno.hpp"
#include "app/whatsapp/whatsapp.hpp"
#include "aiuto.hpp"
#include "supporto/guscio_finto.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <thread>

namespace vrk::whatsapp {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using prova::scrivi_file;

json rapporto_passo(std::string passo) { return {{"passo_successivo", std::move(passo)}}; }
json rapporto_installazione() { return rapporto_passo("installazione"); }

TEST(Avvertenza, Righe) {
    struct Caso {
        const char* nome;
        std::string_view uscita;
        json righe;
    };
    const Caso casi[] = {
        {"testo tipico", "\n\nUno\nDue  \n  Tre\n\nPer accettarla scrivi accetto\naltro\n",
         json::array({"Uno", "Due", "  Tre", ""})},
        {"senza la riga finale", "a\r\nb\n\n", json::array({"a", "b", ""})},
        {"niente", "", json::array()},
        {"solo vuote", "\n \n", json::array()},
        {"Per accettarla subito", "Per accettarla\nx\n", json::array()},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(righe_avvertenza(caso.uscita), caso.righe);
    }
    EXPECT_EQ(righe_avvertenza(std::string(500, 'w') + "   \n")[0], std::string(400, 'w'));
    EXPECT_EQ(righe_avvertenza("à" + std::string(450, 'w'))[0], "à" + std::string(399, 'w'));
}

TEST(UltimaRigaPulita, Casi) {
    const std::string home = "/home/anna";
    struct Caso {
        std::string testo;
        std::string attesa;
    };
    const Caso casi[] = {
        {"scarico\nfatto\n\n  \n", "fatto"},
        {"  rientrata  \r\n", "rientrata"},
        {"in /home/anna/Ditta\n", "in ~/Ditta"},
        {"\n \n", ""},
        {std::string(300, 'z'), std::string(240, 'z')},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.testo.substr(0, 40));
        EXPECT_EQ(ultima_riga_pulita(caso.testo, home), caso.attesa);
    }
}

class Installazione : public prova_wa::Casa {
protected:
    void installatore(std::string_view corpo) const {
        scrivi_file(modulo / "installa.sh", "#!/bin/sh\n" + std::string(corpo));
        ::chmod((modulo / "installa.sh").c_str(), 0755);
    }
};

TEST_F(Installazione, EsitiDellInstallatore) {
    struct Caso {
        const char* nome;
        std::string corpo;
        std::string_view stato;
        int codice;
        std::string messaggio;
    };
    const Caso casi[] = {
        {"fatto, righe vuote in fondo", "echo scarico\necho 'librerie pronte'\necho\necho '   '\n", "fatto", 0, "librerie pronte"},
        {"errore sullo standard error", "echo scaricato metà\necho 'rete caduta' >&2\nexit 2\n", "errore", 2, "rete caduta"},
        {"argomenti e cartella", "echo \"$1 $(pwd) $DORVANTA_PYTHON\"\n", "fatto", 0, ""},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        installatore(caso.corpo);
        installa_whatsapp(cartella(), home());
        const auto r = leggi_record();
        EXPECT_EQ(r["formato"], "velandrino-whatsapp-installazione/1");
        EXPECT_EQ(r["stato"], caso.stato);
        EXPECT_EQ(r["codice"], caso.codice);
        if (!caso.messaggio.empty()) {
            EXPECT_EQ(r["messaggio"], caso.messaggio);
        }
        EXPECT_EQ(r["inizio"].get<std::string>().size(), 19u);
        EXPECT_EQ(r["fine"].get<std::string>().size(), 19u);
    }
    // The message is cleaned for the customer's eyes: the home reads "~".
    EXPECT_EQ(leggi_record()["messaggio"], "--si ~/Lavoro/Ditta " + std::string(VRK_CARTELLA_FINTI) + "/scenario.py");
}

TEST_F(Installazione, SenzaBash) {
    prova::VariabileTemporanea nessuna("VRK_BASH", (casa / "manca").string());
    prova::LinguaTemporanea inglese(true);
    installa_whatsapp(cartella(), home());
    const auto r = leggi_record();
    EXPECT_EQ(r["stato"], "errore");
    EXPECT_EQ(r["codice"], -1);
    EXPECT_EQ(r["messaggio"], "The app’s Git Bash is missing: reinstall the app.");
    EXPECT_EQ(r["inizio"], r["fine"]);
}

TEST_F(Installazione, ComandoChiedeEAvvia) {
    script();
    installatore("sleep 3\necho finito\n");
    verifica(rapporto_installazione());
    prova::GuscioFinto guscio;
    guscio.dialoghi.risposta = false;
    EXPECT_EQ(*whatsapp_installa(guscio.app, cartella()), json({{"ok", false}, {"annullato", true}}));
    EXPECT_FALSE(fs::exists(file_record));
    ASSERT_EQ(guscio.dialoghi.conferme().size(), 1u);
    EXPECT_EQ(guscio.dialoghi.conferme()[0].titolo, "Scarico WhatsApp sul PC?");

    guscio.dialoghi.risposta = true;
    const auto avviata = whatsapp_installa(guscio.app, cartella());
    ASSERT_TRUE(avviata);
    EXPECT_EQ((*avviata)["ok"], true);
    EXPECT_EQ((*avviata)["stato"]["stato"], "librerie-in-corso");
    EXPECT_EQ(leggi_record()["stato"], "in-corso");

    // A second call while it runs asks nothing and starts nothing.
    const auto seconda = whatsapp_installa(guscio.app, cartella());
    EXPECT_EQ((*seconda)["gia"], true);
    EXPECT_EQ(guscio.dialoghi.conferme().size(), 2u);

    for (int i = 0; i < 100 && leggi_record()["stato"] == "in-corso"; ++i) std::this_thread::sleep_for(100ms);
    EXPECT_EQ(leggi_record()["stato"], "fatto");
    EXPECT_EQ(leggi_record()["messaggio"], "finito");
}

TEST_F(Installazione, RisposteSenzaChiedere) {
    prova::GuscioFinto guscio;
    EXPECT_EQ(*whatsapp_installa(guscio.app, cartella()), json({{"stato", "da-installare"}}));
    script();
    {
        prova::VariabileTemporanea senza("VRK_STRUMENTI_APPLE", "0");
        EXPECT_EQ(*whatsapp_installa(guscio.app, cartella()), json({{"ok", false}, {"motivo", "strumenti-apple"}}));
    }
    EXPECT_TRUE(guscio.dialoghi.conferme().empty());
}

class Comandi : public prova_wa::Casa {
protected:
    prova::GuscioFinto guscio;
    prova::LinguaTemporanea italiano{false};
};

TEST_F(Comandi, AvvertenzaDalloScript) {
    EXPECT_EQ(*whatsapp_avvertenza(cartella()), json({{"stato", "da-installare"}}));
    script();
    scenario({{"collega_whatsapp.py avvertenza", {{"stampa", "\nAttenzione:\n1. rischio\nPer accettarla: accetta\n"}, {"codice", 3}}}});
    EXPECT_EQ(*whatsapp_avvertenza(cartella()), json({{"righe", {"Attenzione:", "1. rischio"}}}));
    prova::VariabileTemporanea nessuno("VRK_PYTHON", (casa / "manca").string());
    const auto senza = whatsapp_avvertenza(cartella());
    ASSERT_FALSE(senza);
    EXPECT_TRUE(senza.error().messaggio.starts_with("Il programma non parte: ")) << senza.error().messaggio;
}

TEST_F(Comandi, AccettaNelTerminale) {
    script();
    verifica(rapporto_passo("installazione"),
             {{"collega_whatsapp.py accetta", {{"chiedi", "Leggi sopra. Scrivi accetto per continuare: "}}}});
    guscio.dialoghi.risposta = true;
    const auto risposta = whatsapp_accetta(guscio.app, cartella());
    ASSERT_TRUE(risposta) << risposta.error().messaggio;
    EXPECT_EQ((*risposta)["ok"], true);
    EXPECT_EQ((*risposta)["stato"]["stato"], "librerie");
    bool accettato = false;
    for (const auto& voce : chiamate()) accettato = accettato || voce.value("risposta", "") == "accetto";
    EXPECT_TRUE(accettato);
    EXPECT_EQ(guscio.dialoghi.conferme()[0].titolo, "Accetti l'avvertenza di WhatsApp?");

    // Accepted by the script but the state still asks for it: not done.
    verifica(rapporto_passo("accettazione"), {{"collega_whatsapp.py accetta", json::object()}});
    EXPECT_EQ((*whatsapp_accetta(guscio.app, cartella()))["ok"], false);

    guscio.dialoghi.risposta = false;
    const auto prima = sottocomandi().size();
    EXPECT_EQ(*whatsapp_accetta(guscio.app, cartella()), json({{"ok", false}, {"annullato", true}}));
    EXPECT_EQ(sottocomandi().size(), prima);
}

TEST_F(Comandi, AvviaCollegaFerma) {
    script();
    verifica(rapporto_passo("collegamento"), {{"collega_whatsapp.py collega", {{"stampa", "parto\n"}, {"errori", "porta occupata\n"}, {"codice", 1}}},
                                              {"collega_whatsapp.py avvia", json::object()},
                                              {"collega_whatsapp.py ferma", {{"codice", 0}}}});
    const auto collega = *whatsapp_collega(cartella());
    EXPECT_EQ(collega["ok"], false);
    EXPECT_EQ(collega["dettaglio"], "porta occupata");
    EXPECT_EQ(collega["stato"]["stato"], "da-collegare");

    const auto avvia = *whatsapp_avvia(cartella());
    EXPECT_EQ(avvia["ok"], true);
    EXPECT_FALSE(avvia.contains("dettaglio"));

    const auto ferma = *whatsapp_ferma(cartella());
    EXPECT_EQ(ferma["ok"], true);
    EXPECT_FALSE(ferma.contains("dettaglio"));

    const auto comandi = sottocomandi();
    const std::vector<std::vector<std::string>> attesi = {{"collega", "--sfondo"}, {"verifica", "--json"},
                                                          {"avvia", "--sfondo"},   {"verifica", "--json"},
                                                          {"ferma"},               {"verifica", "--json"}};
    EXPECT_EQ(comandi, attesi);
    {
        prova::VariabileTemporanea senza("VRK_STRUMENTI_APPLE", "0");
        EXPECT_EQ(*whatsapp_avvia(cartella()), json({{"ok", false}, {"motivo", "strumenti-apple"}}));
    }
}

}  // namespace
}  // namespace vrk::whatsapp
