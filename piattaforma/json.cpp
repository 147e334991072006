#include "piattaforma/json.hpp"

namespace vrk {

std::string testo_json(const json& valore, int rientro) {
    return valore.dump(rientro, ' ', false, json::error_handler_t::replace);
}

std::string testo_json(const json_ordinato& valore, int rientro) {
    return valore.dump(rientro, ' ', false, json_ordinato::error_handler_t::replace);
}

std::optional<json> analizza_json(std::string_view testo) {
    json valore = json::parse(testo, nullptr, /*allow_exceptions=*/false);
    if (valore.is_discarded()) return std::nullopt;
    return valore;
}

}  // namespace vrk
