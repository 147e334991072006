// Outside accounts linked through a Kit module (Outlook, Vercel, Supabase): what every such link
// shares. One constant record per provider says where its script lies and what its files are
// called; the link record keeps the outcome of the latest verification or sign-in; the secrets
// folder holds the keys that the scripts store; proposals are the outside actions that a script
// prepared and the customer approves or discards. Nothing here talks to an outside service: the
// Kit's scripts do, as children with a time-out.
#pragma once

#include "app/comune/domande_risposte.hpp"
#include "app/comune/kit.hpp"
#include "app/comune/processo.hpp"
#include "guscio/guscio.hpp"
#include "piattaforma/esito.hpp"
#include "piattaforma/json.hpp"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vrk::fornitori {

// ---------------------------------------------------------------------------------------------
// Provider record and link record.

struct Fornitore {
    std::string_view modulo;            // folder of the Kit module under "moduli"
    std::string_view script;            // the module's script in that folder
    std::string_view nome;              // stem of the link record and key file, folder of the account file
    std::string_view etichetta;         // display name, for messages
    std::string_view formato_account;   // tag of the account file that the module writes
    std::string_view formato_proposta;  // tag of the module's proposals
    std::span<const std::string_view> variabili;  // handed to the script in dry-run mode when set
    std::string_view variabile_modulo_app;        // dry-run override of the application's copy
};

inline constexpr std::array<std::string_view, 6> variabili_outlook = {
    "DORVANTA_OUTLOOK_API", "DORVANTA_OUTLOOK_TIMEOUT", "DORVANTA_OUTLOOK_CLIENT_ID",
    "DORVANTA_RF_CLASSIFICATORE", "DORVANTA_RF_SENZA_LAUNCHCTL", "DORVANTA_RF_ORA"};
inline constexpr std::array<std::string_view, 2> variabili_vercel = {"DORVANTA_VERCEL_API", "DORVANTA_VERCEL_TIMEOUT"};
inline constexpr std::array<std::string_view, 3> variabili_supabase = {
    "DORVANTA_SUPABASE_API", "DORVANTA_SUPABASE_GESTIONE_API", "DORVANTA_SUPABASE_TIMEOUT"};

inline constexpr Fornitore outlook{"collega-outlook", "collega_outlook.py", "outlook", "Outlook",
                                   "dorvanta-outlook-account/1", "dorvanta-outlook-proposta/1", variabili_outlook,
                                   "VRK_OUTLOOK_MODULO_APP"};
inline constexpr Fornitore vercel{"collega-vercel", "collega_vercel.py", "vercel", "Vercel",
                                  "dorvanta-vercel-account/1", "dorvanta-vercel-proposta/1", variabili_vercel,
                                  "VRK_VERCEL_MODULO_APP"};
inline constexpr Fornitore supabase{"collega-supabase", "collega_supabase.py", "supabase", "Supabase",
                                    "dorvanta-supabase-account/1", "dorvanta-supabase-proposta/1", variabili_supabase,
                                    "VRK_SUPABASE_MODULO_APP"};

// The Vercel record is told apart by its short name wherever the two hosting links differ.
inline bool e_vercel(const Fornitore& f) noexcept { return f.nome == "vercel"; }

// The same record in the shape of the shared Kit helpers.
comune::ModuloKit modulo_kit(const Fornitore& f) noexcept;

inline constexpr std::string_view formato_collegamento = "velandrino-collegamento/1";

// The local time to the minute, "2026-03-07T09:05"; "" when the clock or the zone cannot be read.
std::string minuto_locale();
// Replaces a state file with the object as compact JSON and one line feed, through the private
// temporary "<name>.json.tmp" and a rename, making its folder first. Silent: a write that fails
// leaves the old file (or nothing).
void scrivi_file_stato(const std::string& percorso, const json& oggetto);

// cartella/.vrk/pannello/<nome>.json
std::string percorso_collegamento(std::string_view cartella, const Fornitore& f);
// Replaces the link record with {formato, motivo, quando, squadre, stato}: the three last copied
// from `risultato` (null where it has none, or is no object), `quando` the local minute or "".
// Compact JSON and one line feed, through a private temporary "<nome>.json.tmp" and a rename.
// Never fails towards the caller: a write that fails leaves the old record (or nothing).
void scrivi_collegamento(std::string_view cartella, const Fornitore& f, const json& risultato);
// The record when it is a regular file of at most 65,536 bytes, an object of the right format.
std::optional<json> leggi_collegamento(std::string_view cartella, const Fornitore& f);

// cartella/moduli/<modulo>/<script> when it is a regular file (a link does not count).
std::optional<std::string> script_fornitore(std::string_view cartella, const Fornitore& f);
// The application's own copy of the script (its test override in dry-run mode).
std::optional<std::string> script_fornitore_app(const Fornitore& f);
// In dry-run mode the record's variables that are set, in order; nothing outside it.
comune::Variabili variabili_prova_fornitore(const Fornitore& f);

// The provider's script run with Python in the work folder, waited for at most `secondi`. A
// time-out reads "<etichetta> ci sta mettendo troppo: riprova tra poco." (kind TempoScaduto).
Esito<comune::UscitaProcesso> ambiente_python(const Fornitore& f, std::string_view cartella, std::string_view home,
                                              std::string_view script, std::span<const std::string> argomenti,
                                              std::optional<std::string_view> ingresso, std::uint64_t secondi,
                                              const comune::Variabili& variabili);
// The script run with Python in the invisible terminal, each prompt answered in turn. A time-out
// kills it and reads as in ambiente_python; a start failure "Il modulo non parte: ...".
Esito<comune::RisultatoRisposte> esegui_in_terminale(const Fornitore& f, std::string_view cartella,
                                                     std::string_view home, std::string_view script,
                                                     std::span<const std::string> argomenti,
                                                     std::span<const comune::AttesaRisposta> risposte,
                                                     std::uint64_t secondi, const comune::Variabili& variabili);

