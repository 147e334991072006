// Self-update: what other modules see of it. The application checks the maker's release manifest,
// downloads the new installer into a cache folder, proves its size, digest and signature, and
// starts it; the customer can cancel, postpone the banner and dismiss the just-updated notice.
#pragma once

#include "app/chat/chat.hpp"
#include "guscio/guscio.hpp"
#include "piattaforma/custodito.hpp"
#include "piattaforma/esito.hpp"
#include "piattaforma/json.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vrk::aggiornamento {

// ---------------------------------------------------------------------------------------------
// Settings of the build: the maker's download server, the name that its code-signing certificate
// carries (upper case, legal form included) and the application's own version.

inline constexpr std::string_view server_aggiornamenti = "quarnetolvide.eu";
inline constexpr std::string_view indirizzo_manifesto_predefinito = "https://quarnetolvide.eu/download/versione.json";
inline constexpr std::string_view nome_editore = "QUARNETOLVIDE S.R.L.";
inline constexpr std::string_view versione_costruita = VRK_VERSIONE;

// The certificate chain that the installer's signature must show: the maker's own certificate,
// issued by one of these intermediate authorities of the identity-verified signing service, up to
// this root.
inline constexpr std::array<std::string_view, 2> intermedie_firma = {"Microsoft ID Verified CS EOC CA",
                                                                     "Microsoft ID Verified CS AOC CA"};
inline constexpr std::string_view radice_firma = "Microsoft Identity Verification Root Certificate Authority 2020";
inline constexpr std::string_view uso_firma_codice = "1.3.6.1.5.5.7.3.3";

// The running version: the built one, or in dry-run mode VRK77_AGGIORNA_ATTUALE when it reads
// as a version.
std::string versione_attuale();

// ---------------------------------------------------------------------------------------------
// Version texts.

struct Versione {
    std::array<std::uint32_t, 4> numeri{};
    std::optional<std::string> etichetta;  // the pre-release tag after "-"
};

// The lenient form: trimmed, one leading "v" dropped, build metadata after "+" ignored, 1 to 4
// dot-separated parts of 1 to 6 digits (missing parts are 0), an optional "-" and a non-empty tag
// of ASCII letters, digits and ".".
std::optional<Versione> leggi_versione(std::string_view testo);
// The manifest's strict form, on top of the lenient one: at most 24 bytes, no "v" and no "+",
// 3 or 4 parts, a tag of 1 to 20 characters that neither begins nor ends with "." nor holds "..".
bool versione_rigorosa(std::string_view testo);

enum class Confronto { Maggiore, Uguale, Minore, NonConfrontabili };
// The numbers decide first; with equal numbers a version without tag is the greater, and two
// tags compare as byte strings.
Confronto confronta_versioni(std::string_view a, std::string_view b);

// ---------------------------------------------------------------------------------------------
// The state of the self-update.

// A validated release manifest.
struct Rilascio {
    std::string versione;
    std::string data;
    std::string url;
    std::string sha256;        // 64 lower-case hexadecimal digits
    std::string minimo_macos;  // always empty here
    std::vector<std::string> note_it;
    std::vector<std::string> note_en;
    std::string minimo_windows;
    std::uint64_t byte = 0;
};
json in_json(const Rilascio& rilascio);

namespace fase {
struct Ferma {};
struct Scarico {
    std::uint64_t fatti = 0;
    std::uint64_t totale = 0;
};
struct Verifico {};
struct Installo {};
struct Riavvio {};
struct Errore {
    std::string motivo;  // "rete", "spazio", "sha256", "firma", "versione", "permessi", "annullato", "in-uso"
};
}  // namespace fase

// The phase of an installation; its JSON form names the variant under `fase`.
using Fase = std::variant<fase::Ferma, fase::Scarico, fase::Verifico, fase::Installo, fase::Riavvio, fase::Errore>;
json in_json(const Fase& fase);
// Downloading, verifying, installing or restarting: the phases that keep other work waiting.
bool fase_occupata(const Fase& fase);

struct StatoAggiornamento {
    std::optional<std::uint64_t> controllato;  // when the last check ended, in seconds since 1970
    std::string esito;                         // the last check's outcome word; empty before the first
    std::optional<Rilascio> rilascio;
    Fase fase = fase::Ferma{};
    bool controllo_in_corso = false;
    bool installazione_in_corso = false;
};

// The self-update of the whole run, in two shared parts: the state behind its lock, and the
// cancel flag, which a running download reads without taking that lock. At start nothing has been
// checked, nothing downloads and nothing is cancelled.
struct Aggiornamento {
    std::shared_ptr<Custodito<StatoAggiornamento>> stato = std::make_shared<Custodito<StatoAggiornamento>>();
    std::shared_ptr<std::atomic<bool>> annulla = std::make_shared<std::atomic<bool>>(false);
};

void imposta_fase(Custodito<StatoAggiornamento>& stato, Fase fase);

// ---------------------------------------------------------------------------------------------
// The cache of downloaded installers.

// Where downloaded installers wait: the local application data folder (POSIX: the XDG data
// folder) joined with the application identifier, "cache" and "aggiornamento"; in dry-run mode
// home/.velandrino-cache/aggiornamento. Nothing is created.
std::string cartella_cache_aggiornamento();

inline constexpr std::string_view inizio_installatore = "Velandrino-VRK77-Windows-";

// Deletes the installers and partial downloads that earlier runs left in the cache folder (names
// that begin with "Velandrino-VRK77-Windows-" and end with ".exe" or ".part"). Failures are
// skipped. Run once at every start, on a thread of its own.
void pulisci_cache_aggiornamento();

// ---------------------------------------------------------------------------------------------
// The page's commands.

// Checks the manifest when a check is due (none yet in this run, `forza`, or a day since the
// last) and answers everything the update banner needs. Never fails.
Esito<json> aggiornamento_stato(Aggiornamento& aggiornamento, std::optional<bool> forza);
// Opens the release's download address in the browser when it is one of the maker's. Where a new
// version is installed outside the application (every system but Windows), refuses with that
// sentence.
Esito<void> aggiornamento_scarica(Aggiornamento& aggiornamento);
// Asks the customer, then downloads, verifies and starts the installer on a thread of its own:
// {"avviato"|"in_corso"|"niente"|"occupato"|"annullato": true}. Where a new version is installed
// outside the application, {"niente": true} without one and the refusal that says so with one.
Esito<json> aggiornamento_installa(guscio::Applicazione& app, chat::Chat& chat, Aggiornamento& aggiornamento);
// Raises the cancel flag.
Esito<void> aggiornamento_annulla(Aggiornamento& aggiornamento);
// Postpones the banner of that version by a day: {"ok": bool}.
Esito<json> aggiornamento_rimanda(std::string versione);
// Records that the just-updated notice has been shown.
Esito<void> aggiornamento_visto();

}  // namespace vrk::aggiornamento
