// The Outlook card, read from files alone so that the page may ask for it whenever it shows it.
#include "app/outlook/interno.hpp"
#include "app/outlook/outlook.hpp"

#include "app/chat/regole/regole.hpp"
#include "app/comune/cartella.hpp"
#include "app/comune/file.hpp"
#include "app/comune/kit.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/disco.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/privato.hpp"
#include "piattaforma/testo.hpp"

#include <algorithm>

namespace vrk::outlook {

namespace {

using fornitori::outlook;

constexpr std::string_view inizio_client_id = "CLIENT_ID = ";
constexpr std::size_t lunghezza_client_id = 36;

// The reason that goes with "da-riprovare": the record's, or "verifica" when it gives none.
json motivo_da_riprovare(const std::optional<json>& collegamento) {
    const json* motivo = collegamento ? membro(*collegamento, "motivo") : nullptr;
    if (!motivo || !motivo->is_string()) return "verifica";
    if (motivo->get_ref<const std::string&>().empty()) return nullptr;
    return *motivo;
}

std::optional<json> leggi_account(std::string_view home) {
    auto account = comune::leggi_json_piccolo(
        percorsi::unisci_percorso(comune::cartella_collegamento(home, outlook.nome), {"account.json"}), comune::massimo_pannello);
    if (!account || !account->is_object()) return std::nullopt;
    const json* formato = membro(*account, "formato");
    if (!formato || *formato != outlook.formato_account) return std::nullopt;
    return account;
}

bool client_id_presente(const std::optional<std::string>& script) {
    if (e_a_secco())
        if (const auto prova = variabile_di_prova("DORVANTA_OUTLOOK_CLIENT_ID"); prova && !testo::taglia(*prova).empty()) return true;
    if (!script) return false;
    const auto testo_script = comune::leggi_testo(*script);
    return testo_script && client_id(*testo_script).has_value();
}

// The sign-in file and the secrets folder are the customer's alone (true without a sign-in file).
bool file_protetto(std::string_view home) {
    const auto file = file_accesso_outlook(home);
    return !disco::esiste_voce(file) || fornitori::file_segreto_protetto(home, file);
}

json testo_versione(const std::optional<comune::VersioneModulo>& v) {
    if (!v) return nullptr;
    return std::to_string(v->maggiore) + "." + std::to_string(v->minore) + "." + std::to_string(v->correzione);
}

}  // namespace

std::optional<std::string> client_id(std::string_view testo_script) {
    for (auto riga : testo::righe(testo_script)) {
        if (!riga.starts_with(inizio_client_id)) continue;
        auto valore = testo::taglia(riga.substr(inizio_client_id.size()));
        while (valore.starts_with('"')) valore.remove_prefix(1);
        while (valore.ends_with('"')) valore.remove_suffix(1);
        const bool forma = valore.size() == lunghezza_client_id && std::all_of(valore.begin(), valore.end(), [](char c) {
            return testo::e_cifra(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '-';
        });
        if (!forma) return std::nullopt;
        return std::string(valore);
    }
    return std::nullopt;
}

std::pair<std::string, json> stato_da_disco(const Disco& d) {
    if (!d.script) return {"da-installare", nullptr};
    if (!d.freni) return {"servono-freni", nullptr};
    if (!d.client_id) return {"app-mancante", nullptr};
    if (!d.accesso) return {"da-collegare", nullptr};
    if (!d.account) return {"da-riprovare", motivo_da_riprovare(d.collegamento)};
    if (!d.collegamento) return {"collegato", nullptr};
    const json* stato = membro(*d.collegamento, "stato");
    if (stato && *stato == "collegato") return {"collegato", nullptr};
    return {"da-riprovare", motivo_da_riprovare(d.collegamento)};
}

json account_per_scheda(const json& account) {
    const json* nome = membro(account, "nome");
    const json* indirizzo = membro(account, "indirizzo");
    // Only a masked address reaches the card.
    const bool mascherato = indirizzo && indirizzo->is_string() &&
                            (indirizzo->get_ref<const std::string&>().empty() ||
                             indirizzo->get_ref<const std::string&>().find("***@") != std::string::npos);
    return {{"nome", nome && nome->is_string() ? json(comune::nome_o_senza_nome(nome->get_ref<const std::string&>())) : json(nullptr)},
            {"indirizzo", mascherato ? json(comune::nome_o_senza_nome(indirizzo->get_ref<const std::string&>())) : json(nullptr)}};
}

Esito<json> outlook_stato(std::string cartella) {
    const auto home = percorsi::cartella_home();
    PROVA_ASSEGNA(valida, comune::valida_cartella(cartella, home, e_a_secco()));
    const auto script = fornitori::script_fornitore(valida, outlook);
    const auto copia = fornitori::script_fornitore_app(outlook);
    const auto versione_app = copia ? comune::leggi_versione_modulo(*copia) : std::nullopt;
    const auto versione = script ? comune::leggi_versione_modulo(*script) : std::nullopt;
    const auto account = leggi_account(home);
    const Disco disco{
        .script = script.has_value(),
        .freni = comune::freni_presenti(home, valida),
        .client_id = client_id_presente(script),
        .accesso = vrk::disco::esiste_voce(file_accesso_outlook(home)),
        .account = account.has_value(),
        .collegamento = fornitori::leggi_collegamento(valida, outlook),
    };
    auto [stato, motivo] = stato_da_disco(disco);
    const auto stop = chat::regole::interruttori_stop(home);
    json proposte = json::array();
    if (stato == "collegato")
        for (auto& p : fornitori::leggi_proposte(home, outlook)) proposte.push_back(std::move(p));
    const json* quando = disco.collegamento ? membro(*disco.collegamento, "quando") : nullptr;
    return json{
        {"stato", stato},
        {"motivo", std::move(motivo)},
        {"modulo", disco.script},
        {"versione", testo_versione(versione)},
        {"da_aggiornare", versione && versione_app && *versione_app > *versione},
        {"freni", disco.freni},
        {"accesso", disco.accesso},
        {"file_ok", file_protetto(home)},
        {"account", account ? account_per_scheda(*account) : json(nullptr)},
        {"azioni", json(comune::leggi_tetti(home, outlook.nome))},
        {"proposte", std::move(proposte)},
        {"fermo", stop == "tutto"},
        {"pausa", stop == "azioni"},
        {"quando", quando ? *quando : json(nullptr)},
    };
}

}  // namespace vrk::outlook
