// The Outlook script's check of the link and the card's reading of its report.
#include "app/outlook/interno.hpp"
#include "app/outlook/outlook.hpp"

#include "app/chat/regole/regole.hpp"
#include "app/comune/cartella.hpp"
#include "app/comune/file.hpp"
#include "app/comune/programmi.hpp"
#include "app/comune/redazione.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/percorsi.hpp"

#include <array>

namespace vrk::outlook {

namespace {

using fornitori::outlook;

struct Passo {
    std::string_view passo;
    std::string_view stato;
    std::optional<std::string_view> motivo;
};

// The card for each next step that the script names, when the link does not work; "freni" and
// "login" depend on more than the word and are decided beside.
constexpr auto passi = std::to_array<Passo>({
    {"app", "app-mancante", std::nullopt},
    {"verifica", "da-riprovare", "verifica"},
});

json motivo_json(std::optional<std::string_view> motivo) { return motivo ? json(*motivo) : json(nullptr); }

std::pair<std::string_view, std::optional<std::string_view>> stato_del_passo(const json& rapporto, bool ok, bool fermo) {
    if (ok) return {"collegato", std::nullopt};
    const json* passo = membro(rapporto, "passo_successivo");
    if (!passo || !passo->is_string()) return {"da-riprovare", "errore"};
    for (const auto& p : passi)
        if (*passo == p.passo) return {p.stato, p.motivo};
    if (*passo == "freni") return fermo ? std::pair{std::string_view("da-riprovare"), std::optional<std::string_view>("fermo")}
                                        : std::pair{std::string_view("servono-freni"), std::optional<std::string_view>()};
    if (*passo == "login") {
        const json* collegato = membro(rapporto, "collegato");
        if (collegato && *collegato == false) return {"da-collegare", std::nullopt};
        return {"da-riprovare", "login"};
    }
    return {"da-riprovare", "errore"};
}

}  // namespace

std::string file_accesso_outlook(std::string_view home) {
    return percorsi::unisci_percorso(comune::cartella_segreti(home), {"outlook.json"});
}

const json* evento_fatto(const std::optional<json>& valore) {
    if (!valore || !valore->is_object()) return nullptr;
    const json* evento = membro(*valore, "evento");
    if (!evento || !evento->is_string() || *evento != "fatto") return nullptr;
    return &*valore;
}

bool url_accesso_valido(std::string_view indirizzo, std::optional<std::string_view> base) {
    return collegamenti::indirizzo_accesso_valido(indirizzo, inizio_microsoft, base);
}

json valuta_stato_outlook(const std::optional<json>& rapporto, int codice, std::string_view dettaglio, bool fermo) {
    if (!rapporto || !rapporto->is_object() || !rapporto->contains("passo_successivo")) {
        const std::string_view motivo = fermo ? "fermo" : codice == 4 ? "rete" : "errore";
        return {{"ok", false}, {"stato", "da-riprovare"}, {"motivo", motivo}, {"dettaglio", dettaglio}};
    }
    const json* valore_ok = membro(*rapporto, "ok");
    const bool ok = valore_ok && valore_ok->is_boolean() && valore_ok->get<bool>();
    const auto [stato, motivo] = stato_del_passo(*rapporto, ok, fermo);
    const json* freni = membro(*rapporto, "freni");
    const json* non_lette = membro(*rapporto, "non_lette");
    return {{"ok", ok},
            {"stato", stato},
            {"motivo", motivo_json(motivo)},
            {"pausa", freni && *freni == "pausa azioni"},
            {"non_lette", non_lette ? *non_lette : json(nullptr)},
            {"dettaglio", ok ? std::string_view() : dettaglio}};
}

json verifica_outlook(std::string_view cartella, std::string_view home, const comune::Variabili& variabili) {
    const auto script = fornitori::script_fornitore(cartella, outlook);
    if (!script) return {{"ok", false}, {"stato", "da-installare"}};
    const std::vector<std::string> argomenti = {"verifica", "--json"};
    auto esito = fornitori::ambiente_python(outlook, cartella, home, *script, argomenti, std::nullopt, 120, variabili);
    // A check that could not run counts as the service out of reach.
    if (!esito) esito = comune::UscitaProcesso{.codice = 4, .uscita = {}, .errori = esito.error().messaggio};
    const auto valutazione = valuta_stato_outlook(comune::leggi_json_uscita(esito->uscita), static_cast<std::int32_t>(esito->codice),
                                                  comune::maschera_uscita(esito->errori, home),
                                                  chat::regole::interruttori_stop(home) == "tutto");
    fornitori::scrivi_collegamento(cartella, outlook, valutazione);
    return valutazione;
}

Esito<json> outlook_verifica(std::string cartella) {
    const auto home = percorsi::cartella_home();
    PROVA_ASSEGNA(valida, comune::valida_cartella(cartella, home, e_a_secco()));
    if (!comune::strumenti_presenti()) return json{{"ok", false}, {"motivo", "strumenti-apple"}};
    return verifica_outlook(valida, home, fornitori::variabili_prova_fornitore(outlook));
}

}  // namespace vrk::outlook
