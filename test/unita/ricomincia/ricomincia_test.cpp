#include "app/ricomincia/ricomincia.hpp"
#include "supporto/guscio_finto.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace vrk::ricomincia {
namespace {

namespace fs = std::filesystem;
using prova::VariabileTemporanea;

class Ricomincia : public ::testing::Test, protected prova::CasaProva {
protected:
    VariabileTemporanea config{"XDG_CONFIG_HOME", (casa / ".config").string()};
    VariabileTemporanea automatico{"VRK_AUTO", std::nullopt};
    prova::GuscioFinto guscio;
    chat::Chat chat;
    aggiornamento::Aggiornamento aggiornamento;
    fs::path kit = casa / "Kit";

    void salva(const fs::path& cartella) {
        prova::scrivi_file(casa / ".velandrino-app.json", json{{"cartella", cartella.string()}, {"lingua", "it"}}.dump());
    }
    json esegui() { return *ricomincia_da_capo(guscio.app, chat, aggiornamento); }
    std::string domanda() { return guscio.dialoghi.conferme().back().testo; }
};

TEST_F(Ricomincia, LAggiornamentoInCorsoRifiuta) {
    aggiornamento.stato->blocca()->fase = aggiornamento::fase::Scarico{1, 2};
    EXPECT_EQ(esegui(), json({{"ok", false}, {"motivo", "aggiornamento"}, {"messaggio", "Sto aggiornando l'app: riprova quando ho finito."}}));
    EXPECT_TRUE(guscio.dialoghi.conferme().empty());
    aggiornamento.stato->blocca()->fase = aggiornamento::fase::Errore{"rete"};
    EXPECT_EQ(esegui(), json({{"ok", false}, {"annullato", true}}));  // a failed update is no obstacle
}

TEST_F(Ricomincia, LaDomandaENienteSeSiRinuncia) {
    fs::create_directories(kit);
    salva(kit);
    prova::scrivi_file(casa / "dorvanta" / "servizi" / "com.dorvanta.ponte" / "guardiano.json", "{}");
    EXPECT_EQ(esegui(), json({{"ok", false}, {"annullato", true}}));
    const auto conferma = guscio.dialoghi.conferme().back();
    EXPECT_EQ(conferma.titolo, "Ricomincio da capo?");
    EXPECT_EQ(conferma.testo, "Sposto ~/Kit e ~/dorvanta in cartelle di backup con la data di oggi: non cancello niente. "
                              "Fermo i servizi del Velandrino (Telegram, WhatsApp, la sera e il mattino). "
                              "L'app torna al passo 1. Il codice del Kit e il tuo abbonamento Claude restano validi.");
    EXPECT_EQ(conferma.etichetta_ok, "Ricomincia da capo");
    EXPECT_EQ(conferma.etichetta_annulla, "Annulla");
    EXPECT_TRUE(fs::exists(kit));

    // ~/dorvanta offered as the work folder is refused, and named once.
    salva(casa / "dorvanta");
    (void)esegui();
    EXPECT_TRUE(domanda().starts_with("Sposto ~/dorvanta in cartelle di backup"));
    fs::remove_all(casa / "dorvanta");
    fs::remove(casa / ".velandrino-app.json");
    prova::LinguaTemporanea inglese(true);
    (void)esegui();
    EXPECT_EQ(domanda(), "The app goes back to step 1. Your Kit code and your Claude subscription stay valid.");
}

TEST_F(Ricomincia, ConfermatoSiRipartePerDavveroNellaCasaDiProva) {
    fs::create_directories(kit / "memoria");
    salva(kit);
    prova::scrivi_file(casa / ".velandrino-supporto" / "chat.json", "{}");
    guscio.dialoghi.risposta = true;
    const auto r = esegui();
    EXPECT_EQ(r["ok"], true);
    ASSERT_EQ(r["spostate"].size(), 1u);
    const auto nuovo = r["spostate"][0]["a"].get<std::string>();
    EXPECT_TRUE(nuovo.starts_with("~/Kit-vecchia-")) << nuovo;
    EXPECT_EQ(nuovo.size(), std::string("~/Kit-vecchia-2025-03-14-0930").size());
    EXPECT_TRUE(fs::exists(casa / nuovo.substr(2) / "memoria"));
    EXPECT_EQ(*prova::leggi_file(casa / ".velandrino-app.json"), R"({"lingua":"it"})");
    EXPECT_EQ(r["stato_app"], 2);
    EXPECT_FALSE(chat::chat_occupata(chat));
    // Nothing is left to start again.
    const auto stato = *cartelle_stato(guscio.app);
    EXPECT_EQ(stato["da_azzerare"], false);
    EXPECT_EQ(stato["vecchie"], json::array({nuovo}));
}

TEST_F(Ricomincia, ASeccoConUnaCasaVeraSiSimula) {
    const auto vera = prova::cartella_non_temporanea("ricomincia");
    VariabileTemporanea altra_home("HOME", vera.string());
    fs::create_directories(vera / "dorvanta");
    VariabileTemporanea si("VRK_AUTO", "conferma-si");
    EXPECT_EQ(esegui(), json::parse(R"({"ok":true,"simulato":true,"spostate":[],"servizi":0,"messaggio":"A secco: niente spostato."})"));
    EXPECT_TRUE(fs::exists(vera / "dorvanta"));
    EXPECT_NE(prova::leggi_file(vera / "installer-stub.log").value_or("").find("ricomincia da capo (HOME non temporanea: niente spostato)"),
              std::string::npos);
    fs::remove_all(vera);
}

TEST_F(Ricomincia, UnFallimentoParlaDelPc) {
    fs::create_directories(kit);
    salva(kit);
    // A folder where the settings file's temporary sibling goes: the reset cannot be written.
    fs::create_directories(casa / ".velandrino-app.json.tmp" / "x");
    guscio.dialoghi.risposta = true;
    const auto esito = ricomincia_da_capo(guscio.app, chat, aggiornamento);
    ASSERT_FALSE(esito);
    EXPECT_NE(esito.error().messaggio.find("Le cartelle di prima sono già al sicuro con un nome nuovo: ~/Kit-vecchia-"), std::string::npos);
}

class Cartelle : public Ricomincia {};

TEST_F(Cartelle, SenzaImpostazioni) {
    fs::create_directories(casa / "dorvanta");
    const auto r = *cartelle_stato(guscio.app);
    EXPECT_TRUE(r["sistema"].is_null());
    EXPECT_EQ(r["scrivania"], false);
    EXPECT_EQ(r["dorvanta"], "~/dorvanta");
    EXPECT_EQ(r["da_azzerare"], true);
    EXPECT_TRUE(r["app_dal_disco"].is_null());
}

TEST_F(Cartelle, LaCartellaSalvata) {
    salva(kit);  // it does not exist any more
    auto r = *cartelle_stato(guscio.app);
    EXPECT_EQ(r["sistema"], json({{"percorso", "~/Kit"}, {"stato", "mancante"}}));
    EXPECT_EQ(r["da_azzerare"], true);
    EXPECT_TRUE(r["dorvanta"].is_null());

    // ~/dorvanta is never accepted as the work folder, so it is always shown on its own.
    fs::create_directories(casa / "dorvanta");
    salva(casa / "dorvanta");
    r = *cartelle_stato(guscio.app);
    EXPECT_EQ(r["dorvanta"], "~/dorvanta");
    EXPECT_TRUE(r["sistema"].is_null());

    fs::create_directories(kit / "memoria");
    salva(kit);
    EXPECT_EQ((*cartelle_stato(guscio.app))["sistema"]["stato"], "ok");
}

TEST_F(Cartelle, VecchieEDischi) {
    for (auto nome : {"Kit-vecchia-2025-03-14-0930", "dorvanta-vecchia-2024-01-01-0000", "Kit-vecchia-bozza", "x-vecchia-123\xC3\xA9"})
        fs::create_directories(casa / nome);
    prova::scrivi_file(casa / "Kit-vecchia-2025", "un file");
    const auto lavoro = casa / "Lavoro";
    fs::create_directories(lavoro / "Studio" / "memoria");
    fs::create_directories(lavoro / "Studio-vecchia-2023-05-05-1200");
    salva(lavoro / "Studio");
    for (auto nome : {"Velandrino VRK77", "Velandrino VRK77 2", "Velandrino VRK77 copia", "Velandrino VRK77 3"})
        fs::create_directories(casa / "Volumes" / nome);
    for (auto nome : {"Velandrino VRK77", "Velandrino VRK77 2", "Velandrino VRK77 copia"})
        fs::create_directories(casa / "Volumes" / nome / "Velandrino VRK77.app");
    const auto r = *cartelle_stato(guscio.app);
    EXPECT_EQ(r["vecchie"], json({"~/Kit-vecchia-2025-03-14-0930", "~/Lavoro/Studio-vecchia-2023-05-05-1200",
                                  "~/dorvanta-vecchia-2024-01-01-0000"}));
    EXPECT_EQ(r["dischi"], json({"Velandrino VRK77", "Velandrino VRK77 2"}));

    // The saved folder directly in the home: the home is searched once.
    salva(casa / "Kit");
    EXPECT_EQ((*cartelle_stato(guscio.app))["vecchie"].size(), 2u);
}

}  // namespace
}  // namespace vrk::ricomincia
