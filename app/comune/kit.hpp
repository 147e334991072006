// The Kit's module scripts: where a module's main script is (in the customer's Kit and among the
// application's resources), which version it declares, and how it runs with Python in the
// environment of the Kit.
#pragma once

#include "app/comune/processo.hpp"
#include "piattaforma/esito.hpp"
#include "piattaforma/percorsi.hpp"

#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vrk::comune {

// One linked service's Kit module; the link subsystems define the records.
struct ModuloKit {
    std::string_view cartella{};          // folder under "moduli", "collega-outlook"
    std::string_view script{};            // main script, "collega_outlook.py"
    std::string_view chiave{};            // short key of the service, "outlook"
    std::string_view nome{};              // display name, "Outlook"
    std::string_view formato_account{};   // "dorvanta-outlook-account/1"
    std::string_view formato_proposta{};  // "dorvanta-outlook-proposta/1"
    std::span<const std::string_view> variabili{};  // endpoint and time-out variables passed on
    std::string_view variabile_app{};     // test override of the application's copy
};

struct VersioneModulo {
    std::uint32_t maggiore = 0;
    std::uint32_t minore = 0;
    std::uint32_t correzione = 0;
    auto operator<=>(const VersioneModulo&) const = default;
};

// kit/moduli/<cartella>/<script> when it is a regular file (a link to one counts as one).
std::optional<std::string> script_modulo(const ModuloKit& modulo, std::string_view kit);
// A file among the application's resources, by its path relative to the executable's folder.
Esito<std::string> percorso_risorsa(std::string_view relativo);
// A script among the resources, only when it is a file there: one that is absent is reported in
// the customer's words before any Node starts, never through the stray last line of a failed run.
Esito<std::string> script_risorsa(std::string_view relativo);
// The application's own copy of the module's script (its test override in dry-run mode).
Esito<std::string> script_modulo_app(const ModuloKit& modulo);
// The version of the first line that begins with `VERSIONE = "`; nothing when that line does not
// read as three numbers (no later line is tried) or there is none.
std::optional<VersioneModulo> leggi_versione_modulo(const std::string& file);

// The Python executable, the script, then the arguments.
std::vector<std::string> argomenti_python(std::string_view script, std::span<const std::string> argomenti);

// Runs the module's script with Python in `cartella`, the base environment plus no byte-code
// files, UTF-8 output, no browser and `variabili`. A time-out keeps its kind and reads
// "<nome> ci sta mettendo troppo: riprova tra poco." / "<nome> is taking too long: try again in a moment.".
Esito<UscitaProcesso> esegui_modulo_python(const ModuloKit& modulo, std::string_view cartella, std::string_view home,
                                           std::string_view script, std::span<const std::string> argomenti,
                                           std::optional<std::string_view> ingresso, std::uint64_t secondi,
                                           const Variabili& variabili);

// The application's services script among its resources (in its folder "pannello"), whose path
// the Kit's scripts get: the one for the system's own service manager.
VRK_OSPITE_WINDOWS namespace windows {
inline constexpr std::string_view script_servizi_kit = "servizi-windows.mjs";
}
VRK_OSPITE_POSIX namespace posix {
inline constexpr std::string_view script_servizi_kit = "servizi-linux.mjs";
}

// The command for a Kit script: the program with its arguments in the work folder, the base
// environment with the chosen Node leading PATH, and the variables through which the Kit finds the
// same Python and Node as the application and its services script. Starts nothing.
DescrizioneComando ambiente_script_kit(std::string_view cartella, std::string_view home, std::string_view programma,
                                       std::span<const std::string> argomenti);

// A Kit Python script run with ambiente_script_kit, nothing on its input.
Esito<UscitaProcesso> esegui_python_con_ambiente_kit(std::string_view cartella, std::string_view home,
                                                     std::string_view script, std::span<const std::string> argomenti,
                                                     std::uint64_t secondi);

}  // namespace vrk::comune
