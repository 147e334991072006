// The environment report: what the machine offers the application (system, home, proposed work
// folder, Node, Claude Code and its account, whether a terminal finds it), in one record that the
// page reads at start, the self-test prints and the diagnostics embed.
#pragma once

#include "piattaforma/json.hpp"
#include "piattaforma/percorsi.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace vrk::comune {

struct RapportoAmbiente {
    bool secco = false;
    std::optional<std::string> macos;  // the system's name and version (the key keeps its name)
    std::string home;
    std::string cartella_proposta;
    std::optional<std::string> node;   // the version text of the Node found
    bool node_ok = false;
    std::string node_origine;          // "sistema", "incorporato" or empty
    std::optional<std::string> claude; // Claude Code's answer to --version
    std::optional<bool> login;         // null without Claude Code
    std::optional<std::string> piano_claude;
    std::optional<std::string> account;
    std::optional<json> prova_claude;  // {esito, messaggio} when the test ran
    bool accesso_scaduto = false;
    std::optional<std::string> node_mac;
    std::string claude_terminale;      // "serve", "fatto" or empty
    std::string versione_app;
    std::optional<int> passo_iniziale; // dry-run test settings
    std::optional<std::string> auto_;  // the JSON key `auto`
    bool scrivania = true;
    std::string sistema;
};

// The keys in the report's own order.
json_ordinato in_json(const RapportoAmbiente& rapporto);

// Runs every probe; a probe that finds nothing, fails or runs out of time only leaves its keys
// empty. `file_impostazioni` gives the saved work folder, whose desktop record says whether the
// shortcut is wanted.
RapportoAmbiente cerca_ambiente(const std::optional<std::string>& file_impostazioni);

// Claude Code's answer to --version, trimmed; nothing when it does not start, fails, prints
// nothing or takes longer than 15 seconds.
std::optional<std::string> versione_claude(std::string_view home, const std::string& claude);

// This system's name and version, as `macos` shows it (Windows: the answer of "ver"; POSIX
// systems: os-release and the kernel).
std::optional<std::string> descrizione_di_questo_sistema();
// The processor as this machine reports it: "x86_64", "aarch64" (Windows: "x86_64", "ARM64",
// "x86"); "?" when the system does not say.
std::string processore_di_questo_computer();

// VRK_PASSO's form: an optional "+" and decimal digits, 0 to 255.
std::optional<int> passo_iniziale(std::string_view testo);

VRK_OSPITE_WINDOWS namespace windows {
inline constexpr std::string_view sistema = "windows";
// From the answer of "ver": "Windows 11 (build 22631)", "Windows 6.3 (build 9600)"; nothing for
// an answer that does not read so.
std::optional<std::string> descrizione_sistema(std::string_view uscita_ver);
}  // namespace windows

VRK_OSPITE_POSIX namespace posix {
inline constexpr std::string_view sistema = "linux";
// From /etc/os-release and the kernel's name and release: "Debian GNU/Linux 12 (bookworm)
// (Linux 6.1.0-18-amd64)"; nothing when neither says anything.
std::optional<std::string> descrizione_sistema(std::optional<std::string_view> os_release, std::string_view kernel,
                                               std::string_view versione_kernel);
// A value of os-release, its quotes and escapes undone.
std::optional<std::string> valore_os_release(std::string_view testo, std::string_view chiave);
}  // namespace posix

}  // namespace vrk::comune
