// A home in dry-run mode with a work folder inside it and the fake Kit Python (test/finti/kit.cpp)
// in place of the interpreter: tests write the scene the fake plays and read back what each run
// received.
#pragma once

#include "guscio/guscio.hpp"
#include "piattaforma/json.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/testo.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>

#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vrk::prova {

inline std::string kit_finto() { return std::string(VRK_CARTELLA_FINTI_BUILD) + "/kit"; }

// One run of the built headless runner, `velandrino-comando NOME 'ARGOMENTI'`, in the process's
// environment as it is now: its exit status, the first JSON line it printed (the reply) and its
// notes on standard error (the confirm boxes it answered).
struct RispostaComando {
    int stato = -1;
    json risposta;
    std::string note;
};

inline RispostaComando esegui_comando(std::string_view nome, const json& argomenti, const std::filesystem::path& note) {
    const auto tra_apici = [](std::string_view parola) { return "'" + percorsi::apici_sh(parola) + "'"; };
    const std::string riga = tra_apici(std::string(VRK_CARTELLA_BUILD) + "/velandrino-comando") + " " + tra_apici(nome) +
                             " " + tra_apici(testo_json(argomenti)) + " </dev/null 2>" + tra_apici(note.string());
    RispostaComando esito;
    FILE* tubo = ::popen(riga.c_str(), "r");
    if (!tubo) return esito;
    std::string uscita;
    char buffer[4096];
    for (std::size_t letti; (letti = std::fread(buffer, 1, sizeof buffer, tubo)) > 0;) uscita.append(buffer, letti);
    const int stato = ::pclose(tubo);
    esito.stato = WIFEXITED(stato) ? WEXITSTATUS(stato) : -1;
    esito.risposta = analizza_json(uscita.substr(0, uscita.find('\n'))).value_or(nullptr);
    esito.note = leggi_file(note).value_or("");
    return esito;
}

struct KitFinto : CasaProva {
    std::filesystem::path cartella = casa / "lavoro";
    std::filesystem::path file_scena = casa / "scena.json";
    std::filesystem::path file_registro = casa / "registro.jsonl";
    VariabileTemporanea python_v{"VRK_PYTHON", kit_finto()};
    VariabileTemporanea scena_v{"FINTO_KIT_SCENA", file_scena.string()};
    VariabileTemporanea registro_v{"FINTO_KIT_REGISTRO", file_registro.string()};
    VariabileTemporanea automatico_v{"VRK_AUTO", std::nullopt};
    VariabileTemporanea strumenti_v{"VRK_STRUMENTI_APPLE", "1"};

    KitFinto() { std::filesystem::create_directories(cartella); }

    void scena(const json& voci) const { scrivi_file(file_scena, testo_json(voci)); }

    // The module's script in the Kit, with its version line.
    std::filesystem::path metti_script(std::string_view modulo, std::string_view script,
                                       std::string_view versione = "1.0.0") const {
        const auto percorso = cartella / "moduli" / modulo / script;
        scrivi_file(percorso, "VERSIONE = \"" + std::string(versione) + "\"\n");
        return percorso;
    }
    void metti_freni() const { scrivi_file(casa / "dorvanta" / "controllo" / "freni.py", "# freni\n"); }
    void metti_stop(std::string_view marcatore) const { scrivi_file(casa / "dorvanta" / "controllo" / marcatore, ""); }

    // One record per run of the fake, in order.
    std::vector<json> registro() const {
        std::vector<json> corse;
        const auto testo = leggi_file(file_registro).value_or("");
        for (auto riga : testo::righe(testo))
            if (auto voce = analizza_json(riga)) corse.push_back(std::move(*voce));
        return corse;
    }
    // The command run by the headless runner with this home; the reply's `ok` member or, for a
    // rejection, {"errore": text}.
    json comando(std::string_view nome, const json& argomenti) const {
        auto esito = esegui_comando(nome, argomenti, casa / "note.txt");
        EXPECT_NE(esito.stato, -1) << nome;
        if (esito.risposta.contains("ok")) return esito.risposta["ok"];
        return esito.risposta;
    }

    // The action words of every run (the arguments after the script).
    std::vector<std::vector<std::string>> azioni() const {
        std::vector<std::vector<std::string>> tutte;
        for (const auto& corsa : registro()) {
            std::vector<std::string> parole;
            for (std::size_t i = 2; i < corsa["argv"].size(); ++i) parole.push_back(corsa["argv"][i]);
            tutte.push_back(std::move(parole));
        }
        return tutte;
    }
};

// Confirm boxes answered in turn by a list of answers (no once the list is used up), each noted.
class DialoghiInFila : public guscio::Dialoghi {
public:
    void rispondi(std::initializer_list<bool> risposte) {
        std::lock_guard blocco(m_mutex);
        m_risposte.assign(risposte);
    }
    std::vector<guscio::RichiestaConferma> conferme() const {
        std::lock_guard blocco(m_mutex);
        return m_conferme;
    }

    void messaggio(const std::string&, const std::string&) override {}
    bool conferma(const guscio::RichiestaConferma& richiesta) override {
        std::lock_guard blocco(m_mutex);
        m_conferme.push_back(richiesta);
        if (m_risposte.empty()) return false;
        const bool risposta = m_risposte.front();
        m_risposte.pop_front();
        return risposta;
    }
    std::optional<std::string> scegli_cartella(const std::string&) override { return std::nullopt; }
    std::vector<std::string> scegli_file(const guscio::RichiestaFile&) override { return {}; }

private:
    mutable std::mutex m_mutex;
    std::deque<bool> m_risposte;
    std::vector<guscio::RichiestaConferma> m_conferme;
};

class EventiMuti : public guscio::Eventi {
public:
    void emetti(std::string_view, const json&) override {}
};

// The fake Kit with a shell whose confirm boxes answer from a list.
struct KitConDialoghi : KitFinto {
    DialoghiInFila dialoghi;
    EventiMuti eventi;
    guscio::Applicazione app{dialoghi, eventi, std::nullopt};
};

}  // namespace vrk::prova
