// The link's state: the Kit's script and its cap report, the brakes, the registration, the stop
// switches, the sign-in in progress and the outcome of the last live check, kept in the panel
// file of the work folder.
#include "app/higgsfield/higgsfield.hpp"
#include "app/higgsfield/interno.hpp"

#include "app/chat/regole/regole.hpp"
#include "app/comune/ambiente_figli.hpp"
#include "app/comune/file.hpp"
#include "app/comune/processo.hpp"
#include "app/comune/programmi.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/tempo.hpp"
#include "piattaforma/testo.hpp"
#include "piattaforma/unicode.hpp"


namespace vrk::higgsfield {

namespace {

constexpr std::uint64_t secondi_rapporto = 20;
constexpr std::uint64_t secondi_mcp_get = 40;

std::string testo_versione(const comune::VersioneModulo& v) {
    return std::to_string(v.maggiore) + "." + std::to_string(v.minore) + "." + std::to_string(v.correzione);
}

json copia_o_null(const json& oggetto, std::string_view chiave) {
    const json* valore = membro(oggetto, chiave);
    return valore ? *valore : json(nullptr);
}

// The script's `tetto stato --json` report; an empty object whenever it does not give one.
json rapporto_tetto(std::string_view cartella, std::string_view home, const std::string& script) {
    processo::DescrizioneComando comando{
        .programma = comune::scegli_python(),
        .argomenti = {script, "tetto", "stato", "--json"},
        .cartella_lavoro = std::string(cartella),
    };
    comune::ambiente_base(comando, home, {}, {});
    comando.imposta.emplace_back("PYTHONDONTWRITEBYTECODE", "1");
    const auto uscita = comune::esegui_processo(comando, std::nullopt, secondi_rapporto);
    if (!uscita || uscita->codice != 0) return json::object();
    return comune::leggi_json_uscita(uscita->uscita).value_or(json::object());
}

void controllo_dal_vivo(std::string_view cartella, std::string_view home, json& pannello) {
    const auto login = login_dal_vivo(cartella, home);
    pannello["login"] = login;
    pannello["quando"] = tempo::adesso_locale(tempo::Formato::ConFuso);
    if (login == "collegato") {
        if (auto conto = leggi_conto_higgsfield(cartella)) {
            pannello["conto"] = std::move(*conto);
            pannello.erase("motivo");
        } else {
            pannello["motivo"] = "non-risponde";
        }
    } else {
        pannello["motivo"] = login == "login" ? "login-scaduto" : "non-risponde";
    }
    scrivi_pannello_higgsfield(cartella, pannello);
}

bool gancio_nella_cartella(std::string_view cartella) {
    const json impostazioni = comune::leggi_json(percorsi::unisci_percorso(cartella, {".claude", "settings.json"}));
    const json* ganci = membro(impostazioni, "hooks");
    const json* prima = ganci ? membro(*ganci, "PreToolUse") : nullptr;
    return prima && gancio_presente(*prima);
}

std::string parola_stato(bool script, bool freni, bool registrato, bool accesso, std::string_view login,
                         const json& rapporto) {
    if (!script) return "da-installare";
    if (!freni) return "servono-freni";
    if (!registrato) return "account";
    if (accesso && login != "collegato") return "login-in-corso";
    if (login == "login" || login == "da-controllare") return "login";
    if (login == "errore") return "errore";
    const json* tetto = membro(rapporto, "tetto");
    return tetto && *tetto == "ok" ? "collegato" : "tetto";
}

}  // namespace

std::optional<std::string> percorso_script_higgsfield(std::string_view cartella) {
    return comune::script_modulo(modulo_higgsfield, cartella);
}

std::optional<std::string> script_higgsfield_app() {
    auto percorso = comune::script_modulo_app(modulo_higgsfield);
    if (!percorso) return std::nullopt;
    return *std::move(percorso);
}

std::string percorso_pannello_higgsfield(std::string_view cartella) {
    return comune::file_pannello_modulo(cartella, "higgsfield");
}

json leggi_pannello_higgsfield(std::string_view cartella) {
    return comune::leggi_json(percorso_pannello_higgsfield(cartella));
}

void scrivi_pannello_higgsfield(std::string_view cartella, const json& valore) {
    // A failed write keeps the previous panel; the next live check writes it again.
    (void)comune::scrivi_json_atomico(percorso_pannello_higgsfield(cartella), valore);
}

std::optional<std::string> ultima_riga_testo(std::string_view t) {
    const auto righe = testo::righe(t);
    for (auto it = righe.rbegin(); it != righe.rend(); ++it) {
        const auto rientrata = testo::taglia_inizio(*it);
        if (rientrata.empty() || rientrata.starts_with('{')) continue;
        return std::string(*it);
    }
    return std::nullopt;
}

std::string login_da_mcp_get(std::string_view t) {
    if (t.find("No MCP server found") != std::string_view::npos) return "assente";
    if (t.find("not found") != std::string_view::npos && t.find("Status:") == std::string_view::npos) return "assente";
    for (const auto riga : testo::righe(t)) {
        if (!testo::taglia_inizio(riga).starts_with("Status:")) continue;
        const auto stato = unicode::minuscolo(riga);
        const auto c_e = [&](std::string_view parola) { return stato.find(parola) != std::string::npos; };
        if (c_e("connected") && !c_e("failed")) return "collegato";
        if (c_e("auth")) return "login";
        return "errore";
    }
    return "assente";
}

std::string login_dal_vivo(std::string_view cartella, std::string_view home) {
    if (e_a_secco()) {
        const auto valore = comune::variabile_di_prova_piena("VRK_HIGGSFIELD");
        if (valore == "errore" || valore == "collegato") return *valore;
        return "login";
    }
    auto comando = comando_claude_mcp(cartella, home, {"mcp", "get", "higgsfield"});
    if (!comando) return "errore";
    const auto uscita = comune::esegui_processo(*comando, std::nullopt, secondi_mcp_get);
    if (!uscita) return "errore";
    return login_da_mcp_get(comune::togli_sequenze_terminale(uscita->uscita + "\n" + uscita->errori));
}

json valuta_higgsfield(std::string_view cartella, std::string_view home,
                       const std::optional<comune::VersioneModulo>& versione_app, bool dal_vivo) {
    const auto script = percorso_script_higgsfield(cartella);
    const auto versione = script ? comune::leggi_versione_modulo(*script) : std::nullopt;
    const auto ambito = ambito_higgsfield(home, cartella);
    const json rapporto = script ? rapporto_tetto(cartella, home, *script) : json::object();
    const auto stop = chat::regole::interruttori_stop(home);
    json pannello = leggi_pannello_higgsfield(cartella);
    const bool accesso = accesso_higgsfield_in_corso();
    if (dal_vivo && ambito && stop != "tutto") controllo_dal_vivo(cartella, home, pannello);

    const json* salvato = membro(pannello, "login");
    const std::string login = !ambito                              ? "assente"
                              : salvato && salvato->is_string() ? salvato->get<std::string>()
                                                                : "da-controllare";
    const auto stato = parola_stato(script.has_value(), comune::freni_presenti(home, cartella), ambito.has_value(),
                                    accesso, login, rapporto);

    json motivo = nullptr;
    if (const json* tetto = membro(rapporto, "tetto"); tetto && *tetto == "rotto")
        motivo = "tetto-rotto";
    else if (stato == "login" || stato == "errore")
        motivo = copia_o_null(pannello, "motivo");

    return json{
        {"stato", stato},
        {"motivo", std::move(motivo)},
        {"modulo", script.has_value()},
        {"versione", versione ? json(testo_versione(*versione)) : json(nullptr)},
        {"da_aggiornare", versione && versione_app && *versione < *versione_app},
        {"configurato", ambito.has_value()},
        {"ambito", ambito ? json(parola_ambito(*ambito)) : json(nullptr)},
        {"login", login},
        {"conto", login == "collegato" ? copia_o_null(pannello, "conto") : json(nullptr)},
        {"quando", copia_o_null(pannello, "quando")},
        {"tetto_mese", copia_o_null(rapporto, "tetto_mese")},
        {"usati_mese", copia_o_null(rapporto, "usati_mese")},
        {"resta", copia_o_null(rapporto, "resta")},
        {"hook", gancio_nella_cartella(cartella)},
        {"fermo", stop == "tutto"},
        {"pausa", stop == "azioni"},
        {"social", modulo_social_presente(cartella)},
    };
}

Esito<json> higgsfield_stato(std::string cartella, bool veloce) {
    PROVA_ASSEGNA(qui, luogo(cartella));
    const auto copia_app = script_higgsfield_app();
    const auto versione_app = copia_app ? comune::leggi_versione_modulo(*copia_app) : std::nullopt;
    // Even the quick form puts the hook back, so a folder never runs the server unguarded.
    if (percorso_script_higgsfield(qui.cartella) && ambito_higgsfield(qui.home, qui.cartella))
        (void)metti_gancio_higgsfield(qui.cartella);
    return valuta_higgsfield(qui.cartella, qui.home, versione_app, !veloce);
}

}  // namespace vrk::higgsfield
