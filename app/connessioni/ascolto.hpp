// The Kit listener's configuration: what the listener service is given to run Claude Code for a
// message from the phone. Private to the module.
#pragma once

#include "app/connessioni/connessioni.hpp"
#include "piattaforma/percorsi.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vrk::connessioni::interno {

inline constexpr std::string_view formato_ascolto = "velandrino-ascolto/1";

// The listener's system prompt: the chat's, a sentence for messages from the phone, and the
// connections summary.
std::string prompt_ascolto(std::string_view home, bool inglese);

// Claude Code's arguments for one message: permission mode, model, prompt, the chat's settings
// (`impostazioni`: its ask rules and the application's hook), the allowed tools (fewer while
// actions are paused), the never-allowed table and the message folder. The prompt is one
// argument, whatever it holds.
std::vector<std::string> argomenti_ascolto(std::string_view modello, bool modo_auto, std::string_view prompt,
                                           std::string_view impostazioni, std::string_view cartella_messaggi, bool pausa);

// The listener's fixed answers for its failure situations, in the current language and in this
// computer's wording.
json testi_ascolto();

// Whether the voice-note preparation that the Telegram activation started is still running.
bool preparazione_vocali_in_corso() noexcept;

// The PATH the listener gives its children: the folders in order, then the process's PATH when
// it is not empty, joined with the system's separator.
VRK_OSPITE_WINDOWS namespace windows {
std::string unisci_path(std::span<const std::string> cartelle, std::string_view path);
}
VRK_OSPITE_POSIX namespace posix {
std::string unisci_path(std::span<const std::string> cartelle, std::string_view path);
}

}  // namespace vrk::connessioni::interno
