#include "app/avvio/avvio.hpp"

#include <array>

namespace vrk::avvio {

namespace {

constexpr std::string_view switch_pulizia = "--pulisci";
constexpr auto switch_prove = std::to_array<std::string_view>({"--prova-ambiente", "--prova-scrivania", "--prova-apri-cartella"});

struct VoceMenu {
    std::string_view voce;
    std::string_view evento;
};
constexpr auto voci_menu = std::to_array<VoceMenu>({
    {"ricomincia", "menu-ricomincia"},
});

}  // namespace

Strada scegli_strada(std::span<const std::string> argomenti) noexcept {
    if (argomenti.size() >= 2 && argomenti[1] == switch_pulizia) return Strada::Pulizia;
    if (argomenti.size() >= 2)
        for (const auto s : switch_prove)
            if (argomenti[1] == s) return Strada::ProvaAutonoma;
    return Strada::Applicazione;
}

std::optional<std::string_view> evento_menu(std::string_view voce) noexcept {
    for (const auto& v : voci_menu)
        if (v.voce == voce) return v.evento;
    return std::nullopt;
}

}  // namespace vrk::avvio
