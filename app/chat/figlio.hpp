// The chat's Claude Code child: its command line, its start and the two threads that serve it.
#pragma once

#include "app/chat/stato.hpp"
#include "piattaforma/esito.hpp"
#include "piattaforma/fd.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vrk::chat::interno {

struct ParametriFiglio {
    bool modo_auto = false;
    std::string modello{};
    std::optional<std::string> sessione{};  // resumed with --resume
    std::string prompt{};                   // after --append-system-prompt
    std::vector<std::string> permesse{};    // after --allowedTools
    std::string impostazioni{};             // after --settings; empty: the chat's rules alone
};

// The arguments after the program.
std::vector<std::string> argomenti_chat(const ParametriFiglio& parametri);
// "opus", "haiku" or "sonnet"; any other name is "sonnet".
std::string modello_valido(std::string_view modello);
// The system prompt with the connections summary after one space, when there is one.
std::string prompt_con_collegamenti(bool inglese, std::string_view collegamenti);
// A Claude Code installed through npm: a path ending in .cmd or .bat, in any case.
bool e_claude_npm(std::string_view percorso);
// The refusal for such an installation, in the current language.
std::string rifiuto_npm();

// Starts a child for the folder, with the lock held and no child running; its first request
// (initialize) goes into `lotto`. Answers whether it resumes the folder's session, or the refusal.
// On a refusal the state is unchanged.
// Marks the folder trusted for Claude Code in ~/.claude.json; a folder already marked in a file
// unchanged since (size and modification time) is not read again. Called before the chat's lock
// is taken, so that the start under the lock finds it done.
void segna_fidata(std::string_view home, std::string_view cartella);
// The same ahead of a start, without the dry-run record: that one belongs to the start itself.
void prepara_fidata(std::string_view home, std::string_view cartella);

Esito<bool> avvia_claude_chat(const ContestoChat& contesto, StatoChat& stato, std::string_view cartella,
                              std::string_view stop, Lotto& lotto);

// Thread body of the standard-error collector: chunks of at most 2048 bytes appended to the
// buffer, decoded as UTF-8 with replacement characters; beyond 64000 bytes only the last 32000
// are kept.
void raccogli_errori_processo(Fd tubo, std::shared_ptr<ErroriFiglio> errori);
// Appends one chunk and bounds the buffer (`resto` carries a character cut by the chunk's end).
void aggiungi_errori(std::string& testo, std::string& resto, std::string_view pezzo);

// A line of the child's output that is not a JSON object, kept for the error classification: the
// first 500 characters of each, while the sample holds less than 4000 bytes.
inline constexpr std::size_t massimo_altro = 4000;
inline constexpr std::size_t caratteri_altro = 500;
void aggiungi_altro(std::string& altro, std::string_view riga);

// One line of the running child's output, with the lock held: a JSON object to the stream
// handling (streamed text by the fast road), any other line to the sample.
Lotto gestisci_riga_claude(std::string_view riga, const ConfigurazioneChat& configurazione, StatoChat& stato);

// Thread body of the reader (lettore.cpp): every line of the child's output until its end.
void leggi_uscita_chat(ContestoChat contesto, std::uint64_t generazione, Fd uscita);

}  // namespace vrk::chat::interno
