// What the chat's tests share: a chat state with a pretend child whose input the test reads, in a
// temporary home in dry-run mode.
#pragma once

#include "app/chat/stato.hpp"
#include "piattaforma/lingua.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vrk::chat::interno {

using prova::LinguaTemporanea;

class ConFiglio : public ::testing::Test {
protected:
    ConFiglio() {
        std::filesystem::create_directories(lavoro);
        configurazione.home = home.testo();
        configurazione.file_chat = (home / ".velandrino-supporto" / "chat.json").string();
        configurazione.modello = "sonnet";
        configurazione.modo_auto = false;
        metti_figlio(false);
    }

    // A child of generation 1 that runs nothing: its lines stay in the batches.
    void metti_figlio(bool modo_auto) {
        stato.figlio.emplace(SessioneClaude{
            .processo = {},
            .ingresso = std::make_shared<Ingresso>(Fd()),
            .cartella = lavoro.string(),
            .modello = "sonnet",
            .stop = "",
            .generazione = 1,
            .inglese = false,
            .modo_auto = modo_auto,
            .auto_impostato = modo_auto,
        });
        stato.generazione = 1;
    }

    Lotto gestisci(const json& messaggio) { return gestisci_messaggio_claude(messaggio, configurazione, stato); }

    // Every event of the messages in order.
    std::vector<json> eventi_di(const std::vector<json>& messaggi) {
        std::vector<json> eventi;
        for (const auto& m : messaggi)
            for (auto& e : gestisci(m).eventi) eventi.push_back(std::move(e));
        return eventi;
    }

    std::string registro() const {
        return prova::leggi_file(lavoro / "registro" / "approvazioni.md").value_or("");
    }

    prova::VariabileTemporanea a_secco{"VRK_INSTALLER_DRY_RUN", "1"};
    prova::CartellaTemporanea home;
    prova::VariabileTemporanea variabile_home{"HOME", home.testo()};
    std::filesystem::path lavoro = home / "sistema";
    LinguaTemporanea italiano{false};
    ConfigurazioneChat configurazione;
    StatoChat stato;
};

// The lines of a batch as JSON values.
inline std::vector<json> righe_di(const Lotto& lotto) {
    std::vector<json> righe;
    for (const auto& [ingresso, riga] : lotto.righe) righe.push_back(json::parse(riga));
    return righe;
}

}  // namespace vrk::chat::interno
