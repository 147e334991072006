// The bodies that the Vercel and Supabase commands share; the provider record says which link.
#pragma once

#include "app/comune/kit.hpp"
#include "app/fornitori/fornitori.hpp"
#include "guscio/guscio.hpp"
#include "piattaforma/esito.hpp"
#include "piattaforma/json.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vrk::vercel_supabase {

using fornitori::Fornitore;

inline constexpr std::uint64_t secondi_verifica = 120;
inline constexpr std::uint64_t secondi_collega = 60;
inline constexpr std::uint64_t secondi_breve = 30;

// The domain under which the database service serves its projects, with the dot before it.
inline constexpr std::string_view dominio_progetti = ".supabase.co";

// A team or team id: 1 to 120 bytes of ASCII letters, digits, "_", "." and "-".
bool id_squadra_ammesso(std::string_view testo) noexcept;
// One element of a report's `squadre` as {id, nome}, or nothing when its id is not acceptable.
std::optional<json> voce_squadra(const json& elemento);

// Runs the script's "verifica", decides `stato` and `motivo` from its report, writes the link
// record and answers the result. A missing script answers {ok false, stato "da-installare"}.
json verifica_kit(std::string_view cartella, std::string_view home, const Fornitore& f,
                  const std::optional<std::string>& team, const comune::Variabili& variabili);

// The project address normalised ("https://<20 characters>.supabase.co"), or nothing.
std::optional<std::string> indirizzo_progetto(std::string_view url);

// The reason word that refuses a cleaned key, or nothing when it passes.
std::optional<std::string_view> motivo_chiave(std::string_view chiave, const Fornitore& f, bool gestione) noexcept;

// Cleans and checks the pasted key, hands it to the script's "collega" step and, when the script
// stored it safely, answers the verification with `salvato` true. The pasted key is wiped on
// every way out.
json collega_con_chiave(std::string_view cartella, std::string_view home, const Fornitore& f,
                        fornitori::Segreto incollata, std::span<const std::string> extra, bool gestione,
                        const comune::Variabili& variabili);

// The card's state from local files only.
json valuta_stato_fornitore(std::string_view cartella, std::string_view home, const Fornitore& f,
                            const std::optional<comune::VersioneModulo>& versione_app);
Esito<json> stato_fornitore(const Fornitore& f, std::string_view cartella);

Esito<json> interruttore_azioni(guscio::Applicazione& app, const Fornitore& f, std::string_view cartella, bool accendi);
Esito<json> scollega_fornitore(guscio::Applicazione& app, const Fornitore& f, std::string_view cartella);

}  // namespace vrk::vercel_supabase
