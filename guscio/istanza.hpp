// At most one running copy of the application per user: a lock held for the whole run and a
// private channel on which a second start knocks, hands over its arguments and ends. On POSIX the
// lock is a file's flock and the channel a Unix socket (GApplication's D-Bus uniqueness is not
// used: without a session bus it silently lets every start through); on Windows they are a named
// mutex of the session and a named pipe only the user may open (windows/istanza.cpp).
#pragma once

#include "piattaforma/esito.hpp"
#include "piattaforma/fd.hpp"

#include <memory>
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

// Where the lock and the socket live: $XDG_RUNTIME_DIR, else the user's cache folder. On Windows
// the named objects live in the system's namespaces and this folder (the local application data)
// only tells one place's copies from another's.
std::string cartella_istanza();

// The knock as it travels: one JSON line. Nothing when the line is not a JSON object.
std::string messaggio_richiamo(const Richiamo& richiamo);
std::optional<Richiamo> leggi_richiamo(std::string_view riga);

class IstanzaUnica {
public:
    // Takes the lock `<id>.lock` in `cartella` and listens on `<id>.sock`. When another process
    // holds the lock, hands it `richiamo` and answers nothing: this process should then end.
    static Esito<std::optional<IstanzaUnica>> prendi(const std::string& cartella, std::string_view id,
                                                     const Richiamo& richiamo);

    IstanzaUnica(IstanzaUnica&&) noexcept;
    IstanzaUnica& operator=(IstanzaUnica&&) noexcept;
    ~IstanzaUnica();

#ifdef _WIN32
    // An event handle, signalled when a second start knocks: the window's loop waits on it.
    void* evento() const noexcept;
#else
    // The listening socket: readable when a second start knocks.
    int descrittore() const noexcept;
#endif
    // Takes one knock. Nothing when the caller is another user or says nothing readable in time.
    std::optional<Richiamo> accetta();

private:
    struct Nativo;  // the lock and the channel, in each system's backend
    explicit IstanzaUnica(std::unique_ptr<Nativo> nativo);
    std::unique_ptr<Nativo> m_nativo;
};

}  // namespace vrk::guscio
