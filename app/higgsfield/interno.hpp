// The media link's pieces that its command files share and its tests reach.
#pragma once

#include "app/comune/domande_risposte.hpp"
#include "app/comune/kit.hpp"
#include "app/comune/luogo.hpp"
#include "piattaforma/esito.hpp"
#include "piattaforma/json.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/processo.hpp"
#include "piattaforma/pseudo.hpp"

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vrk::higgsfield {

// ---------------------------------------------------------------------------------------------
// Settings of the service.

// The service's MCP endpoint; a registration counts only when its address is exactly this one.
inline constexpr std::string_view endpoint_mcp = "https://mcp.higgsfield.ai/mcp";
// The two web roots from which a sign-in address may be opened: the service's own and the one of
// its sign-in provider on the service's domain.
inline constexpr auto radici_accesso = std::to_array<std::string_view>({
    "https://higgsfield.ai/",
    "https://auth.higgsfield.ai/",
});

inline constexpr comune::ModuloKit modulo_higgsfield{
    .cartella = "collega-higgsfield",
    .script = "higgsfield.py",
    .chiave = "higgsfield",
    .nome = "Higgsfield",
    .variabile_app = "VRK_HF_MODULO_APP",
};

using comune::Luogo;
using comune::luogo;

// "Claude non si trova sul PC." in the current language.
std::string claude_non_trovato();

// ---------------------------------------------------------------------------------------------
// Registration in Claude Code's files and the folder's hook.

enum class Ambito { Utente, Cartella, Progetto };
// "utente", "cartella", "progetto".
std::string_view parola_ambito(Ambito ambito) noexcept;
// The scope that `claude mcp remove` takes for a registration found there ("user" when none).
std::string_view scope_claude(std::optional<Ambito> ambito) noexcept;

VRK_OSPITE_WINDOWS namespace windows {
// Every backslash a slash, every trailing slash removed (possibly leaving nothing).
std::string percorso_con_barre(std::string_view percorso);
}  // namespace windows
VRK_OSPITE_POSIX namespace posix {
// A backslash is an ordinary character in a POSIX name: only the trailing slashes go.
std::string percorso_con_barre(std::string_view percorso);
}  // namespace posix

// Whether a stored `url` is the endpoint, trailing slashes aside.
bool url_higgsfield(const json* url);
// Where the server is registered for this work folder: the user's profile, the folder's entry in
// ~/.claude.json, the folder's .mcp.json; nothing when nowhere. Never fails.
std::optional<Ambito> ambito_higgsfield(std::string_view home, std::string_view cartella);

// Claude Code with the arguments, in the work folder, with the environment of Claude Code's
// children; Avvio with claude_non_trovato() when Claude Code is not found.
Esito<processo::DescrizioneComando> comando_claude_mcp(std::string_view cartella, std::string_view home,
                                                       std::vector<std::string> argomenti);

inline constexpr std::string_view matcher_gancio = "mcp__.*[Hh]iggsfield.*";
inline constexpr std::string_view comando_gancio =
    R"(python3 "$CLAUDE_PROJECT_DIR/moduli/collega-higgsfield/higgsfield.py" hook || exit 2)";
static_assert(matcher_gancio.size() == 22 && comando_gancio.size() == 84);

// The PreToolUse entry that asks the Kit's script before every tool of the server.
json voce_gancio();
// Whether one of the entries is that hook (matcher and command compared exactly).
bool gancio_presente(const json& voci);
enum class Gancio { Scritto, GiaPresente };
// Makes the folder and its missing parents, found by its UTF-8 path on every system (on Windows a
// narrow path would be read in the ANSI code page); the system's text otherwise.
Esito<> crea_cartelle(const std::string& percorso);
// Appends the hook to <cartella>/.claude/settings.json once, keeping a copy of the file as it was
// before the first merge. A file it cannot read or understand is left as it was.
Esito<Gancio> metti_gancio_higgsfield(std::string_view cartella);

// ---------------------------------------------------------------------------------------------
// Credits.

// Whether an answer of the one-shot session says that the server is still connecting.
bool da_riprovare_mcp(const json& risposta);
// The transactions of a tool result, when it has an `items` list.
std::optional<std::vector<json>> voci_transazioni(const json& risultato);
struct Spesi {
    double spesi = 0;
    bool completo = false;
};
// The month's spend over the items whose `created_at` begins with `mese` (every item when `mese`
// is empty), rounded to four decimals; complete when the list shows the month's start.
Spesi spesi_del_mese(std::span<const json> voci, std::string_view mese);
// The plan's name kept to ASCII letters, digits, spaces and underscores, at most 30 of them.
std::string riduci_piano(const json* tipo);
// The dry-run stand-in for the service: "crediti[,piano[,spesi]]".
Esito<json> conto_a_secco(std::string_view valore);
// The `conto` object from the answers to the balance and transactions requests.
Esito<json> conto_da_risposte(std::span<const json> risposte, std::string_view mese);
// The `conto` of the account, read through Claude Code (in dry-run mode from VRK_HIGGSFIELD_CREDITI).
Esito<json> leggi_conto_higgsfield(std::string_view cartella);

// ---------------------------------------------------------------------------------------------
// The sign-in slot: at most one `claude mcp login` child for the whole run.

using Orologio = std::chrono::steady_clock;
inline constexpr auto durata_massima_accesso = std::chrono::seconds(600);
// Wide enough for any accepted sign-in address to stay on one line of the output.
inline constexpr pseudo::Misura misura_accesso{.colonne = 2000, .righe = 40};

struct AccessoHiggsfield {
    Orologio::time_point inizio;
    std::shared_ptr<comune::TestoCondiviso> testo;
    std::shared_ptr<pseudo::SessionePseudo> figlio;
};

// Kills the record's child, closes its terminal and lets the record go.
void chiudi_accesso_higgsfield(AccessoHiggsfield accesso);
// Whether a sign-in runs and is younger than ten minutes at `adesso`; an ended or overdue one is
// taken out of the slot and stopped.
bool accesso_higgsfield_in_corso(Orologio::time_point adesso = Orologio::now());
// Starts the sign-in (in dry-run mode only a line in the test log).
Esito<> avvia_accesso_higgsfield(std::string_view cartella, std::string_view home);
// Starts `comando` in the wide invisible terminal as the slot's new sign-in, after stopping the
// earlier one.
Esito<> avvia_accesso_con(const processo::DescrizioneComando& comando);
// The first "https://" address of a text, up to white space, a control character, '"' or ']'.
std::optional<std::string> primo_indirizzo(std::string_view testo);
bool indirizzo_accesso_ammesso(std::string_view indirizzo);
// The running (or just ended) sign-in's address, when the service's roots accept it.
std::optional<std::string> indirizzo_accesso_higgsfield();

// ---------------------------------------------------------------------------------------------
// The link's state.

std::optional<std::string> percorso_script_higgsfield(std::string_view cartella);
// The application's own copy of the Kit's script (VRK_HF_MODULO_APP in dry-run mode).
std::optional<std::string> script_higgsfield_app();
std::string percorso_pannello_higgsfield(std::string_view cartella);
json leggi_pannello_higgsfield(std::string_view cartella);
void scrivi_pannello_higgsfield(std::string_view cartella, const json& valore);

// The last line that is not blank and does not begin (after its indentation) with "{".
std::optional<std::string> ultima_riga_testo(std::string_view testo);
// The login word from what `claude mcp get higgsfield` printed (escape sequences removed).
std::string login_da_mcp_get(std::string_view testo);
// The live check's login word: VRK_HIGGSFIELD in dry-run mode, else `claude mcp get`.
std::string login_dal_vivo(std::string_view cartella, std::string_view home);

// The state object. Never fails; `dal_vivo` asks Claude Code for the login and the credits.
json valuta_higgsfield(std::string_view cartella, std::string_view home,
                       const std::optional<comune::VersioneModulo>& versione_app, bool dal_vivo);

// ---------------------------------------------------------------------------------------------
// The monthly cap.

// The typed credits as a cap from 1 to 100000: blanks at both ends, and full stops, spaces and
// no-break spaces inside, are dropped; what is left must be one to six ASCII digits.
std::optional<std::uint32_t> leggi_tetto(std::string_view crediti);

// ---------------------------------------------------------------------------------------------
// The social content plan.

json stato_piano_social(std::string_view cartella);
// The Kit's content module (moduli/contenuti-social/social.py) is in the work folder.
bool modulo_social_presente(std::string_view cartella);
// Day (no day first, then byte order), then number (none first); equal records keep their order.
bool ordine_post(const json& a, const json& b);
// A folder name of the form 2025-03-14_post-1 (one or two digits at the end).
bool nome_cartella_post(std::string_view nome) noexcept;
bool nome_piano(std::string_view nome) noexcept;
json record_post(std::string_view nome_cartella, const json& post);

// The sum rounded to four decimals, halves away from zero.
double arrotonda_4(double valore) noexcept;

}  // namespace vrk::higgsfield
