// Remote listener and connection checks: what other modules see of them.
#pragma once

#include "guscio/guscio.hpp"
#include "piattaforma/json.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace vrk::connessioni {

// Claude Code's own account state, as `claude auth status --json` reports it.
struct LoginClaude {
    std::optional<bool> accesso;        // loggedIn; nothing when unknown
    std::optional<std::string> piano;   // the plan, lower case
    std::optional<std::string> account; // the address, masked: "m***@esempio.it"
};

// Runs Claude Code's account status for the home, bounded to 20 seconds; everything unknown when
// Claude Code is missing, does not answer in time or answers no JSON.
LoginClaude leggi_login_claude(std::string_view home);
// The reading of that answer.
LoginClaude login_da_stato(const json& stato);

// Starts the remote listener from its configuration in the data folder; at every start, on a
// thread of its own, and after a change of the Claude working mode.
void avvia_ascolto(guscio::Applicazione& app);

}  // namespace vrk::connessioni
