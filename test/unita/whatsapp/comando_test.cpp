// The WhatsApp commands as the page calls them, through the headless runner in dry-run mode.
#include "aiuto.hpp"
#include "supporto/comando_senza_finestra.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vrk::whatsapp {
namespace {

using prova::esegui_comando;

class Comando : public prova_wa::Casa {
protected:
    prova::VariabileTemporanea lingua{"VRK_LINGUA", "it"};
    json argomenti() const { return {{"cartella", cartella()}}; }
};

TEST_F(Comando, SenzaModulo) {
    for (const char* nome : {"whatsapp_avvertenza", "whatsapp_accetta", "whatsapp_installa", "whatsapp_collega",
                             "whatsapp_avvia", "whatsapp_ferma"}) {
        SCOPED_TRACE(nome);
        const auto esecuzione = esegui_comando(nome, argomenti());
        EXPECT_EQ(esecuzione.stato, 0);
        EXPECT_EQ(esecuzione.risposta(), json({{"stato", "da-installare"}}));
    }
    EXPECT_EQ(esegui_comando("whatsapp_stato", argomenti()).risposta(), json({{"stato", "da-installare"}, {"modulo", false}}));
    EXPECT_EQ(esegui_comando("whatsapp_stato", {{"cartella", "/"}}).stato, 1);
    EXPECT_EQ(esegui_comando("whatsapp_stato", json::object()).stato, 1);
}

TEST_F(Comando, PercorsoDelCollegamento) {
    script();
    prova::scrivi_file(modulo / "installa.sh", "#!/bin/sh\nsleep 2\n");
    ::chmod((modulo / "installa.sh").c_str(), 0755);
    verifica({{"passo_successivo", "accettazione"}},
             {{"collega_whatsapp.py avvertenza", {{"stampa", "Uno\nPer accettarla\n"}}},
              {"collega_whatsapp.py accetta", {{"chiedi", "Scrivi accetto: "}}}});
    EXPECT_EQ(esegui_comando("whatsapp_stato", argomenti()).risposta()["stato"], "avvertenza");
    EXPECT_EQ(esegui_comando("whatsapp_avvertenza", argomenti()).risposta(), json({{"righe", {"Uno"}}}));

    prova::VariabileTemporanea si("VRK_AUTO", "conferma-si");
    // The script took the answer but still reports the warning: not accepted.
    EXPECT_EQ(esegui_comando("whatsapp_accetta", argomenti()).risposta()["ok"], false);

    verifica({{"passo_successivo", "installazione"}});
    const auto installa = esegui_comando("whatsapp_installa", argomenti());
    EXPECT_EQ(installa.risposta()["ok"], true);
    EXPECT_EQ(installa.risposta()["stato"]["stato"], "librerie-in-corso");
    const auto record = analizza_json(prova::leggi_file(file_record).value_or("")).value_or(nullptr);
    EXPECT_EQ(record["stato"], "in-corso");

    verifica({{"passo_successivo", "avvio"}, {"ponte", {{"acceso", false}}}});
    EXPECT_EQ(esegui_comando("whatsapp_avvia", argomenti()).risposta()["ok"], true);
    EXPECT_EQ(esegui_comando("whatsapp_collega", argomenti()).risposta()["ok"], true);
    const auto ferma = esegui_comando("whatsapp_ferma", argomenti()).risposta();
    EXPECT_EQ(ferma["ok"], true);
    EXPECT_EQ(ferma["stato"]["stato"], "fermo");
    EXPECT_EQ(ferma["stato"]["oggi"], 0);
}

}  // namespace
}  // namespace vrk::whatsapp