// The last line of a console text that is not empty, not a JSON report and no "Scrivi " prompt,
// without "RIFIUTATO: " prefixes, cleaned; at most 240 characters.
std::string ultima_riga_utile(std::string_view testo, std::string_view home);

// A member's value copied, null when it is absent or `valore` is no object.
json copia_membro(const json& valore, std::string_view chiave);
// A reason word, or null.
json motivo_json(std::optional<std::string_view> motivo);

// A verification run of a Kit script as the cards read it.
struct LetturaVerifica {
    std::optional<json> rapporto;  // the report when it counts: an object with a `passo_successivo`
    std::string dettaglio;         // the last useful line of the errors, or of the run's failure
    bool fermo = false;            // the stop-everything switch is on
    bool ok = false;               // the report's `ok` is the boolean true
    bool pausa = false;            // the report's `freni` is exactly "pausa azioni"
    // Without a report: "fermo", else "rete" (the run failed or ended with code 4), else "errore".
    std::string_view motivo_senza_rapporto;
};
LetturaVerifica leggi_verifica(const Esito<comune::UscitaProcesso>& corsa, std::string_view home);

// ---------------------------------------------------------------------------------------------
// Secrets.

// A pasted secret in a buffer of its own, overwritten with zeros when it is cleared or destroyed.
// Move-only; moving hands over the buffer without copying its bytes.
class Segreto {
public:
    Segreto() = default;
    explicit Segreto(std::string_view testo);
    Segreto(Segreto&& altro) noexcept;
    Segreto& operator=(Segreto&& altro) noexcept;
    Segreto(const Segreto&) = delete;
    Segreto& operator=(const Segreto&) = delete;
    ~Segreto() { cancella(); }

    std::string_view vista() const noexcept { return {m_dati.get(), m_lunghezza}; }
    std::size_t size() const noexcept { return m_lunghezza; }
    bool empty() const noexcept { return m_lunghezza == 0; }
    // The secret followed by one line feed, in a buffer of its own, for a script's input.
    Segreto con_a_capo() const;
    // Zeros over every byte, then nothing.
    void cancella() noexcept;

private:
    std::unique_ptr<char[]> m_dati;
    std::size_t m_lunghezza = 0;
};

// Zeros over the text's bytes, then the text emptied and its buffer given back.
void cancella_testo(std::string& testo) noexcept;

// The pasted text moved into a Segreto, the original wiped. A blank paste takes, in dry-run mode,
// the whole text of the file that the test switch `variabile_prova` names (empty when it cannot
// be read).
Segreto segreto_incollato(std::string& incollato, std::string_view variabile_prova);

// The pasted text cleaned: white space at the ends, a "NAME=value" line's value, a leading
// "Bearer ", then enclosing double and single quotes. The result is a piece of `testo`.
std::string_view pulisci_segreto(std::string_view testo) noexcept;

// home/.config/dorvanta/segreti/<nome>.key
std::string percorso_segreto(std::string_view home, std::string_view nome);
// Makes the secrets folder (and missing parents) private to the user, also when it existed.
// Refuses a folder that is a link; otherwise the system's text.
Esito<> prepara_cartella_segreti(std::string_view home);
// The key file and the secrets folder are in place, neither is a link, and nobody else may read
// either. Reads no byte of the key.
bool segreto_protetto(std::string_view home, std::string_view nome);
// The same for any file of the secrets folder.
bool file_segreto_protetto(std::string_view home, const std::string& file);
// A key file (regular, not empty) left readable by others is made private, and the secrets folder
// again; failures are left to the check that follows (`file_segreto_protetto`).
void ripara_segreto(std::string_view home, const std::string& file);

// ---------------------------------------------------------------------------------------------
// Proposals.

inline constexpr std::size_t massimo_proposte = 10;
inline constexpr std::size_t massimo_file_proposta = 524288;
inline constexpr std::size_t massimo_testo_proposta = 1500;
inline constexpr std::size_t massimo_testo_conferma = 900;
inline constexpr std::chrono::seconds scadenza_proposta{86400};

// home/dorvanta/collegamenti/<nome>/proposte
std::string cartella_proposte(std::string_view home, const Fornitore& f);
// "<kind>-" and 20 characters 0-9 a-f, the kind one of the provider's.
bool id_proposta_ammesso(std::string_view nome, std::string_view testo) noexcept;
// Control characters other than the line feed dropped, at most `massimo` characters kept, "..."
// when the text was longer than that.
std::string accorcia_testo(std::string_view testo, std::size_t massimo);

// The valid proposals {id, tipo, testo, creata, scaduta, distruttiva}, newest first, at most 10;
// empty when the folder cannot be listed. `adesso` decides expiry.
std::vector<json> leggi_proposte(std::string_view home, const Fornitore& f,
                                 std::chrono::system_clock::time_point adesso);
std::vector<json> leggi_proposte(std::string_view home, const Fornitore& f);
std::optional<json> trova_proposta(std::string_view home, const Fornitore& f, std::string_view id);

// The customer's decision on one proposal, handed to the provider's script: "scarta" runs its
// discard step; "approva" asks one confirm box (two for a destructive proposal) and runs its
// execution step in the invisible terminal, answering its typed confirmations. Errors: the work
// folder's refusal, "Proposta non valida: aggiorna la scheda.", the runners' texts.
Esito<json> gestisci_proposta(guscio::Applicazione& app, const Fornitore& f, std::string_view cartella,
                              std::string_view id, std::string_view scelta);

}  // namespace vrk::fornitori
