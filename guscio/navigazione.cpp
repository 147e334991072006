#include "guscio/navigazione.hpp"

#include "guscio/configurazione.hpp"

#include <array>

namespace vrk::guscio {

namespace {
constexpr auto prefissi_esterni = std::to_array<std::string_view>({"http://", "https://", "mailto:", "tel:"});
}

bool e_origine_app(std::string_view indirizzo) noexcept {
    if (!indirizzo.starts_with(configurazione::origine)) return false;
    const auto resto = indirizzo.substr(configurazione::origine.size());
    return resto.empty() || resto.front() == '/' || resto.front() == '?' || resto.front() == '#';
}

bool indirizzo_esterno_consentito(std::string_view indirizzo) noexcept {
    for (const auto prefisso : prefissi_esterni)
        if (indirizzo.starts_with(prefisso) && indirizzo.size() > prefisso.size()) return true;
    return false;
}

Navigazione decidi_navigazione(std::string_view indirizzo, bool dal_cliente) noexcept {
    if (e_origine_app(indirizzo)) return Navigazione::Carica;
    if (dal_cliente && indirizzo_esterno_consentito(indirizzo)) return Navigazione::ApriFuori;
    return Navigazione::Rifiuta;
}

}  // namespace vrk::guscio
