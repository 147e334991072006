// Chat with Claude Code: what other modules see of it.
#pragma once

#include <mutex>

namespace vrk::chat {

// The chat of the whole run, shared by every chat command and guarded by its own locks. At start
// there are no sessions and no pending permission requests, and no reply is running.
struct Chat {
    // FIXME: the sessions and the pending requests arrive with the chat commands.
    mutable std::mutex mutex;
    bool risposta_in_corso = false;  // a Claude Code reply is running; set and cleared by the chat
};

// Whether a Claude Code reply is running now.
inline bool chat_occupata(const Chat& chat) {
    std::lock_guard blocco(chat.mutex);
    return chat.risposta_in_corso;
}

}  // namespace vrk::chat
