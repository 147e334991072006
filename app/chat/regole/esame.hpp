// The judgement of one shell command as the shell runs it: which programs its simple commands
// start (after the wrappers that run the rest of their words), with which options, and which
// paths they read, write or remove, each path judged by the shared path rules from the folder
// the command's own `cd` left it in. Used by the guard rails, the permission decision and the
// test of commands that may be remembered.
#pragma once

#include "app/chat/regole/percorsi.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vrk::chat::regole {

struct EsameComando {
    // The refusal, already in the current language.
    std::optional<std::string> rifiuto;
    // The customer must see the command's card whatever Claude Code's permission mode.
    bool sempre = false;
    // Sentences the card adds, in the current language: a Git folder that Git would read, a file
    // that runs by itself.
    std::vector<std::string> avvisi;
    // It uses an option that follows links (grep -R, rg -L, ls -L, ...): never a standing
    // permission, whatever the folder holds today.
    bool segue_collegamenti = false;
};

// The command judged; with `luoghi` null no path is looked at and only the programs and their
// options are judged.
EsameComando esamina_comando(std::string_view comando, const Luoghi* luoghi);

}  // namespace vrk::chat::regole
