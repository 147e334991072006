// The chat's sessions file chat.json in the support folder: per work folder, the Claude Code
// session to resume and the customer's yes-always rules.
//
//     {"cartelle": {"/home/anna/sistema": {"aggiornato": "2026-03-07T09:05:42+0100",
//                                          "sempre": ["Bash(ls -la)"], "sessione": "<uuid>"}}}
//
// Every change reads the whole file, changes the folder's entry, stamps it and writes the file
// back through chat.json.tmp and a rename; failures to write are silent.
#pragma once

#include "piattaforma/json.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vrk::chat::interno {

inline constexpr std::size_t massimo_sempre = 50;

// The file's object; {"cartelle": {}} when it is missing, unreadable, not JSON or not an object.
json carica_chat_json(const std::string& file);

// 36 bytes in the form 8-4-4-4-12 of hexadecimal digits in either case.
bool e_id_sessione(std::string_view testo) noexcept;

// A copy of the folder's entry; null when the file, `cartelle` or the entry is missing.
json voce_cartella_chat(const std::string& file, std::string_view cartella);
// The entry's valid yes-always rules in their order: texts "Bash(" command ")" whose command may
// be remembered.
std::vector<std::string> regole_sempre(const json& voce);
// Every text of the entry's list as stored, valid or not: what a change writes back, so that a
// rule the tests no longer pass leaves the file only with a word to the customer.
std::vector<std::string> regole_sempre_salvate(const json& voce);
// The stored rules that no longer pass are taken out of the entry: each gets a register line,
// and the customer one warning in `eventi`. Gives the rules that still pass, in their order.
std::vector<std::string> sempre_per_avvio(const std::string& file, std::string_view cartella, std::string_view home,
                                          const json& voce, std::vector<json>& eventi);
// The folder's session id when the entry holds a valid one.
std::optional<std::string> sessione_cartella(const json& voce);

// The three changes, and the general form that chat_revoca and chat_dimentica use.
void salva_sessione_cartella(const std::string& file, std::string_view cartella, std::string_view id);
void dimentica_sessione_cartella(const std::string& file, std::string_view cartella);
void aggiungi_sempre(const std::string& file, std::string_view cartella, std::string_view regola);
void cambia_voce_cartella(const std::string& file, std::string_view cartella, const std::function<void(json&)>& cambia);

}  // namespace vrk::chat::interno
