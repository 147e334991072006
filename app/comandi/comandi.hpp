// The command dispatcher: the one handler of every call from the page.
#pragma once

#include "guscio/guscio.hpp"

#include <memory>

namespace vrk::comandi {

class Motore;

class Smistatore {
public:
    // Builds the managed records in their empty state; `app` outlives the dispatcher and every
    // task it starts (tasks are detached and may still run when the process ends).
    explicit Smistatore(guscio::Applicazione& app);
    ~Smistatore();
    Smistatore(const Smistatore&) = delete;
    Smistatore& operator=(const Smistatore&) = delete;

    // True when a command took the call: a sync command has replied before this returns, a task
    // command replies later from a thread of its own. False for a name that is not a command:
    // the call is then left untouched and unanswered, for the shell to reject with its
    // "Command <name> not found". Called on the UI thread.
    bool smista(guscio::Chiamata&& chiamata);

    // Ends what the managed records keep running, before the process exits.
    void chiudi_record();

private:
    std::unique_ptr<Motore> m_motore;
};

// The headless command runner `velandrino-comando`: runs one command without a window, prints its
// reply and the events as JSON lines, and ends the process with its exit status (tasks may still
// be running: they end with it).
[[noreturn]] void esegui_senza_finestra(int argc, char** argv);

}  // namespace vrk::comandi
