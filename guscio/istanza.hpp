// At most one running copy of the application per user: a lock file held for the whole run and
// a private Unix socket on which a second start knocks, hands over its arguments and ends.
// GApplication's D-Bus uniqueness is not used: without a session bus it silently lets every start
// through.
#pragma once

#include "piattaforma/esito.hpp"
#include "piattaforma/fd.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vrk::guscio {

// What a second start hands to the running copy (which ignores both, as it only comes forward).
struct Richiamo {
    std::vector<std::string> argomenti;
    std::string cartella;  // the second start's working folder
};

// Where the lock and the socket live: $XDG_RUNTIME_DIR, else the user's cache folder.
std::string cartella_istanza();

class IstanzaUnica {
public:
    // Takes the lock `<id>.lock` in `cartella` and listens on `<id>.sock`. When another process
    // holds the lock, hands it `richiamo` and answers nothing: this process should then end.
    static Esito<std::optional<IstanzaUnica>> prendi(const std::string& cartella, std::string_view id,
                                                     const Richiamo& richiamo);

    // The listening socket: readable when a second start knocks.
    int descrittore() const noexcept { return m_ascolto.get(); }
    // Takes one knock. Nothing when the caller is another user or says nothing readable in time.
    std::optional<Richiamo> accetta();

private:
    IstanzaUnica(Fd blocco, Fd ascolto) : m_blocco(std::move(blocco)), m_ascolto(std::move(ascolto)) {}

    Fd m_blocco;  // the flock lasts as long as this descriptor
    Fd m_ascolto;
};

}  // namespace vrk::guscio
