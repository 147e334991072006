// The environment every child of the system gets, so that the customer's own shell settings
// cannot change what the Kit's scripts and Claude Code do: keys that would send Claude Code to
// another account or endpoint are removed, the folders of the programs in use lead PATH, colours
// are off and text encodings are UTF-8. The preparation changes a command not yet started.
#pragma once

#include "piattaforma/percorsi.hpp"
#include "piattaforma/processo.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vrk::comune {

VRK_OSPITE_WINDOWS namespace windows {

inline constexpr std::string_view variabile_home = "USERPROFILE";
// The parent folder of each program (a path without one adds nothing), then the extra folders,
// joined with ";" and followed by the current PATH when that is not empty. Nothing is de-duplicated.
std::string path_figlio(std::span<const std::string> programmi, std::span<const std::string> cartelle_extra,
                        std::string_view path_attuale);
// The application's own Python and Git command folders among its resources.
std::vector<std::string> cartelle_extra_claude(std::string_view risorse);
// Where a Git Bash may be: the application's resources first, then the usual installations.
std::vector<std::string> candidati_git_bash(std::optional<std::string_view> risorse,
                                            const percorsi::AmbienteUtente& ambiente);

}  // namespace windows

VRK_OSPITE_POSIX namespace posix {

// The UTF-8 locale a child gets, from the lines of `locale -a`: the interface language's own
// (it_IT, or en_US then en_GB) when the machine has it, else C.UTF-8, which every glibc since 2.35
// has built in. A locale the machine lacks would make every Perl-based program print a warning.
std::string locale_da_elenco(std::string_view elenco, bool inglese);
// The LC_ALL and LC_* variables of `ambiente` ("NAME=value" entries) that name a locale missing
// from the lines of `locale -a`: a child must not inherit them, as they would override its LANG
// with a locale the machine lacks. C and POSIX are always there; those the machine has stay.
std::vector<std::string> locali_assenti(std::span<const std::string> ambiente, std::string_view elenco);

// Children read the home folder from HOME on POSIX systems.
inline constexpr std::string_view variabile_home = "HOME";
std::string path_figlio(std::span<const std::string> programmi, std::span<const std::string> cartelle_extra,
                        std::string_view path_attuale);
std::vector<std::string> cartelle_extra_claude(std::string_view risorse);
// Claude Code uses the system's own shell on POSIX systems; there is no Git Bash to hand it.
inline std::vector<std::string> candidati_git_bash(std::optional<std::string_view>, const percorsi::AmbienteUtente&) {
    return {};
}

}  // namespace posix

// The LANG of every child: on Windows it_IT.UTF-8; on POSIX systems `locale_da_elenco` over the
// machine's `locale -a`, asked once per run (in dry-run mode VRK_LOCALE names the program).
VRK_OSPITE_WINDOWS namespace windows {
std::string locale_dei_figli();
// Windows has no LC_* variables of its own to judge.
inline std::vector<std::string> locali_da_togliere() { return {}; }
}
VRK_OSPITE_POSIX namespace posix {
std::string locale_dei_figli();
// locali_assenti over this process's environment and the machine's `locale -a`.
std::vector<std::string> locali_da_togliere();
}

// Removes the variables no child may inherit: KIT_* ones, NODE_OPTIONS and the ANTHROPIC_ key,
// address and token (they would send Claude Code, or a script that runs it, to another account).
void togli_variabili_estranee(processo::DescrizioneComando& comando);

// togli_variabili_estranee, then sets the home variable, PATH (see path_figlio, with the
// application's PATH), NO_COLOR, LANG (locale_dei_figli, without the LC_* variables that name a
// locale the machine lacks: locali_da_togliere), PYTHONUTF8, the hidden console and
// VRK_LINGUA after the interface language.
void ambiente_base(processo::DescrizioneComando& comando, std::string_view home,
                   std::span<const std::string> programmi, std::span<const std::string> cartelle_extra);

// The base preparation for a Claude Code child: its folder, then the chosen Node's, then the
// application's Python and Git folders on PATH; PYTHONUTF8; the Git Bash variables when one is
// found.
void ambiente_claude_code(processo::DescrizioneComando& comando, std::string_view home,
                          std::string_view percorso_claude);
// The same with the Node already chosen (none: no Node folder on PATH).
void ambiente_claude_code(processo::DescrizioneComando& comando, std::string_view home,
                          std::string_view percorso_claude, const std::optional<std::string>& node);

// The first Git Bash that exists and is not a folder.
std::optional<std::string> trova_git_bash(std::optional<std::string_view> risorse);

}  // namespace vrk::comune
