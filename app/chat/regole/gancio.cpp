// The verdict of the application's PreToolUse hook: Claude Code runs the hook program before every
// tool call in every permission mode and obeys its answer, so the application's refusals and the
// cards the customer must always see hold where Claude Code would otherwise decide by itself.
// The program itself (app/eseguibili/velandrino-giudice.cpp) only reads, calls this and writes.
#include "app/chat/regole/interno.hpp"

#include "piattaforma/lingua.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/testo.hpp"

#include <algorithm>
#include <array>

namespace vrk::chat::regole {

namespace {

struct TestoGuasto {
    GuastoGancio guasto;
    Testo testo;
};
constexpr auto testi_guasto = std::to_array<TestoGuasto>({
    {GuastoGancio::Argomenti, {"Il controllo dell'app è partito senza sapere dov'è la cartella del sistema: per sicurezza questa azione non si fa.", "The app's check started without knowing where the system's folder is: to be safe, this action isn't done."}},
    {GuastoGancio::TroppoGrande, {"Questa richiesta è troppo grande per il controllo dell'app: per sicurezza non si fa. Dividila in parti più piccole.", "This request is too large for the app's check: to be safe it isn't done. Split it into smaller parts."}},
    {GuastoGancio::Illeggibile, {"Il controllo dell'app non è riuscito a leggere questa richiesta: per sicurezza non si fa.", "The app's check couldn't read this request: to be safe it isn't done."}},
    {GuastoGancio::Forma, {"Questa richiesta non ha la forma che il controllo dell'app conosce: per sicurezza non si fa.", "This request doesn't have a form the app's check knows: to be safe it isn't done."}},
    {GuastoGancio::Tempo, {"Il controllo dell'app non ha risposto in tempo: per sicurezza questa azione non si fa.", "The app's check didn't answer in time: to be safe, this action isn't done."}},
    {GuastoGancio::Interno, {"Il controllo dell'app si è fermato per un errore: per sicurezza questa azione non si fa.", "The app's check stopped on an error: to be safe, this action isn't done."}},
});

// Longer than the model's own wait for a tool but well inside it: Claude Code counts a hook that
// outlives this as failed and lets the call go on, so the program stops itself sooner.
constexpr int secondi_gancio = 30;

bool e_comando_stato_kit(const json& ingresso) {
    const auto comando = testo::taglia(campo_o_vuoto(ingresso, "command"));
    if (comando.empty()) return false;
    const auto regola = "Bash(" + std::string(comando) + ")";
    const auto regole = regole_stato_kit();
    return std::find(regole.begin(), regole.end(), regola) != regole.end();
}

json risposta(std::string_view decisione, std::string_view motivo) {
    return {{"hookSpecificOutput",
             {{"hookEventName", "PreToolUse"}, {"permissionDecision", decisione}, {"permissionDecisionReason", motivo}}}};
}

std::string apici(std::string_view testo) { return "'" + percorsi::apici_sh(testo) + "'"; }

}  // namespace

VerdettoGancio decidi_gancio(std::string_view strumento, const json& ingresso, std::string_view cartella,
                             std::string_view home, std::string_view stop) {
    if (!stop.empty() && strumento == "Bash" && e_comando_stato_kit(ingresso)) stop = {};
    const auto decisione = decidi_permesso(strumento, ingresso, cartella, home, stop);
    if (const auto* rifiutata = std::get_if<Rifiuta>(&decisione)) return {ParereGancio::Nega, rifiutata->testo};
    if (const auto* chiesta = std::get_if<Chiedi>(&decisione); chiesta && chiesta->sempre)
        return {ParereGancio::Chiedi, chiesta->titolo};
    return {};
}

std::string testo_guasto_gancio(GuastoGancio guasto) {
    const auto voce = std::find_if(testi_guasto.begin(), testi_guasto.end(), [&](const auto& v) { return v.guasto == guasto; });
    return std::string(voce->testo());
}

RispostaGancio rifiuto_gancio(GuastoGancio guasto) { return {{}, testo_guasto_gancio(guasto) + "\n", 2}; }

RispostaGancio rispondi_gancio(std::string_view richiesta, std::string_view cartella, std::string_view home) {
    if (richiesta.size() > massimo_richiesta_gancio) return rifiuto_gancio(GuastoGancio::TroppoGrande);
    const auto valore = analizza_json(richiesta);
    if (!valore) return rifiuto_gancio(GuastoGancio::Illeggibile);
    const auto evento = campo_testo(*valore, "hook_event_name");
    const auto strumento = campo_testo(*valore, "tool_name");
    const json* ingresso = membro(*valore, "tool_input");
    if (evento != "PreToolUse" || !strumento || strumento->empty() || !ingresso) return rifiuto_gancio(GuastoGancio::Forma);

    const auto verdetto = decidi_gancio(*strumento, *ingresso, cartella, home, interruttori_stop(home));
    switch (verdetto.parere) {
    case ParereGancio::Nessuno: return {};
    case ParereGancio::Chiedi: return {testo_json(risposta("ask", verdetto.motivo)), {}, 0};
    case ParereGancio::Nega: break;
    }
    return {testo_json(risposta("deny", verdetto.motivo)), {}, 0};
}

std::optional<ArgomentiGancio> leggi_argomenti_gancio(std::span<const std::string_view> argomenti) {
    ArgomentiGancio letti;
    bool cartella = false, home = false, lingua = false;
    for (std::size_t i = 0; i < argomenti.size(); i += 2) {
        if (i + 1 >= argomenti.size()) return std::nullopt;
        const auto nome = argomenti[i];
        const auto valore = argomenti[i + 1];
        if (nome == "--cartella" && !cartella && percorsi::e_assoluto(valore)) {
            letti.cartella = valore;
            cartella = true;
        } else if (nome == "--home" && !home && percorsi::e_assoluto(valore)) {
            letti.home = valore;
            home = true;
        } else if (nome == "--lingua" && !lingua && (valore == "it" || valore == "en")) {
            letti.inglese = valore == "en";
            lingua = true;
        } else {
            return std::nullopt;
        }
    }
    if (!cartella || !home) return std::nullopt;
    return letti;
}

std::vector<std::string> argomenti_gancio(const ArgomentiGancio& a) {
    return {"--cartella", a.cartella, "--home", a.home, "--lingua", a.inglese ? "en" : "it"};
}

std::string comando_gancio(std::string_view programma, const ArgomentiGancio& argomenti) {
    // Single quotes keep every byte as it is for sh and for Git Bash alike: spaces, accents,
    // "$", backslashes of a Windows path; an apostrophe is closed, escaped and reopened. `exec`
    // spares the shell a child of its own at every tool call.
    std::string comando = "exec " + apici(programma);
    for (const auto& argomento : argomenti_gancio(argomenti)) {
        comando += ' ';
        comando += apici(argomento);
    }
    return comando;
}

std::string impostazioni_con_gancio(std::string_view impostazioni, std::string_view comando) {
    auto valore = analizza_json(impostazioni);
    json tutto = valore && valore->is_object() ? std::move(*valore) : json::object();
    json gancio = {{"matcher", "*"}, {"hooks", json::array({{{"type", "command"}, {"command", comando}, {"timeout", secondi_gancio}}})}};
    json& ganci = tutto["hooks"];
    if (!ganci.is_object()) ganci = json::object();
    json& prima = ganci["PreToolUse"];
    if (!prima.is_array()) prima = json::array();
    prima.insert(prima.begin(), std::move(gancio));
    return testo_json(tutto);
}

std::string richiesta_prova_gancio() {
    return testo_json(json{{"hook_event_name", "PreToolUse"},
                       {"tool_name", "WebFetch"},
                       {"tool_input", {{"url", "https://example.com/"}, {"prompt", "prova"}}},
                       {"tool_use_id", "prova-app"}});
}

bool e_rifiuto_gancio(std::string_view uscita) {
    const auto valore = analizza_json(uscita);
    const json* specifico = valore ? membro(*valore, "hookSpecificOutput") : nullptr;
    return specifico && campo_testo(*specifico, "permissionDecision") == "deny";
}

}  // namespace vrk::chat::regole
