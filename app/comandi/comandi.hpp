// The command dispatcher: the one handler of every call from the page.
#pragma once

#include "guscio/guscio.hpp"

#include <memory>

namespace vrk::comandi {

class Smistatore {
public:
    // Builds the managed records in their empty state; `app` outlives the dispatcher.
    explicit Smistatore(guscio::Applicazione& app);
    ~Smistatore();
    Smistatore(const Smistatore&) = delete;
    Smistatore& operator=(const Smistatore&) = delete;

    // True when a command took the call (it replies now or later); false for an unknown name.
    bool smista(guscio::Chiamata&& chiamata);

private:
    struct Stato;
    std::unique_ptr<Stato> m_stato;
};

}  // namespace vrk::comandi
