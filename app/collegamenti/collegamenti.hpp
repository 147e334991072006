// Google links: what other modules see of them. Also the cancellable sign-in slot and the wait
// for a sign-in child, which the Outlook sign-in shares.
#pragma once

#include "app/comune/processo.hpp"
#include "guscio/guscio.hpp"
#include "piattaforma/custodito.hpp"
#include "piattaforma/esito.hpp"
#include "piattaforma/json.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/processo.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vrk::collegamenti {

// A cancellable sign-in slot: at most one running sign-in child. The record that holds it keeps
// it behind a mutex; the child is ended and reaped whenever it leaves the slot.
struct PostoAccesso {
    std::optional<processo::Figlio> figlio{};
    // Counts the children stored, so that a waiting command tells its own child from a newer one
    // that replaced it.
    std::uint64_t turno = 0;
};

// The running Google authorisation, one for the whole run. At start no authorisation runs.
struct Autorizzazione : PostoAccesso {};

// Runs `azione` on the slot with its lock held. The slot operations work through it, so that the
// Google and the Outlook records, two types, share them.
using ConPosto = std::function<void(const std::function<void(PostoAccesso&)>& azione)>;

template <class Posto>
ConPosto con_posto(Custodito<Posto>& custodito) {
    return [&custodito](const std::function<void(PostoAccesso&)>& azione) {
        auto posto = custodito.blocca();
        azione(*posto);
    };
}

// Takes the child out of the slot, ends and reaps it. With `turno`, only that sign-in's child is
// ended (a newer one stays). Nothing happens on an empty slot.
void annulla_figlio(const ConPosto& posto, std::optional<std::uint64_t> turno = std::nullopt);

// The value when it is an object whose `evento` is the text "apri".
const json* evento_apri(const std::optional<json>& valore);

// How long a sign-in child is waited for after its open event: `attesa_secondi` (a whole number
// of 0 or more) capped at 900, plus 20 seconds; 320 seconds without a usable value.
std::chrono::seconds limite_attesa(const json* evento);

// Whether a sign-in address is the expected one: under 4001 bytes, without white space or control
// characters, beginning with `inizio` (scheme, host, path and "?"); or, with a loopback `base`
// ("http://127.0.0.1:" and more than 16 bytes, trailing "/" dropped), beginning with the base,
// "/", then `inizio` without its scheme (the local fake serves the real path under its own port,
// with the host name as the first path segment).
bool indirizzo_accesso_valido(std::string_view indirizzo, std::string_view inizio, std::optional<std::string_view> base);

// A Kit module's script as a child: Python, the script and the arguments, in the work folder, the
// base environment for the home plus no byte-code files, UTF-8 output, no browser (the
// application checks and opens what the module wants opened) and `variabili`. Starts nothing.
processo::DescrizioneComando comando_modulo(std::string_view cartella, std::string_view script,
                                            std::span<const std::string> argomenti, const comune::Variabili& variabili);

// What makes one sign-in different from another.
struct RegoleAccesso {
    Testo non_parte;                 // the start failure's text, followed by the system's
    std::string_view variabile_base; // the local fake's address, read in dry-run mode only
    std::string_view inizio;         // the expected address's beginning
    std::string_view riga_log;       // the dry-run log line when the address is fetched
    bool raccogli_errori = false;    // keep the child's standard error (otherwise discarded)
};

enum class FineAccesso { Finito, Annullato, TempoScaduto, IndirizzoRifiutato };

struct EsitoAccesso {
    FineAccesso fine = FineAccesso::Finito;
    int codice = 0;       // the exit code, for Finito
    std::string uscita{};  // the standard-output lines joined with "\n"
    std::string errori{};  // the standard error, when it was kept
};

// Starts the sign-in child, keeps it in the slot and waits: up to 30 seconds for its first line;
// when that is an open event, its address is checked and opened (in dry-run mode followed with
// curl instead); then the slot is polled every 200 ms until the child ends, the slot is
// cancelled or replaced (Annullato), or the waiting limit passes (TempoScaduto, the child ended).
// A refused address ends the child (IndirizzoRifiutato). Errors: the start failure (Avvio), and
// the opener's refusal or failure, after which the child is ended too.
Esito<EsitoAccesso> segui_accesso(const ConPosto& posto, processo::DescrizioneComando comando,
                                  const RegoleAccesso& regole);

// Whether the page may have an address opened: one of the fixed pages (also followed by "?" and
// a query), or an address of at most 399 bytes, without blanks or control characters, under one
// of the consoles of the linked services.
bool link_console(std::string_view indirizzo);

// The Google commands. Each checks the work folder and the Kit's Google module first.
Esito<json> collegamento(std::string cartella, std::string fornitore, std::string azione, std::optional<json> valori);
Esito<json> collegamento_file(guscio::Applicazione& app, std::string cartella);
Esito<json> collegamento_autorizza(Custodito<Autorizzazione>& autorizzazione, std::string cartella, std::string accesso);
Esito<void> collegamento_annulla(Custodito<Autorizzazione>& autorizzazione);
Esito<json> collegamento_conferma(guscio::Applicazione& app, std::string cartella, std::string fornitore,
                                  std::string azione, std::optional<json> valori);
// `azione` "token-sviluppatore" or "token" (the developer token, on the module's input) or "app"
// (the project key's text, in a private file that is removed after the module's run).
Esito<json> collegamento_segreto(std::string cartella, std::string fornitore, std::string azione,
                                 std::optional<json> valori, std::vector<std::string> segreti);

}  // namespace vrk::collegamenti
