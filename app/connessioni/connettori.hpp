// The connector checks' own rules, shared by the three connection commands: Claude Code's MCP
// servers and the choice of a connector's server, the connections file, the read tests and the
// sign-in addresses. Private to the module.
#pragma once

#include "app/connessioni/connessioni.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vrk::connessioni::interno {

// The Claude web application: its account connectors are named after it ("claude.ai Gmail").
inline constexpr std::string_view host_claude = "claude.ai";
// Google's account sign-in pages, where a connector's sign-in may begin.
inline constexpr std::string_view host_accesso_google = "accounts.google.com";
// The domain of Google Calendar's own calendar addresses (shared and group calendars), which
// never name the customer's account.
inline constexpr std::string_view dominio_calendari = "calendar.google.com";

inline constexpr std::uint64_t secondi_stato = 25;
inline constexpr std::uint64_t secondi_lettura = 30;
inline constexpr std::uint64_t secondi_accesso = 30;

// The connector of a key of the table, or nothing.
const Connettore* trova_connettore(std::string_view chiave);

// One MCP server as an mcp_status answer lists it; empty texts where a member is missing.
struct ServerMcp {
    std::string nome;
    std::string stato;
    std::string tipo;  // config.type
};
std::vector<ServerMcp> leggi_server_mcp(const json& risposta);
// The candidate whose lower-case name contains `parola`: the Claude account's own connectors
// first, then by status (connected, needs-auth, pending, anything else), then the earliest.
std::optional<ServerMcp> scegli_server(std::span<const ServerMcp> server, std::string_view parola);
// Claude Code's status word as the application's state word.
std::string_view stato_da_server(const std::optional<ServerMcp>& server);
// Provisional while the Gmail or the Calendar server is "pending".
bool riprova_se_in_attesa(const json& risposta);
// The status request, asked again while a connector's server is pending.
Esito<json> chiedi_stato_mcp(std::string_view cartella);

// The value of `chiave` in a test list "chiave=valore,chiave=valore": the first pair whose text
// before its first "=" is exactly the key.
std::optional<std::string> valore_di_prova(std::string_view elenco, std::string_view chiave);
// Dry-run mode's connections object from VRK_CONNESSIONI; nothing outside dry-run mode.
std::optional<json> stato_connessioni_prova();
// Replaces the connections file, private to the customer; failures are ignored.
void scrivi_collegamenti(std::string_view home, const json& collegamenti);

// E-mail addresses in what the connectors read.
bool sembra_email(std::string_view testo);
std::optional<std::string> estrai_email(std::string_view testo);
std::optional<std::string> email_dai_messaggi(const json& conversazioni);
// The account of a calendar read test: the events result's summary, else the calendar list.
std::optional<std::string> email_dai_calendari(const json& eventi, const json& calendari);
// The reading word of a failed read: "non-disponibile", "errore" or "da-fare".
std::string_view lettura_da_fallimento(std::string_view testo);
// One harmless read through every connected connector, recorded in `collegamenti` (changed in
// place); `precedente` is the object as the file had it, whose conclusive readings are reused
// while the server stays the same.
void prove_lettura(std::string_view cartella, json& collegamenti, const json& precedente);

// The welcome plan's connector steps brought in line with the connections file; true when a step
// changed.
using pannello::piano_allinea;

// A sign-in address that may be opened: the Claude web application's or Google's sign-in pages
// over https, without white space or quotes.
bool auth_url_ammesso(std::string_view indirizzo);
std::string auth_url_da_risposta(const json& risposta);
// The server's sign-in answer as what to open: its own address with the mode "connettore" when
// that may be opened; otherwise (a refused request, another address) the connectors page, "pagina".
std::pair<std::string, std::string_view> dove_accedere(const json& risposta);
// Opens an address in the browser; in dry-run mode only notes it in the test log.
Esito<> apri_indirizzo(std::string_view indirizzo);
// Records a connector as linked through `server`, with its read test, in the connections file.
void segna_collegato(std::string_view home, std::string_view cartella, std::string_view chiave, std::string_view server);

}  // namespace vrk::connessioni::interno
