// The control responses that answer Claude Code's permission requests, and the one kind of rule
// the application ever hands back to it: a rule for the Bash tool.
#include "app/chat/regole/interno.hpp"

#include "piattaforma/testo.hpp"

namespace vrk::chat::regole {

namespace {

json risposta(std::string_view id_richiesta, json interna) {
    return {{"response", {{"request_id", id_richiesta}, {"response", std::move(interna)}, {"subtype", "success"}}},
            {"type", "control_response"}};
}

}  // namespace

json risposta_consenti(std::string_view id_richiesta, const json& ingresso, const std::optional<json>& aggiornamenti) {
    json interna = {{"behavior", "allow"}, {"updatedInput", ingresso}};
    if (aggiornamenti) interna["updatedPermissions"] = *aggiornamenti;
    return risposta(id_richiesta, std::move(interna));
}

json risposta_nega(std::string_view id_richiesta, std::string_view messaggio) {
    return risposta(id_richiesta, {{"behavior", "deny"}, {"message", messaggio}});
}

json risposta_errore(std::string_view id_richiesta) {
    return {{"response", {{"error", "richiesta non gestita dall'app"}, {"request_id", id_richiesta}, {"subtype", "error"}}},
            {"type", "control_response"}};
}

json aggiornamento_permessi(std::string_view regola) {
    const json regola_bash = {{"ruleContent", contenuto_regola(regola)}, {"toolName", "Bash"}};
    return json::array({{{"behavior", "allow"}, {"destination", "session"}, {"rules", json::array({regola_bash})}, {"type", "addRules"}}});
}

std::string riga_json(const json& valore) { return testo_json(valore) + "\n"; }

std::optional<std::string> regola_suggerita(const json& suggerimenti, std::string_view cartella, std::string_view home) {
    if (!suggerimenti.is_array()) return std::nullopt;
    for (const auto& suggerimento : suggerimenti) {
        if (campo_testo(suggerimento, "type") != "addRules" || campo_testo(suggerimento, "behavior") != "allow") continue;
        const auto regole = suggerimento.find("rules");
        if (regole == suggerimento.end() || !regole->is_array()) continue;
        for (const auto& regola : *regole) {
            if (campo_testo(regola, "toolName") != "Bash") continue;
            const auto contenuto = campo_testo(regola, "ruleContent");
            if (!contenuto || !comando_a_basso_rischio(*contenuto, cartella, home)) continue;
            return "Bash(" + std::string(testo::taglia(*contenuto)) + ")";
        }
    }
    return std::nullopt;
}

std::string contenuto_regola(std::string_view regola) {
    while (regola.starts_with("Bash(")) regola.remove_prefix(5);
    while (regola.ends_with(")")) regola.remove_suffix(1);
    return std::string(regola);
}

std::string_view togli_fine_riga(std::string_view testo) noexcept {
    if (!testo.ends_with('\n')) return testo;
    testo.remove_suffix(1);
    if (testo.ends_with('\r')) testo.remove_suffix(1);
    return testo;
}

}  // namespace vrk::chat::regole
