// The dispatcher's engine: finds the command of a call, reads its records and arguments, runs its
// body inline or on a thread of its own, and sends the one reply.
#pragma once

#include "app/comandi/legame.hpp"
#include "guscio/guscio.hpp"

#include <memory>
#include <span>

namespace vrk::comandi {

struct StatoMotore;  // what the engine shares with its running tasks

class Motore {
public:
    // `gestori` holds the body of comandi[i] in row i and lives as long as the program (a
    // detached task still uses it); `app` must outlive every task too.
    Motore(guscio::Applicazione& app, std::span<const Gestore> gestori);

    // False for a name that is not a command: the call is then left as it was, unanswered, for
    // the shell to reject. True otherwise: a sync command has replied before this returns, a task
    // command replies from its own thread.
    bool smista(guscio::Chiamata&& chiamata);

    Registro& registro() noexcept;

    // Ends what the managed records keep running (the chat's Claude Code child, the media link's
    // sign-in child: killed and reaped), for the end of the process, which runs no destructors.
    void chiudi_record();

private:
    std::shared_ptr<StatoMotore> m_stato;
};

}  // namespace vrk::comandi
