#include "app/aggiornamento/aggiornamento.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace vrk::aggiornamento {
namespace {

namespace fs = std::filesystem;
using prova::CartellaTemporanea;
using prova::VariabileTemporanea;

TEST(CacheAggiornamento, Cartella) {
    CartellaTemporanea casa;
    VariabileTemporanea home("HOME", casa.testo());
    VariabileTemporanea dati("XDG_DATA_HOME", (casa / "dati").string());
    {
        VariabileTemporanea secco("VRK_INSTALLER_DRY_RUN", "1");
        EXPECT_EQ(cartella_cache_aggiornamento(), (casa / ".velandrino-cache" / "aggiornamento").string());
    }
    VariabileTemporanea vero("VRK_INSTALLER_DRY_RUN", std::nullopt);
    EXPECT_EQ(cartella_cache_aggiornamento(),
              (casa / "dati" / "eu.quarnetolvide.velandrino" / "cache" / "aggiornamento").string());
}

TEST(CacheAggiornamento, TogliSoloGliInstallatori) {
    CartellaTemporanea casa;
    VariabileTemporanea home("HOME", casa.testo());
    VariabileTemporanea secco("VRK_INSTALLER_DRY_RUN", "1");
    const fs::path cache = cartella_cache_aggiornamento();
    const char* via[] = {"Velandrino-VRK77-Windows-0.5.12.exe", "Velandrino-VRK77-Windows-0.6.0.part",
                         "Velandrino-VRK77-Windows-\xFF.exe"};
    const char* restano[] = {"Velandrino-VRK77-Windows-0.5.12.exe.sig", "velandrino-vrk77-windows-1.exe",
                             "Velandrino-VRK77-Mac-1.part", "note.txt"};
    for (auto nome : via) prova::scrivi_file(cache / nome, "x");
    for (auto nome : restano) prova::scrivi_file(cache / nome, "x");
    fs::create_directories(cache / "Velandrino-VRK77-Windows-cartella.exe" / "dentro");

    pulisci_cache_aggiornamento();
    for (auto nome : via) EXPECT_FALSE(fs::exists(cache / nome)) << nome;
    for (auto nome : restano) EXPECT_TRUE(fs::exists(cache / nome)) << nome;
    EXPECT_TRUE(fs::exists(cache / "Velandrino-VRK77-Windows-cartella.exe" / "dentro"));

    fs::remove_all(cache);
    pulisci_cache_aggiornamento();  // a missing folder is no error
}

}  // namespace
}  // namespace vrk::aggiornamento
