// The set-up commands run as the page runs them, through the built headless runner: one command
// per run, or a session whose further calls go in on its standard input.
#pragma once

#include "app/comune/processo.hpp"
#include "piattaforma/json.hpp"
#include "piattaforma/processo.hpp"
#include "supporto/supporto.hpp"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vrk::claude::prove {

namespace fs = std::filesystem;

inline const std::string runner = std::string(VRK_CARTELLA_BUILD) + "/velandrino-comando";
inline const std::string velandrino = std::string(VRK_CARTELLA_BUILD) + "/velandrino";
inline const std::string finti = VRK_CARTELLA_FINTI;

using Variabili = std::vector<std::pair<std::string, std::string>>;

// A reply: resolved with `valore`, or rejected with the text in `valore`.
struct Risposta {
    bool ok = false;
    json valore;
    std::string errori;  // the runner's notes (confirm boxes, dry-run lines)
};

// The variables every run gets; a later pair of the same name wins.
inline processo::DescrizioneComando descrizione(const std::string& programma, std::vector<std::string> argomenti,
                                                const Variabili& variabili) {
    return {.programma = programma, .argomenti = std::move(argomenti), .imposta = variabili,
            .togli = {"VRK_LINGUA", "VRK_PASSO", "VRK_AUTO", "DISPLAY", "VRK_KIT_CLIENT", "VRK_STARTER_DIR",
                      "VRK_CLAUDE_BIN", "VRK_NODE_INCORPORATO", "VRK_STRUMENTI_APPLE"}};
}

inline Risposta risposta_da(const json& riga, std::string errori) {
    if (riga.contains("ok")) return {true, riga["ok"], std::move(errori)};
    if (riga.contains("errore")) return {false, riga["errore"], std::move(errori)};
    return {false, nullptr, std::move(errori)};
}

inline Risposta chiama(const Variabili& variabili, const std::string& nome, const json& argomenti = json::object()) {
    auto uscita = processo::esegui(descrizione(runner, {nome, argomenti.dump()}, variabili),
                                   {.limite = std::chrono::seconds(60)});
    if (!uscita) return {false, uscita.error().messaggio, ""};
    const auto fine = uscita->uscita.find('\n');
    const auto riga = analizza_json(uscita->uscita.substr(0, fine));
    if (!riga || !riga->is_object()) return {false, "uscita non JSON: " + uscita->uscita, uscita->errori};
    return risposta_da(*riga, uscita->errori);
}

// One runner that waits for an event that never comes, so that it keeps taking calls from its
// standard input until it is closed.
class Sessione {
public:
    Sessione(const Variabili& variabili, const std::string& primo, const json& argomenti = json::object()) {
        auto figlio = processo::Figlio::avvia(
            descrizione(runner, {"--attendi", "nessun-evento", "--secondi", "60", primo, argomenti.dump()}, variabili),
            {.ingresso = processo::Flusso::Tubo, .uscita = processo::Flusso::Tubo, .errori = processo::Flusso::Nullo});
        if (!figlio) throw std::runtime_error(figlio.error().messaggio);
        m_figlio = std::move(*figlio);
        m_lettore = std::thread([this, tubo = std::move(m_figlio.uscita())]() mutable {
            comune::LettoreRighe lettore(std::move(tubo));
            for (;;) {
                auto riga = comune::leggi_riga(lettore);
                std::lock_guard blocco(m_mutex);
                if (!riga || !*riga) {
                    m_finito = true;
                    m_cambiato.notify_all();
                    return;
                }
                if (auto valore = analizza_json(**riga); valore && valore->is_object()) m_righe.push_back(std::move(*valore));
                m_cambiato.notify_all();
            }
        });
    }
    ~Sessione() {
        m_figlio.ingresso().chiudi();
        m_figlio.termina();
        if (m_lettore.joinable()) m_lettore.join();
    }
    Sessione(const Sessione&) = delete;
    Sessione& operator=(const Sessione&) = delete;

    // The reply of the first command (nome empty) or of the next call of that name.
    Risposta attendi(const std::string& nome = "") {
        std::unique_lock blocco(m_mutex);
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            for (auto it = m_righe.begin(); it != m_righe.end(); ++it) {
                const bool sua = nome.empty() ? !it->contains("comando") && !it->contains("evento")
                                              : it->value("comando", "") == nome;
                if (!sua) continue;
                auto risposta = risposta_da(*it, "");
                m_righe.erase(it);
                return risposta;
            }
            if (m_finito || m_cambiato.wait_until(blocco, limite) == std::cv_status::timeout)
                return {false, "nessuna risposta di " + nome, ""};
        }
    }

    Risposta chiama(const std::string& nome, const json& argomenti = json::object()) {
        const auto riga = json{{"comando", nome}, {"argomenti", argomenti}}.dump() + "\n";
        (void)scrivi_tutto(m_figlio.ingresso().get(), riga);
        return attendi(nome);
    }

private:
    processo::Figlio m_figlio;
    std::thread m_lettore;
    std::mutex m_mutex;
    std::condition_variable m_cambiato;
    std::deque<json> m_righe;
    bool m_finito = false;
};

// Every JSON line of a fake's registry, in order.
inline std::vector<json> righe_registro(const fs::path& file) {
    std::vector<json> righe;
    const auto testo = prova::leggi_file(file).value_or("");
    std::size_t inizio = 0;
    for (std::size_t fine; (fine = testo.find('\n', inizio)) != std::string::npos; inizio = fine + 1)
        if (auto riga = analizza_json(std::string_view(testo).substr(inizio, fine - inizio))) righe.push_back(std::move(*riga));
    return righe;
}

inline fs::path eseguibile(const fs::path& percorso, std::string_view testo) {
    prova::scrivi_file(percorso, testo);
    fs::permissions(percorso, fs::perms::owner_all);
    return percorso;
}

}  // namespace vrk::claude::prove
