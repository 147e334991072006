// A dry-run home with a work folder, the scenario-driven Python of the Kit, and the pieces of a
// link that the tests switch on one by one.
#pragma once

#include "piattaforma/json.hpp"
#include "supporto/casa_scenario.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vrk::higgsfield::prova_hf {

namespace fs = std::filesystem;

inline constexpr std::string_view endpoint = "https://mcp.higgsfield.ai/mcp";

class Casa : public ::testing::Test, protected prova::CasaScenario {
protected:
    fs::path lavoro = casa / "Lavoro" / "Ditta";
    prova::VariabileTemporanea strumenti{"VRK_STRUMENTI_APPLE", "1"};
    prova::VariabileTemporanea automatico{"VRK_AUTO", std::nullopt};
    prova::VariabileTemporanea stato_finto{"VRK_HIGGSFIELD", std::nullopt};
    prova::VariabileTemporanea crediti_finti{"VRK_HIGGSFIELD_CREDITI", std::nullopt};
    prova::VariabileTemporanea copia_app{"VRK_HF_MODULO_APP", std::nullopt};

    void SetUp() override { fs::create_directories(lavoro); }

    std::string cartella() const { return lavoro.string(); }
    std::string home() const { return casa.testo(); }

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

    std::string log_installer() const { return prova::leggi_file(casa / "installer-stub.log").value_or(""); }
};

}  // namespace vrk::higgsfield::prova_hf
