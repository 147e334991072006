// The invoicing card's state from local files, and the unlink.
#include "app/fatture/fatture.hpp"
#include "app/fatture/interno.hpp"

#include "app/chat/regole/regole.hpp"
#include "app/comune/cartella.hpp"
#include "app/comune/conferma.hpp"
#include "app/comune/file.hpp"
#include "app/fornitori/fornitori.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/disco.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/percorsi.hpp"

#include <unistd.h>

namespace vrk::fatture {

namespace {

constexpr std::string_view formato_account = "dorvanta-fic-account/1";

constexpr Testo titolo_scollega{"Scollego Fatture in Cloud?", "Disconnect Fatture in Cloud?"};
constexpr Testo testo_scollega{
    "Tolgo dal Mac il token e l'azienda collegata: Claude non legge più le tue fatture. Le tue scelte del report "
    "restano. Per sicurezza, togli l'app anche su Fatture in Cloud: Impostazioni, Applicazioni collegate.",
    "I remove the token and the connected company from the Mac: Claude no longer reads your invoices. Your report "
    "choices stay. To be safe, also remove the app on Fatture in Cloud: Settings, Connected applications."};
constexpr Testo bottone_scollega{"Scollega", "Disconnect"};
constexpr Testo bottone_lascia{"Lascia collegato", "Keep it connected"};

// The company's display name when the account file is valid: its company has a positive whole id.
std::optional<std::string> azienda_account(std::string_view home) {
    const auto account = leggi_file_fatture(percorso_account_fatture(home), formato_account);
    if (!account) return std::nullopt;
    const json* azienda = membro(*account, "azienda");
    const json* id = azienda && azienda->is_object() ? membro(*azienda, "id") : nullptr;
    if (!id || !id->is_number_integer()) return std::nullopt;
    if (id->is_number_unsigned() ? id->get<std::uint64_t>() == 0 : id->get<std::int64_t>() <= 0) return std::nullopt;
    const json* nome = membro(*azienda, "nome");
    return comune::nome_o_senza_nome(nome && nome->is_string() ? nome->get_ref<const std::string&>() : "");
}

std::string testo_versione(const comune::VersioneModulo& v) {
    return std::to_string(v.maggiore) + "." + std::to_string(v.minore) + "." + std::to_string(v.correzione);
}

struct StatoMotivo {
    std::string_view stato;
    json motivo;
};

StatoMotivo decidi(bool modulo, bool freni, bool token, bool account, const std::optional<json>& ultimo) {
    if (!modulo) return {"da-installare", nullptr};
    if (!freni) return {"servono-freni", nullptr};
    if (!token) return {"da-collegare", nullptr};
    const json* stato = ultimo ? membro(*ultimo, "stato") : nullptr;
    const auto stato_e = [stato](std::string_view parola) { return stato && stato->is_string() && *stato == parola; };
    if (account && (!ultimo || stato_e("collegato"))) return {"collegato", nullptr};
    if (stato_e("scegli-azienda")) return {"scegli-azienda", nullptr};
    const json* motivo = ultimo ? membro(*ultimo, "motivo") : nullptr;
    if (!motivo || !motivo->is_string()) return {"da-riprovare", "verifica"};
    return {"da-riprovare", motivo->get_ref<const std::string&>().empty() ? json(nullptr) : *motivo};
}

using fornitori::copia_membro;

}  // namespace

Esito<json> fatture_stato(std::string cartella_testo) {
    const auto home = percorsi::cartella_home();
    PROVA_ASSEGNA(cartella, comune::valida_cartella(cartella_testo, home, e_a_secco()));
    const auto copia_app = comune::script_modulo_app(modulo_fatture);
    const auto versione_app = copia_app ? comune::leggi_versione_modulo(*copia_app) : std::nullopt;
    const auto script = script_fatture(cartella);
    const auto versione = script ? comune::leggi_versione_modulo(*script) : std::nullopt;
    const bool freni = comune::freni_presenti(home, cartella);
    const bool token = token_fatture_presente(home);
    const auto azienda = azienda_account(home);
    const auto ultimo = leggi_file_fatture(percorso_stato_fatture(cartella), formato_stato_fatture);
    const auto deciso = decidi(script.has_value(), freni, token, azienda.has_value(), ultimo);

    json ultimo_json = nullptr;
    if (ultimo)
        ultimo_json = {{"quando", copia_membro(*ultimo, "quando")},   {"stato", copia_membro(*ultimo, "stato")},
                       {"motivo", copia_membro(*ultimo, "motivo")},   {"mancano", copia_membro(*ultimo, "mancano")},
                       {"facoltativi", copia_membro(*ultimo, "facoltativi")}};
    return json{
        {"stato", deciso.stato},
        {"motivo", deciso.motivo},
        {"modulo", script.has_value()},
        {"versione", versione ? json(testo_versione(*versione)) : json(nullptr)},
        {"da_aggiornare", versione && versione_app && *versione < *versione_app},
        {"freni", freni},
        {"token", token},
        {"file_ok", !token || token_fatture_protetto(home)},
        {"azienda", azienda ? json(*azienda) : json(nullptr)},
        {"fermo", chat::regole::interruttori_stop(home) == "tutto"},
        {"ultimo", std::move(ultimo_json)},
    };
}

Esito<json> fatture_scollega(guscio::Applicazione& app, std::string cartella_testo) {
    const auto home = percorsi::cartella_home();
    PROVA_ASSEGNA(cartella, comune::valida_cartella(cartella_testo, home, e_a_secco()));
    if (!comune::chiedi_conferma(app, titolo_scollega(), testo_scollega(), bottone_scollega(), bottone_lascia()))
        return json{{"ok", false}, {"annullato", true}};
    const auto variabili = variabili_prova_fatture();
    // The script's own unlink step is a courtesy: whatever comes of it, the files go.
    if (const auto script = script_fatture(cartella))
        (void)esegui_fatture(cartella, home, *script, std::vector<std::string>{"scollega"}, std::nullopt, secondi_scollega,
                             variabili);
    // Each path is looked at itself: a link standing there goes as a link.
    for (const auto& percorso : {percorso_token_fatture(home), percorso_account_fatture(home), percorso_stato_fatture(cartella)})
        if (disco::esiste_voce(percorso)) ::unlink(percorso.c_str());
    const bool ok = !token_fatture_presente(home) && !disco::esiste_voce(percorso_account_fatture(home));
    return json{{"ok", ok}, {"stato", script_fatture(cartella) ? "da-collegare" : "da-installare"}};
}

}  // namespace vrk::fatture
