// A dry-run home with a work folder, the scenario-driven Python of the Kit, and the files of the
// bridge that the tests write.
#pragma once

#include "piattaforma/json.hpp"
#include "supporto/casa_scenario.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vrk::whatsapp::prova_wa {

namespace fs = std::filesystem;

class Casa : public ::testing::Test, protected prova::CasaScenario {
protected:
    fs::path lavoro = casa / "Lavoro" / "Ditta";
    fs::path modulo = lavoro / "moduli" / "collega-whatsapp";
    fs::path dati = casa / ".config" / "dorvanta" / "whatsapp";
    fs::path file_record = lavoro / ".vrk" / "pannello" / "whatsapp-installazione.json";
    prova::VariabileTemporanea strumenti{"VRK_STRUMENTI_APPLE", "1"};
    prova::VariabileTemporanea automatico{"VRK_AUTO", std::nullopt};
    prova::VariabileTemporanea atteso{"VRK_WA_ATTESO_MB", std::nullopt};
    prova::VariabileTemporanea copia_app{"VRK_WA_MODULO_APP", std::nullopt};
    prova::VariabileTemporanea bash{"VRK_BASH", std::nullopt};

    void SetUp() override { fs::create_directories(lavoro); }

    std::string cartella() const { return lavoro.string(); }
    std::string home() const { return casa.testo(); }

    void script(std::string_view versione = "1.4.2") const {
        prova::scrivi_file(modulo / "collega_whatsapp.py", "VERSIONE = \"" + std::string(versione) + "\"\n");
    }
    // The verification report of `verifica --json`, and further actions of the script.
    void verifica(const json& rapporto, json altre = json::object()) const {
        altre["collega_whatsapp.py verifica"] = {{"stampa", "controllo...\n" + testo_json(rapporto) + "\n"}};
        scenario(altre);
    }
    void record(const json& valore) const { prova::scrivi_file(file_record, testo_json(valore)); }
    json leggi_record() const {
        return analizza_json(prova::leggi_file(file_record).value_or("")).value_or(nullptr);
    }

    // The arguments after the script of every call of the Kit's script, in order.
    std::vector<std::vector<std::string>> sottocomandi() const {
        std::vector<std::vector<std::string>> elenco;
        for (const auto& voce : chiamate()) {
            if (!voce.contains("argv")) continue;
            const auto argv = voce["argv"].get<std::vector<std::string>>();
            if (argv.size() >= 2) elenco.emplace_back(argv.begin() + 2, argv.end());
        }
        return elenco;
    }
};

}  // namespace vrk::whatsapp::prova_wa
