#include "app/comandi/comandi.hpp"

namespace vrk::comandi {

// FIXME: the dispatcher's table comes next; until then no name is a command.
struct Smistatore::Stato {
    guscio::Applicazione& app;
};

Smistatore::Smistatore(guscio::Applicazione& app) : m_stato(std::make_unique<Stato>(Stato{app})) {}
Smistatore::~Smistatore() = default;

bool Smistatore::smista(guscio::Chiamata&&) { return false; }

}  // namespace vrk::comandi
