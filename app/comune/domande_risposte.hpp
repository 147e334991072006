// Programs that ask questions on a terminal: run in the invisible terminal, watched, and answered
// with prepared texts in order, each when its prompt appears. Also the cleaner of terminal escape
// sequences and the live-output pump of a terminal session that a sign-in keeps open.
#pragma once

#include "app/comune/processo.hpp"
#include "piattaforma/esito.hpp"
#include "piattaforma/processo.hpp"
#include "piattaforma/pseudo.hpp"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vrk::comune {

struct AttesaRisposta {
    std::string attesa;    // text to wait for on the screen (plain, case-sensitive; empty always matches)
    std::string risposta;  // text to type, followed by one carriage return
};

struct RisultatoRisposte {
    std::int32_t codice = -1;  // -1 when the exit code cannot be read
    std::string testo;         // the screen text, escape sequences and carriage returns removed
};

// Runs the command in the invisible terminal (batch programs refused) and types each answer when
// the text after the previous answer shows its prompt. Typed answers read "[nascosto]" in the
// returned text. Errors: Avvio "Il modulo non parte: ..." / "The module doesn’t start: ...";
// TempoScaduto in the runner's words (the program killed), with the time-out rule of the runner.
Esito<RisultatoRisposte> esegui_con_risposte(const processo::DescrizioneComando& comando,
                                             std::span<const AttesaRisposta> risposte, std::uint64_t secondi);

// The first argument is the program; the base environment for `home` plus `variabili` in order;
// working folder `cartella`. An empty list is Argomenti "programma vuoto".
Esito<RisultatoRisposte> esegui_programma_kit(std::span<const std::string> argomenti,
                                              std::span<const AttesaRisposta> risposte, std::string_view home,
                                              std::string_view cartella, std::uint64_t secondi,
                                              const Variabili& variabili);

// The same with one prompt and its answer, and an optional working folder.
Esito<RisultatoRisposte> esegui_argv(std::span<const std::string> argomenti, std::string_view attesa,
                                     std::string_view risposta, std::string_view home,
                                     std::optional<std::string_view> cartella, std::uint64_t secondi,
                                     const Variabili& variabili);

// Control sequences (ESC [ ... letter or ~), operating-system commands (ESC ] ... BEL or ESC \)
// and lone escapes removed; linear in the text.
std::string togli_sequenze_terminale(std::string_view testo);

struct TestoCondiviso {
    std::mutex mutex;
    std::string testo;
};

// Thread body: every 300 ms the first 64000 characters of the cleaned screen text replace the
// shared text, until the program ends (a last copy is made then) or the pump is the session's last
// holder.
void pompa_pseudoconsole(std::shared_ptr<pseudo::SessionePseudo> sessione, std::shared_ptr<TestoCondiviso> testo);

}  // namespace vrk::comune
