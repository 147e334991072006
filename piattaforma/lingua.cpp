#include "piattaforma/lingua.hpp"

#include "piattaforma/parole.hpp"

#include <atomic>

namespace vrk {

namespace {
std::atomic<bool> g_inglese{false};
}

bool inglese() noexcept { return g_inglese.load(std::memory_order_relaxed); }
void imposta_inglese(bool si) noexcept { g_inglese.store(si, std::memory_order_relaxed); }

std::string_view tr(std::string_view it, std::string_view en) {
    return parole::del_computer_fisso(inglese() ? en : it);
}

}  // namespace vrk
