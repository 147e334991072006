#include "app/connessioni/connessioni.hpp"

namespace vrk::connessioni {

// FIXME: the remote listener arrives with its own subsystem; until then there is nothing to start.
void avvia_ascolto(guscio::Applicazione&) {}

}  // namespace vrk::connessioni
