// Chat with Claude Code: what other modules see of it. The chat runs at most one Claude Code child
// at a time in stream-JSON mode, writes the customer's turns to it, answers its permission
// requests by the chat's rules or through question cards, and tells the page what happens through
// `chat-evento` events.
#pragma once

#include "guscio/guscio.hpp"
#include "piattaforma/esito.hpp"
#include "piattaforma/json.hpp"

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vrk::chat {

namespace interno {
struct Condiviso;  // the chat state behind its lock, shared with the reader thread of the child
}

// The chat of the whole run, shared by every chat command and guarded by its own locks. At start
// there is no child, no session and no pending permission request, and no reply is running. The
// end of the record stops the running child and reaps it.
class Chat {
public:
    Chat();
    ~Chat();
    Chat(const Chat&) = delete;
    Chat& operator=(const Chat&) = delete;

    const std::shared_ptr<interno::Condiviso>& condiviso() const noexcept { return m_condiviso; }

private:
    std::shared_ptr<interno::Condiviso> m_condiviso;
};

// Whether a Claude Code reply is running now; a chat whose lock was left broken reads as not busy.
bool chat_occupata(const Chat& chat);

// Ends what the chat keeps running: the pending questions are closed and the child is killed and
// reaped. For the end of the application, which exits without running destructors.
void chiudi_chat(Chat& chat);

// Interrupts the turn in progress without killing Claude Code: the pending questions are refused,
// Claude Code gets an interrupt request and the turn ends with `fine` and `fermato`. `per_stop`
// when a STOP switch was turned on (the page is also told so). The error is the text of a chat
// that cannot be prepared (Claude Code missing); callers that only want the turn stopped may
// ignore it.
enum class PerStop { No, Si };
Esito<> interrompi_chat(guscio::Applicazione& app, Chat& chat, PerStop per_stop);

// The rules that every Claude Code run of the system gets after --disallowedTools, in order.
std::span<const std::string_view> regole_vietate_fisse() noexcept;

// The application's hook program, which Claude Code runs before every tool call (see
// regole::decidi_gancio): its path when it is present and refuses a probe request in this
// folder; nothing otherwise. A program that answered is not asked again while its file stays the
// same (noted in the support folder, giudice-provato.json, for later processes too).
// VRK_GIUDICE names another program in dry-run mode.
std::optional<std::string> gancio_pronto(std::string_view cartella, std::string_view home);
// The text after --settings for a Claude Code run with the chat's rules in `cartella`: the chat's
// settings, with the hook when there is one ready.
std::string impostazioni_con_regole(const std::optional<std::string>& gancio, std::string_view cartella, std::string_view home);
// What the customer is told when a chat starts without the hook, in the current language.
std::string avviso_senza_gancio();

// The system prompt that the chat's Claude Code gets after the rules of Claude Code's own
// (--append-system-prompt), in the current language, without the connections summary.
std::string prompt_chat(bool inglese);
// The state of the customer's connections as the chat tells it to Claude at the start.
std::string stato_collegamenti_prompt(std::string_view home, bool inglese);

// ---------------------------------------------------------------------------------------------
// The page's commands. Each error's message is the text the page shows.

Esito<json> chat_invia(guscio::Applicazione& app, Chat& chat, std::string cartella, std::string messaggio);
Esito<void> chat_rispondi(guscio::Applicazione& app, Chat& chat, std::string id, std::string scelta);
Esito<void> chat_ferma(guscio::Applicazione& app, Chat& chat);
Esito<void> chat_nuova(guscio::Applicazione& app, Chat& chat, std::string cartella);
Esito<json> chat_stato(guscio::Applicazione& app, Chat& chat, std::string cartella);
Esito<void> chat_dimentica(guscio::Applicazione& app, Chat& chat, std::string cartella);
Esito<void> chat_revoca(guscio::Applicazione& app, Chat& chat, std::string cartella, std::string regola);
Esito<void> chat_apri_registro(std::string cartella);
Esito<json> chat_conferma_mac(guscio::Applicazione& app, std::optional<std::string> cosa);
Esito<json> chat_allega(guscio::Applicazione& app, std::string cartella);
Esito<bool> stop_acceso();

}  // namespace vrk::chat
