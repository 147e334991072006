// The test log of dry-run mode, the warning log and the support folder that holds it.
#pragma once

#include <string>
#include <string_view>

namespace vrk::comune {

inline constexpr std::string_view nome_log_installer = "installer-stub.log";
inline constexpr std::string_view nome_log_avvisi = "avvisi.log";
inline constexpr std::size_t massimo_righe_avvisi = 200;

// Appends "<time stamp> AVREBBE ESEGUITO: <testo>" to installer-stub.log in the home folder as it
// is now. The folder is not created; errors are swallowed.
void scrivi_log_installer(std::string_view testo);

// One warning: cleaned (pulisci_testo with `home`) and made one line, copied to standard error and
// kept in avvisi.log of the support folder, which keeps the last 200. The log is rewritten
// through a private temporary file and a rename under a process-wide lock, so it is never torn.
// Errors are swallowed.
void scrivi_avviso(std::string_view testo, std::string_view home);

// The application's support folder: the roaming application data folder (POSIX: the XDG
// configuration folder) joined with the application identifier; in dry-run mode
// home/.velandrino-supporto. It is not created.
std::string cartella_supporto(std::string_view home);

}  // namespace vrk::comune
