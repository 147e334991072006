// A dry-run home with a work folder, the scenario-driven Python of the Kit, and the files of the
// bridge that the tests write.
#pragma once

#include "piattaforma/json.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vrk::whatsapp::prova_wa {

namespace fs = std::filesystem;

class Casa : public ::testing::Test, protected prova::CasaProva {
protected:
    fs::path lavoro = casa / "Lavoro" / "Ditta";
    fs::path modulo = lavoro / "moduli" / "collega-whatsapp";
    fs::path dati = casa / ".config" / "dorvanta" / "whatsapp";
    fs::path file_scenario = casa / "scenario.json";
    fs::path file_registro = casa / "registro.jsonl";
    fs::path file_record = lavoro / ".vrk" / "pannello" / "whatsapp-installazione.json";
    prova::VariabileTemporanea python{"VRK_PYTHON", std::string(VRK_CARTELLA_FINTI) + "/scenario.py"};
    prova::VariabileTemporanea scenario_v{"FINTO_SCENARIO", file_scenario.string()};
    prova::VariabileTemporanea registro_v{"FINTO_REGISTRO", file_registro.string()};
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
    void scenario(const json& s) const { prova::scrivi_file(file_scenario, testo_json(s)); }
    // The verification report of `verifica --json`, and further actions of the script.
    void verifica(const json& rapporto, json altre = json::object()) const {
        altre["collega_whatsapp.py verifica"] = {{"stampa", "controllo...\n" + testo_json(rapporto) + "\n"}};
        scenario(altre);
    }
    void record(const json& valore) const { prova::scrivi_file(file_record, testo_json(valore)); }
    json leggi_record() const {
        return analizza_json(prova::leggi_file(file_record).value_or("")).value_or(nullptr);
    }

    std::vector<json> chiamate() const {
        std::vector<json> voci;
        const auto testo_registro = prova::leggi_file(file_registro).value_or("");
        for (std::size_t inizio = 0; inizio < testo_registro.size();) {
            const auto fine = testo_registro.find('\n', inizio);
            if (auto voce = analizza_json(std::string_view(testo_registro).substr(inizio, fine - inizio)))
                voci.push_back(std::move(*voce));
            if (fine == std::string::npos) break;
            inizio = fine + 1;
        }
        return voci;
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
