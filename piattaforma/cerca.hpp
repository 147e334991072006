// Where Node-related tools and other programs are looked for, in which order. Pure text logic in
// two flavours (the host's is the inline namespace); whether a candidate exists is the caller's test.
#pragma once

#include "piattaforma/percorsi.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vrk::cerca {

using percorsi::AmbienteUtente;

VRK_OSPITE_WINDOWS namespace windows {

// Ordered, de-duplicated folders for Node, npm-installed tools and Claude Code; `npmrc` is the
// text of the customer's npm configuration file, if any.
std::vector<std::string> cartelle_node(const AmbienteUtente& ambiente, std::optional<std::string_view> npmrc);
// The npm global prefix that an npm configuration text names, when it is acceptable.
std::optional<std::string> prefisso_npm(const AmbienteUtente& ambiente, std::string_view npmrc);
std::vector<std::string> candidati_programma(std::string_view nome, const AmbienteUtente& ambiente,
                                             std::optional<std::string_view> npmrc);
bool e_alias_python_store(std::string_view percorso);
std::optional<std::string> primo_percorso_valido(std::string_view testo);
std::string componi_path(const std::vector<std::string>& cartelle, std::string_view extra);

}  // namespace windows

VRK_OSPITE_POSIX namespace posix {

std::vector<std::string> cartelle_node(const AmbienteUtente& ambiente, std::optional<std::string_view> npmrc);
std::optional<std::string> prefisso_npm(const AmbienteUtente& ambiente, std::string_view npmrc);
std::vector<std::string> candidati_programma(std::string_view nome, const AmbienteUtente& ambiente,
                                             std::optional<std::string_view> npmrc);
// There are no Store launch aliases on POSIX systems.
inline bool e_alias_python_store(std::string_view) { return false; }
std::optional<std::string> primo_percorso_valido(std::string_view testo);
std::string componi_path(const std::vector<std::string>& cartelle, std::string_view extra);

}  // namespace posix

}  // namespace vrk::cerca
