// Self-update: what other modules see of it.
#pragma once

#include "piattaforma/custodito.hpp"
#include "piattaforma/json.hpp"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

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

// Where downloaded installers wait: the local application data folder (POSIX: the XDG data
// folder) joined with the application identifier, "cache" and "aggiornamento"; in dry-run mode
// home/.velandrino-cache/aggiornamento. Nothing is created.
std::string cartella_cache_aggiornamento();

inline constexpr std::string_view inizio_installatore = "Velandrino-VRK77-Windows-";

// Deletes the installers and partial downloads that earlier runs left in the cache folder (names
// that begin with "Velandrino-VRK77-Windows-" and end with ".exe" or ".part"). Failures are
// skipped. Run once at every start, on a thread of its own.
void pulisci_cache_aggiornamento();

}  // namespace vrk::aggiornamento
