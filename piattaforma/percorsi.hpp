// Path text rules in two flavours, Windows and POSIX, as pure functions that never touch the disk.
// Both flavours compile and are tested on every host; the host's flavour is an inline namespace,
// so `percorsi::normalizza_percorso` is the rule the running program uses, while
// `percorsi::windows::normalizza_percorso` and `percorsi::posix::...` name one flavour explicitly.
#pragma once

#include <array>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#if defined(_WIN32)
#define VRK_OSPITE_WINDOWS inline
#define VRK_OSPITE_POSIX
#else
#define VRK_OSPITE_WINDOWS
#define VRK_OSPITE_POSIX inline
#endif

namespace vrk::percorsi {

// The customer's folders, read from the environment at each use (Windows variable names in the
// Windows flavour; HOME and the XDG folders in the POSIX one).
struct AmbienteUtente {
    std::string home;
    std::string path;
    std::string appdata;       // roaming application data; POSIX: $XDG_CONFIG_HOME or ~/.config
    std::string localappdata;  // local application data; POSIX: $XDG_DATA_HOME or ~/.local/share
    std::string programfiles;
    std::string programfiles_x86;
    std::string programdata;
    std::string systemroot;
    std::string username;
    std::string userdomain;
};

// Prepares a text for a POSIX shell's single-quoted literal; the caller adds the outer quotes.
std::string apici_sh(std::string_view testo);

VRK_OSPITE_WINDOWS namespace windows {

inline constexpr char separatore = '\\';
inline constexpr char separatore_path = ';';

std::string normalizza_percorso(std::string_view testo);
std::string unisci_percorso(std::string_view base, std::span<const std::string_view> parti);
inline std::string unisci_percorso(std::string_view base, std::initializer_list<std::string_view> parti) {
    return unisci_percorso(base, std::span<const std::string_view>(parti.begin(), parti.size()));
}
// Lower-cased components, without empty and "." pieces.
std::vector<std::string> componenti_percorso(std::string_view percorso);
// Inside or equal, component by component and without regard to case; nothing is inside a folder
// that has no components.
bool dentro_cartella(std::string_view percorso, std::string_view cartella);
// Drive-absolute: a letter, ":" and a separator.
bool e_assoluto(std::string_view percorso);
// The comparison key of a path: normalised and lower-cased.
std::string chiave_percorso(std::string_view percorso);
std::string togli_prefisso_esteso(std::string_view percorso);
// How many characters of the path are its root, the separator after it included: "C:\" 3,
// "\\server\share\" up to the share's separator, "\\?\C:\" 7, "\\?\UNC\server\share\" up
// to the share's separator, "\" 1; 0 for a relative path.
std::size_t lunghezza_radice(std::string_view percorso);
// The extended-length form ("\\?\C:\..." or "\\?\UNC\server\share\...") of a long
// absolute path, which the system's calls take beyond 260 characters whatever the machine's long
// path setting. Only where it names exactly what the plain form names: a drive or network path
// of at least 248 bytes (a folder's limit in characters) with "/" made "\" and runs of separators
// collapsed, none of whose components is "." or ".." or ends with a dot or a blank (the plain
// form drops those, the extended one keeps them); any other text comes back as it is.
std::string forma_estesa(std::string_view percorso);
// The length from which `forma_estesa` extends a path.
inline constexpr std::size_t lunghezza_estesa = 248;

inline constexpr auto cartelle_sensibili =
    std::to_array<std::string_view>({"dorvanta", ".claude", ".config", ".ssh", "AppData"});
// The normalised system folders of the record, empty ones left out.
std::vector<std::string> cartelle_sistema(const AmbienteUtente& ambiente);

std::string barre_avanti(std::string_view testo);
// C:\Users\anna -> /c/Users/anna, as a POSIX shell on Windows writes it.
std::string percorso_bash(std::string_view percorso);

AmbienteUtente cerca_cartelle_programmi();
AmbienteUtente cartelle_con_home(std::string home);

}  // namespace windows

VRK_OSPITE_POSIX namespace posix {

inline constexpr char separatore = '/';
inline constexpr char separatore_path = ':';

// Trimmed, runs of "/" collapsed, no trailing "/" except for the root itself.
std::string normalizza_percorso(std::string_view testo);
std::string unisci_percorso(std::string_view base, std::span<const std::string_view> parti);
inline std::string unisci_percorso(std::string_view base, std::initializer_list<std::string_view> parti) {
    return unisci_percorso(base, std::span<const std::string_view>(parti.begin(), parti.size()));
}
// Components as they are (POSIX names are case-sensitive), without empty and "." pieces.
std::vector<std::string> componenti_percorso(std::string_view percorso);
bool dentro_cartella(std::string_view percorso, std::string_view cartella);
bool e_assoluto(std::string_view percorso);
std::string chiave_percorso(std::string_view percorso);
inline std::string togli_prefisso_esteso(std::string_view percorso) { return std::string(percorso); }

// The home's reserved folders: settings, keys, the stop switches, Claude Code's own files.
inline constexpr auto cartelle_sensibili = std::to_array<std::string_view>(
    {"dorvanta", ".claude", ".config", ".ssh", ".local", ".cache", ".gnupg"});
// The system's own folders. A folder that holds the home folder (root's /root, a home under
// /var) is left out, or nothing under that home could ever be chosen.
std::vector<std::string> cartelle_sistema(const AmbienteUtente& ambiente);

AmbienteUtente cerca_cartelle_programmi();
AmbienteUtente cartelle_con_home(std::string home);

}  // namespace posix

// The customer's home folder, read afresh.
std::string cartella_home();

// A path of UTF-8 text as std::filesystem takes it, and back. The system's texts are UTF-8 on
// every host, but on Windows a path built from a plain std::string is read by the C locale, so a
// folder named "Niccolò" would name another file; through char8_t both systems read UTF-8.
inline std::filesystem::path percorso_fs(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
inline std::string testo_fs(const std::filesystem::path& percorso) {
    const auto u8 = percorso.u8string();
    return std::string(u8.begin(), u8.end());
}

}  // namespace vrk::percorsi
