// A dry-run home whose outside programs are the scenario-driven fake (test/finti/scenario.py): it
// stands in for the Kit's Python and, under the name claude, for Claude Code's mcp commands. Tests
// write the scenario and read back every call that the fake recorded.
#pragma once

#include "piattaforma/json.hpp"
#include "supporto/supporto.hpp"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vrk::prova {

struct CasaScenario : CasaProva {
    std::filesystem::path file_scenario = casa / "scenario.json";
    std::filesystem::path file_registro = casa / "registro.jsonl";
    VariabileTemporanea python{"VRK_PYTHON", std::string(VRK_CARTELLA_FINTI) + "/scenario.py"};
    VariabileTemporanea scenario_v{"FINTO_SCENARIO", file_scenario.string()};
    VariabileTemporanea registro_v{"FINTO_REGISTRO", file_registro.string()};

    void scenario(const json& s) const { scrivi_file(file_scenario, testo_json(s)); }

    // Every line the fake recorded, in order: one per call, and one per answer it read.
    std::vector<json> chiamate() const {
        std::vector<json> voci;
        const auto testo_registro = leggi_file(file_registro).value_or("");
        for (std::size_t inizio = 0; inizio < testo_registro.size();) {
            const auto fine = testo_registro.find('\n', inizio);
            if (auto voce = analizza_json(std::string_view(testo_registro).substr(inizio, fine - inizio)))
                voci.push_back(std::move(*voce));
            if (fine == std::string::npos) break;
            inizio = fine + 1;
        }
        return voci;
    }
};

}  // namespace vrk::prova
