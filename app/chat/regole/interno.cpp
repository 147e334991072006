#include "app/chat/regole/interno.hpp"

#include "piattaforma/testo.hpp"

namespace vrk::chat::regole {

std::optional<std::string_view> campo_testo(const json& oggetto, std::string_view nome) {
    if (!oggetto.is_object()) return std::nullopt;
    const auto trovato = oggetto.find(nome);
    if (trovato == oggetto.end() || !trovato->is_string()) return std::nullopt;
    return std::string_view(trovato->get_ref<const std::string&>());
}

std::string_view campo_o_vuoto(const json& oggetto, std::string_view nome) {
    return campo_testo(oggetto, nome).value_or(std::string_view());
}

std::string json_compatto(const json& valore) { return testo_json(valore); }

std::string riempi(std::string_view modello, std::string_view valore) {
    return testo::sostituisci_tutto(modello, "{}", valore);
}

}  // namespace vrk::chat::regole
