// A dry-run home with a work folder, the scenario-driven Python of the Kit, and the pieces of a
// link that the tests switch on one by one.
#pragma once

#include "piattaforma/json.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vrk::higgsfield::prova_hf {

namespace fs = std::filesystem;

inline constexpr std::string_view endpoint = "https://mcp.higgsfield.ai/mcp";

class Casa : public ::testing::Test, protected prova::CasaProva {
protected:
    fs::path lavoro = casa / "Lavoro" / "Ditta";
    fs::path file_scenario = casa / "scenario.json";
    fs::path file_registro = casa / "registro.jsonl";
    prova::VariabileTemporanea python{"VRK_PYTHON", std::string(VRK_CARTELLA_FINTI) + "/scenario.py"};
    prova::VariabileTemporanea scenario_v{"FINTO_SCENARIO", file_scenario.string()};
    prova::VariabileTemporanea registro_v{"FINTO_REGISTRO", file_registro.string()};
    prova::VariabileTemporanea strumenti{"VRK_STRUMENTI_APPLE", "1"};
    prova::VariabileTemporanea automatico{"VRK_AUTO", std::nullopt};
    prova::VariabileTemporanea stato_finto{"VRK_HIGGSFIELD", std::nullopt};
    prova::VariabileTemporanea crediti_finti{"VRK_HIGGSFIELD_CREDITI", std::nullopt};
    prova::VariabileTemporanea copia_app{"VRK_HF_MODULO_APP", std::nullopt};

    void SetUp() override { fs::create_directories(lavoro); }

    std::string cartella() const { return lavoro.string(); }
    std::string home() const { return casa.testo(); }

    void scenario(const json& s) const { prova::scrivi_file(file_scenario, testo_json(s)); }
    void script(std::string_view versione = "1.2.3") const {
        prova::scrivi_file(lavoro / "moduli" / "collega-higgsfield" / "higgsfield.py",
                           "# Kit\nVERSIONE = \"" + std::string(versione) + "\"\n");
    }
    void freni() const { prova::scrivi_file(lavoro / "moduli" / "autonomia" / "freni.py", "#\n"); }
    void registra_utente() const {
        prova::scrivi_file(casa / ".claude.json",
                           testo_json(json{{"mcpServers", {{"higgsfield", {{"type", "http"}, {"url", endpoint}}}}}}));
    }
    void pannello(const json& valore) const {
        prova::scrivi_file(lavoro / ".vrk" / "pannello" / "higgsfield.json", testo_json(valore));
    }
    json leggi_pannello() const {
        return analizza_json(prova::leggi_file(lavoro / ".vrk" / "pannello" / "higgsfield.json").value_or(""))
            .value_or(nullptr);
    }
    // The cap report the Kit's script prints for `tetto stato --json`.
    void rapporto_tetto(const json& rapporto) const {
        scenario({{"higgsfield.py tetto stato", {{"stampa", testo_json(rapporto) + "\n"}}}});
    }
    void interruttore(std::string_view nome) const { prova::scrivi_file(casa / "dorvanta" / "controllo" / nome, ""); }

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
    std::string log_installer() const { return prova::leggi_file(casa / "installer-stub.log").value_or(""); }
};

}  // namespace vrk::higgsfield::prova_hf
