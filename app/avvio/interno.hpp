// What the roads of app/avvio share among themselves: the end of the process, the single
// instance, the start test's switch, and the application's road itself, which each build has in
// one form (with the window; on a Windows build without a web view, without it).
#pragma once

#include "guscio/istanza.hpp"

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vrk::avvio::interno {

// Flushes and ends the process with `stato`, running no static destructor: task threads may still
// be running, and would have their state pulled from under them.
[[noreturn]] void esci(int stato);
// The application could not be built: its fatal message on standard error, then the end.
[[noreturn]] void fallimento_avvio(const std::string& causa);

// The single instance, taken before anything of the window exists. A second start hands its
// arguments and working folder to the running copy, says so and ends with status 0; when the
// check itself fails the start goes on without it (nothing is answered).
std::optional<guscio::IstanzaUnica> istanza_unica(const std::vector<std::string>& argomenti);

// The start test's report file when the command line asks for the test: "--prova-avvio" right
// after the program, followed by a path that is not blank (taken as given).
std::optional<std::string> rapporto_prova_avvio(std::span<const std::string> argomenti);

// The application's road: never returns.
[[noreturn]] void esegui_applicazione(const std::vector<std::string>& argomenti,
                                      std::chrono::steady_clock::time_point inizio);

}  // namespace vrk::avvio::interno
