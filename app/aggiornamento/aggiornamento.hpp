// Self-update: what other modules see of it.
#pragma once

#include "piattaforma/custodito.hpp"
#include "piattaforma/json.hpp"

#include <atomic>
#include <memory>
#include <optional>

namespace vrk::aggiornamento {

struct StatoAggiornamento {
    std::optional<json> controllo;  // the last answer of the update check; nothing checked yet
    bool scaricamento = false;      // a download is running
};

// The self-update of the whole run, in two shared parts: the state behind its lock, and the
// cancel flag, which a running download reads without taking that lock. At start nothing has been
// checked, nothing downloads and nothing is cancelled.
struct Aggiornamento {
    std::shared_ptr<Custodito<StatoAggiornamento>> stato = std::make_shared<Custodito<StatoAggiornamento>>();
    std::shared_ptr<std::atomic<bool>> annullato = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace vrk::aggiornamento
