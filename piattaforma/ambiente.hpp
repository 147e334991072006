// Reading the process environment, dry-run mode and its test switches. Nothing here caches: every
// call reads the environment afresh, so a test may change a variable between two calls.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vrk {

// The variable's value when it is set and valid UTF-8 (an empty value counts as set).
std::optional<std::string> variabile(const std::string& nome);
// As variabile, but an empty value counts as absent.
std::optional<std::string> variabile_non_vuota(const std::string& nome);

// Dry-run mode ("a secco"): VRK_INSTALLER_DRY_RUN holds exactly "1".
bool e_a_secco();

// A test switch: the variable as `variabile` reads it, but only in dry-run mode; outside it every
// test switch is absent. Every override of a program, a script, an endpoint or a time limit that
// exists for the tests is read through this one function.
std::optional<std::string> variabile_di_prova(const std::string& nome);

// For each name in order whose variable is set, the pair (name, value); empty outside dry-run mode.
std::vector<std::pair<std::string, std::string>> variabili_di_prova(const std::vector<std::string>& nomi);

}  // namespace vrk
