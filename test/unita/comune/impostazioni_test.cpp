#include "app/comune/impostazioni.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace vrk::comune {
namespace {

using prova::CartellaTemporanea;
using prova::VariabileTemporanea;

TEST(PercorsoAppJson, DoveSta) {
    VariabileTemporanea home("HOME", "/tmp/casa-prova");
    {
        VariabileTemporanea secco("VRK_INSTALLER_DRY_RUN", "1");
        EXPECT_EQ(percorso_app_json("/home/anna/.config/eu.quarnetolvide.velandrino"),
                  "/tmp/casa-prova/.velandrino-app.json");
        EXPECT_EQ(percorso_app_json(std::nullopt), "/tmp/casa-prova/.velandrino-app.json");
    }
    VariabileTemporanea secco("VRK_INSTALLER_DRY_RUN", "true");
    EXPECT_EQ(percorso_app_json("/home/anna/.config/eu.quarnetolvide.velandrino"),
              "/home/anna/.config/eu.quarnetolvide.velandrino/app.json");
    EXPECT_EQ(percorso_app_json(std::nullopt), std::nullopt);
}

TEST(ModelloScelto, Casi) {
    CartellaTemporanea c;
    const auto file = (c / "app.json").string();
    struct Caso {
        std::string contenuto;
        std::string atteso;
    };
    const Caso casi[] = {
        {R"({"modello":"opus"})", "opus"},
        {R"({"modello":"haiku","lingua":"en"})", "haiku"},
        {R"({"modello":"sonnet"})", "sonnet"},
        {R"({"modello":"Opus"})", "sonnet"},
        {R"({"modello":"claude-opus-4-1"})", "sonnet"},
        {R"({"modello":["opus"]})", "sonnet"},
        {R"(["opus"])", "sonnet"},
        {"opus", "sonnet"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.contenuto);
        prova::scrivi_file(file, caso.contenuto);
        EXPECT_EQ(modello_scelto(file), caso.atteso);
    }
    EXPECT_EQ(modello_scelto((c / "manca.json").string()), "sonnet");
    EXPECT_EQ(modello_scelto(std::nullopt), "sonnet");
}

// A lock file that is a link or a folder stops the write with the file named and the reason in
// the customer's words; the settings stay as they were.
TEST(ModificaImpostazioni, UnBloccoCheNonSiApre) {
    struct Caso {
        bool cartella;
        std::string perche;
    } const casi[] = {
        {false, "al suo posto c'è un collegamento"},
        {true, "al posto di un file c'è una cartella"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.perche);
        CartellaTemporanea c;
        const auto file = (c / "app.json").string();
        prova::scrivi_file(file, R"({"lingua":"it"})");
        if (caso.cartella)
            std::filesystem::create_directories(file + ".lock");
        else
            std::filesystem::create_symlink(c / "altrove", file + ".lock");
        const auto esito = modifica_impostazioni(file, [](json& j) { j["auto"] = false; });
        ASSERT_FALSE(esito);
        EXPECT_EQ(esito.error().messaggio, "Non sono riuscito a salvare le impostazioni dell'app (il file " + file +
                                               ".lock): " + caso.perche +
                                               ". Sposta o rinomina quello che c'è al suo posto e riprova.");
        EXPECT_NE(esito.error().dettaglio.find("open " + file + ".lock: "), std::string::npos) << esito.error().dettaglio;
        EXPECT_EQ(*prova::leggi_file(file), R"({"lingua":"it"})");
    }
}

// Two processes that change the settings file at the same time keep every change of both: the
// lock is shared between processes, not only between the threads of one.
TEST(ModificaImpostazioni, DueProcessiNonPerdonoModifiche) {
    CartellaTemporanea c;
    const auto file = (c / "config" / "app.json").string();
    constexpr int giri = 60;
    std::vector<pid_t> figli;
    for (const char* chiave : {"a", "b"}) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int falliti = 0;
            for (int i = 0; i < giri; ++i)
                if (!modifica_impostazioni(file, [&](json& j) { j[std::string(chiave) + std::to_string(i)] = i; }))
                    ++falliti;
            ::_exit(falliti == 0 ? 0 : 1);
        }
        figli.push_back(pid);
    }
    for (const pid_t pid : figli) {
        int stato = 0;
        ASSERT_EQ(::waitpid(pid, &stato, 0), pid);
        EXPECT_TRUE(WIFEXITED(stato) && WEXITSTATUS(stato) == 0) << "a write failed in a child";
    }
    const auto finale = json::parse(*prova::leggi_file(file));
    EXPECT_EQ(finale.size(), 2u * giri);
}

}  // namespace
}  // namespace vrk::comune
