// The bridge between the page and the native side, as text: the three scripts injected before any
// page script, the envelope of a page call and the text of its reply. The GTK backend carries
// these over one script message handler with reply; keeping them here lets them be tested without
// a web view.
#pragma once

#include "guscio/guscio.hpp"
#include "piattaforma/esito.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace vrk::guscio {

// The name of the message handler: `window.webkit.messageHandlers.guscio`.
inline constexpr std::string_view nome_canale = "guscio";

// The core object `window.__GUSCIO__` (`core.invoke`, `event.listen`). Every call it sends
// carries `pagina`, so that calls of a page that has since been reloaded can be told apart.
std::string script_nucleo(std::uint64_t pagina);
// `__GUSCIO__.dialog`; also replaces `window.alert` and `window.confirm` with native boxes.
std::string_view script_dialoghi() noexcept;
// `__GUSCIO__.opener`; also hands the customer's clicks on outside links to the system.
std::string_view script_apertura() noexcept;
// The body of the function that delivers one event to the page; `nome` and `dati` (the payload as
// JSON text) are its arguments, never part of its text.
std::string_view corpo_evento() noexcept;

enum class Destinatario {
    Comando,   // the application's commands
    Dialogo,   // the shell's dialog facility
    Apertura,  // the shell's opener facility
    Menu,      // the application menu, reachable only by end-to-end tests (dry run and automation)
};

struct Messaggio {
    std::uint64_t pagina = 0;
    Destinatario destinatario = Destinatario::Comando;
    std::string nome;
    Corpo corpo;
};

// Reads one envelope sent by the core script.
Esito<Messaggio> leggi_messaggio(std::string_view testo);

// What the page's promise receives: {"ok": bool, "valore": ...}, with invalid UTF-8 replaced.
std::string testo_risposta(bool riuscita, const json& valore);

std::string comando_sconosciuto(std::string_view nome);

}  // namespace vrk::guscio
