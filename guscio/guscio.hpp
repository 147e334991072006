// The desktop shell as the rest of the system sees it: the calls that arrive from the page, and
// the facilities (dialogs, events to the page) that commands may use. No GTK or WebKit type
// appears here; guscio/gtk/ implements these for the real window, and the headless command
// runner and the tests bring their own.
//
// The page reaches the native side through one global object, `window.__GUSCIO__`, injected
// before any page script: `core.invoke(comando, argomenti)` and `event.listen(nome, gestore)`,
// then `dialog` and `opener`.
#pragma once

#include "piattaforma/json.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace vrk::guscio {

// The reply channel of one call. Exactly one reply goes out: the first of `risolvi` / `rifiuta`
// wins, and a call dropped without a reply is rejected, so the page never waits forever.
class Risposta {
public:
    using Invia = std::move_only_function<void(bool riuscita, json valore)>;

    Risposta() = default;
    explicit Risposta(Invia invia) : m_invia(std::move(invia)) {}
    // A moved-from move_only_function is left in an unspecified state, so the source is emptied
    // explicitly: only one owner may ever send the reply.
    Risposta(Risposta&& altra) noexcept : m_invia(std::exchange(altra.m_invia, nullptr)) {}
    Risposta& operator=(Risposta&& altra) noexcept {
        if (this != &altra) {
            abbandona();
            m_invia = std::exchange(altra.m_invia, nullptr);
        }
        return *this;
    }
    ~Risposta() { abbandona(); }

    void risolvi(json valore) { invia(true, std::move(valore)); }
    void rifiuta(json valore) { invia(false, std::move(valore)); }
    bool inviata() const noexcept { return !m_invia; }

private:
    void invia(bool riuscita, json valore) {
        if (!m_invia) return;
        auto invia = std::move(m_invia);
        m_invia = nullptr;
        invia(riuscita, std::move(valore));
    }
    void abbandona() { invia(false, json("command ended without a reply")); }

    Invia m_invia;
};

// The body of a call: the JSON arguments, or a raw byte payload (which no command accepts).
struct Byte {
    std::string dati;
};
using Corpo = std::variant<json, Byte>;

struct Chiamata {
    std::string nome;
    Corpo corpo;
    Risposta risposta;
};

struct RichiestaConferma {
    std::string titolo;
    std::string testo;
    std::string etichetta_ok;
    std::string etichetta_annulla;
};

struct FiltroFile {
    std::string nome;                   // "Immagini"
    std::vector<std::string> modelli;   // "*.png", "*.jpg"
};

struct RichiestaFile {
    std::string titolo;
    bool piu_file = false;
    std::vector<FiltroFile> filtri;
    std::optional<std::string> cartella_iniziale;
};

// Native message boxes and pickers. The blocking calls are made from a command's worker thread,
// never from the UI thread; the backend posts to the UI thread and waits for the answer.
class Dialoghi {
public:
    virtual ~Dialoghi() = default;
    // Shows a message box and returns at once.
    virtual void messaggio(const std::string& titolo, const std::string& testo) = 0;
    // True for OK. False for Cancel, for any other way of closing, and when no box can be shown.
    virtual bool conferma(const RichiestaConferma& richiesta) = 0;
    virtual std::optional<std::string> scegli_cartella(const std::string& titolo) = 0;
    // The chosen files; empty when the customer chose none.
    virtual std::vector<std::string> scegli_file(const RichiestaFile& richiesta) = 0;
};

// Events to the page (`chat-evento`, `menu-ricomincia`). Callable from any thread.
class Eventi {
public:
    virtual ~Eventi() = default;
    virtual void emetti(std::string_view nome, const json& dati) = 0;
};

// What a command may use of the shell.
struct Applicazione {
    Dialoghi& dialoghi;
    Eventi& eventi;
    // The application's configuration folder (XDG config home joined with the application
    // identifier); nothing when it cannot be resolved.
    std::optional<std::string> cartella_configurazione;
    // Un-minimises the main window and gives it the focus; callable from any thread, it returns at
    // once. Empty where there is no window.
    std::function<void()> porta_avanti{};
    // Asks the shell to end the application normally (its windows close, the process exits with
    // status 0). Callable from any thread; empty when the shell has no such request, and the
    // caller then ends the process itself.
    std::function<void()> esci{};
    // The step videos are being recorded: the page hides its dry-run mark. Only a dry-run start
    // with the automation switch and --registrazione sets it, never a customer's start.
    bool registrazione = false;
};

// The handler of every page call: true when a command took the call (it then replies, now or
// later), false when the name is not a command (the shell then rejects the call itself with
// "Command <name> not found").
using Gestore = std::function<bool(Chiamata&&)>;

}  // namespace vrk::guscio
