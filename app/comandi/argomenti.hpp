// Reading a call's arguments by key, checked against the command's row.
#pragma once

#include "app/comandi/tabella.hpp"
#include "guscio/guscio.hpp"
#include "piattaforma/esito.hpp"
#include "piattaforma/json.hpp"

#include <array>

namespace vrk::comandi {

// The arguments of one call in the row's order. Each value has its argument's type, checked down
// to the elements of a list; null stands for an optional argument that was absent or null.
using Valori = std::array<json, argomenti_massimi>;

// Reads the row's arguments, key by key, moving each value out of the body (the call owns it and
// no one reads it again). The first argument that fails ends the reading with its rejection:
//   "command <name> expected a value for key <key> but the IPC call used a bytes payload"
//   "command <name> missing required key <key>"
//   "invalid args `<key>` for command `<name>`: invalid type: <found>, expected <type>"
// A command without arguments ignores its body, whatever it is.
Esito<Valori> leggi_argomenti(const Comando& comando, guscio::Corpo& corpo);

}  // namespace vrk::comandi
