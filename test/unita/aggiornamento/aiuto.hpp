// The update tests' fixtures: the fake download server and signed test installers.
#pragma once

#include "piattaforma/fd.hpp"
#include "piattaforma/json.hpp"
#include "piattaforma/processo.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace vrk::aggiornamento::prova_aggiornamento {

// test/finti/server_aggiornamenti.mjs on a free port, its scenario written by the test.
class ServerProva {
public:
    ServerProva() : m_scenario(m_cartella / "scenario.json"), m_registro(m_cartella / "registro.jsonl") {
        rotte(json::object());
        auto figlio = processo::Figlio::avvia({.programma = "node",
                                               .argomenti = {std::string(VRK_CARTELLA_FINTI) + "/server_aggiornamenti.mjs",
                                                             m_scenario.string(), m_registro.string()}},
                                              {processo::Flusso::Nullo, processo::Flusso::Tubo, processo::Flusso::Eredita});
        if (!figlio) throw std::runtime_error(figlio.error().messaggio);
        m_figlio = std::move(*figlio);
        std::string riga;
        char c = 0;
        while (::read(m_figlio.uscita().get(), &c, 1) == 1 && c != '\n') riga += c;
        if (!riga.starts_with("porta ")) throw std::runtime_error("the test server did not start: " + riga);
        m_base = "http://127.0.0.1:" + riga.substr(6);
    }
    // Every path with its answer (see the server's header); "{base}" stands for base().
    void rotte(const json& rotte) { prova::scrivi_file(m_scenario, json{{"rotte", rotte}}.dump()); }
    const std::string& base() const { return m_base; }
    std::vector<json> richieste() const {
        std::vector<json> voci;
        const auto testo = prova::leggi_file(m_registro).value_or("");
        std::size_t inizio = 0;
        for (std::size_t fine; (fine = testo.find('\n', inizio)) != std::string::npos; inizio = fine + 1)
            voci.push_back(json::parse(testo.substr(inizio, fine - inizio)));
        return voci;
    }

private:
    prova::CartellaTemporanea m_cartella;
    std::filesystem::path m_scenario, m_registro;
    processo::Figlio m_figlio;
    std::string m_base;
};

// A signed installer made by test/finti/firma_prova.sh, once per set of options in the run.
inline const std::filesystem::path& firmato(const std::string& versione, const std::vector<std::string>& opzioni = {}) {
    static std::map<std::string, std::filesystem::path> fatti;
    static prova::CartellaTemporanea radice;
    std::string chiave = versione;
    for (const auto& o : opzioni) chiave += " " + o;
    if (const auto trovato = fatti.find(chiave); trovato != fatti.end()) return trovato->second;
    const auto cartella = radice / std::to_string(fatti.size());
    std::vector<std::string> argomenti = {std::string(VRK_CARTELLA_FINTI) + "/firma_prova.sh", cartella.string(), versione};
    argomenti.insert(argomenti.end(), opzioni.begin(), opzioni.end());
    const auto esito = processo::esegui(
        {.programma = "/bin/sh",
         .argomenti = argomenti,
         .imposta = {{"VRK_INSTALLATORE_FINTO", std::string(VRK_CARTELLA_FINTI_BUILD) + "/installatore_finto"}}},
        {.limite = std::chrono::seconds(60)});
    if (!esito || esito->codice != 0)
        throw std::runtime_error("firma_prova.sh failed: " + (esito ? esito->errori : esito.error().messaggio));
    return fatti.emplace(chiave, cartella).first->second;
}

}  // namespace vrk::aggiornamento::prova_aggiornamento
