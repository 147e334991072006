// What the link tests share: a dry-run home with a work folder, the fake Kit script copied into
// it under a module's name, its scenario and its record, and the headless command runner run as a
// reviewer runs it (with further calls on its standard input).
#pragma once

#include "app/comune/processo.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/json.hpp"
#include "piattaforma/processo.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace vrk::prova {

inline std::string python_di_prova() {
    if (processo::e_eseguibile("/usr/bin/python3")) return "/usr/bin/python3";
    return processo::cerca_nel_path("python3", variabile("PATH").value_or("")).value_or("python3");
}

struct ModuloFinto : CasaProva {
    std::filesystem::path cartella = casa / "lavoro";
    std::filesystem::path file_scenario = casa / "scenario.json";
    std::filesystem::path file_registro = casa / "registro.jsonl";
    VariabileTemporanea python{"VRK_PYTHON", python_di_prova()};
    VariabileTemporanea scenario_v{"FINTO_KIT_SCENARIO", file_scenario.string()};
    VariabileTemporanea registro_v{"FINTO_KIT_REGISTRO", file_registro.string()};
    VariabileTemporanea lingua{"VRK_LINGUA", "it"};
    VariabileTemporanea automatico{"VRK_AUTO", std::nullopt};
    VariabileTemporanea strumenti{"VRK_STRUMENTI_APPLE", std::nullopt};

    ModuloFinto() { std::filesystem::create_directories(cartella); }

    // The fake as <work folder>/moduli/<modulo>/<script>.
    std::filesystem::path metti_modulo(std::string_view modulo, std::string_view script) const {
        const auto destinazione = cartella / "moduli" / modulo / script;
        std::filesystem::create_directories(destinazione.parent_path());
        std::filesystem::copy_file(std::filesystem::path(VRK_CARTELLA_FINTI) / "kit_finto.py", destinazione,
                                   std::filesystem::copy_options::overwrite_existing);
        return destinazione;
    }
    void scenario(const json& valore) const { scrivi_file(file_scenario, testo_json(valore)); }

    std::vector<json> registro(std::string_view evento) const {
        std::vector<json> voci;
        std::ifstream file(file_registro);
        for (std::string riga; std::getline(file, riga);)
            if (auto voce = analizza_json(riga); voce && (*voce)["evento"] == evento) voci.push_back(std::move(*voce));
        return voci;
    }
    std::vector<json> avvii() const { return registro("avvio"); }
    json argv(std::size_t i = 0) const {
        const auto tutti = avvii();
        return i < tutti.size() ? tutti[i]["argv"] : json();
    }
    std::string log_installer() const { return leggi_file(casa / "installer-stub.log").value_or(""); }

    // Waits until the fake has started `quanti` runs, at most five seconds.
    bool attendi_avvii(std::size_t quanti = 1) const {
        for (int i = 0; i < 250 && avvii().size() < quanti; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return avvii().size() >= quanti;
    }
};

inline bool processo_vivo(const json& avvio) {
    const auto pid = avvio["pid"].get<pid_t>();
    // A zombie waiting for its reaper has ended too.
    std::ifstream stato("/proc/" + std::to_string(pid) + "/stat");
    std::string riga;
    if (!std::getline(stato, riga)) return false;
    const auto chiusa = riga.rfind(')');
    return chiusa != std::string::npos && chiusa + 2 < riga.size() && riga[chiusa + 2] != 'Z';
}

struct Comando {
    int stato = -1;
    std::vector<json> righe;  // the JSON lines of the runner's output
    std::string errori;

    // The main reply's line ({"ok":…} or {"errore":…}).
    json risposta() const {
        for (const auto& r : righe)
            if (!r.contains("comando") && !r.contains("evento")) return r;
        return json();
    }
    json risposta_di(std::string_view nome) const {
        for (const auto& r : righe)
            if (r.contains("comando") && r["comando"] == nome) return r;
        return json();
    }
};

// Runs velandrino-comando NOME 'ARGOMENTI'; once `pronto` (when given) answers true, writes the
// lines of `chiamate` on its standard input. Standard input closes at the end either way.
inline Comando comando(std::string_view nome, const json& argomenti, const std::vector<json>& chiamate = {},
                       const std::function<bool()>& pronto = {}) {
    processo::DescrizioneComando descrizione{
        .programma = std::string(VRK_CARTELLA_BUILD) + "/velandrino-comando",
        .argomenti = {"--secondi", "60", std::string(nome), testo_json(argomenti)},
    };
    auto avviato = processo::Figlio::avvia(descrizione, {processo::Flusso::Tubo, processo::Flusso::Tubo, processo::Flusso::Tubo});
    if (!avviato) {
        ADD_FAILURE() << avviato.error().messaggio;
        return {};
    }
    auto figlio = *std::move(avviato);
    std::string uscita, errori;
    auto leggi = [](Fd fd, std::string& dove) {
        char buffer[4096];
        for (ssize_t letti; (letti = ::read(fd.get(), buffer, sizeof buffer)) > 0;) dove.append(buffer, static_cast<std::size_t>(letti));
    };
    std::thread lettore_uscita(leggi, std::move(figlio.uscita()), std::ref(uscita));
    std::thread lettore_errori(leggi, std::move(figlio.errori()), std::ref(errori));
    Fd ingresso = std::move(figlio.ingresso());
    if (pronto) {
        for (int i = 0; i < 500 && !pronto(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (const auto& chiamata : chiamate) {
        const auto riga = testo_json(chiamata) + "\n";
        if (::write(ingresso.get(), riga.data(), riga.size()) != static_cast<ssize_t>(riga.size())) ADD_FAILURE() << "write";
    }
    ingresso = Fd();
    Comando esito;
    esito.stato = figlio.attendi_fino(std::chrono::steady_clock::now() + std::chrono::seconds(90)).value_or(std::nullopt).value_or(-1);
    lettore_uscita.join();
    lettore_errori.join();
    std::istringstream righe(uscita);
    for (std::string riga; std::getline(righe, riga);)
        if (auto valore = analizza_json(riga)) esito.righe.push_back(std::move(*valore));
    esito.errori = std::move(errori);
    return esito;
}

}  // namespace vrk::prova
