// The shared start of a child on POSIX systems, for the backends of this folder only: the
// runner's children and the pseudo-console's both go through it.
#pragma once

#include "piattaforma/processo.hpp"

#include <spawn.h>

namespace vrk::processo::interno {

struct Avvio {
    std::string programma;  // absolute
    std::vector<std::string> argomenti;  // argv, the program's name as given first
    Ambiente ambiente;
    std::optional<std::string> cartella;
};

// Resolves the program and builds argv and the environment; fails with Avvio.
Esito<Avvio> prepara(const DescrizioneComando& descrizione);

enum class Separazione { Gruppo, Sessione };

// Starts the child. `azioni` holds the caller's stream set-up; the working folder and the
// closing of every other descriptor are added after it. The child leads a new process group, or
// a new session (for a terminal of its own). Signals ignored here are reset for the child.
Esito<pid_t> genera(const Avvio& avvio, posix_spawn_file_actions_t* azioni, Separazione separazione);

}  // namespace vrk::processo::interno
