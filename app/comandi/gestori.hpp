// The body of every command, one row per command in the order of the command table.
#pragma once

#include "app/comandi/legame.hpp"

#include <span>

namespace vrk::comandi {

// Row i answers comandi[i].
std::span<const Gestore> gestori() noexcept;

}  // namespace vrk::comandi
