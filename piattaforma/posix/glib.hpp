// The few GLib and GIO calls of the Linux backends (file addresses, the desktop's default
// handler), for the posix/ backends only. The libraries are opened at the first call: a program
// that never needs them, such as the headless runner, never loads them, and loading them costs
// every process start some milliseconds. Where they cannot be opened every call fails.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vrk::glib {

// "/home/anna/x y" -> "file:///home/anna/x%20y"; nothing for a path GLib refuses (the reason in
// `errore` when given).
std::optional<std::string> uri_di_file(std::string_view percorso, std::string* errore = nullptr);
// "file:///home/anna/x%20y" -> "/home/anna/x%20y" decoded; nothing for another address. The host
// part, when there is one, in `host`.
std::optional<std::string> file_di_uri(std::string_view uri, std::string* host = nullptr);
// The text starts with an address scheme ("https:", "mailto:").
bool ha_schema(std::string_view testo);
// Opens the address with the desktop's default program; false with the reason in `errore`.
bool apri_con_predefinito(std::string_view uri, std::string& errore);

}  // namespace vrk::glib
