// The command table: every command name the page may call, how it runs, the argument keys it
// reads and the managed records it takes. The rows are generated at build time from
// app/comandi/comandi.json, the one source that the page tests read too.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <ranges>
#include <span>
#include <string_view>

namespace vrk::comandi {

enum class Modo : std::uint8_t {
    Sync,  // runs inline, on the thread that delivered the call
    Task,  // runs on a thread of its own
};

// Naturale: a JSON whole number from 0 to 2^32 - 1 (1.0 and 1e3 are not). Valore: any JSON value,
// null included, for a body that gives its own answer to a value of the wrong shape.
enum class Tipo : std::uint8_t { Testo, Booleano, Numero, ListaTesti, ListaRecord, Oggetto, Naturale, Valore };

enum class Record : std::uint8_t { PannelloAccesso, Autorizzazione, OutlookAccesso, Chat, Aggiornamento };

struct Argomento {
    std::string_view chiave;
    Tipo tipo;
    bool facoltativo;  // a missing key or JSON null reads as nothing
    std::span<const std::string_view> campi;  // for ListaRecord: the text fields of every record
};

struct Comando {
    std::string_view nome;
    Modo modo;
    std::span<const Argomento> argomenti;  // read in this order
    std::span<const Record> record;        // handed over in this order
};

#include "comandi_tabella.inc"

inline constexpr std::size_t argomenti_massimi = std::ranges::max(
    comandi | std::views::transform([](const Comando& c) { return c.argomenti.size(); }));
inline constexpr std::size_t record_massimi = std::ranges::max(
    comandi | std::views::transform([](const Comando& c) { return c.record.size(); }));
inline constexpr std::size_t nome_minimo = std::ranges::min(
    comandi | std::views::transform([](const Comando& c) { return c.nome.size(); }));
inline constexpr std::size_t nome_massimo = std::ranges::max(
    comandi | std::views::transform([](const Comando& c) { return c.nome.size(); }));

// The row of the command with exactly this name (no case folding, no trimming, no prefixes), or
// nothing. Only the names of the same length are compared, and nothing is allocated.
const Comando* trova(std::string_view nome) noexcept;

// The row's position in `comandi`.
inline std::size_t posizione(const Comando& comando) noexcept {
    return static_cast<std::size_t>(&comando - comandi.data());
}

}  // namespace vrk::comandi
