#include "app/avvio/avvio.hpp"
#include "app/comune/log.hpp"
#include "app/comune/path_app.hpp"
#include "app/comune/programmi.hpp"
#include "piattaforma/json.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace vrk::avvio {
namespace {

namespace fs = std::filesystem;
using prova::CartellaTemporanea;
using prova::leggi_file;
using prova::scrivi_file;
using prova::VariabileTemporanea;

const std::string riga_senza_servizi = "servizi del Velandrino tolti: no o non c'erano";

class Pulizia : public ::testing::Test, protected prova::CasaProva {
protected:
    fs::path supporto = comune::cartella_supporto(casa.testo());
    path_utente::PostoPath posto = comune::posto_path_utente(casa.testo());
    std::string profile = "# mio\nexport EDITOR=vi";
    std::string bashrc = "alias ll='ls -l'\n";

    void SetUp() override {
        scrivi_file(casa / ".profile", profile);
        scrivi_file(casa / ".bashrc", bashrc);
    }
    void registra(const std::vector<std::string>& cartelle) {
        std::string testo_registro;
        for (const auto& c : cartelle) testo_registro += "  " + c + "\n\n";
        scrivi_file(supporto / comune::nome_aggiunte_path, testo_registro);
    }
    std::optional<std::string> path_attuale() {
        auto valore = path_utente::leggi_path_utente(posto);
        if (!valore || !*valore) return std::nullopt;
        return (*valore)->testo;
    }
};

TEST_F(Pulizia, NienteDaFare) {
    EXPECT_EQ(pulisci(), std::vector<std::string>{riga_senza_servizi});
    EXPECT_EQ(leggi_file(casa / ".profile"), profile);
}

TEST_F(Pulizia, ServiziTolti) {
    scrivi_file(casa / "servizi.mjs",
                "import fs from 'node:fs';\nfs.writeFileSync(process.env.HOME + '/azioni', process.argv.slice(2).join(' '));\n"
                "console.log(JSON.stringify({ok: true}));\n");
    VariabileTemporanea servizi("VRK_SERVIZI_WINDOWS", (casa / "servizi.mjs").string());
    EXPECT_EQ(pulisci(), std::vector<std::string>{"servizi del Velandrino tolti: si"});
    EXPECT_EQ(leggi_file(casa / "azioni"), "togli-per-disinstallazione");
}

TEST_F(Pulizia, TogliSoloLeVociDellApp) {
    const std::string locale = casa.testo() + "/.local/bin";
    const std::string python = "/opt/velandrino/resources/python/bin";
    ASSERT_TRUE(path_utente::scrivi_path_utente(posto, "/mio:" + locale + "/::\"" + python + "\":/altro",
                                                path_utente::TipoValore::Espandibile));
    registra({locale, python, "/non/piu/nel/path"});
    EXPECT_EQ(pulisci(), (std::vector<std::string>{riga_senza_servizi, "PATH dell'utente: tolte le voci dell'app (3)"}));
    EXPECT_EQ(path_attuale(), "/mio::/altro");  // the blank entry stays in its place
    EXPECT_FALSE(fs::exists(supporto / comune::nome_aggiunte_path));
}

TEST_F(Pulizia, TutteDellAppNessunaTraccia) {
    const std::string locale = casa.testo() + "/.local/bin";
    ASSERT_TRUE(path_utente::scrivi_path_utente(posto, locale, path_utente::TipoValore::Espandibile));
    ASSERT_NE(leggi_file(casa / ".profile"), profile);
    registra({locale});
    const auto righe = pulisci();
    EXPECT_EQ(righe.at(1), "PATH dell'utente: tolte le voci dell'app (1)");
    EXPECT_EQ(leggi_file(casa / ".profile"), profile);
    EXPECT_EQ(leggi_file(casa / ".bashrc"), bashrc);
    EXPECT_FALSE(fs::exists(supporto / "path.sh"));

    // A record whose folders are no longer in the PATH: nothing is written, the record goes.
    registra({"/vecchia"});
    EXPECT_EQ(pulisci().at(1), "PATH dell'utente: tolte le voci dell'app (1)");
    EXPECT_FALSE(fs::exists(supporto / comune::nome_aggiunte_path));
    EXPECT_EQ(leggi_file(casa / ".profile"), profile);
}

TEST_F(Pulizia, PathCheNonSiLeggeTieneIlRegistro) {
    scrivi_file(supporto / "path.sh", "PATH=/mio\n");
    registra({"/x"});
    const auto righe = pulisci();
    ASSERT_EQ(righe.size(), 2u);
    EXPECT_TRUE(righe[1].starts_with("PATH dell'utente non cambiato: ")) << righe[1];
    EXPECT_TRUE(fs::exists(supporto / comune::nome_aggiunte_path));
}

TEST_F(Pulizia, NodePerIlTerminale) {
    scrivi_file(supporto / "bin" / "node", "x");
    EXPECT_EQ(pulisci(), (std::vector<std::string>{riga_senza_servizi, "Node per il terminale tolto"}));
    EXPECT_FALSE(fs::exists(supporto / "bin"));

    scrivi_file(supporto / "bin" / "node", "x");
    scrivi_file(supporto / "bin" / "altro", "y");
    EXPECT_EQ(pulisci().at(1), "Node per il terminale tolto");
    EXPECT_TRUE(fs::exists(supporto / "bin" / "altro"));
}

TEST_F(Pulizia, GitDellAppNelleImpostazioniDiClaude) {
    const fs::path lavoro = casa / "Lavoro" / "Ditta";
    scrivi_file(casa / ".velandrino-app.json", json{{"cartella", lavoro.string()}}.dump());
    const auto programma = *comune::cartella_eseguibile();
    struct Caso {
        std::string bash;
        bool tolto;
    };
    const Caso casi[] = {
        {programma + "/resources/git/bin/bash", true},
        {programma + "2/resources/git/bin/bash", false},  // a folder whose name only begins the same
        {"/usr/bin/bash", false},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.bash);
        const json prima = {{"env", {{"CLAUDE_CODE_GIT_BASH_PATH", caso.bash}, {"CLAUDE_CODE_USE_POWERSHELL_TOOL", "0"},
                                     {"PYTHONUTF8", "1"}}},
                            {"permissions", {{"allow", {"Bash(ls)"}}}}};
        scrivi_file(lavoro / ".claude" / "settings.json", prima.dump());
        const auto righe = pulisci();
        const auto dopo = json::parse(*leggi_file(lavoro / ".claude" / "settings.json"));
        if (caso.tolto) {
            EXPECT_EQ(righe, (std::vector<std::string>{riga_senza_servizi,
                                                       "Impostazioni di Claude della cartella: tolto il Git dell'app"}));
            EXPECT_EQ(dopo, (json{{"env", {{"PYTHONUTF8", "1"}}}, {"permissions", prima["permissions"]}}));
        } else {
            EXPECT_EQ(righe, std::vector<std::string>{riga_senza_servizi});
            EXPECT_EQ(dopo, prima);
        }
    }
}

TEST(FileRapportoPulizia, CartellaDellUtente) {
    CartellaTemporanea casa;
    VariabileTemporanea home("HOME", casa.testo());
    {
        VariabileTemporanea runtime("XDG_RUNTIME_DIR", casa.testo());
        EXPECT_EQ(file_rapporto_pulizia(), casa.testo() + "/velandrino-vrk77-pulizia.txt");
    }
    for (std::optional<std::string> runtime : {std::optional<std::string>(), std::optional<std::string>("relativa"),
                                               std::optional<std::string>("/non/esiste")}) {
        VariabileTemporanea variabile("XDG_RUNTIME_DIR", runtime);
        EXPECT_EQ(file_rapporto_pulizia(), casa.testo() + "/.cache/velandrino-vrk77-pulizia.txt");
    }
}

}  // namespace
}  // namespace vrk::avvio
