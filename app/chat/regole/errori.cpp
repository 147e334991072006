// Claude Code's failures sorted into a few classes with a sentence the customer can act on, the
// last failure kept for the diagnostics page, and the chat's events in this computer's words.
#include "app/chat/regole/interno.hpp"

#include "app/comune/log.hpp"
#include "app/comune/redazione.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/parole.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/privato.hpp"
#include "piattaforma/tempo.hpp"
#include "piattaforma/testo.hpp"
#include "piattaforma/unicode.hpp"

#include <algorithm>
#include <array>

namespace vrk::chat::regole {

namespace {

inline constexpr auto frasi_limiti = std::to_array<std::string_view>({
    "usage limit", "rate limit", "rate_limit", "limit reached", "limit exceeded", "hit your limit", "hit your usage limit",
    "reached your limit", "reached your usage limit", "limit will reset", "limite di utilizzo", "out of usage", "out of extra usage",
});
inline constexpr auto frasi_piano = std::to_array<std::string_view>({
    "pro or max", "pro/max", "max or pro", "requires a claude pro", "requires a pro", "requires claude pro", "subscription required",
    "subscription is required", "no active subscription", "does not have access to claude code", "doesn't have access to claude code",
    "upgrade to claude pro", "upgrade to pro", "not included in your plan", "free plan",
});
inline constexpr auto frasi_accesso = std::to_array<std::string_view>({
    "oauth access token is invalid", "oauth token has expired", "oauth token is invalid", "token has been revoked", "invalid api key",
    "invalid bearer token", "please run /login", "not logged in", "failed to authenticate", "authentication_failed",
    "authentication_error", "invalid x-api-key", "api error: 401",
});
inline constexpr auto frasi_accesso_403 = std::to_array<std::string_view>({"oauth", "token", "credential", "permission_error"});
inline constexpr auto frasi_termini = std::to_array<std::string_view>({"review the updated terms", "consumer terms"});
inline constexpr auto frasi_rete = std::to_array<std::string_view>({
    "enotfound", "econnrefused", "econnreset", "etimedout", "getaddrinfo", "unable to connect", "fetch failed", "network error",
    "socket hang up", "connection error",
});
inline constexpr auto frasi_servizio =
    std::to_array<std::string_view>({"overloaded", "api error: 5", "internal server error", "service unavailable"});

inline constexpr auto frasi_auto_mode = std::to_array<std::string_view>({"denied", "blocked", "stopped", "could not evaluate"});

struct FraseErrore {
    std::string_view classe;
    Testo frase;
};

inline constexpr auto frasi_errore = std::to_array<FraseErrore>({
    {"rete", {"Claude non si raggiunge: controlla la connessione a Internet e riprova.", "Claude can’t be reached: check your internet connection and try again."}},
    {"piano", {"Il tuo account Claude non ha un abbonamento Pro o Max attivo: senza, Claude Code non risponde.", "Your Claude account doesn’t have an active Pro or Max subscription: without one, Claude Code doesn’t answer."}},
    {"tempo", {"Claude non ha risposto in tempo: riprova tra poco.", "Claude didn’t answer in time: try again in a moment."}},
    {"limiti", {"Il tuo piano Claude ha finito i messaggi per ora: riprova tra qualche ora.", "Your Claude plan has run out of messages for now: try again in a few hours."}},
    {"accesso", {"L'accesso a Claude è scaduto o non è più valido: va ricollegato (un minuto, dal browser).", "Your Claude sign-in has expired or is no longer valid: it needs reconnecting (one minute, in your browser)."}},
    {"assente", {"Claude non è installato su questo Mac: lo installi dal passo «Claude».", "Claude isn’t installed on this Mac: install it from the “Claude” step."}},
    {"termini", {"Anthropic ha aggiornato i Termini di Claude e ti chiede di accettarli una volta. Si fa dal Terminale in un minuto: premi il pulsante, nella finestra che si apre rispondi a Claude (Invio per accettare), poi chiudi la finestra e premi «Ricontrolla».", "Anthropic has updated Claude’s Terms and asks you to accept them once. It takes a minute in Terminal: press the button, answer Claude in the window that opens (Enter to accept), then close the window and press “Check again”."}},
    {"servizio", {"Claude è sovraccarico in questo momento: riprova tra qualche minuto.", "Claude is overloaded right now: try again in a few minutes."}},
    {"errore", {"Claude non è riuscito a rispondere: riprova tra poco.", "Claude couldn’t answer: try again in a moment."}},
});

constexpr std::string_view nome_ultimo_errore = "ultimo-errore.json";

bool contiene_una(std::string_view testo, std::span<const std::string_view> frasi) {
    return std::any_of(frasi.begin(), frasi.end(), [&](std::string_view frase) { return testo.find(frase) != std::string_view::npos; });
}

bool contiene(std::string_view testo, std::string_view frase) { return testo.find(frase) != std::string_view::npos; }

}  // namespace

std::string_view classifica_errore_claude(std::string_view grezzo, std::optional<long long> stato) {
    const auto testo = unicode::minuscolo_completo(grezzo);
    // A negative status counts as none.
    const long long codice = stato.value_or(-1);
    const auto e = [&](long long valore) { return codice == valore; };
    if (e(429) || contiene_una(testo, frasi_limiti)) return "limiti";
    if (contiene_una(testo, frasi_piano)) return "piano";
    if (e(401) || contiene_una(testo, frasi_accesso) || (e(403) && contiene_una(testo, frasi_accesso_403))) return "accesso";
    if ((contiene(testo, "action required") && contiene(testo, "terms")) || contiene_una(testo, frasi_termini)) return "termini";
    if (contiene_una(testo, frasi_rete)) return "rete";
    if ((codice >= 500 && codice <= 599) || contiene_una(testo, frasi_servizio)) return "servizio";
    return "errore";
}

std::string_view testo_errore_claude(std::string_view classe) {
    for (const auto& voce : frasi_errore)
        if (voce.classe == classe) return voce.frase();
    return frasi_errore.back().frase();
}

bool e_rifiuto_auto_mode(std::string_view minuscolo) noexcept {
    return contiene(minuscolo, "auto mode") && contiene_una(minuscolo, frasi_auto_mode);
}

void emetti_eventi_chat(const std::function<void(const json&)>& emettitore, std::vector<json> eventi) {
    for (auto& evento : eventi) {
        if (auto testo = campo_testo(evento, "testo")) evento["testo"] = parole::del_computer(*testo);
        emettitore(evento);
    }
}

void salva_ultimo_errore(std::string_view home, std::string_view dove, std::string_view motivo, std::string_view messaggio) {
    const auto cartella = comune::cartella_supporto(home);
    // A folder made here is the user's alone; one that exists is left as it is. A failure shows
    // up as the failed write below.
    (void)privato::crea_cartella_privata(cartella);
    const json voce = {
        {"quando", tempo::adesso_locale(tempo::Formato::ConFuso)},
        {"dove", dove},
        {"motivo", motivo},
        {"messaggio", comune::pulisci_testo(testo::taglia(messaggio), home)},
        {"versione_app", VRK_VERSIONE},
    };
    const auto percorso = percorsi::unisci_percorso(cartella, {nome_ultimo_errore});
    // The file is private from its first byte: written to a private temporary sibling, then
    // renamed over the old one. A failure leaves the old file, which is all a failure can do here.
    (void)privato::scrivi_file_privato(percorso, testo_json(voce, 2), percorso + ".tmp");
}

}  // namespace vrk::chat::regole
