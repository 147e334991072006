// What the invoicing commands share: the places of the script and of its files, its runs, the
// state file of the last verification and the verification itself.
#pragma once

#include "app/comune/kit.hpp"
#include "app/comune/processo.hpp"
#include "piattaforma/esito.hpp"
#include "piattaforma/json.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vrk::fatture {

inline constexpr std::array<std::string_view, 2> variabili_fatture = {"DORVANTA_FIC_API", "DORVANTA_FIC_TIMEOUT"};
inline constexpr comune::ModuloKit modulo_fatture{
    .cartella = "collega-fatture-in-cloud",
    .script = "collega_fattureincloud.py",
    .chiave = "fattureincloud",
    .nome = "Fatture in Cloud",
    .formato_account = "dorvanta-fic-account/1",
    .formato_proposta = {},
    .variabili = variabili_fatture,
    .variabile_app = "VRK_FIC_MODULO_APP",
};
inline constexpr std::string_view formato_stato_fatture = "velandrino-fatture/1";
inline constexpr std::uint64_t secondi_verifica = 90;
inline constexpr std::uint64_t secondi_collega = 60;
inline constexpr std::uint64_t secondi_scollega = 30;

// The Kit script when something that is not a folder is there (a link is followed).
std::optional<std::string> script_fatture(std::string_view cartella);
// home/.config/dorvanta/segreti/fattureincloud.token
std::string percorso_token_fatture(std::string_view home);
// Anything at the token's path, a link included and not followed.
bool token_fatture_presente(std::string_view home);
// The token file is a regular file in the private secrets folder, and nobody else may read either.
bool token_fatture_protetto(std::string_view home);
// home/dorvanta/collegamenti/fattureincloud/account.json
std::string percorso_account_fatture(std::string_view home);
// cartella/.vrk/pannello/fatture.json
std::string percorso_stato_fatture(std::string_view cartella);
// The account file or the state file when it is a regular file of at most 65,536 bytes holding
// an object with exactly this `formato`.
std::optional<json> leggi_file_fatture(const std::string& percorso, std::string_view formato);
// In dry-run mode the endpoint and time-out variables that are set; nothing outside it.
comune::Variabili variabili_prova_fatture();

// The script run with Python in the work folder; a time-out reads "Fatture in Cloud ci sta
// mettendo troppo: riprova tra poco.".
Esito<comune::UscitaProcesso> esegui_fatture(std::string_view cartella, std::string_view home, const std::string& script,
                                             std::span<const std::string> argomenti,
                                             std::optional<std::string_view> ingresso, std::uint64_t secondi,
                                             const comune::Variabili& variabili);

// Replaces the state file from a verification result.
void scrivi_stato_fatture(std::string_view cartella, const json& risultato);

// One element of a report's `aziende` as {numero, nome}, or nothing.
std::optional<json> voce_azienda(const json& elemento);
// The report's permissions as the card lists them, with the missing required and optional names.
struct Permessi {
    json permessi = json::array();
    json mancano = json::array();
    json facoltativi = json::array();
};
Permessi leggi_permessi(const json& permessi);

// Runs the script's verification, decides `stato` and `motivo`, writes the state file and answers.
json verifica_fatture(std::string_view cartella, std::string_view home, std::optional<std::uint32_t> azienda,
                      const comune::Variabili& variabili);

// The reason word that refuses a cleaned token, or nothing when it passes.
std::optional<std::string_view> motivo_token(std::string_view token) noexcept;

}  // namespace vrk::fatture
