#include "piattaforma/json.hpp"

namespace vrk {

std::string testo_json(const json& valore, int rientro) {
    return valore.dump(rientro, ' ', false, json::error_handler_t::replace);
}

std::string testo_json(const json_ordinato& valore, int rientro) {
    return valore.dump(rientro, ' ', false, json_ordinato::error_handler_t::replace);
}

const json* membro(const json& oggetto, std::string_view chiave) {
    if (!oggetto.is_object()) return nullptr;
    const auto& membri = oggetto.get_ref<const json::object_t&>();
    const auto trovato = membri.find(chiave);
    return trovato == membri.end() ? nullptr : &trovato->second;
}

bool troppo_annidato(std::string_view testo) {
    int livello = 0;
    bool in_stringa = false;
    for (std::size_t i = 0; i < testo.size(); ++i) {
        const char c = testo[i];
        if (in_stringa) {
            if (c == '\\') ++i;
            else if (c == '"') in_stringa = false;
        } else if (c == '"') {
            in_stringa = true;
        } else if (c == '{' || c == '[') {
            if (++livello > annidamento_massimo) return true;
        } else if (c == '}' || c == ']') {
            --livello;
        }
    }
    return false;
}

std::optional<json> analizza_json(std::string_view testo) {
    if (troppo_annidato(testo)) return std::nullopt;
    json valore = json::parse(testo, nullptr, /*allow_exceptions=*/false);
    if (valore.is_discarded()) return std::nullopt;
    return valore;
}

}  // namespace vrk
