// The thread that decides a child's permission requests, one after the other in their order.
#include "app/chat/stato.hpp"

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace vrk::chat::interno {

struct Decisioni::Coda {
    std::mutex mutex;
    std::condition_variable segnale;
    std::deque<RichiestaPermesso> richieste;  // guarded by mutex
    bool chiusa = false;                      // guarded by mutex
    bool avviata = false;                     // guarded by mutex
    ContestoChat contesto;                    // handed to the thread, which alone keeps it
};

namespace {

// Each verdict goes back under the chat lock, unless its child is gone or its request was
// withdrawn or closed meanwhile.
void decidi_tutte(std::shared_ptr<Decisioni::Coda> coda, ContestoChat contesto) {
    for (;;) {
        RichiestaPermesso richiesta;
        {
            std::unique_lock blocco(coda->mutex);
            coda->segnale.wait(blocco, [&] { return coda->chiusa || !coda->richieste.empty(); });
            if (coda->richieste.empty()) return;
            richiesta = std::move(coda->richieste.front());
            coda->richieste.pop_front();
        }
        auto verdetto = decidi_richiesta(richiesta, *contesto.configurazione);
        Lotto lotto;
        {
            Blocco stato(*contesto.condiviso);
            if (stato.avvelenato() || !stato->figlio || stato->figlio->generazione != richiesta.generazione ||
                stato->in_decisione.erase(richiesta.id_richiesta) == 0)
                continue;
            applica_verdetto(std::move(richiesta), std::move(verdetto), *contesto.configurazione, *stato, lotto);
        }
        (void)consegna(contesto, std::move(lotto));
    }
}

void corpo(std::shared_ptr<Decisioni::Coda> coda, ContestoChat contesto) {
    // As on the reader: an exception ends this thread, never the application; a lock it held is
    // left poisoned, and the chat says so to the next command.
    try {
        decidi_tutte(std::move(coda), std::move(contesto));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Velandrino VRK77: the chat's decisions ended with an exception: %s\n", e.what());
    }
}

}  // namespace

Decisioni::Decisioni(const ContestoChat& contesto) : m_coda(std::make_shared<Coda>()) { m_coda->contesto = contesto; }

Decisioni::~Decisioni() {
    {
        std::lock_guard blocco(m_coda->mutex);
        m_coda->chiusa = true;
        // A thread never started would otherwise keep the chat alive through its context.
        m_coda->contesto = {};
    }
    m_coda->segnale.notify_all();
}

bool Decisioni::manda(RichiestaPermesso richiesta) {
    std::lock_guard blocco(m_coda->mutex);
    if (!m_coda->avviata) {
        try {
            std::thread(corpo, m_coda, std::exchange(m_coda->contesto, {})).detach();
        } catch (const std::system_error&) {
            return false;
        }
        m_coda->avviata = true;
    }
    m_coda->richieste.push_back(std::move(richiesta));
    m_coda->segnale.notify_one();
    return true;
}

}  // namespace vrk::chat::interno
