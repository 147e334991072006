#include "app/ricomincia/ricomincia.hpp"
#include "app/scrivania/scrivania.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace vrk::ricomincia {
namespace {

namespace fs = std::filesystem;

class Sposta : public ::testing::Test, protected prova::CasaProva {
protected:
    prova::VariabileTemporanea config{"XDG_CONFIG_HOME", (casa / ".config").string()};
    fs::path kit = casa / "Documenti" / "Kit";
    fs::path dati = casa / ".velandrino-supporto";
    fs::path impostazioni = casa / ".velandrino-app.json";
    const std::string data = "2025-03-14-0930";

    Ingressi ingressi() {
        return {.home = casa.testo(), .cartella = kit.string(), .file_impostazioni = impostazioni.string(),
                .cartella_dati = dati.string(), .data = data, .dominio = "gui/501"};
    }
    fs::path vecchia(const fs::path& p, std::string_view coda = "") { return p.string() + "-vecchia-" + data + std::string(coda); }
};

TEST_F(Sposta, TuttoAlSicuroENienteCancellato) {
    prova::scrivi_file(kit / "memoria" / "nota.md", "mia");
    prova::scrivi_file(casa / "dorvanta" / "controllo" / "STOP", "");
    for (auto nome : {"chat.json", "collegamenti.json", "ultimo-errore.json", "avvisi.log"}) prova::scrivi_file(dati / nome, nome);
    prova::scrivi_file(dati / "aggiornamento.json", "{}");
    prova::scrivi_file(impostazioni, R"({"cartella":"x","lingua":" en ","auto":false})");
    prova::scrivi_file(casa / "Desktop" / "Velandrino VRK77 (cartella).desktop", scrivania::posix::testo_collegamento(kit.string()));

    const auto r = *sposta_da_parte(ingressi());
    EXPECT_EQ(r["spostate"], json::parse(R"([{"da":"~/Documenti/Kit","a":"~/Documenti/Kit-vecchia-2025-03-14-0930"},)"
                                         R"({"da":"~/dorvanta","a":"~/dorvanta-vecchia-2025-03-14-0930"}])"));
    EXPECT_EQ(r["servizi"], 0);
    EXPECT_EQ(r["scrivania"], true);
    EXPECT_EQ(r["stato_app"], 5);
    EXPECT_EQ(r["messaggio"], "Fatto: si riparte da capo. Le cartelle di prima sono al sicuro, con un nome nuovo.");

    EXPECT_EQ(prova::leggi_file(vecchia(kit) / "memoria" / "nota.md"), "mia");
    EXPECT_TRUE(fs::exists(vecchia(casa / "dorvanta") / "controllo" / "STOP"));
    EXPECT_TRUE(fs::exists(vecchia(kit) / "Velandrino VRK77 (cartella).desktop"));
    EXPECT_FALSE(fs::exists(kit));
    const auto backup = dati / ("prima-di-ricominciare-" + data);
    for (auto nome : {"chat.json", "collegamenti.json", "ultimo-errore.json", "avvisi.log"}) {
        EXPECT_EQ(prova::leggi_file(backup / nome), nome);
        EXPECT_FALSE(fs::exists(dati / nome));
    }
    EXPECT_TRUE(fs::exists(dati / "aggiornamento.json"));
    EXPECT_EQ(json::parse(*prova::leggi_file(backup / "app.json"))["auto"], false);
    EXPECT_EQ(*prova::leggi_file(impostazioni), R"({"lingua":"en"})");
    EXPECT_EQ(fs::status(backup).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(Sposta, NessunaCartellaMaIFileSiEIlFileImpostazioniSiAzzera) {
    fs::remove_all(kit);
    prova::scrivi_file(dati / "chat.json", "{}");
    for (const auto& [lingua, atteso] : std::vector<std::pair<std::string, std::string>>{{R"("fr")", "{}"}, {"5", "{}"}, {R"("it")", R"({"lingua":"it"})"}}) {
        SCOPED_TRACE(lingua);
        prova::scrivi_file(impostazioni, R"({"lingua":)" + lingua + "}");
        const auto r = *sposta_da_parte(ingressi());
        EXPECT_TRUE(r["spostate"].empty());
        EXPECT_EQ(r["messaggio"], "Fatto: non c'erano cartelle da spostare. L'app riparte dal passo 1.");
        EXPECT_EQ(*prova::leggi_file(impostazioni), atteso);
    }
    // A second run in the same minute keeps the first run's backup whole.
    EXPECT_TRUE(fs::exists(dati / ("prima-di-ricominciare-" + data) / "chat.json"));
    EXPECT_TRUE(fs::exists(dati / ("prima-di-ricominciare-" + data + "-2") / "app.json"));
    EXPECT_TRUE(fs::exists(dati / ("prima-di-ricominciare-" + data + "-3") / "app.json"));

    fs::remove(impostazioni);
    prova::scrivi_file(dati / "avvisi.log", "x");
    EXPECT_EQ((*sposta_da_parte(ingressi()))["stato_app"], 1);  // no settings file: only the state file
}

TEST_F(Sposta, UnNomeGiaPresoPrendeIlSuccessivo) {
    fs::create_directories(kit);
    fs::create_directories(vecchia(kit));
    const auto r = *sposta_da_parte(ingressi());
    EXPECT_EQ(r["spostate"][0]["a"], "~/Documenti/Kit-vecchia-2025-03-14-0930-2");
}

TEST_F(Sposta, SeDorvantaNonSiSpostaLaCartellaTorna) {
    fs::create_directories(kit);
    fs::create_directories(casa / "dorvanta");
    prova::scrivi_file(impostazioni, R"({"lingua":"it"})");
    auto in = ingressi();
    bool rifiuta_ritorno = false;
    in.rinomina = [&](const std::string& da, const std::string& a) {
        if (da == (casa / "dorvanta").string()) return EACCES;
        if (rifiuta_ritorno && a == kit.string()) return EACCES;
        return rinomina_senza_sostituire(da, a);
    };
    auto esito = sposta_da_parte(in);
    ASSERT_FALSE(esito);
    EXPECT_EQ(esito.error().messaggio, "Non riesco a spostare la cartella ~/dorvanta (il sistema non dà il permesso). Non è cambiato niente: riprova.");
    EXPECT_TRUE(fs::exists(kit));
    EXPECT_FALSE(fs::exists(vecchia(kit)));
    EXPECT_EQ(*prova::leggi_file(impostazioni), R"({"lingua":"it"})");

    rifiuta_ritorno = true;
    esito = sposta_da_parte(in);
    ASSERT_FALSE(esito);
    EXPECT_EQ(esito.error().messaggio, "Non riesco a spostare la cartella ~/dorvanta (il sistema non dà il permesso). La cartella del tuo sistema è "
                                       "rimasta al sicuro con il nome nuovo ~/Documenti/Kit-vecchia-2025-03-14-0930: riprova.");
    EXPECT_TRUE(fs::exists(vecchia(kit)));
}

// The refusal says why in the customer's language and names the windows of this computer's file
// manager.
TEST_F(Sposta, LaCartellaDelSistemaCheNonSiSposta) {
    fs::create_directories(kit);
    struct Caso {
        int numero;
        bool inglese;
        std::string atteso;
    } const casi[] = {
        {EBUSY, false, "Non riesco a spostare la cartella del tuo sistema (un altro programma lo sta usando). Chiudi le finestre del "
                       "gestore dei file che la mostrano e riprova: non è cambiato niente."},
        {EPERM, false, "Non riesco a spostare la cartella del tuo sistema (il sistema non lo permette). Chiudi le finestre del "
                       "gestore dei file che la mostrano e riprova: non è cambiato niente."},
        {EPERM, true, "I couldn’t move your system’s folder (the system doesn’t allow it). Close the file manager windows that "
                      "show it and try again: nothing has changed."},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.atteso);
        prova::LinguaTemporanea lingua(caso.inglese);
        auto in = ingressi();
        in.attesa = {std::chrono::milliseconds(50), std::chrono::milliseconds(10)};
        in.rinomina = [&](const std::string&, const std::string&) { return caso.numero; };
        const auto esito = sposta_da_parte(in);
        ASSERT_FALSE(esito);
        EXPECT_EQ(esito.error().messaggio, caso.atteso);
        // The system's own words go to the technical log, not to the customer.
        EXPECT_EQ(esito.error().dettaglio, "rename: " + std::generic_category().message(caso.numero));
        EXPECT_TRUE(fs::exists(kit));
    }
}

TEST_F(Sposta, ImpostazioniNonScritteDiconoDoveSonoLeCartelle) {
    fs::create_directories(kit);
    prova::scrivi_file(impostazioni, R"({"lingua":"it"})");
    fs::create_directories(casa / ".velandrino-app.json.tmp" / "occupato");
    const auto esito = sposta_da_parte(ingressi());
    ASSERT_FALSE(esito);
    EXPECT_TRUE(esito.error().messaggio.ends_with(" Le cartelle di prima sono già al sicuro con un nome nuovo: "
                                                  "~/Documenti/Kit-vecchia-2025-03-14-0930."))
        << esito.error().messaggio;
    EXPECT_TRUE(fs::exists(vecchia(kit)));
    EXPECT_EQ(*prova::leggi_file(impostazioni), R"({"lingua":"it"})");
}

}  // namespace
}  // namespace vrk::ricomincia
