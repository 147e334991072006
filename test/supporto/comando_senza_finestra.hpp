// The built velandrino-comando run as a reviewer runs it: one command with JSON arguments, its
// JSON lines read back. The environment of the test (home, dry-run mode, test switches) is the
// runner's.
#pragma once

#include "piattaforma/json.hpp"
#include "piattaforma/percorsi.hpp"

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace vrk::prova {

struct EsecuzioneComando {
    int stato = -1;              // the runner's exit status
    std::vector<json> righe;     // every line it printed, as JSON (a line that is not JSON: its text)

    // The reply's value: `ok` of the first line, or null when the command rejected.
    const json& risposta() const {
        static const json nulla;
        if (righe.empty() || !righe.front().is_object() || !righe.front().contains("ok")) return nulla;
        return righe.front()["ok"];
    }
    // The rejection's text, or the empty text.
    std::string errore() const {
        if (righe.empty() || !righe.front().is_object()) return {};
        return righe.front().value("errore", std::string());
    }
};

inline EsecuzioneComando esegui_comando(const std::string& nome, const json& argomenti,
                                        const std::vector<std::string>& opzioni = {}) {
    const auto tra_apici = [](std::string& riga, const std::string& parola) {
        riga.append(" '").append(percorsi::apici_sh(parola)).append("'");
    };
    std::string riga;
    tra_apici(riga, std::string(VRK_CARTELLA_BUILD) + "/velandrino-comando");
    for (const auto& opzione : opzioni) tra_apici(riga, opzione);
    tra_apici(riga, nome);
    tra_apici(riga, testo_json(argomenti));
    riga.append(" </dev/null 2>/dev/null");

    EsecuzioneComando esecuzione;
    FILE* tubo = ::popen(riga.c_str(), "r");
    if (!tubo) return esecuzione;
    std::string uscita;
    char buffer[4096];
    for (std::size_t letti; (letti = std::fread(buffer, 1, sizeof buffer, tubo)) > 0;) uscita.append(buffer, letti);
    const int stato = ::pclose(tubo);
    esecuzione.stato = WIFEXITED(stato) ? WEXITSTATUS(stato) : -1;
    for (std::size_t inizio = 0; inizio < uscita.size();) {
        const auto fine = std::min(uscita.find('\n', inizio), uscita.size());
        const auto pezzo = std::string_view(uscita).substr(inizio, fine - inizio);
        auto valore = analizza_json(pezzo);
        esecuzione.righe.push_back(valore ? std::move(*valore) : json(std::string(pezzo)));
        inizio = fine + 1;
    }
    return esecuzione;
}

}  // namespace vrk::prova
